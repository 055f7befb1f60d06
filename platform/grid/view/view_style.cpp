/*
 * Converts the grid's colour, font and ANSI text values into their Qt counterparts, and makes sure
 * a Tahoma family can be used for drawing.
 */
#include "platform/grid/view/view_style.h"

#include <QFontDatabase>
#include <QStringList>

#include <cmath>

QColor ToQColor(TColor color) {
  if (color == clNone) return QColor(Qt::transparent);
  TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QFont ToQFont(const TFont& font) {
  QFont f(QString::fromUtf8(AnsiToUtf8(font.Name)));
  int size = std::abs(font.Size);
  // A size of zero, which abs leaves at zero, falls back to 8 points; a size of -10 becomes 10.
  f.setPointSize(size > 0 ? size : 8);
  f.setBold(font.Style.Contains(fsBold));
  f.setItalic(font.Style.Contains(fsItalic));
  f.setUnderline(font.Style.Contains(fsUnderline));
  f.setStrikeOut(font.Style.Contains(fsStrikeOut));
  return f;
}

QString AnsiToQString(const AnsiString& text) {
  if (text.empty()) return {};
  return QString::fromStdString(AnsiToUtf8(text));
}

bool EnsureTahomaFont() {
  // The lambda runs once, on the first call; later calls return its stored answer, even if fonts
  // are added afterwards.
  static const bool available = [] {
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)) return true;
    bool loaded = false;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
      if (QFontDatabase::addApplicationFont(QString::fromUtf8(file)) >= 0) loaded = true;
    }
    // A loaded file is not enough: the family list is checked again, so the answer says whether
    // the name now resolves.
    return loaded && QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive);
  }();
  return available;
}
