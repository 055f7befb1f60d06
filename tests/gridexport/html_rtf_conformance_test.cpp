// Independent readers open our HTML and RTF documents: headless Chromium parses the .htm
// (its DOM shows the cell texts and the COLSPAN/ROWSPAN structure), and LibreOffice converts
// the .rtf, as the export writes it to a file and as the copy puts it on the clipboard, to
// text and to HTML (the texts, and the table's rows, cells and cell backgrounds). Both run
// under a timeout, so a hung reader fails the test instead of hanging the run.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_clipboard.h"
#include "gridexport/edit/clipboard_transfer.h"
#include "gridexport/export/export_html.h"
#include "gridexport/export/export_rtf.h"
#include "tests/support/grid_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;


// Runs a shell command; gives its exit status (-1 when it did not exit normally).
int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path& p) { return ReadFileBytes(p.string()); }

// The directory grid: a two-level title (Адрес over Улица and Дом, beside ФИО and Телефон
// that fill both levels) and three records with Cyrillic text, characters that need escaping
// in HTML and RTF, and an empty cell.
struct DirectoryGrid {
  DirectoryGrid() {
    const char* rows[][4] = {
        {"Иванов Иван", "Ленина", "12", "22-33-44"},
        {"Ёлкина Ольга", "Мира & <Победы> \"Б\"", "5/1", "№ 7"},
        {"Щукин Ъ", "x\\y{z}", "", "8 (495) 000"},
    };
    for (const auto& r : rows) {
      g.AddRow({Variant::FromString(Utf8ToAnsi(r[0])), Variant::FromString(Utf8ToAnsi(r[1])),
                Variant::FromString(Utf8ToAnsi(r[2])), Variant::FromString(Utf8ToAnsi(r[3]))});
    }
    const char* columns[][2] = {{"fio", "ФИО"}, {"street", "Адрес|Улица"}, {"house", "Адрес|Дом"}, {"phone", "Телефон"}};
    for (const auto& c : columns) g.AddColumn(c[0], 120).Title().SetCaption(Utf8ToAnsi(c[1]));
    g.grid.Name = "DBS";
    g.grid.UseMultiTitle = true;
  }
  TestGrid g{{"fio", ftString, 40}, {"street", ftString, 40}, {"house", ftString, 40}, {"phone", ftString, 40}};
};

// The texts every reader must show, in reading order (UTF-8).
const std::vector<std::string> kTitleRow0 = {"ФИО", "Адрес", "Телефон"};
const std::vector<std::string> kTitleRow1 = {"Улица", "Дом"};
const std::vector<std::vector<std::string>> kRecords = {
    {"Иванов Иван", "Ленина", "12", "22-33-44"},
    {"Ёлкина Ольга", "Мира & <Победы> \"Б\"", "5/1", "№ 7"},
    {"Щукин Ъ", "x\\y{z}", "", "8 (495) 000"},
};

// ---- a small reader of the serialized DOM -------------------------------------------------

struct Cell {
  std::string text;
  int colspan = 1;
  int rowspan = 1;
  std::string background = "";  // the cell's BGCOLOR as written, lower case ("" when none)
};
using Row = std::vector<Cell>;

std::string DecodeEntities(const std::string& s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&nbsp;", ""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (const auto& [entity, text] : kEntities) {
      if (s.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
        out += text;
        i += std::char_traits<char>::length(entity);
        replaced = true;
        break;
      }
    }
    if (!replaced) out += s[i++];
  }
  // A non-breaking space serialized as its character stands for an empty cell too.
  if (out == "\xC2\xA0") out.clear();
  return out;
}

std::string StripTags(const std::string& s) {
  std::string out;
  bool inTag = false;
  for (char ch : s) {
    if (ch == '<') inTag = true;
    else if (ch == '>') inTag = false;
    else if (!inTag) out += ch;
  }
  return out;
}

