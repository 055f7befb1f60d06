#pragma once
// The program's pictures, drawn as SVG (app/icons/) and compiled in: the program's icon (a
// mobile telephone, at 48, 32 and 16 pixels) and the buttons' 16 x 16 glyphs.

#include <QIcon>

// The window's and the taskbar's icon.
QIcon ProgramIcon();
// The glyphs of "Поиск...", "Сброс" and "Экспорт".
QIcon SearchGlyph();      // a magnifying glass
QIcon RecycleBinGlyph();  // a light container with a green recycling mark
QIcon NotePadGlyph();     // a lined sheet
