// The search window's start-up: its caption from the INI file, the database opened at
// creation, the failed start, the layout with its focus order and anchors, Enter as the
// search button.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>

#include "platform/grid/view/dbgridx_view.h"
#include "tests/app/app_test_support.h"
#include "tests/support/file_bytes.h"

namespace {

const QString kTitle = QString::fromUtf8("Телефонный справочник");

struct TIniCase {
  const char* name;
  bool writeIni;
  std::string ini;
  QString caption;
};

}  // namespace

TEST(WindowStartUp, TheCaptionIsTheIniValueOrTheDefaultAndNeverTheApplicationTitle) {
  const std::string longValue = [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += i % 2 ? "Я" : "z";
    return s;
  }();
  QString longCaption;
  for (int i = 0; i < 2047; ++i) longCaption += i % 2 ? QString::fromUtf8("Я") : QStringLiteral("z");

  const TIniCase cases[] = {
      {"no file", false, "", kTitle},
      {"no section", true, "[other]\ntitle=Чужой\n", kTitle},
      {"no key", true, "[main]\nname=Чужой\n", kTitle},
      {"empty value", true, "[main]\ntitle=\n", QString()},
      {"a value", true, "[main]\ntitle=Справочник ЖЭК №5\n", QString::fromUtf8("Справочник ЖЭК №5")},
      {"Qt's placeholder stands for itself", true, "[main]\ntitle=Абоненты [*] и [*][*]\n",
       QString::fromUtf8("Абоненты [*] и [*][*]")},
      {"3000 characters arrive as 2047", true, "[main]\ntitle=" + longValue + "\n", longCaption},
  };
  for (const TIniCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWindowTest t;
    if (c.writeIni) t.folder.WriteFile("spr.ini", c.ini);
    t.CreateOnSmall();
    t.Show();
    ASSERT_NE(t.form->windowHandle(), nullptr);
    EXPECT_EQ(t.form->windowHandle()->title(), c.caption);
    // The taskbar's text and every error box stay with the application title.
    EXPECT_EQ(t.form->windowIconText(), kTitle);
    EXPECT_EQ(Application().Title(), kApplicationTitle);
    EXPECT_TRUE(t.dialogs->errors.empty());
  }
}

TEST(WindowStartUp, FilesAreFoundBesideTheExecutableUnderItsBaseName) {
  // ".exe" in any letter case is dropped; a folder whose name holds ";" and a double quote
  // cannot add connection properties.
  TWindowTest t;
  const std::filesystem::path odd = std::filesystem::path(t.folder.Dir()) / "a;Provider=x\"y";
  std::filesystem::create_directory(odd);
  std::filesystem::copy_file(std::string(SPR_FIXTURES_DIR) + "/jet/small.mdb", odd / "phones.mdb");
  std::ofstream(odd / "phones.ini") << "[main]\ntitle=Телефоны\n";
  t.form = std::make_unique<TForm1>((odd / "phones.EXE").string());
  EXPECT_TRUE(t.dialogs->errors.empty()) << t.dialogs->errors.front();
  EXPECT_EQ(t.form->windowTitle(), QString::fromUtf8("Телефоны"));
  EXPECT_TRUE(t.form->ADOConnection1.Connected());
  EXPECT_FALSE(t.form->ADOConnection1.LoginPrompt);
  EXPECT_EQ(t.form->DBS.Columns().Count(), 5);
}

