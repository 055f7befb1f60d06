#pragma once
// The style of the matching-mode list: the application's style, with the text field of a
// closed drop-down list reaching from just inside its frame to the arrow's glyph, so that
// "В любом месте" fits the list's 97 pixels in Tahoma 8 as it does on Windows.

#include <QProxyStyle>

class TCompactComboStyle : public QProxyStyle {
 public:
  TCompactComboStyle() = default;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override;
};
