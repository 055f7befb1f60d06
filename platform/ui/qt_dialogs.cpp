#include "platform/ui/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A message box is only as wide as its text and buttons, and a window manager cuts a caption
// wider than the title bar ("Information" over "Text not found" read "Inf… ion"). The box
// is made at least as wide as its caption needs: the caption in a bold face of the box's
// font (title bars often use one) and room for the title bar's icon and three buttons. Call
// it once the box has its buttons, right before it is shown.
void FitBoxToCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  QFont bold = box.font();
  bold.setBold(true);
  const int caption = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
  const int bar = std::max(box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box), 24);
  const int needed = caption + 4 * bar;
  grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                std::max(1, grid->columnCount()));
}

}  // namespace

void TQtDialogProvider::ShowErrorBox(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, title_(), QString::fromStdString(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  FitBoxToCaption(box);
  box.exec();
}

int TQtDialogProvider::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString caption;
  switch (type) {
    case TMsgDlgType::mtWarning: icon = QMessageBox::Warning; caption = "Warning"; break;
    case TMsgDlgType::mtError: icon = QMessageBox::Critical; caption = "Error"; break;
    case TMsgDlgType::mtInformation: icon = QMessageBox::Information; caption = "Information"; break;
    case TMsgDlgType::mtConfirmation: icon = QMessageBox::Question; caption = "Confirm"; break;
    case TMsgDlgType::mtCustom: caption = title_(); break;
  }
  QMessageBox box(icon, caption, QString::fromStdString(text), QMessageBox::NoButton, QApplication::activeWindow());
  struct ButtonInfo {
    TMsgDlgBtn button;
    const char* text;
    QMessageBox::ButtonRole role;
    int result;
  };
  static const ButtonInfo kButtons[] = {
      {TMsgDlgBtn::mbYes, "&Yes", QMessageBox::YesRole, mrYes},
      {TMsgDlgBtn::mbNo, "&No", QMessageBox::NoRole, mrNo},
      {TMsgDlgBtn::mbOK, "OK", QMessageBox::AcceptRole, mrOk},
      {TMsgDlgBtn::mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
      {TMsgDlgBtn::mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
      {TMsgDlgBtn::mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
      {TMsgDlgBtn::mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
      {TMsgDlgBtn::mbAll, "&All", QMessageBox::YesRole, mrAll},
      {TMsgDlgBtn::mbNoToAll, "N&o to All", QMessageBox::NoRole, mrNoToAll},
      {TMsgDlgBtn::mbYesToAll, "Yes to &All", QMessageBox::YesRole, mrYesToAll},
  };
  std::vector<std::pair<QAbstractButton*, int>> made;
  for (const ButtonInfo& b : kButtons) {
    if (buttons.Contains(b.button)) made.emplace_back(box.addButton(QString::fromLatin1(b.text), b.role), b.result);
  }
  if (made.empty()) made.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mrOk);
  box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
  // Closing the box counts as Cancel when there is one, else as the first button.
  QAbstractButton* escape = made.front().first;
  for (auto& [button, result] : made) {
    if (result == mrCancel) escape = button;
  }
  box.setEscapeButton(escape);
  FitBoxToCaption(box);
  box.exec();
  for (auto& [button, result] : made) {
    if (box.clickedButton() == button) return result;
  }
  return mrCancel;
}

QStringList SaveDialogNameFilters(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + parts[i + 1] + ")";
  return filters;
}

bool TQtDialogProvider::ExecuteSaveDialog(TSaveDialogRequest& request) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // An existing file is replaced without a question, and no extension is added here: the
  // caller completes the name by the chosen type.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  QStringList filters = SaveDialogNameFilters(request.filter);
  dialog.setNameFilters(filters);
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[request.filterIndex - 1]);
  }
  dialog.selectFile(QString::fromStdString(request.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  request.fileName = dialog.selectedFiles().first().toStdString();
  int index = filters.indexOf(dialog.selectedNameFilter());
  request.filterIndex = index >= 0 ? index + 1 : request.filterIndex;
  return true;
}
