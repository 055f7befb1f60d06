// The grid's copy and paste on a real X server, against another program (xclip): after a
// copy xclip sees the four types and reads their bytes; text that xclip puts on the
// clipboard is pasted into an editable grid with Ctrl+V; a paste whose bytes find no memory
// gets nothing and the error box says why. Each test runs on its own Xvfb display. The
// clipboard's owner must answer other programs' requests, so the event loop runs while
// xclip works.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include "clipboard_test_support.h"
#include "gridexport/export/export_text.h"
#include "gridexport/edit/vcldbif.h"
#include "platform/core/dialogs.h"
#include "platform/grid/view/dbgridx_view.h"
#include "tests/support/child_process.h"
#include "tests/support/memory_limit.h"

namespace {

constexpr int kTimeoutMs = 15000;

struct ProcessResult {
  bool finished = false;
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs xclip with the arguments, feeding it input, and keeps the event loop running (so
// that this process can serve the clipboard) until it ends or the time is up.
ProcessResult RunXclip(const QStringList& args, const std::string& input = {}, bool readOutput = true) {
  QProcess p;
  if (!readOutput) {
    // xclip -i leaves a child behind that owns the selection: it must not hold our pipes.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
  }
  QEventLoop loop;
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
  p.start(QStringLiteral("xclip"), args);
  if (!p.waitForStarted(kTimeoutMs)) return {};
  if (!input.empty()) p.write(input.data(), static_cast<qint64>(input.size()));
  p.closeWriteChannel();
  if (p.state() != QProcess::NotRunning) loop.exec();
  ProcessResult r;
  r.finished = p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit;
  if (!r.finished) {
    p.kill();
    p.waitForFinished(1000);
    return r;
  }
  r.exitCode = p.exitCode();
  if (readOutput) {
    r.out = Bytes(p.readAllStandardOutput());
    r.err = Bytes(p.readAllStandardError());
  }
  return r;
}

ProcessResult ReadClipboard(const char* type) {
  return RunXclip({"-selection", "clipboard", "-o", "-t", QString::fromLatin1(type)});
}

class X11Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    TestApp();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  }
};

}  // namespace

TEST_F(X11Clipboard, AnotherProgramReadsTheFourTypesOfACopy) {
  CyrillicGrid g;
  CopyGridSelection(g.grid, true);

  const ProcessResult targets = RunXclip({"-selection", "clipboard", "-t", "TARGETS", "-o"});
  ASSERT_TRUE(targets.finished) << "xclip did not end";
  ASSERT_EQ(targets.exitCode, 0) << targets.err;
  const QStringList seen = QString::fromStdString(targets.out).split('\n', Qt::SkipEmptyParts);
  for (const char* type : {"text/plain", "text/csv", "text/rtf", "application/x-vcldbif"}) {
    EXPECT_TRUE(seen.contains(QString::fromLatin1(type))) << type << " missing from " << targets.out;
  }
  EXPECT_FALSE(seen.contains("text/html"));

  const ProcessResult text = ReadClipboard("text/plain");
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, kCyrillicText) << "the rows as UTF-8, Cyrillic intact";
  const ProcessResult utf8 = ReadClipboard("UTF8_STRING");
  EXPECT_EQ(utf8.out, kCyrillicText);

  EXPECT_EQ(Hex(ReadClipboard("text/csv").out), Hex(CyrillicCsv() + '\0'));
  const std::string vcldbif = ExportToString(TDBGridXExportAsVCLDBIF::Class(), g.grid, true);
  EXPECT_EQ(Hex(ReadClipboard("application/x-vcldbif").out), Hex(vcldbif)) << "binary bytes, 0 bytes included";
}

TEST_F(X11Clipboard, TextPutByAnotherProgramIsPastedWithCtrlV) {
  InstallGridEditActions();
  // xclip owns the clipboard once it has read its input (a child of it stays to serve it).
  const ProcessResult put =
      RunXclip({"-selection", "clipboard", "-i"}, "Ёлка\t1\nСосна\t2\n", /*readOutput=*/false);
  ASSERT_TRUE(put.finished);
  ASSERT_EQ(put.exitCode, 0);
  QElapsedTimer waited;
  waited.start();
  while (QGuiApplication::clipboard()->text() != QStringLiteral("Ёлка\t1\nСосна\t2\n") && waited.elapsed() < kTimeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Ёлка\t1\nСосна\t2\n");

  TestGrid g({{"tree", ftString, 20}, {"n", ftInteger}});
  g.AddColumn("tree");
  g.AddColumn("n");
  g.AddRow({Variant::FromString("-"), Variant::FromInteger(0)});
  g.grid.EditActions = {geaPasteX};
  g.grid.SetSelectedIndex(0);
  TDBGridXView view(g.grid);
  view.resize(300, 200);
  view.show();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(&view, &press);
  EXPECT_EQ(AnsiToUtf8(Dump(g.ds)), "Ёлка|1;Сосна|2") << "the first row overwrites, the second is appended";
  SetGridEditActionHandlers({});
}

// Qt hands another program's paste to the clipboard's owner inside its event loop, where an
// exception would end the program: a copy of the block that finds no memory gives the paste
// nothing, and the error box says why once the request is answered.
TEST(X11ClipboardMemory, AnotherProgramsPasteThatFindsNoMemoryGetsNothingAndTheErrorBoxSaysWhy) {
  if (kUnderAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer holds terabytes of address space: no address-space limit can be set under it";
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  // The child's X connection must be its own (Qt reads it on a thread, which a fork leaves behind).
  if (QCoreApplication::instance()) GTEST_SKIP() << "the Qt application exists: run this test in a process of its own";
  const TChildOutcome outcome = RunInChild([] {
    MapBigAllocationsApart();
    TestApp();
    Require(QGuiApplication::platformName() == "xcb", "not on X");
    struct TRecordingBoxes : TDialogProvider {
      void ShowErrorBox(const std::string& text) override { boxes.push_back(text); }
      int MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
      bool ExecuteSaveDialog(TSaveDialogRequest&) override { return false; }
      std::vector<std::string> boxes;
    } dialogs;
    SetDialogProvider(&dialogs);

    // 16 MB of CSV, handed to the clipboard as a copy hands its buffer.
    Clipboard().SetAsHandle(CsvClipboardFormat, std::string(16 << 20, 'x'));
    TAddressSpaceLimit limit(2 << 20);
    const ProcessResult big = ReadClipboard("text/csv");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // the box comes after the request
    Require(big.finished && big.out.empty(), "xclip read " + std::to_string(big.out.size()) + " bytes");
    Require(dialogs.boxes == std::vector<std::string>{"Not enough memory to paste the copied rows."},
            "the boxes: " + std::to_string(dialogs.boxes.size()));
    // A smaller copy is pasted under the same limit.
    Clipboard().SetAsHandle(CsvClipboardFormat, std::string("1;2"));
    const ProcessResult small = ReadClipboard("text/csv");
    Require(small.out == "1;2" && dialogs.boxes.size() == 1, "the small paste: " + small.out);
    SetDialogProvider(nullptr);
  });
  ASSERT_EQ(outcome.kind, TChildOutcome::kRanThrough) << outcome.message;
}
