#include "platform/core/format_settings.h"

#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/core/utf8.h"

// ---- the locale's settings ---------------------------------------------------------------

namespace {

// A separator of the locale as one ANSI byte. Both no-break spaces (U+00A0 and the narrow
// U+202F that current locales use for grouping) become the ANSI no-break space 0xA0. Empty
// text gives `none`, a character the code page cannot hold gives `fallback`.
char SeparatorByte(const std::string& text, bool utf8, char none, char fallback) {
  if (text.empty()) return none;
  if (!utf8) return text[0];
  std::size_t pos = 0;
  const char32_t u = DecodeUtf8(text, pos);  // the first character
  if (u == 0x00A0 || u == 0x202F) return static_cast<char>(0xA0);
  const unsigned char a = UnicodeToAnsiChar(u);
  return a == '?' && u != U'?' ? fallback : static_cast<char>(a);
}

AnsiString LocaleText(const std::string& text, bool utf8) { return utf8 ? Utf8ToAnsi(text) : text; }

AnsiString CurrencySymbol(const TLocaleFacts& f) {
  if (!f.utf8) return f.currencySymbol;
  // The rouble sign has no place in CP1251; Russian Windows wrote roubles as "р.".
  if (f.currencySymbol == "\u20BD") return Utf8ToAnsi("р.");
  AnsiString symbol = Utf8ToAnsi(f.currencySymbol);
  if (symbol.find('?') != AnsiString::npos && f.currencySymbol.find('?') == std::string::npos) {
    // Not expressible in the code page: the international code ("EUR " -> "EUR") instead.
    std::string code = f.intCurrSymbol;
    while (!code.empty() && code.back() == ' ') code.pop_back();
    if (!code.empty()) return Utf8ToAnsi(code);
  }
  return symbol;
}

// The Windows negative currency form of the C library's description.
int NegativeCurrencyForm(int csPrecedes, int sepBySpace, int signPosn) {
  // [symbol first][separated][sign position 0..4]: 0 parentheses, 1 sign before all,
  // 2 sign after all, 3 sign right before the symbol, 4 sign right after the symbol.
  static const int kForms[2][2][5] = {
      {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
      {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
  };
  const int cs = csPrecedes != 0 ? 1 : 0;
  const int sp = sepBySpace >= 1 && sepBySpace != CHAR_MAX ? 1 : 0;
  const int pos = signPosn >= 0 && signPosn <= 4 ? signPosn : 1;
  return kForms[cs][sp][pos];
}

// One piece of a date or time pattern converted from the C library's strftime form.
struct DatePiece {
  enum Kind { kDate, kTime, kLiteral } kind;
  std::string text;  // the pattern letters, or the literal text in the locale's encoding
};

void ConvertStrftime(std::string_view fmt, const TLocaleFacts& f, std::vector<DatePiece>& out, int depth) {
  auto literal = [&](std::string_view t) {
    if (!out.empty() && out.back().kind == DatePiece::kLiteral) out.back().text += t;
    else out.push_back({DatePiece::kLiteral, std::string(t)});
  };
  auto date = [&](const char* t) { out.push_back({DatePiece::kDate, t}); };
  auto time = [&](const char* t) { out.push_back({DatePiece::kTime, t}); };
  auto nested = [&](std::string_view inner) {
    if (depth < 3) ConvertStrftime(inner, f, out, depth + 1);
  };
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%' || i + 1 >= fmt.size()) {
      literal(fmt.substr(i, 1));
      continue;
    }
    ++i;
    bool unpadded = false;  // GNU flags and width; "-" asks for no padding
    while (i < fmt.size() && std::strchr("-_0^#", fmt[i])) unpadded |= fmt[i++] == '-';
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') ++i;
    while (i < fmt.size() && (fmt[i] == 'E' || fmt[i] == 'O')) ++i;
    if (i >= fmt.size()) break;
    switch (fmt[i]) {
      case 'd': date(unpadded ? "d" : "dd"); break;
      case 'e': date("d"); break;
      case 'm': date(unpadded ? "m" : "mm"); break;
      case 'Y': date("yyyy"); break;
      case 'y': date("yy"); break;
      case 'b': case 'h': date("mmm"); break;
      case 'B': date("mmmm"); break;
      case 'a': date("ddd"); break;
      case 'A': date("dddd"); break;
      case 'D': nested("%m/%d/%y"); break;
      case 'F': nested("%Y-%m-%d"); break;
      case 'x': nested(f.dFmt); break;
      case 'H': case 'I': time(unpadded ? "h" : "hh"); break;
      case 'k': case 'l': time("h"); break;
      case 'M': time("nn"); break;
      case 'S': time("ss"); break;
      case 'p': case 'P': time("AMPM"); break;
      case 'T': nested("%H:%M:%S"); break;
      case 'R': nested("%H:%M"); break;
      case 'r': nested(f.tFmtAmPm.empty() ? std::string_view("%I:%M:%S %p") : std::string_view(f.tFmtAmPm)); break;
      case 'X': nested(f.tFmt); break;
      case 'n': case 't': literal(" "); break;
      case '%': literal("%"); break;
      case 'Z': case 'z': break;  // time zones have no pattern letter
      default: break;
    }
  }
}

std::vector<DatePiece> ConvertStrftime(std::string_view fmt, const TLocaleFacts& f) {
  std::vector<DatePiece> out;
  ConvertStrftime(fmt, f, out, 0);
  return out;
}

// The one-character literal that first stands between two fields of the given kind.
char FindSeparator(const std::vector<DatePiece>& pieces, DatePiece::Kind kind) {
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    const DatePiece& p = pieces[i];
    if (p.kind == DatePiece::kLiteral && p.text.size() == 1 && pieces[i - 1].kind == kind &&
        pieces[i + 1].kind == kind && p.text[0] != ' ') {
      return p.text[0];
    }
  }
  return 0;
}