TEST(WindowStartUp, ASuccessfulStartGivesTheFiveColumnsAndTheFirstMode) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  EXPECT_EQ(Form1, &f);
  EXPECT_TRUE(f.ADOConnection1.Connected());
  EXPECT_FALSE(f.ADOQuery1.Active());
  EXPECT_EQ(f.fio_style->currentIndex(), 0);
  EXPECT_EQ(f.fio_style->currentText(), QString::fromUtf8("Слева"));
  const char* fields[] = {"numer", "vlad", "street", "numhome", "numdoor"};
  const char* captions[] = {"Телефон", "Владелец", "Улица", "Дом", "Квартира"};
  const int widths[] = {65, 275, 175, 60, 60};
  ASSERT_EQ(f.DBS.Columns().Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.DBS.Columns()[i].FieldName(), fields[i]);
    EXPECT_EQ(AnsiToUtf8(f.DBS.Columns()[i].Title().Caption()), captions[i]);
    EXPECT_EQ(f.DBS.Columns()[i].DesignWidth(), widths[i]);
  }
  EXPECT_TRUE(f.StatusBar1->Panels(0).Text().isEmpty());
  t.form.reset();
  EXPECT_EQ(Form1, nullptr);
}

TEST(WindowStartUp, AMissingDatabaseShowsOneBoxBeforeTheWindowAndEverySearchShowsItAgain) {
  TWindowTest t;
  t.folder.WriteFile("spr.ini", "[main]\ntitle=Без базы\n");
  TForm1& f = t.Create();
  ASSERT_EQ(t.dialogs->errors.size(), 1u);
  EXPECT_NE(t.dialogs->errors[0].find(t.folder.Path("spr.mdb")), std::string::npos) << t.dialogs->errors[0];
  EXPECT_EQ(t.dialogs->errors[0].back(), '.');
  EXPECT_FALSE(t.dialogs->windowShownAtError[0]);
  // The caption was set before the database failed; columns and mode were not.
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Без базы"));
  EXPECT_EQ(f.DBS.Columns().Count(), 0);
  EXPECT_EQ(f.fio_style->currentIndex(), -1);
  EXPECT_FALSE(f.ADOConnection1.Connected());
  t.Show();

  // Every search tries the database again.
  t.Search({}, QString::fromUtf8("Мира"));
  t.Search({}, QString::fromUtf8("Мира"));
  ASSERT_EQ(t.dialogs->errors.size(), 3u);
  EXPECT_EQ(t.dialogs->errors[2], t.dialogs->errors[0]);
  EXPECT_FALSE(f.ADOQuery1.Active());
  EXPECT_TRUE(f.StatusBar1->Panels(0).Text().isEmpty());
  // The owner's name alone gives no condition while no mode is chosen: nothing happens.
  t.Search(QString::fromUtf8("Ив"));
  EXPECT_EQ(t.dialogs->errors.size(), 3u);

  // Once the file is there the search works, in the grid's default columns.
  t.folder.CopyDatabase();
  t.Search(QString::fromUtf8("Ив"), QString::fromUtf8("Мира"));
  EXPECT_EQ(t.dialogs->errors.size(), 3u);
  ASSERT_TRUE(f.ADOQuery1.Active());
  EXPECT_EQ(f.ADOQuery1.SQL, "select * from kray where street like ?");  // the name still ignored
  EXPECT_EQ(t.Status(), QString::fromUtf8("Найдено 5 записей."));
  EXPECT_TRUE(f.DBS.DefaultColumns());
  EXPECT_EQ(f.DBS.Columns().Count(), 7);  // id, numer, vlad, street, numhome, numdoor, note
  EXPECT_TRUE(f.ADOConnection1.Connected());

  // The default columns are fitted to the grid's width too; a telephone number (7 digits in
  // the directory) still shows whole: its digits, the cell's text margins and its line.
  t.Show();
  const QFontMetrics metrics(ToQFont(f.DBS.Font));
  int widest = metrics.horizontalAdvance(QStringLiteral("0000000"));
  for (const std::string& number : t.Column("numer")) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(number)));
  }
  ASSERT_EQ(f.DBS.Columns()[1].FieldName(), "numer");
  EXPECT_GE(f.DBS.Columns()[1].Width(), widest + 2 * 2 + 1);
  int total = 0;
  for (int i = 0; i < f.DBS.Columns().Count(); ++i) total += f.DBS.Columns()[i].Width();
  EXPECT_LE(total, f.DBSView->viewport()->width()) << "fitted: no column lies beyond the grid's width";
}