// White space as an HTML reader shows it: runs collapsed to one space, none at the ends.
std::string CollapseSpace(const std::string& s) {
  std::string out;
  bool space = false;
  for (char ch : s) {
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += ch;
  }
  return out;
}

std::string TextAttribute(const std::string& tag, const std::string& name) {
  const size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const size_t begin = at + name.size() + 3;
  std::string value = tag.substr(begin, tag.find('"', begin) - begin);
  for (char& ch : value) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return value;
}

int Attribute(const std::string& tag, const std::string& name) {
  const std::string value = TextAttribute(tag, name);
  return value.empty() ? 1 : std::stoi(value);
}

// The rows of the first table of an HTML document, with lower-case tags (as Chromium and
// LibreOffice write them).
std::vector<Row> TableRows(const std::string& html) {
  std::vector<Row> rows;
  size_t pos = 0;
  while ((pos = html.find("<tr", pos)) != std::string::npos) {
    const size_t end = html.find("</tr>", pos);
    if (end == std::string::npos) break;
    const std::string tr = html.substr(pos, end - pos);
    Row row;
    size_t td = 0;
    while ((td = tr.find("<td", td)) != std::string::npos) {
      const size_t tagEnd = tr.find('>', td);
      const size_t close = tr.find("</td>", tagEnd);
      if (tagEnd == std::string::npos || close == std::string::npos) break;
      const std::string tag = tr.substr(td, tagEnd - td);
      Cell cell;
      cell.text = CollapseSpace(DecodeEntities(StripTags(tr.substr(tagEnd + 1, close - tagEnd - 1))));
      cell.colspan = Attribute(tag, "colspan");
      cell.rowspan = Attribute(tag, "rowspan");
      cell.background = TextAttribute(tag, "bgcolor");
      row.push_back(cell);
      td = close;
    }
    rows.push_back(row);
    pos = end;
  }
  return rows;
}

// The rows as text: each cell's text and spans, and with `backgrounds` its background too.
std::string Describe(const std::vector<Row>& rows, bool backgrounds = false) {
  std::string s;
  for (const Row& r : rows) {
    for (const Cell& c : r) {
      s += "[" + c.text + " " + std::to_string(c.colspan) + "x" + std::to_string(c.rowspan);
      if (backgrounds) s += " " + c.background;
      s += "]";
    }
    s += "\n";
  }
  return s;
}

TEST(HtmlRtfConformance, ChromiumShowsTheCellsAndTheTitleSpans) {
  DirectoryGrid d;
  TempFolder dir("spr-html-rtf");
  const fs::path file = fs::path(dir.Dir()) / "directory.htm";
  ExportGridToFile(TDBGridXExportAsHTML::Class(), d.g.grid, file.string(), true);

  const fs::path dom = fs::path(dir.Dir()) / "dom.html";
  const std::string command = "timeout -k 10 120 chromium --headless --no-sandbox --disable-gpu --disable-quic "
                              "--no-first-run --disable-background-networking --disable-component-update "
                              "--disable-sync --user-data-dir=" +
                              (fs::path(dir.Dir()) / "profile").string() + " --dump-dom file://" + file.string() + " >" +
                              dom.string() + " 2>" + (fs::path(dir.Dir()) / "chromium.log").string();
  ASSERT_EQ(RunShell(command), 0) << ReadFile(fs::path(dir.Dir()) / "chromium.log");

  const std::vector<Row> rows = TableRows(ReadFile(dom));
  std::vector<Row> expected = {
      {{"ФИО", 1, 2}, {"Адрес", 2, 1}, {"Телефон", 1, 2}},
      {{"Улица", 1, 1}, {"Дом", 1, 1}},
  };
  for (const auto& r : kRecords) expected.push_back({{r[0]}, {r[1]}, {r[2]}, {r[3]}});
  EXPECT_EQ(Describe(rows), Describe(expected));
}

