#pragma once
// The search window's result grid as the window defines it: the window's font, the grid's
// options, colours and fonts, and the directory's five columns. The window builds its grid
// DBS from these; the copy benchmark and the grid view's tests build theirs from them too, so
// that they measure and test the window's own grid. Built without Qt (spr_directory_grid).

#include "platform/core/graphics.h"
#include "platform/grid/dbgridx.h"

// Tahoma, 8 points, Cyrillic, window text colour: the window's font, which every control of
// the window takes, and the grid's fonts.
TFont WindowFont();

// The grid's options and looks: a title row, the indicator, resizable columns, lines, Tab
// between cells, no editing; no edit actions; columns fitted to the width; no footer rows;
// the window's font for cells, titles and footers.
void ConfigureDirectoryGrid(TDBGridX& grid);

// Adds the directory's five columns: field, title and width in pixels at 96 pixels per inch
// (their proportions once fitted): numer "Телефон" 65, vlad "Владелец" 275, street "Улица"
// 175, numhome "Дом" 60, numdoor "Квартира" 60.
void AddDirectoryColumns(TDBGridX& grid);