// A directory file whose catalog is damaged (a copy of small.mdb whose catalog's page usage map
// is an empty row: libmdb's own catalog reader crashed on it) gives the damage box at
// start-up, naming the file and the fault, and the window comes up empty.
TEST(WindowStartUp, ADamagedDatabaseShowsTheDamageBoxBeforeTheWindow) {
  TWindowTest t;
  std::string bytes = ReadFileBytes(std::string(SPR_FIXTURES_DIR) + "/jet/small.mdb");
  ASSERT_EQ(bytes.size(), 31u * 4096);
  bytes[2 * 4096 + 55] = 0x01;        // the catalog's usage map: row 1 of page 6 ...
  bytes[2 * 4096 + 59] = 0x00;        // (its free-space map, row 0, another row)
  bytes[6 * 4096 + 16] = '\xBB';      // ... which starts where row 0 starts: no bytes
  bytes[6 * 4096 + 17] = '\x0F';
  t.folder.WriteFile("spr.mdb", bytes);
  TForm1& f = t.Create();
  ASSERT_EQ(t.dialogs->errors.size(), 1u);
  EXPECT_EQ(t.dialogs->errors[0], "The database '" + t.folder.Path("spr.mdb") +
                                      "' is damaged: table 'MSysObjects': its page usage map points to row 1 of "
                                      "page 6, which is empty or not there.");
  EXPECT_FALSE(t.dialogs->windowShownAtError[0]);
  EXPECT_EQ(f.DBS.Columns().Count(), 0);
  EXPECT_FALSE(f.ADOConnection1.Connected());
}

TEST(WindowStartUp, TheStandardErrorBoxIsTitledWithTheApplicationTitle) {
  // The Qt provider that the application installed answers here: the box is found and
  // closed while it is up.
  TestApp();
  TProgramFolder folder;
  folder.WriteFile("spr.ini", "[main]\ntitle=Другой заголовок\n");
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool windowFilled = false, windowShown = true;
  } seen;
  int boxes = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    ++boxes;
    seen = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size()), Form1 != nullptr,
            Form1 && Form1->isVisible()};
    box->buttons().front()->click();
  });
  poll.start(10);
  auto form = std::make_unique<TForm1>(folder.ExecutablePath());
  poll.stop();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(seen.title, kTitle);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_TRUE(seen.text.endsWith('.')) << seen.text.toStdString();
  EXPECT_TRUE(seen.windowFilled);  // Form1 is filled before the creation handler runs
  EXPECT_FALSE(seen.windowShown);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Другой заголовок"));
}