// Converts the RTF files with LibreOffice (one run for all) to the given filter; gives each
// output file's bytes, in the order of the files.
std::vector<std::string> ConvertWithLibreOffice(const TempFolder& dir, const std::vector<fs::path>& files,
                                                const std::string& filter, const std::string& extension) {
  const fs::path out = fs::path(dir.Dir()) / ("out-" + extension);
  std::string command = "timeout -k 10 240 soffice --headless --norestore -env:UserInstallation=file://" +
                        (fs::path(dir.Dir()) / "lo-profile").string() + " --convert-to '" + filter + "' --outdir " +
                        out.string();
  for (const fs::path& file : files) command += " " + file.string();
  command += " >" + (fs::path(dir.Dir()) / "soffice.log").string() + " 2>&1";
  EXPECT_EQ(RunShell(command), 0) << ReadFile(fs::path(dir.Dir()) / "soffice.log");
  std::vector<std::string> converted;
  for (const fs::path& file : files) converted.push_back(ReadFile(out / (file.stem().string() + "." + extension)));
  return converted;
}

// The non-empty lines of a text, without a byte order mark and without CRs.
std::vector<std::string> ShownLines(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> shown;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) shown.push_back(line);
  }
  return shown;
}

TEST(HtmlRtfConformance, LibreOfficeReadsTheRtfTableOfTheFileAndOfTheClipboard) {
  DirectoryGrid d;
  TempFolder dir("spr-html-rtf");
  const fs::path file = fs::path(dir.Dir()) / "directory.rtf";
  ExportGridToFile(TDBGridXExportAsRTF::Class(), d.g.grid, file.string(), true);

  // The copy's Rich Text Format block, less its terminating 0 byte, as a paste hands it on.
  const fs::path pasted = fs::path(dir.Dir()) / "clipboard.rtf";
  {
    FakeClipboard clipboard;
    CopyGridSelection(d.g.grid, true);
    std::string rtf = clipboard.content.at(RtfClipboardFormat);
    ASSERT_EQ(rtf.back(), '\0');
    rtf.pop_back();
    std::ofstream(pasted, std::ios::binary) << rtf;
  }
  const std::vector<fs::path> files = {file, pasted};

  // As text: every cell a paragraph, in reading order; the blank cells of the spanned title
  // areas and the empty value give empty lines.
  std::vector<std::string> expected = kTitleRow0;
  expected.insert(expected.end(), kTitleRow1.begin(), kTitleRow1.end());
  for (const auto& r : kRecords) {
    for (const std::string& t : r) {
      if (!t.empty()) expected.push_back(t);
    }
  }
  const std::vector<std::string> texts = ConvertWithLibreOffice(dir, files, "txt:Text (encoded):UTF8", "txt");
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ShownLines(texts[i]), expected) << files[i] << "\n" << texts[i];

  // As HTML: one table of 2 title rows and 3 record rows, 4 cells each (RTF merges nothing:
  // a spanned caption stands in the top-left cell of its area, the others are empty). The
  // title cells have the button face's grey as their background, the record cells white.
  const std::string grey = "#d4d0c8", white = "#ffffff";
  std::vector<Row> table = {
      {{"ФИО", 1, 1, grey}, {"Адрес", 1, 1, grey}, {"", 1, 1, grey}, {"Телефон", 1, 1, grey}},
      {{"", 1, 1, grey}, {"Улица", 1, 1, grey}, {"Дом", 1, 1, grey}, {"", 1, 1, grey}},
  };
  for (const auto& r : kRecords) {
    table.push_back({{r[0], 1, 1, white}, {r[1], 1, 1, white}, {r[2], 1, 1, white}, {r[3], 1, 1, white}});
  }
  const std::vector<std::string> htmls = ConvertWithLibreOffice(dir, files, "html:HTML (StarWriter)", "html");
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(Describe(TableRows(htmls[i]), true), Describe(table, true)) << files[i];
  }
}

}  // namespace
