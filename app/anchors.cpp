/*
 * Places widgets at design rectangles, then shifts or stretches them by how far the parent's size
 * has changed from its design size.
 */
#include "app/anchors.h"

#include <QWidget>

void TAnchorLayout::Place(QWidget* widget, const QRect& design, const QSize& parentDesign, TAnchors anchors) {
  entries_.push_back({widget, design, parentDesign, anchors});
  widget->setGeometry(design);
}

void TAnchorLayout::Apply() const {
  for (const Entry& e : entries_) {
    const QSize parent = e.widget->parentWidget()->size();
    const int dx = parent.width() - e.parentDesign.width();
    const int dy = parent.height() - e.parentDesign.height();
    QRect r = e.design;
    // Example: anchored right only, a widget at left 424 in a 676-wide parent now 776 wide moves
    // to 524; with akLeft too, its width grows by 100.
    if (e.anchors & akRight) {
      if (e.anchors & akLeft) r.setWidth(r.width() + dx);
      else r.moveLeft(r.left() + dx);
    }
    if (e.anchors & akBottom) {
      if (e.anchors & akTop) r.setHeight(r.height() + dy);
      else r.moveTop(r.top() + dy);
    }
    if (r.width() < 0) r.setWidth(0);
    if (r.height() < 0) r.setHeight(0);
    e.widget->setGeometry(r);
  }
}
