// The context menu's copy: nothing without a result, the whole result with one.

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

#include <gtest/gtest.h>

#include "tests/app/app_test_support.h"

// Triggers the copy twice with no open result, at start and after BitBtn2 resets a search. Each
// time, the text already on the clipboard must stay and no error box may appear.
TEST(CopyCommand, WithNoResultTheClipboardKeepsWhatItHeld) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  const QString held = QString::fromUtf8("прежний текст");
  QGuiApplication::clipboard()->setText(held);
  f.N1->trigger();  // at start
  t.Search(QString::fromUtf8("Ив"));
  f.BitBtn2->click();
  f.N1->trigger();  // after a reset
  EXPECT_EQ(QGuiApplication::clipboard()->text(), held);
  EXPECT_TRUE(t.dialogs->errors.empty());
}

TEST(CopyCommand, WithAResultEveryRowGoesToTheClipboardInItsFormats) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  t.Show();
  t.Search(QString::fromUtf8("Ив"));
  f.ADOQuery1.Last();  // one row current, nothing selected, the focus elsewhere
  f.fio->setFocus();
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  f.N1->trigger();
  ASSERT_TRUE(t.dialogs->errors.empty()) << t.dialogs->errors.front();
  const QString text = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(text.startsWith(QString::fromUtf8("Телефон\tВладелец\tУлица\tДом\tКвартира\r\n"))) << text.toStdString();
  // Seven line breaks: the title row and the 7 rows found, with none after the last.
  EXPECT_EQ(text.count(QStringLiteral("\r\n")), 7);
  EXPECT_TRUE(text.contains(QString::fromUtf8("Ившина Ия")));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // Besides plain text, the copy also puts CSV, RTF and this third format on the clipboard.
  for (const char* type : {"text/csv", "text/rtf", "application/x-vcldbif"}) EXPECT_TRUE(data->hasFormat(type)) << type;
  EXPECT_EQ(f.ADOQuery1.RecNo(), 7);  // the current row stays
}

TEST(CopyCommand, TheBusyCursorShowsWhileTheCopyRunsAndGoesAfterAFailureToo) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  t.Search(QString::fromUtf8("Ив"));
  {
    // The watch covers only the trigger. Once the watch is gone, no override cursor may remain.
    TBusyCursorWatch watch(f.DataSource1);
    f.N1->trigger();
    EXPECT_TRUE(watch.BusyThroughout());
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_TRUE(t.dialogs->errors.empty()) << t.dialogs->errors.front();

  // A clipboard that cannot be had: the error box comes with the ordinary cursor.
  struct TUnavailableClipboard : TClipboardBackend {
    bool Acquire() override { return false; }
    void Release() override {}
    void SetBlocks(std::vector<TClipboardBlock>) override {}
    bool HasFormat(TClipboardFormat) override { return false; }
    std::optional<std::string> GetBlock(TClipboardFormat) override { return std::nullopt; }
  } unavailable;
  TClipboardBackend* installed = Clipboard().SetBackend(&unavailable);
  f.N1->trigger();
  // The previous backend is put back before any ASSERT can return. Otherwise the local
  // `unavailable` would stay installed after the test ends.
  Clipboard().SetBackend(installed);
  // Exactly one box is expected, because the first copy, which succeeded, raised none.
  ASSERT_EQ(t.dialogs->errors.size(), 1u);
  EXPECT_NE(t.dialogs->errors[0].find("Cannot open clipboard"), std::string::npos) << t.dialogs->errors[0];
  EXPECT_FALSE(t.dialogs->cursorOverriddenAtError[0]);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
