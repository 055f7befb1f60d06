#pragma once
// How the grid's looks become Qt's: colours through the classic Windows scheme, fonts by name,
// size in points and style, ANSI (CP1251) text to QString.

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/core/ansi_string.h"
#include "platform/core/graphics.h"

// The colour a TColor stands for (system colours resolved by ColorToRGB); clNone is
// transparent.
QColor ToQColor(TColor color);
// The font's family, size in points (a negative size counts as its magnitude), bold, italic,
// underline and strike-out. Colour is not part of a QFont: use ToQColor(font.Color).
QFont ToQFont(const TFont& font);
QString AnsiToQString(const AnsiString& text);

// Makes the "Tahoma" family available: when the system has none, loads Debian's free
// replacement (fonts-wine, /usr/share/wine/fonts/tahoma.ttf and tahomabd.ttf) into the
// application's font database. Runs its work once per process; needs a QGuiApplication.
// Gives whether a "Tahoma" family is there afterwards.
bool EnsureTahomaFont();
