// jet-dump [--all-types | --column-types] FILE.mdb TABLE
//
// Writes TABLE as the Jet layer reads it, in the form `mdb-export -0 @ FILE.mdb TABLE` writes
// it: a header line of the column names, then one line per row, the cells separated by ",";
// text in double quotes (a quote doubled), whole numbers as they are, NULL as @. libmdb cannot
// tell NULL from "", so mdb-export writes both as @, and so does this tool. Tables with columns
// of other types are refused (exit 3): for those the unit tests check each value.
// `compare-mdb-export` runs both over the fixtures and compares them byte for byte.
//
// --all-types writes every column type, in the form of
// `mdb-export -0 @ -b hex -T '%Y-%m-%d %H:%M:%S'`, for `compare-mdb-rows`, which compares
// values rather than bytes: money and NUMERIC as exact decimals ("3.5", "-0.001"), floats
// with 17 significant digits, dates as "2024-02-29 13:45:30" (rounded to the second),
// Yes/No as 1 or 0, binary and OLE values as upper-case hex in quotes, GUIDs as their
// "{...}" text in quotes. --column-types writes one line per column: its Jet type number, a
// tab, its name.

#include <glib.h>      // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>  // the column type numbers only

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"
#include "platform/jet/jet_database.h"
#include "platform/jet/jet_value_text.h"

namespace {

enum class Mode { TextAndWholeNumbers, AllTypes, ColumnTypes };

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

void AppendPrintf(std::string& out, const char* format, auto... args) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, format, args...);
  out.append(buf, static_cast<std::size_t>(n));
}

// An OLE Automation date (days since 1899-12-30; before it, the time of day is the fraction's
// magnitude) as "YYYY-MM-DD HH:MM:SS", rounded to the second.
void AppendDateTime(std::string& out, double oleDate) {
  using namespace std::chrono;
  if (!std::isfinite(oleDate) || std::fabs(oleDate) > 3e6) {
    AppendPrintf(out, "%.17g", oleDate);
    return;
  }
  double whole = std::trunc(oleDate);
  auto at = sys_days{year{1899} / 12 / 30} + days{static_cast<long long>(whole)} +
            seconds{std::llround(std::fabs(oleDate - whole) * 86400.0)};
  auto day = floor<days>(at);
  year_month_day ymd{day};
  hh_mm_ss hms{at - day};
  AppendPrintf(out, "\"%04d-%02u-%02u %02lld:%02lld:%02lld\"", static_cast<int>(ymd.year()),
               static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
               static_cast<long long>(hms.hours().count()), static_cast<long long>(hms.minutes().count()),
               static_cast<long long>(hms.seconds().count()));
}

void AppendCell(std::string& out, const JetColumn& col, int r) {
  auto row = static_cast<std::size_t>(r);
  switch (col.storage) {
    case JetStorage::Text: AppendQuoted(out, AnsiToUtf8(col.Cell(r))); break;
    case JetStorage::Bytes:
      out += '"';
      for (unsigned char b : col.Cell(r)) AppendPrintf(out, "%02X", b);
      out += '"';
      break;
    case JetStorage::Decimal: out += col.Cell(r); break;
    case JetStorage::Int32: out += std::to_string(col.ints[row]); break;
    case JetStorage::Int64: out += JetScaledText(col.scaled[row], 4); break;  // ten-thousandths, NUMERIC too
    case JetStorage::Double:
      if (col.jetType == MDB_DATETIME) AppendDateTime(out, col.doubles[row]);
      else AppendPrintf(out, "%.17g", col.doubles[row]);
      break;
    case JetStorage::Boolean: out += col.Bool(r) ? '1' : '0'; break;
  }
}

bool TextOrWholeNumber(const TFieldDef& def) {
  return def.DataType == ftWideString || def.DataType == ftMemo || def.DataType == ftInteger ||
         def.DataType == ftAutoInc || def.DataType == ftSmallint || def.DataType == ftWord;
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::TextAndWholeNumbers;
  if (argc == 4 && std::strcmp(argv[1], "--all-types") == 0) mode = Mode::AllTypes;
  else if (argc == 4 && std::strcmp(argv[1], "--column-types") == 0) mode = Mode::ColumnTypes;
  else if (argc != 3) {
    std::fprintf(stderr, "usage: jet-dump [--all-types | --column-types] FILE.mdb TABLE\n");
    return 2;
  }
  try {
    JetDatabase db(argv[argc - 2]);
    auto t = db.Table(Utf8ToAnsi(argv[argc - 1]));
    std::string out;
    for (int c = 0; c < t->ColumnCount(); ++c) {
      const TFieldDef& def = t->Column(c);
      if (mode == Mode::ColumnTypes) {
        out += std::to_string(t->Data(c).jetType) + '\t' + AnsiToUtf8(def.Name) + '\n';
        continue;
      }
      if (mode == Mode::TextAndWholeNumbers && !TextOrWholeNumber(def)) {
        std::fprintf(stderr, "jet-dump: column '%s' is not text or a whole number\n", AnsiToUtf8(def.Name).c_str());
        return 3;
      }
      out += c ? "," : "";
      out += AnsiToUtf8(def.Name);
    }
    if (mode == Mode::ColumnTypes) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    }
    out += "\n";
    for (int r = 0; r < t->RowCount(); ++r) {
      for (int c = 0; c < t->ColumnCount(); ++c) {
        if (c) out += ',';
        const JetColumn& col = t->Data(c);
        if (col.IsNull(r) || (col.KeepsBytes() && col.Cell(r).empty())) {
          out += '@';
        } else if (mode == Mode::AllTypes) {
          AppendCell(out, col, r);
        } else if (col.storage == JetStorage::Text) {
          AppendQuoted(out, AnsiToUtf8(col.Cell(r)));
        } else {
          out += std::to_string(col.ints[static_cast<std::size_t>(r)]);
        }
      }
      out += '\n';
      if (out.size() > (1 << 20)) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  } catch (const std::exception& e) {  // the program's errors, and memory that ran out
    std::fprintf(stderr, "jet-dump: %s\n", ErrorMessage(e).c_str());
    return 1;
  }
  return 0;
}