void TrimBlankEnds(std::vector<DatePiece>& pieces) {
  auto blank = [](const DatePiece& p) {
    return p.kind == DatePiece::kLiteral && p.text.find_first_not_of(' ') == std::string::npos;
  };
  while (!pieces.empty() && blank(pieces.front())) pieces.erase(pieces.begin());
  while (!pieces.empty() && blank(pieces.back())) pieces.pop_back();
}

// Drops the fields of one kind (all of them, or those with the letters `only`), each with the
// literal just before it, then blank literals at both ends.
void DropFields(std::vector<DatePiece>& pieces, DatePiece::Kind kind, const char* only = nullptr) {
  std::vector<DatePiece> kept;
  for (const DatePiece& p : pieces) {
    if (p.kind == kind && (only == nullptr || p.text == only)) {
      if (!kept.empty() && kept.back().kind == DatePiece::kLiteral) kept.pop_back();
      continue;
    }
    kept.push_back(p);
  }
  TrimBlankEnds(kept);
  pieces = std::move(kept);
}

bool HasField(const std::vector<DatePiece>& pieces) {
  for (const DatePiece& p : pieces) {
    if (p.kind != DatePiece::kLiteral) return true;
  }
  return false;
}

// The pattern in FormatDateTime's letters: the separators become "/" and ":", literal text
// that the letters would take for fields is quoted.
AnsiString JoinPattern(const std::vector<DatePiece>& pieces, const TLocaleFacts& f, char dateSep, char timeSep) {
  AnsiString out;
  for (const DatePiece& p : pieces) {
    if (p.kind != DatePiece::kLiteral) {
      out += p.text;
      continue;
    }
    if (p.text.size() == 1 && dateSep != 0 && p.text[0] == dateSep) {
      out += '/';
      continue;
    }
    if (p.text.size() == 1 && timeSep != 0 && p.text[0] == timeSep) {
      out += ':';
      continue;
    }
    AnsiString text = LocaleText(p.text, f.utf8);
    bool plain = true;
    for (unsigned char c : text) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80 || c == '"' || c == '\'' || c == '/' || c == ':') plain = false;
    }
    if (plain) out += text;
    else if (text.find('"') == AnsiString::npos) out += "\"" + text + "\"";
    else out += "'" + text + "'";
  }
  return out;
}

bool IsCLocaleName(const char* name) {
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0;
}

}  // namespace

