#pragma once
// TDBGridXExportAsHTML: the exported rows as one HTML 3.2 document holding a single table:
// the title row (or one row per caption level with a multi-level title), one row per record
// and one per footer row. Every line ends with CR LF; texts are written as their ANSI
// (CP1251) bytes, and the head names that code page in a META line so readers decode them.

#include "gridexport/export/export_driver.h"

class TDBGridXExportAsHTML : public TDBGridXExport {
 public:
  static const TDBGridXExportClass& Class() {
    return ExportClassOf<TDBGridXExportAsHTML>("TDBGridXExportAsHTML");
  }

  void BeginDocument() override;
  void EndDocument() override;
  void EmitTitleRow(const TColumnsXList& columns) override;
  void EmitDataRow(const TColumnsXList& columns) override;
  void EmitDataCell(TColumnX& column, TColCellParamsX& params) override;
  void EmitFooterRow(const TColumnsXList& columns, int footerRow) override;
  void EmitFooterCell(int dataCol, int row, TColumnX& column, TFont& font, TColor background, TAlignment alignment,
                      const AnsiString& text) override;

  // "LEFT", "RIGHT" or "CENTER".
  static AnsiString HtmlAlignWord(TAlignment alignment);
  // Six upper-case hexadecimal digits RRGGBB: clNone gives "000000"; a system colour its
  // current RGB value; any other colour its low 24 bits.
  static AnsiString HtmlColorHex(TColor color);
  // The text with "&", "<", ">" and the double quote replaced by their entities, in that
  // order; everything else unchanged.
  static AnsiString HtmlEscape(const AnsiString& text);

 private:
  // What a cell carries besides its font and text.
  struct TCellLooks {
    int width = -1;          // -1: no WIDTH
    AnsiString align;  // the alignment word
    bool hasBackground = false;
    TColor background = 0;
    int colSpan = 1;
    int rowSpan = 1;
  };

  void PutHtml(const AnsiString& s);
  void PutHtmlLine(const AnsiString& s);
  // The text, escaped ("&nbsp;" when empty), inside a FONT element and the font's style tags.
  void HtmlFontText(const TFont& font, const AnsiString& text);
  void PutCell(const TCellLooks& looks, const TFont& font, const AnsiString& text);
};
