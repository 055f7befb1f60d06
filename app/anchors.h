#pragma once
// Anchors of child widgets placed at absolute positions: a side that is anchored keeps its
// distance to the same side of the parent when the parent is resized. Anchored left and
// right, a widget grows with its parent's width; anchored right only, it moves with the
// right edge and keeps its width (the same for top and bottom).

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

enum TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = int;  // a combination of TAnchorKind

class TAnchorLayout {
 public:
  // Places the widget at its design rectangle within a parent of the design size, and
  // remembers its anchors. Parents must be added before their children.
  void Place(QWidget* widget, const QRect& design, const QSize& parentDesign, TAnchors anchors);
  // Places every widget for its parent's current size, parents first.
  void Apply() const;

 private:
  struct Entry {
    QWidget* widget;
    QRect design;
    QSize parentDesign;
    TAnchors anchors;
  };
  std::vector<Entry> entries_;
};
