#include "app/mainf.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <limits>

#include "app/compact_combo_style.h"
#include "app/directory_grid.h"
#include "app/icons.h"
#include "app/status_bar.h"
#include "app/x11_caption.h"
#include "platform/core/guarded_call.h"
#include "platform/grid/view/dbgridx_view.h"
#include "platform/grid/view/view_style.h"
#include "platform/ui/application.h"

TForm1* Form1 = nullptr;

namespace {

// The window's client area and the outer size of the window around it, at 96 pixels per
// inch.
constexpr int kClientWidth = 692;
constexpr int kClientHeight = 365;
constexpr int kOuterWidth = 700;
constexpr int kOuterHeight = 400;
constexpr int kGroupWidth = 676;
constexpr int kGroupHeight = 136;

}  // namespace

TForm1::TForm1(std::string executablePath, QWidget* parent)
    : QWidget(parent), executablePath_(std::move(executablePath)) {
  Form1 = this;
  setObjectName(QStringLiteral("Form1"));
  try {
    CreateComponents();
    ConnectHandlers();
  } catch (...) {
    // No window after all: the grid's view goes before the model it draws, and Form1 is
    // left empty.
    delete DBSView;
    DBSView = nullptr;
    Form1 = nullptr;
    throw;
  }
  GuardedCall([this] { FormCreate(this); });
}

TForm1::~TForm1() {
  GuardedCall([this] { FormDestroy(this); });
  // The grid's view goes before the grid model it draws.
  delete DBSView;
  DBSView = nullptr;
  if (Form1 == this) Form1 = nullptr;
}

int TForm1::Scaled(int pixels) const { return qRound(pixels * scale_); }

