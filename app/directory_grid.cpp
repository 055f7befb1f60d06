/*
 * Builds the result grid's shared settings: a font, the grid's options and looks, and its five
 * columns taken from a fixed table.
 */
#include "app/directory_grid.h"

#include "platform/core/ansi_string.h"

TFont WindowFont() {
  TFont font;
  font.Name = "Tahoma";
  font.Size = 8;
  font.Charset = RUSSIAN_CHARSET;
  font.Color = clWindowText;
  return font;
}

void ConfigureDirectoryGrid(TDBGridX& grid) {
  grid.Options = {dgTitles,   dgIndicator, dgColumnResize,  dgColLines,
                  dgRowLines, dgTabs,      dgConfirmDelete, dgCancelOnExit};
  grid.OptionsX = {dgxFixed3D, dgxHighlightFocus, dgxClearSelection, dgxDialogFind};
  grid.EditActions = {};
  grid.AutoFitColWidths = true;
  grid.Flat = false;
  grid.Color = clWindow;
  grid.FixedColor = clBtnFace;
  grid.FooterRowCount = 0;
  grid.UseMultiTitle = false;
  grid.Font = WindowFont();
  grid.TitleFont = WindowFont();
  grid.FooterFont = WindowFont();
  grid.FooterColor = clWindow;
}

void AddDirectoryColumns(TDBGridX& grid) {
  struct TDirectoryColumn {
    const char* field;
    const char* caption;
    int width;
  };
  // Being static constexpr, the table is built at compile time and shared by every call.
  static constexpr TDirectoryColumn kColumns[] = {
      {"numer", "Телефон", 65}, {"vlad", "Владелец", 275},   {"street", "Улица", 175},
      {"numhome", "Дом", 60},   {"numdoor", "Квартира", 60},
  };
  // Columns are appended in the table's order, each taking its field, title and width from one
  // row.
  for (const TDirectoryColumn& c : kColumns) {
    TColumnX& column = grid.Columns().Add();
    column.SetFieldName(c.field);
    // The captions are UTF-8 literals, converted to ANSI for the grid's titles.
    column.Title().SetCaption(Utf8ToAnsi(c.caption));
    column.SetWidth(c.width);
  }
}
