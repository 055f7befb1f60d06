// The search's comparison: like and =, letter case, wildcards the user types, blanks, quotes;
// and the whole-column scans against the cell-by-cell test.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/jet/jet_database.h"
#include "platform/jet/jet_pattern.h"
#include "tests/jet/jet_test_support.h"

namespace {

struct Condition {
  const char* field;
  const char* op;     // "like" or "="
  const char* value;  // UTF-8
};

struct SearchCase {
  std::vector<Condition> conditions;
  std::vector<int> ids;  // small.mdb ids, in table order
};

// Expected rows worked out independently of this code (a regular-expression model of the
// rules over the fixture's listing).
const std::vector<SearchCase> kSearches = {
    // The owner's name from the left, anywhere, in full.
    {{{"vlad", "like", "Ив%"}}, {1, 2, 4, 5, 9, 19, 20}},
    {{{"vlad", "like", "%Ив%"}}, {1, 2, 3, 4, 5, 6, 9, 13, 14, 19, 20}},
    {{{"vlad", "=", "Ив"}}, {20}},
    {{{"vlad", "=", "иванов иван"}}, {9}},
    {{{"vlad", "like", "%иван%иван%"}}, {1, 9}},
    {{{"vlad", "like", "и%а"}}, {5}},
    {{{"vlad", "like", "%в%в%в%"}}, {1, 3, 9, 13, 14}},
    // Telephone anywhere, or in full: a trailing blank counts.
    {{{"numer", "like", "%234%"}}, {7, 8, 9, 10, 11}},
    {{{"numer", "like", "%12%"}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21}},
    {{{"numer", "=", "12"}}, {2}},
    {{{"numer", "=", "3125"}}, {1}},
    {{{"numer", "=", "3125 "}}, {21}},
    {{{"numer", "like", "3125%"}}, {1, 3, 21}},
    // House and flat from the left: 1 finds 1, 10, 12, 1а, 1/2, 10к2 but not 21.
    {{{"numhome", "like", "1%"}}, {1, 2, 3, 4, 8, 9, 10, 11, 13, 14, 15, 17, 18, 19, 20}},
    {{{"numdoor", "like", "1%"}}, {2, 3, 10, 13, 14, 17, 18, 20}},
    // A blank is a character like any other; a leading blank too.
    {{{"street", "like", "% %"}}, {3, 8, 10, 12, 13, 19}},
    {{{"street", "like", "%мира%"}}, {4, 9, 12, 20, 21}},
    {{{"street", "=", "мира"}}, {4, 9, 20, 21}},
    {{{"vlad", "like", "%Сидор "}}, {12}},
    {{{"vlad", "=", "Сидоров Сидор"}}, {}},
    {{{"vlad", "=", "сидоров сидор "}}, {12}},
    // "_" and "%" typed by the user keep their meaning in like.
    {{{"vlad", "like", "%Ромашка_1%"}}, {11}},
    {{{"vlad", "like", "%100%%"}}, {11}},
    {{{"vlad", "like", "%_%"}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21}},
    {{{"vlad", "like", "Ив_н%"}}, {1, 4, 5, 9}},
    {{{"vlad", "like", "_в%"}}, {1, 2, 4, 5, 9, 19, 20}},
    {{{"vlad", "like", "%р_н%"}}, {10}},
    // ... and stand for themselves in =.
    {{{"vlad", "=", "ООО \"Ромашка_1\" 100%"}}, {11}},
    {{{"vlad", "=", "ООО \"Ромашка%"}}, {}},
    {{{"vlad", "=", "и_"}}, {}},
    // Quotes, apostrophe, semicolon: searched for as they are.
    {{{"vlad", "like", "%\"Ромашка%"}}, {11}},
    {{{"vlad", "like", "%'%"}}, {10}},
    {{{"vlad", "like", "%;%"}}, {}},
    {{{"vlad", "=", "О'Брайен Ирина"}}, {10}},
    // Letter case: Cyrillic with Ё/ё, Latin. Е and Ё stay different letters.
    {{{"vlad", "like", "ё%"}}, {7}},
    {{{"street", "like", "%ЁЛОЧ%"}}, {7}},
    {{{"vlad", "like", "%фёдор%"}}, {7}},
    {{{"vlad", "like", "%федор%"}}, {}},
    {{{"vlad", "like", "SMITH%"}}, {8}},
    {{{"street", "like", "%street"}}, {8}},
    // Conditions joined by and.
    {{{"vlad", "like", "Ив%"}, {"street", "like", "%Мира%"}}, {4, 9, 20}},
    {{{"vlad", "like", "Ив%"}, {"street", "like", "%Мира%"}, {"numhome", "like", "1%"}}, {4, 9, 20}},
    {{{"numer", "like", "%3125%"}, {"street", "like", "%мира%"}}, {4, 12, 21}},
    // NULL never matches, not even "%"; the empty string does.
    {{{"numdoor", "like", "%"}}, {1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
    {{{"numdoor", "=", ""}}, {4, 16}},
    {{{"numdoor", "like", ""}}, {4, 16}},
    // A number compares by its text.
    {{{"id", "like", "1%"}}, {1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    {{{"id", "=", "7"}}, {7}},
};

std::string Describe(const SearchCase& c) {
  std::string s;
  for (const Condition& k : c.conditions) s += std::string(k.field) + " " + k.op + " \"" + k.value + "\"; ";
  return s;
}

TEST(JetMatch, SearchesOfTheDirectory) {
  JetDatabase db(JetFixture("small.mdb"));
  for (const SearchCase& c : kSearches) {
    std::string sql = "select * from kray";
    std::vector<AnsiString> params;
    for (std::size_t i = 0; i < c.conditions.size(); ++i) {
      sql += i ? " and " : " where ";
      sql += std::string(c.conditions[i].field) + " " + c.conditions[i].op + " ?";
      params.push_back(Utf8ToAnsi(c.conditions[i].value));
    }
    JetResult r = db.Execute(sql, params);
    std::vector<int> ids;
    for (std::int32_t row : r.rows) ids.push_back(r.table->Data(0).ints[static_cast<std::size_t>(row)]);
    EXPECT_EQ(ids, c.ids) << Describe(c);
  }
}

struct PatternCase {
  bool like;
  const char* pattern;  // UTF-8
  const char* text;     // UTF-8
  bool matches;
};

const PatternCase kPatterns[] = {
    // Empty pattern and text.
    {true, "", "", true},
    {true, "", "a", false},
    {true, "%", "", true},
    {true, "%%", "abc", true},
    {true, "_", "", false},
    {true, "_", "я", true},
    {true, "__", "я", false},
    {false, "", "", true},
    {false, "", " ", false},
    // Runs that overlap or repeat: the leftmost place is always enough.
    {true, "%aa%", "aaa", true},
    {true, "%ab%ab%", "abab", true},
    {true, "%ab%ab%", "aab", false},
    {true, "a%a", "a", false},
    {true, "a%a", "aa", true},
    {true, "%a_c%", "xabcx", true},
    {true, "%a_c%", "xacx", false},
    {true, "a%b%c", "abbbc", true},
    {true, "a%b%c", "acb", false},
    {true, "_%_", "ab", true},
    {true, "_%_", "a", false},
    {true, "%_%_%", "ab", true},
    // Letter case both ways, Cyrillic and Latin; other letters keep their identity.
    {true, "ЁЖ%", "ёжик", true},
    {true, "%ЯЯ", "аяя", true},
    {false, "ПРИВЕТ", "привет", true},
    {false, "Hello", "hELLO", true},
    {false, "е", "ё", false},
    {false, "a", "а", false},  // Latin a, Cyrillic а
    // Wildcards stand for themselves in =; like has no escape or brackets.
    {false, "%", "%", true},
    {false, "%", "a", false},
    {false, "_", "a", false},
    {true, "[a]%", "[a]b", true},
    {true, "[a]%", "ab", false},
    {true, "\\%", "\\x", true},
};

TEST(JetMatch, PatternRules) {
  for (const PatternCase& c : kPatterns) {
    JetPattern p = c.like ? JetPattern::Like(Utf8ToAnsi(c.pattern)) : JetPattern::Equal(Utf8ToAnsi(c.pattern));
    EXPECT_EQ(p.Matches(Utf8ToAnsi(c.text)), c.matches)
        << (c.like ? "like \"" : "= \"") << c.pattern << "\" on \"" << c.text << "\"";
  }
}

// A column of random cells; the whole-column scan must find exactly the cells that the
// cell-by-cell test accepts, for every kind of pattern, at every place in the buffer.
TEST(JetMatch, ColumnScanAgreesWithCellTest) {
  const std::vector<std::string> alphabet = {"а", "А", "б", "Б", "ё", "Ё", "е", "a", "A", "b", " ", "_", "%", "1"};
  std::mt19937 rng(12345);
  auto randomText = [&](std::size_t maxLen) {
    std::string s;
    std::size_t n = rng() % (maxLen + 1);
    for (std::size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return Utf8ToAnsi(s);
  };
  for (int round = 0; round < 60; ++round) {
    // Some rounds have long cells, whose offsets no longer fit the compact form.
    const std::size_t maxLen = round % 10 == 9 ? 400 : 1 + static_cast<std::size_t>(round % 7) * 3;
    const int rows = 1 + static_cast<int>(rng() % 700);
    std::string data;
    JetOffsets offsets;
    std::vector<std::uint64_t> nulls((static_cast<std::size_t>(rows) + 64) / 64, 0);
    offsets.Push(0);
    for (int r = 0; r < rows; ++r) {
      if (rng() % 9 == 0) {
        nulls[static_cast<std::size_t>(r) >> 6] |= std::uint64_t{1} << (r & 63);
      } else {
        data += randomText(maxLen);
      }
      offsets.Push(static_cast<std::uint32_t>(data.size()));
    }
    for (int k = 0; k < 40; ++k) {
      std::string pattern = randomText(4);
      // Every shape: exact, prefix, suffix, anywhere, several runs.
      switch (k % 5) {
        case 1: pattern += "%"; break;
        case 2: pattern = "%" + pattern; break;
        case 3: pattern = "%" + pattern + "%"; break;
        case 4: pattern = "%" + pattern + "%" + randomText(2) + "%"; break;
      }
      for (bool like : {true, false}) {
        JetPattern p = like ? JetPattern::Like(pattern) : JetPattern::Equal(pattern);
        std::vector<std::int32_t> want, got;
        for (int r = 0; r < rows; ++r) {
          bool isNull = (nulls[static_cast<std::size_t>(r) >> 6] >> (r & 63)) & 1;
          std::string_view cell(data.data() + offsets[static_cast<std::size_t>(r)],
                                offsets[static_cast<std::size_t>(r) + 1] - offsets[static_cast<std::size_t>(r)]);
          if (!isNull && p.Matches(cell)) want.push_back(r);
        }
        p.ScanColumn(data.data(), offsets, nulls.data(), rows, got);
        ASSERT_EQ(got, want) << "pattern \"" << AnsiToUtf8(pattern) << "\" like " << like << " round " << round;
      }
    }
  }
}

}  // namespace