TFormatSettings FormatSettingsFromLocale(const TLocaleFacts& f) {
  TFormatSettings s;
  if (!f.numericIsC) {
    s.DecimalSeparator = SeparatorByte(f.decimalPoint, f.utf8, '.', '.');
    s.ThousandSeparator = SeparatorByte(f.thousandsSep, f.utf8, '\0', '\0');
  }
  if (!f.monetaryIsC) {
    if (!f.currencySymbol.empty()) s.CurrencyString = CurrencySymbol(f);
    if (f.pCsPrecedes != CHAR_MAX) {
      const bool first = f.pCsPrecedes != 0;
      const bool spaced = f.pSepBySpace >= 1 && f.pSepBySpace != CHAR_MAX;
      s.CurrencyFormat = first ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    }
    if (f.nCsPrecedes != CHAR_MAX) s.NegCurrFormat = NegativeCurrencyForm(f.nCsPrecedes, f.nSepBySpace, f.nSignPosn);
    if (f.fracDigits >= 0 && f.fracDigits != CHAR_MAX) s.CurrencyDecimals = std::min(f.fracDigits, 18);
  }
  if (!f.timeIsC) {
    std::vector<DatePiece> shortDate = ConvertStrftime(f.dFmt, f);
    std::vector<DatePiece> longTime = ConvertStrftime(f.tFmt, f);
    std::vector<DatePiece> longDate = ConvertStrftime(f.dTFmt, f);
    const char dateSep = FindSeparator(shortDate, DatePiece::kDate);
    const char timeSep = FindSeparator(longTime, DatePiece::kTime);
    if (dateSep != 0) s.DateSeparator = dateSep;
    if (timeSep != 0) s.TimeSeparator = timeSep;
    TrimBlankEnds(shortDate);
    TrimBlankEnds(longTime);
    if (HasField(shortDate)) s.ShortDateFormat = JoinPattern(shortDate, f, dateSep, timeSep);
    if (HasField(longTime)) {
      s.LongTimeFormat = JoinPattern(longTime, f, dateSep, timeSep);
      std::vector<DatePiece> shortTime = longTime;
      DropFields(shortTime, DatePiece::kTime, "ss");
      s.ShortTimeFormat = JoinPattern(shortTime, f, dateSep, timeSep);
    }
    DropFields(longDate, DatePiece::kTime);
    if (HasField(longDate)) s.LongDateFormat = JoinPattern(longDate, f, dateSep, timeSep);
    s.TimeAMString = LocaleText(f.am, f.utf8);
    s.TimePMString = LocaleText(f.pm, f.utf8);
    for (size_t i = 0; i < 12; ++i) {
      if (!f.mon[i].empty()) s.LongMonthNames[i] = LocaleText(f.mon[i], f.utf8);
      if (!f.abMon[i].empty()) s.ShortMonthNames[i] = LocaleText(f.abMon[i], f.utf8);
    }
    for (size_t i = 0; i < 7; ++i) {
      if (!f.day[i].empty()) s.LongDayNames[i] = LocaleText(f.day[i], f.utf8);
      if (!f.abDay[i].empty()) s.ShortDayNames[i] = LocaleText(f.abDay[i], f.utf8);
    }
  }
  return s;
}

TFormatSettings TFormatSettings::FromProcessLocale() {
  TLocaleFacts f;
  f.numericIsC = IsCLocaleName(std::setlocale(LC_NUMERIC, nullptr));
  f.monetaryIsC = IsCLocaleName(std::setlocale(LC_MONETARY, nullptr));
  f.timeIsC = IsCLocaleName(std::setlocale(LC_TIME, nullptr));
  f.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!f.utf8 && std::strcmp(nl_langinfo(CODESET), "CP1251") != 0) {
    // Neither UTF-8 nor the program's code page: only the C settings are trustworthy.
    f.numericIsC = f.monetaryIsC = f.timeIsC = true;
  }
  const lconv* lc = std::localeconv();
  f.decimalPoint = lc->decimal_point;
  f.thousandsSep = lc->thousands_sep;
  f.currencySymbol = lc->currency_symbol;
  f.intCurrSymbol = lc->int_curr_symbol;
  f.pCsPrecedes = lc->p_cs_precedes;
  f.pSepBySpace = lc->p_sep_by_space;
  f.nCsPrecedes = lc->n_cs_precedes;
  f.nSepBySpace = lc->n_sep_by_space;
  f.nSignPosn = lc->n_sign_posn;
  f.fracDigits = lc->frac_digits;
  f.dFmt = nl_langinfo(D_FMT);
  f.tFmt = nl_langinfo(T_FMT);
  f.tFmtAmPm = nl_langinfo(T_FMT_AMPM);
  f.dTFmt = nl_langinfo(D_T_FMT);
  f.am = nl_langinfo(AM_STR);
  f.pm = nl_langinfo(PM_STR);
  for (int i = 0; i < 12; ++i) {
    f.mon[static_cast<size_t>(i)] = nl_langinfo(static_cast<nl_item>(MON_1 + i));
    f.abMon[static_cast<size_t>(i)] = nl_langinfo(static_cast<nl_item>(ABMON_1 + i));
  }
  for (int i = 0; i < 7; ++i) {
    f.day[static_cast<size_t>(i)] = nl_langinfo(static_cast<nl_item>(DAY_1 + i));
    f.abDay[static_cast<size_t>(i)] = nl_langinfo(static_cast<nl_item>(ABDAY_1 + i));
  }
  return FormatSettingsFromLocale(f);
}

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}
