#pragma once
// TStatusBar: the window's status bar along its bottom edge, with panels side by side. Each
// panel shows one text in a sunken frame; the last panel reaches to the right edge.

#include <QStatusBar>
#include <QString>
#include <memory>
#include <vector>

class QLabel;

class TStatusPanel {
 public:
  explicit TStatusPanel(QLabel* label) : label_(label) {}
  QString Text() const;
  void SetText(const QString& text);

 private:
  QLabel* label_;  // owned by the status bar
};

class TStatusBar : public QStatusBar {
 public:
  explicit TStatusBar(QWidget* parent = nullptr);
  // Adds a panel of the given width in pixels (the last panel takes the rest of the bar).
  TStatusPanel& AddPanel(int width);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  // Raises EListError for an index out of range.
  TStatusPanel& Panels(int index);

 private:
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
  std::vector<QLabel*> labels_;
};
