/*
 * Builds the status bar's panels: each AddPanel makes a sunken plain-text label owned by the bar
 * and a TStatusPanel over it, kept in step in labels_ and panels_, so Panels(i) reaches the i-th
 * label added.
 */
#include "app/status_bar.h"

#include <QLabel>

#include "platform/core/exceptions.h"

QString TStatusPanel::Text() const { return label_->text(); }

void TStatusPanel::SetText(const QString& text) { label_->setText(text); }

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {}

TStatusPanel& TStatusBar::AddPanel(int width) {
  auto* label = new QLabel(this);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setTextFormat(Qt::PlainText);
  label->setMinimumWidth(width);
  // Only the last panel stretches to the right edge: the one before it keeps its width now.
  if (!labels_.empty()) labels_.back()->setMaximumWidth(labels_.back()->minimumWidth());
  addWidget(label, 1);
  labels_.push_back(label);
  panels_.push_back(std::make_unique<TStatusPanel>(label));
  // The reference outlives later AddPanel calls, since each panel has its own heap allocation and
  // growing panels_ moves only the pointers.
  return *panels_.back();
}

TStatusPanel& TStatusBar::Panels(int index) {
  // A negative index, or one at or past the count, throws before the vector is touched.
  if (index < 0 || index >= PanelCount()) throw EListError(index);
  return *panels_[static_cast<size_t>(index)];
}
