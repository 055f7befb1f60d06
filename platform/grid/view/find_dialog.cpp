/*
 * Builds a modeless find dialog, fills its controls from a default request, and wires "Find next"
 * and "Cancel". Request reads the controls into a TGridFindRequest, and SetRequest writes one
 * back. FindNext calls FindInGrid from the current display row and selected column, then moves the
 * selected column and the data set to the hit. lastRecord_ and lastColumn_ remember that hit, so
 * the next click starts after it. Clicks run FindNext inside GuardedCall<WarnUnshownException>.
 */
#include "platform/grid/view/find_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/core/dialogs.h"
#include "platform/grid/view/view_errors.h"
#include "platform/grid/view/view_style.h"

namespace {

// The box and layout have no parent here. addWidget reparents the items to the box, and the box
// gets its owner when it is added to a layout. Radio buttons inside one box are exclusive only
// among themselves.
QGroupBox* Group(const char* title, std::initializer_list<QWidget*> items) {
  auto* box = new QGroupBox(QString::fromUtf8(title));
  auto* layout = new QVBoxLayout(box);
  for (QWidget* w : items) layout->addWidget(w);
  return box;
}

}  // namespace

TDBGridXFindDialog::TDBGridXFindDialog(TCustomDBGridX& grid, QWidget* parent) : QDialog(parent), grid_(grid) {
  setWindowTitle(QStringLiteral("Find"));
  setObjectName(QStringLiteral("gridFindDialog"));
  setModal(false);

  auto* label = new QLabel(QStringLiteral("Text to find:"));
  text_ = new QLineEdit;
  text_->setObjectName(QStringLiteral("findText"));
  label->setBuddy(text_);
  currentColumn_ = new QRadioButton(QStringLiteral("In current column"));
  allColumns_ = new QRadioButton(QStringLiteral("In all columns"));
  wholeCell_ = new QRadioButton(QStringLiteral("Whole cell"));
  anyPart_ = new QRadioButton(QStringLiteral("Any part of cell"));
  fromBeginning_ = new QRadioButton(QStringLiteral("From beginning of cell"));
  caseSensitive_ = new QCheckBox(QStringLiteral("Case sensitive"));
  up_ = new QRadioButton(QStringLiteral("Up"));
  down_ = new QRadioButton(QStringLiteral("Down"));
  findNext_ = new QPushButton(QStringLiteral("Find next"));
  findNext_->setObjectName(QStringLiteral("findNext"));
  // Enter in the dialog triggers "Find next".
  findNext_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));

  auto* where = Group("", {currentColumn_, allColumns_});
  auto* how = Group("", {wholeCell_, anyPart_, fromBeginning_});
  auto* direction = new QGroupBox;
  auto* dirLayout = new QHBoxLayout(direction);
  dirLayout->addWidget(up_);
  dirLayout->addWidget(down_);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(findNext_);
  buttons->addWidget(cancel);
  buttons->addStretch();

  auto* form = new QGridLayout;
  form->addWidget(label, 0, 0, 1, 2);
  form->addWidget(text_, 1, 0, 1, 2);
  form->addWidget(where, 2, 0);
  form->addWidget(how, 2, 1);
  form->addWidget(caseSensitive_, 3, 0);
  form->addWidget(direction, 3, 1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(form);
  top->addLayout(buttons);

  // Radio buttons start unchecked, so a default request sets the initial state: the current
  // column, any part, not case sensitive, going down.
  SetRequest(TGridFindRequest{});
  connect(findNext_, &QPushButton::clicked, this, [this] { FindNextClicked(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TGridFindRequest TDBGridXFindDialog::Request() const {
  TGridFindRequest r;
  r.text = Utf8ToAnsi(text_->text().toStdString());
  r.allColumns = allColumns_->isChecked();
  // When neither "Whole cell" nor "From beginning" is checked, the match is AnyPart.
  r.match = wholeCell_->isChecked()       ? TGridFindMatch::WholeCell
            : fromBeginning_->isChecked() ? TGridFindMatch::FromBeginning
                                          : TGridFindMatch::AnyPart;
  r.caseSensitive = caseSensitive_->isChecked();
  r.down = !up_->isChecked();
  return r;
}

void TDBGridXFindDialog::SetRequest(const TGridFindRequest& r) {
  text_->setText(AnsiToQString(r.text));
  (r.allColumns ? allColumns_ : currentColumn_)->setChecked(true);
  switch (r.match) {
    case TGridFindMatch::WholeCell: wholeCell_->setChecked(true); break;
    case TGridFindMatch::AnyPart: anyPart_->setChecked(true); break;
    case TGridFindMatch::FromBeginning: fromBeginning_->setChecked(true); break;
  }
  caseSensitive_->setChecked(r.caseSensitive);
  (r.down ? down_ : up_)->setChecked(true);
}

bool TDBGridXFindDialog::FindNext() {
  TDataSet* ds = grid_.DataSet();
  const TGridFindRequest request = Request();
  // No data set, an inactive one, or empty text gives false with no message.
  if (!ds || !ds->Active() || request.text.empty()) return false;
  const TBookmark current = ds->GetBookmark();
  // True only while the data set still sits on the previous hit's record and column. For example,
  // the first click has lastRecord_ == kNoBookmark, so it tests the current cell itself. A later
  // click on that same hit searches beyond it.
  const bool fromLast = current != kNoBookmark && current == lastRecord_ && grid_.SelectedIndex() == lastColumn_;
  std::optional<TGridFindHit> hit =
      FindInGrid(grid_, request, ds->CurrentDisplayRow(), grid_.SelectedIndex(), !fromLast);
  if (!hit) {
    QApplication::beep();
    MessageDlg("Text not found", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    return false;
  }
  // The data set moves only when the hit lies on another record.
  const TBookmark target = ds->DisplayRowBookmark(hit->displayRow);
  if (request.allColumns) grid_.SetSelectedIndex(hit->columnIndex);
  if (target != ds->GetBookmark()) ds->GotoBookmark(target);
  lastRecord_ = target;
  // This is read after SetSelectedIndex, so it records the column actually selected.
  lastColumn_ = grid_.SelectedIndex();
  return true;
}

void TDBGridXFindDialog::FindNextClicked() {
  GuardedCall<WarnUnshownException>([this] { FindNext(); });
}
