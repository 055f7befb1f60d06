#include "gridexport/export/export_rtf.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "platform/core/ansi_string.h"

namespace {

const char kCrLf[] = "\r\n";

// The key's three numbers, without the padding spaces.
AnsiString KeyNumber(const AnsiString& key, size_t from) {
  AnsiString s;
  for (size_t i = from; i < from + 3 && i < key.size(); ++i) {
    if (key[i] != ' ') s += key[i];
  }
  return s;
}

// Backslashes and braces get a backslash before them; every other byte stays as it is.
AnsiString RtfEscape(const AnsiString& text) {
  AnsiString s;
  s.reserve(text.size());
  for (char ch : text) {
    if (ch == '\\' || ch == '{' || ch == '}') s += '\\';
    s += ch;
  }
  return s;
}

}  // namespace

// ---- tables and small pieces -------------------------------------------------------------

AnsiString TDBGridXExportAsRTF::RtfAlignWord(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return "\\qr";
    case taCenter: return "\\qc";
    default: return "\\ql";
  }
}

std::int64_t TDBGridXExportAsRTF::RtfColumnTwips(int width, int pixelsPerInch) {
  // The division first, then the multiplication, each rounded to the 64-bit significand of
  // the extended format: 39 px at 120 ppi gives 467, not 468.
  long double inches = static_cast<long double>(width) / static_cast<long double>(pixelsPerInch);
  long double twips = inches * 1440.0L;
  return static_cast<std::int64_t>(std::trunc(twips));
}

AnsiString TDBGridXExportAsRTF::RtfTitleSpacing(int vTitleMargin, int pixelsPerInch) {
  long double half = static_cast<long double>(vTitleMargin) / 2.0L;
  long double inches = half / static_cast<long double>(pixelsPerInch);
  long double twips = inches * 1440.0L;
  long double spacing = twips - 20.0L;
  return std::to_string(std::llabs(static_cast<long long>(std::trunc(spacing))));
}

int TDBGridXExportAsRTF::RtfFontIndex(const AnsiString& name) {
  for (size_t i = 0; i < FontTable.size(); ++i) {
    if (AnsiSameText(FontTable[i], name)) return static_cast<int>(i);
  }
  FontTable.push_back(name);
  return static_cast<int>(FontTable.size()) - 1;
}