void TForm1::CreateComponents() {
  EnsureTahomaFont();
  scale_ = logicalDpiX() > 0 ? logicalDpiX() / 96.0 : 1.0;
  auto rect = [this](int left, int top, int width, int height) {
    return QRect(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
  };
  const QSize client(Scaled(kClientWidth), Scaled(kClientHeight));
  const QSize group(Scaled(kGroupWidth), Scaled(kGroupHeight));

  // The window: its design caption (FormCreate replaces it), the taskbar's text, the icon,
  // the button-face colour and the font every control inherits.
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  setWindowIconText(Application().TitleText());
  setWindowIcon(ProgramIcon());
  setFont(ToQFont(WindowFont()));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clBtnFace));
  pal.setColor(QPalette::Button, ToQColor(clBtnFace));
  pal.setColor(QPalette::WindowText, ToQColor(clWindowText));
  setPalette(pal);
  setAutoFillBackground(true);
  resize(client);

  // The data components: the query on the read-only connection, shown through DataSource1.
  ADOQuery1.Name = "ADOQuery1";
  ADOQuery1.Connection = &ADOConnection1;
  ADOConnection1.Mode = TConnectMode::cmRead;
  DataSource1.SetDataSet(&ADOQuery1);

  StatusBar1 = new TStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->AddPanel(Scaled(50));
  anchors_.Place(StatusBar1, rect(0, 346, 692, 19), client, akLeft | akRight | akBottom);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  anchors_.Place(GroupBox1, rect(8, 6, 676, 136), client, akLeft | akTop | akRight);

  auto label = [&](const char* name, const char* text, int left, int top, TAnchors anchors) {
    auto* l = new QLabel(QString::fromUtf8(text), GroupBox1);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->adjustSize();  // the label takes its size from its text; it fills no background
    anchors_.Place(l, QRect(QPoint(Scaled(left), Scaled(top)), l->size()), group, anchors);
    return l;
  };
  auto edit = [&](const char* name, int left, int top, int width, TAnchors anchors) {
    auto* e = new QLineEdit(GroupBox1);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(std::numeric_limits<int>::max());  // no length limit
    anchors_.Place(e, rect(left, top, width, 21), group, anchors);
    return e;
  };
  auto button = [&](const char* name, const char* text, const QIcon& glyph, int top) {
    auto* b = new QPushButton(glyph, QString::fromUtf8(text), GroupBox1);
    b->setObjectName(QString::fromLatin1(name));
    b->setIconSize(QSize(Scaled(16), Scaled(16)));
    // Enter on a focused button presses that button, as on any dialog.
    b->setAutoDefault(true);
    anchors_.Place(b, rect(552, top, 97, 25), group, akTop | akRight);
    return b;
  };
  const TAnchors kLeftTop = akLeft | akTop;
  const TAnchors kRightTop = akTop | akRight;

  Label1 = label("Label1", "Имя владельца:", 16, 8, kLeftTop);
  fio = edit("fio", 16, 24, 401, kLeftTop);
  Label7 = label("Label7", "Позиция в строке:", 424, 8, kRightTop);
  fio_style = new QComboBox(GroupBox1);
  fio_style->setObjectName(QStringLiteral("fio_style"));
  fio_style->setEditable(false);  // choose only, no typing
  auto* comboStyle = new TCompactComboStyle;
  comboStyle->setParent(this);  // goes after the group box that holds the list
  fio_style->setStyle(comboStyle);
  fio_style->addItems({QString::fromUtf8("Слева"), QString::fromUtf8("В любом месте"),
                       QString::fromUtf8("Полное соотв.")});
  fio_style->setCurrentIndex(-1);  // nothing chosen until FormCreate chooses
  anchors_.Place(fio_style, rect(424, 24, 97, 21), group, kRightTop);
  BitBtn1 = button("BitBtn1", "Поиск...", SearchGlyph(), 16);
  BitBtn1->setDefault(true);  // Enter in the search fields presses it (keyPressEvent)
  Label2 = label("Label2", "Название улицы:", 16, 48, kLeftTop);
  street = edit("street", 16, 64, 401, kLeftTop);
  Label3 = label("Label3", "Номер дома:", 424, 48, kRightTop);
  dom = edit("dom", 424, 64, 97, kRightTop);
  BitBtn2 = button("BitBtn2", "Сброс", RecycleBinGlyph(), 56);
  Label4 = label("Label4", "Номер телефона:", 16, 88, kLeftTop);
  phone = edit("phone", 16, 104, 153, kLeftTop);
  discrete = new QCheckBox(QString::fromUtf8("Полное совпадение номера"), GroupBox1);
  discrete->setObjectName(QStringLiteral("discrete"));
  anchors_.Place(discrete, rect(192, 105, 161, 17), group, kLeftTop);
  Label5 = label("Label5", "Номер квартиры:", 424, 88, kRightTop);
  kvart = edit("kvart", 424, 104, 97, kRightTop);
  export_ = button("export", "Экспорт", NotePadGlyph(), 96);

  // The result grid (directory_grid.h); its columns come when the database is open.
  DBS.Name = "DBS";
  ConfigureDirectoryGrid(DBS);
  DBS.SetDataSource(&DataSource1);
  DBSView = new TDBGridXView(DBS, this);
  DBSView->setObjectName(QStringLiteral("DBS"));
  anchors_.Place(DBSView, rect(8, 148, 673, 193), client, akLeft | akTop | akRight | akBottom);

  // The save dialog's five file types; the first is chosen until the user confirms another.
  SaveDialog1.Filter =
      "Текстовый файл|*.txt|Файл CSV|*.csv|Файл HTML|*.htm|Файл RTF|*.rtf|Файл Microsoft Excel|*.xls";
  SaveDialog1.FilterIndex = 1;

  // The grid's context menu.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  N1 = PopupMenu1->addAction(QString::fromUtf8("Копировать в буфер обмена"));
  N1->setObjectName(QStringLiteral("N1"));
  DBSView->SetPopupMenu(PopupMenu1);

  // Focus order: within the group the search fields, the check box, the two buttons, the
  // matching mode, the export button; then the grid. Labels take no focus.
  QWidget* order[] = {fio, street, dom, kvart, phone, discrete, BitBtn1, BitBtn2, fio_style, export_, DBSView};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  StatusBar1->setFocusPolicy(Qt::NoFocus);
  fio->setFocus();

  // The window opens centred on the desktop.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->virtualGeometry();
    move(desktop.x() + (desktop.width() - Scaled(kOuterWidth)) / 2,
         desktop.y() + (desktop.height() - Scaled(kOuterHeight)) / 2);
  }
}

void TForm1::ConnectHandlers() {
  // Each command names its action for the error box's memory message ("Not enough memory to
  // search."); the reset takes no memory worth naming.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { GuardedCall([this] { searchClick(BitBtn1); }, "search"); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { GuardedCall([this] { clearClick(BitBtn2); }); });
  connect(export_, &QPushButton::clicked, this, [this] { GuardedCall([this] { exportClick(export_); }, "export"); });
  connect(N1, &QAction::triggered, this, [this] { GuardedCall([this] { N1Click(N1); }, "copy to the clipboard"); });
  DBS.OnTitleClick = [this](TColumnX& column) { GuardedCall([&] { DBSTitleClick(column); }, "sort"); };
}

void TForm1::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  anchors_.Apply();
}

void TForm1::keyPressEvent(QKeyEvent* e) {
  // Enter that no control took (the search fields, the check box and the matching mode let
  // it through) presses the default button.
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && !(e->modifiers() & ~Qt::KeypadModifier) && BitBtn1->isEnabled()) {
    BitBtn1->click();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TForm1::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  ShowEmptyCaption(windowHandle());  // an empty caption stays empty
}

void TForm1::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowTitleChange) ShowEmptyCaption(windowHandle());
}