TEST(WindowLayout, EveryComponentSitsInItsParentAtItsPlace) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  ASSERT_EQ(f.Scaled(100), 100) << "the offscreen screen has 96 pixels per inch";
  EXPECT_EQ(f.size(), QSize(692, 365));
  struct Place {
    QWidget* widget;
    const char* name;
    QWidget* parent;
    QRect rect;  // an empty size: a label sized by its text
  };
  const Place places[] = {
      {f.StatusBar1, "StatusBar1", &f, {0, 346, 692, 19}},
      {f.GroupBox1, "GroupBox1", &f, {8, 6, 676, 136}},
      {f.Label1, "Label1", f.GroupBox1, {16, 8, 0, 0}},
      {f.fio, "fio", f.GroupBox1, {16, 24, 401, 21}},
      {f.Label7, "Label7", f.GroupBox1, {424, 8, 0, 0}},
      {f.fio_style, "fio_style", f.GroupBox1, {424, 24, 97, 21}},
      {f.BitBtn1, "BitBtn1", f.GroupBox1, {552, 16, 97, 25}},
      {f.Label2, "Label2", f.GroupBox1, {16, 48, 0, 0}},
      {f.street, "street", f.GroupBox1, {16, 64, 401, 21}},
      {f.Label3, "Label3", f.GroupBox1, {424, 48, 0, 0}},
      {f.dom, "dom", f.GroupBox1, {424, 64, 97, 21}},
      {f.BitBtn2, "BitBtn2", f.GroupBox1, {552, 56, 97, 25}},
      {f.Label4, "Label4", f.GroupBox1, {16, 88, 0, 0}},
      {f.phone, "phone", f.GroupBox1, {16, 104, 153, 21}},
      {f.discrete, "discrete", f.GroupBox1, {192, 105, 161, 17}},
      {f.Label5, "Label5", f.GroupBox1, {424, 88, 0, 0}},
      {f.kvart, "kvart", f.GroupBox1, {424, 104, 97, 21}},
      {f.export_, "export", f.GroupBox1, {552, 96, 97, 25}},
      {f.DBSView, "DBS", &f, {8, 148, 673, 193}},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.widget->objectName(), QString::fromLatin1(p.name));
    EXPECT_EQ(p.widget->parentWidget(), p.parent);
    if (p.rect.width() > 0) EXPECT_EQ(p.widget->geometry(), p.rect);
    else EXPECT_EQ(p.widget->pos(), p.rect.topLeft());
  }
  struct Text {
    QString actual;
    const char* expected;
  };
  const Text texts[] = {
      {f.Label1->text(), "Имя владельца:"}, {f.Label2->text(), "Название улицы:"},
      {f.Label3->text(), "Номер дома:"},    {f.Label4->text(), "Номер телефона:"},
      {f.Label5->text(), "Номер квартиры:"}, {f.Label7->text(), "Позиция в строке:"},
      {f.BitBtn1->text(), "Поиск..."},      {f.BitBtn2->text(), "Сброс"},
      {f.export_->text(), "Экспорт"},       {f.discrete->text(), "Полное совпадение номера"},
      {f.N1->text(), "Копировать в буфер обмена"},
  };
  for (const Text& x : texts) EXPECT_EQ(x.actual, QString::fromUtf8(x.expected));
  EXPECT_TRUE(f.GroupBox1->title().isEmpty());
  EXPECT_FALSE(f.fio_style->isEditable());
  EXPECT_EQ(f.fio_style->count(), 3);
  EXPECT_EQ(f.fio_style->itemText(1), QString::fromUtf8("В любом месте"));
  EXPECT_EQ(f.fio_style->itemText(2), QString::fromUtf8("Полное соотв."));
  EXPECT_FALSE(f.discrete->isChecked());
  EXPECT_TRUE(f.BitBtn1->isDefault());
  for (QPushButton* b : {f.BitBtn1, f.BitBtn2, f.export_}) EXPECT_FALSE(b->icon().isNull());
  EXPECT_FALSE(f.windowIcon().isNull());
  EXPECT_EQ(f.StatusBar1->PanelCount(), 1);
  EXPECT_EQ(f.SaveDialog1.Filter,
            "Текстовый файл|*.txt|Файл CSV|*.csv|Файл HTML|*.htm|Файл RTF|*.rtf|Файл Microsoft Excel|*.xls");
  EXPECT_EQ(f.SaveDialog1.FilterIndex, 1);
  EXPECT_EQ(f.DBSView->PopupMenu(), f.PopupMenu1);
  ASSERT_EQ(f.PopupMenu1->actions().size(), 1);
  EXPECT_EQ(f.PopupMenu1->actions().front(), f.N1);
  EXPECT_TRUE(f.N1->isEnabled());
  // The grid: no editing and no edit actions; its fonts are the window's.
  EXPECT_FALSE(f.DBS.Options.Contains(dgEditing));
  EXPECT_TRUE(f.DBS.EditActions.Empty());
  EXPECT_TRUE(f.DBS.AutoFitColWidths);
  EXPECT_EQ(f.DBS.DataSource(), &f.DataSource1);
  EXPECT_EQ(f.DataSource1.DataSet(), &f.ADOQuery1);
  for (const TFont* font : {&f.DBS.Font, &f.DBS.TitleFont, &f.DBS.FooterFont}) {
    EXPECT_EQ(font->Name, "Tahoma");
    EXPECT_EQ(font->Size, 8);
    EXPECT_EQ(font->Charset, RUSSIAN_CHARSET);
  }
  EXPECT_EQ(f.font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(f.font().pointSize(), 8);
}

