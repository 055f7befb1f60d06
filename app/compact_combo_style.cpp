#include "app/compact_combo_style.h"

#include <QStyleOptionComboBox>
#include <algorithm>

QRect TCompactComboStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                         const QWidget* widget) const {
  QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
  const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
  if (control != CC_ComboBox || sub != SC_ComboBoxEditField || !combo || combo->editable ||
      option->direction == Qt::RightToLeft) {
    return rect;
  }
  // From two pixels inside the frame to a few pixels into the arrow's button, short of the
  // arrow glyph centred there.
  const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
  rect.setLeft(std::min(rect.left(), option->rect.left() + 2));
  if (arrow.isValid()) rect.setRight(std::max(rect.right(), arrow.left() + 3));
  return rect;
}
