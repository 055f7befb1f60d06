#pragma once
// The grid's own find dialog (Ctrl+F): text to find, in the current column or all columns,
// whole cell / any part / from the beginning, case sensitivity, direction. "Find next"
// searches from the current record and moves the data set once to the match; without a
// match it says "Text not found" through the dialog provider. The dialog is modeless: it
// stays open for further searches until "Cancel".

#include <QDialog>

#include "platform/grid/view/grid_find.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TDBGridXFindDialog : public QDialog {
 public:
  TDBGridXFindDialog(TCustomDBGridX& grid, QWidget* parent);

  // The request as the controls say (the text converted to ANSI), and setting the controls.
  TGridFindRequest Request() const;
  void SetRequest(const TGridFindRequest& request);

  // Searches once as "Find next" does. The first search tests the current cell itself; a
  // search from the cell the previous one found starts after it. Gives whether a match was
  // found (and moved to). Errors of the data set pass on to the caller.
  bool FindNext();

 private:
  void FindNextClicked();

  TCustomDBGridX& grid_;
  QLineEdit* text_;
  QRadioButton* currentColumn_;
  QRadioButton* allColumns_;
  QRadioButton* wholeCell_;
  QRadioButton* anyPart_;
  QRadioButton* fromBeginning_;
  QCheckBox* caseSensitive_;
  QRadioButton* up_;
  QRadioButton* down_;
  QPushButton* findNext_;
  // Where the previous search stopped.
  TBookmark lastRecord_ = kNoBookmark;
  int lastColumn_ = -1;
};