TEST(WindowLayout, FocusGoesThroughTheSearchFieldsTheButtonsTheModeTheExportButtonThenTheGrid) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  t.Show();
  EXPECT_EQ(QApplication::focusWidget(), f.fio);
  const std::vector<QWidget*> expected = {f.street, f.dom,     f.kvart,   f.phone,   f.discrete, f.BitBtn1,
                                          f.BitBtn2, f.fio_style, f.export_, f.DBSView};
  std::vector<QWidget*> order;
  for (size_t i = 0; i < expected.size(); ++i) {
    Key(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(order, expected);
}

TEST(WindowLayout, WideningMovesTheRightHandColumnAndGrowsTheGridWhoseColumnsAreRefitted) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  t.Show();
  t.Search(QString::fromUtf8("Ив"));
  std::vector<std::pair<QWidget*, QRect>> before;
  QWidget* still[] = {f.fio, f.street, f.phone, f.Label1, f.Label2, f.Label4, f.discrete};
  QWidget* moving[] = {f.Label3, f.Label5, f.Label7, f.dom, f.kvart, f.fio_style, f.BitBtn1, f.BitBtn2, f.export_};
  for (QWidget* w : still) before.emplace_back(w, w->geometry());
  for (QWidget* w : moving) before.emplace_back(w, w->geometry());
  const QRect group = f.GroupBox1->geometry(), grid = f.DBSView->geometry(), status = f.StatusBar1->geometry();

  f.resize(692 + 200, 365 + 100);
  QApplication::processEvents();

  for (auto& [w, r] : before) {
    SCOPED_TRACE(w->objectName().toStdString());
    const bool moves = std::find(std::begin(moving), std::end(moving), w) != std::end(moving);
    EXPECT_EQ(w->geometry(), moves ? r.translated(200, 0) : r);
  }
  EXPECT_EQ(f.GroupBox1->geometry(), group.adjusted(0, 0, 200, 0));
  EXPECT_EQ(f.DBSView->geometry(), grid.adjusted(0, 0, 200, 100));
  EXPECT_EQ(f.StatusBar1->geometry(), status.adjusted(0, 100, 200, 100));

  // The five columns share the grid's new width in the proportions 65:275:175:60:60.
  const int client = f.DBSView->FitClientWidth();
  const int design[] = {65, 275, 175, 60, 60};
  int sum = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(f.DBS.Columns()[i].Width(), design[i] * client / 635.0, 1.0) << "column " << i;
    sum += f.DBS.Columns()[i].Width();
  }
  EXPECT_EQ(sum, client);
  EXPECT_GT(f.DBS.Columns()[1].Width(), 275 + 60);
}

TEST(WindowLayout, EnterInTheSearchFieldsPressesTheSearchButton) {
  TWindowTest t;
  TForm1& f = t.CreateOnSmall();
  t.Show();
  f.fio->setFocus();
  Type(f.fio, QString::fromUtf8("Ив"));
  EXPECT_EQ(f.fio->text(), QString::fromUtf8("Ив"));
  Key(f.fio, Qt::Key_Return);
  EXPECT_EQ(t.Status(), QString::fromUtf8("Найдено 7 записей."));

  // From the house number (keypad Enter), and from the check box.
  f.fio->clear();
  f.dom->setFocus();
  Type(f.dom, QStringLiteral("21"));
  Key(f.dom, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(t.Status(), QString::fromUtf8("Найдено 3 записей."));
  f.discrete->setFocus();
  f.dom->setText(QStringLiteral("2"));
  Key(f.discrete, Qt::Key_Return);
  EXPECT_EQ(t.Status(), QString::fromUtf8("Найдено 4 записей."));
  EXPECT_FALSE(f.discrete->isChecked());  // Enter does not tick the box
  EXPECT_TRUE(t.dialogs->errors.empty());
}
