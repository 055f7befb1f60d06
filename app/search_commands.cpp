// The search, the reset and the sort by a clicked column title.

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <string>
#include <vector>

#include "app/busy_cursor.h"
#include "app/mainf.h"
#include "app/status_bar.h"
#include "platform/core/ansi_string.h"

namespace {

// One condition of the search: the comparison with its placeholder, and its value.
struct TCondition {
  const char* comparison;
  AnsiString value;
};

// A search field's text as the data layer takes it: ANSI, unchanged otherwise (no
// trimming, no change of case, no escaping: wildcards typed keep their meaning).
AnsiString FieldText(const QLineEdit* edit) { return Utf8ToAnsi(edit->text().toStdString()); }

}  // namespace

void TForm1::searchClick(QObject* /*Sender*/) {
  // One condition per non-empty field, in the order owner, street, house, flat, telephone.
  std::vector<TCondition> conditions;
  if (AnsiString text = FieldText(fio); !text.empty()) {
    switch (fio_style->currentIndex()) {
      case 0: conditions.push_back({"vlad like ?", text + "%"}); break;        // from the left
      case 1: conditions.push_back({"vlad like ?", "%" + text + "%"}); break;  // anywhere
      case 2: conditions.push_back({"vlad = ?", text}); break;                 // in full
      default: break;  // no mode chosen (after a failed start): the owner gives no condition
    }
  }
  if (AnsiString text = FieldText(street); !text.empty()) conditions.push_back({"street like ?", "%" + text + "%"});
  if (AnsiString text = FieldText(dom); !text.empty()) conditions.push_back({"numhome like ?", text + "%"});
  if (AnsiString text = FieldText(kvart); !text.empty()) conditions.push_back({"numdoor like ?", text + "%"});
  if (AnsiString text = FieldText(phone); !text.empty()) {
    if (discrete->isChecked()) conditions.push_back({"numer = ?", text});
    else conditions.push_back({"numer like ?", "%" + text + "%"});
  }
  // Nothing to search for: the window stays exactly as it is.
  if (conditions.empty()) return;

  TBusyCursor busy;
  ADOQuery1.Close();
  AnsiString sql = "select * from kray where ";
  ADOQuery1.Parameters.Clear();
  for (size_t i = 0; i < conditions.size(); ++i) {
    if (i > 0) sql += " and ";
    sql += conditions[i].comparison;
    ADOQuery1.Parameters.AddParameter().Value = conditions[i].value;
  }
  ADOQuery1.SQL = sql;
  ADOQuery1.Open();  // opens the connection first when it is closed
  ADOQuery1.First();
  StatusBar1->Panels(0).SetText(QString::fromUtf8("Найдено ") + QString::number(ADOQuery1.RecordCount()) +
                                QString::fromUtf8(" записей."));
}

void TForm1::clearClick(QObject* /*Sender*/) {
  ADOQuery1.Close();
  StatusBar1->Panels(0).SetText(QString());
  fio->clear();
  street->clear();
  dom->clear();
  kvart->clear();
  phone->clear();
}

void TForm1::DBSTitleClick(TColumnX& Column) {
  if (!ADOQuery1.Active()) return;
  TBusyCursor busy;
  ADOQuery1.SetSort(Column.FieldName());
}