int TDBGridXExportAsRTF::RtfColorIndex(TColor color) {
  const TColor rgb = ColorToRGB(color) & 0xFFFFFF;
  char key[16];
  std::snprintf(key, sizeof key, "%3d%3d%3d", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
  for (size_t i = 0; i < ColorTable.size(); ++i) {
    if (ColorTable[i] == key) return static_cast<int>(i);
  }
  ColorTable.emplace_back(key);
  return static_cast<int>(ColorTable.size()) - 1;
}

void TDBGridXExportAsRTF::PutRtf(const AnsiString& s) { WriteRawString(*Stream, s); }

void TDBGridXExportAsRTF::PutRtfLine(const AnsiString& s) { PutRtf(s + kCrLf); }

void TDBGridXExportAsRTF::PutRtfRun(const TFont& font, const AnsiString& text, TColor background) {
  AnsiString s = "\\fs" + std::to_string(2 * static_cast<std::int64_t>(font.Size));
  if (font.Style.Contains(fsBold)) s += "\\b";
  if (font.Style.Contains(fsItalic)) s += "\\i";
  if (font.Style.Contains(fsStrikeOut)) s += "\\strike";
  if (font.Style.Contains(fsUnderline)) s += "\\ul";
  // The lookups in this order fix the order in which new entries enter the tables.
  s += "\\f" + std::to_string(RtfFontIndex(font.Name));
  s += "\\cf" + std::to_string(RtfColorIndex(font.Color));
  s += "\\cb" + std::to_string(RtfColorIndex(background));
  s += ' ';
  PutRtf(s);
  PutRtf(RtfEscape(text));
}

void TDBGridXExportAsRTF::PutCellBorders(bool left, bool top, bool bottom, bool right) {
  const bool flags[4] = {left, top, bottom, right};
  static const char* const kWords[4] = {"\\clbrdrl", "\\clbrdrt", "\\clbrdrb", "\\clbrdrr"};
  for (int i = 0; i < 4; ++i) {
    if (!flags[i]) continue;
    PutRtf(kWords[i]);
    PutRtf("\\brdrs");
    PutRtfLine("\\brdrcf0");
  }
}

void TDBGridXExportAsRTF::PutCellDefinition(const TCellBorders& borders, TColor shade, std::int64_t rightEdge) {
  PutCellBorders(borders.left, borders.top, borders.bottom, borders.right);
  PutRtf("\\clcbpat" + std::to_string(RtfColorIndex(shade)));
  PutRtfLine("\\cellx" + std::to_string(rightEdge));
}

AnsiString TDBGridXExportAsRTF::CellSpacing() const { return Grid->Flat ? "12" : "24"; }

TColor TDBGridXExportAsRTF::DataCellShadeColor(const TColumnsXList& columns, int position) {
  TColumnX& column = columns.Item(position);
  TColor color = column.Color();
  if (Grid->OnGetCellParams) {
    TFont scratch = column.Font();
    Grid->OnGetCellParams(*Grid, column, scratch, color, {});
  }
  return color;
}

TColor TDBGridXExportAsRTF::FooterCellShadeColor(const TColumnsXList& columns, int position, int footerRow) {
  TColumnX& column = columns.Item(position);
  const TColumnFooterX& footer = column.FooterForRow(footerRow);
  TColor color = footer.Color();
  if (Grid->OnGetFooterParams) {
    TAlignment alignment = footer.Alignment();
    TFont scratch = footer.Font();
    AnsiString text = footer.ValueType == fvtSum || footer.ValueType == fvtCount
                          ? FormatFooterValue(footerRow, position)
                          : Grid->GridFooterText(footerRow, column);
    Grid->OnGetFooterParams(*Grid, column.Index(), footerRow, column, scratch, color, alignment, {}, text);
  }
  return color;
}

namespace {

// The target itself when it is an empty memory stream of the plain kinds, whose writes never
// fall short; nullptr otherwise.
TMemoryStream* PlainEmptyMemoryStream(TStream& stream) {
  if (typeid(stream) != typeid(TMemoryStream) && typeid(stream) != typeid(TMemoryStreamX)) return nullptr;
  auto& memory = static_cast<TMemoryStream&>(stream);
  return memory.Size() == 0 ? &memory : nullptr;
}

// Puts prefix's bytes in front of target's; the position ends after the last byte. The block
// grows in place (a big block is remapped, not copied), so the bytes are held once.
void PutInFront(TMemoryStream& target, TMemoryStream& prefix) {
  const std::int64_t bodySize = target.Size();
  const std::int64_t prefixSize = prefix.Size();
  target.SetSize(bodySize + prefixSize);
  char* memory = target.Memory();
  std::memmove(memory + prefixSize, memory, static_cast<size_t>(bodySize));
  std::memcpy(memory, prefix.Memory(), static_cast<size_t>(prefixSize));
  target.Seek(0, TSeekOrigin::soEnd);
}

}  // namespace

// ---- the document ----------------------------------------------------------------------

void TDBGridXExportAsRTF::ExportRowsToStream(TStream& stream, bool wholeDataSet) {
  // The cache and the tables live for this run only, whatever happens in it; Stream is left
  // on the caller's stream, never on the freed cache.
  struct RunScope {
    TDBGridXExportAsRTF& self;
    TStream& target;
    ~RunScope() {
      self.Stream = &target;
      self.BodyCache.reset();
      self.ColorTable = {};
      self.FontTable = {};
    }
  } scope{*this, stream};

  // An empty plain memory stream (the copy's buffer) takes the body itself, and the header
  // is put in front of it afterwards: a big body is never held twice. Any other target gets
  // the body from the cache in one verified write.
  TMemoryStream* inPlace = PlainEmptyMemoryStream(stream);
  if (!inPlace) {
    BodyCache = std::make_unique<TMemoryStreamX>();
    BodyCache->SetGrowthStep(65536);
  }
  ColorTable = {};
  FontTable = {};
  documentBegun_ = false;
  // Black, white and the button face take the first indexes (fewer when the button face
  // equals one of the first two).
  RtfColorIndex(clBlack);
  RtfColorIndex(clWhite);
  RtfColorIndex(clBtnFace);

  if (inPlace) {
    try {
      TDBGridXExport::ExportRowsToStream(*inPlace, wholeDataSet);
    } catch (...) {
      inPlace->Clear();  // nothing reaches the target when the body fails
      throw;
    }
    if (!documentBegun_) return;  // nothing was exported
    TMemoryStream header;
    Stream = &header;
    PutRtfHeader();
    PutInFront(*inPlace, header);
    return;
  }

  TDBGridXExport::ExportRowsToStream(*BodyCache, wholeDataSet);
  if (!documentBegun_) return;  // nothing was exported

  Stream = &stream;
  PutRtfHeader();
  stream.WriteBuffer(BodyCache->Memory(), BodyCache->Size());
}

void TDBGridXExportAsRTF::PutRtfHeader() {
  PutRtfLine("{\\rtf0\\ansi\\ansicpg1251");
  PutRtf("{\\colortbl");
  for (const AnsiString& key : ColorTable) {
    PutRtf("\\red" + KeyNumber(key, 0) + "\\green" + KeyNumber(key, 3) + "\\blue" + KeyNumber(key, 6) + ";");
  }
  PutRtfLine("}");
  PutRtf("{\\fonttbl");
  for (size_t i = 0; i < FontTable.size(); ++i) {
    PutRtf("\\f" + std::to_string(i) + "\\fnil " + FontTable[i] + ";");
  }
  PutRtfLine("}");
}

void TDBGridXExportAsRTF::BeginDocument() { documentBegun_ = true; }

void TDBGridXExportAsRTF::EndDocument() { PutRtf("}"); }

void TDBGridXExportAsRTF::EmitDataRow(const TColumnsXList& columns) {
  PutRtf("\\trowd");
  PutRtfLine("\\trgaph40");
  const int ppi = Grid->PixelsPerInch();
  std::int64_t x = 0;
  for (int i = 0; i < columns.Count(); ++i) {
    x += RtfColumnTwips(columns.Item(i).Width(), ppi);
    PutCellDefinition(TCellBorders{}, DataCellShadeColor(columns, i), x);
  }
  PutRtfLine("{\\trrh0");
  TDBGridXExport::EmitDataRow(columns);
  PutRtfLine("\\pard\\intbl\\row}");
}

void TDBGridXExportAsRTF::EmitFooterRow(const TColumnsXList& columns, int footerRow) {
  PutRtf("\\trowd");
  PutRtfLine("\\trgaph40");
  const int ppi = Grid->PixelsPerInch();
  std::int64_t x = 0;
  for (int i = 0; i < columns.Count(); ++i) {
    x += RtfColumnTwips(columns.Item(i).Width(), ppi);
    PutCellDefinition(TCellBorders{}, FooterCellShadeColor(columns, i, footerRow), x);
  }
  PutRtfLine("{\\trrh0");
  TDBGridXExport::EmitFooterRow(columns, footerRow);
  PutRtfLine("\\pard\\intbl\\row}");
}

void TDBGridXExportAsRTF::EmitDataCell(TColumnX& column, TColCellParamsX& params) {
  const AnsiString spacing = CellSpacing();
  PutRtf("\\pard\\intbl{" + RtfAlignWord(params.Alignment) + "\\sb" + spacing + "\\sa" + spacing);
  PutRtfRun(params.Font ? *params.Font : column.Font(), params.Text, params.Background);
  PutRtfLine("\\cell}");
}

void TDBGridXExportAsRTF::EmitFooterCell(int dataCol, int row, TColumnX& column, TFont& font, TColor background,
                                         TAlignment alignment, const AnsiString& text) {
  (void)dataCol;
  (void)row;
  (void)column;
  const AnsiString spacing = CellSpacing();
  PutRtf("\\pard\\intbl{" + RtfAlignWord(alignment) + "\\sb" + spacing + "\\sa" + spacing);
  PutRtfRun(font, text, background);
  PutRtfLine("\\cell}");
}
