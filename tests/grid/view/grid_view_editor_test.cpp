// The cell editor of dgEditing.

#include <QLineEdit>

#include <gtest/gtest.h>

#include "tests/grid/view/view_test_support.h"

namespace {
// Each editor test starts from a directory grid with dgEditing on, column 1 current and the view
// focused, so Key() reaches the grid; Owner reads the "vlad" field of the current record, and the
// tests show that column 1 edits this field.
struct EditableGrid : TDirectoryGrid {
  EditableGrid() {
    grid.Options.Include(dgEditing);
    grid.SetSelectedIndex(1);
    view->setFocus();
  }
  AnsiString Owner() const { return ds.FieldByName("vlad").AsString(); }
};
}  // namespace

// F2 opens the editor over cell (0, 1) showing the field's text, "owner 1" for the first record;
// Return posts the new text, closes the editor and leaves the data set in dsBrowse.
TEST(GridViewEditor, F2EditsTheCurrentCellAndEnterPosts) {
  EditableGrid g;
  Key(*g.view, Qt::Key_F2);
  QLineEdit* editor = g.view->CellEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("owner 1"));
  EXPECT_EQ(editor->geometry(), g.view->CellRect(0, 1));
  editor->setText(QString::fromUtf8("Пётр"));
  Key(*editor, Qt::Key_Return);
  EXPECT_EQ(g.view->CellEditor(), nullptr);
  EXPECT_EQ(g.ds.State(), dsBrowse);
  EXPECT_EQ(g.Owner(), Utf8ToAnsi("Пётр"));
}

// A printable key opens the editor with only that character, not the old text; Escape discards the
// edit. A row move from inside the editor posts before moving, so First finds "y" on record 0.
TEST(GridViewEditor, TypingReplacesTheTextEscCancelsAndAMovePosts) {
  EditableGrid g;
  Key(*g.view, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  ASSERT_NE(g.view->CellEditor(), nullptr);
  EXPECT_EQ(g.view->CellEditor()->text(), QStringLiteral("x"));
  Key(*g.view->CellEditor(), Qt::Key_Escape);
  EXPECT_EQ(g.view->CellEditor(), nullptr);
  EXPECT_EQ(g.Owner(), "owner 1");

  Key(*g.view, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
  Key(*g.view->CellEditor(), Qt::Key_Down);
  EXPECT_EQ(g.view->CellEditor(), nullptr);
  EXPECT_EQ(g.Row(), 1);
  EXPECT_EQ(g.ds.State(), dsBrowse);
  g.ds.First();
  EXPECT_EQ(g.Owner(), "y");
}

// Each gate is set alone and reset before the next, so exactly one of grid ReadOnly, column
// ReadOnly or missing dgEditing blocks each try.
TEST(GridViewEditor, NoEditorWithoutDgEditingOrOnACellThatCannotChange) {
  EditableGrid g;
  g.grid.ReadOnly = true;
  Key(*g.view, Qt::Key_F2);
  EXPECT_EQ(g.view->CellEditor(), nullptr);
  g.grid.ReadOnly = false;
  g.grid.Columns()[1].ReadOnly = true;
  Key(*g.view, Qt::Key_F2);
  EXPECT_EQ(g.view->CellEditor(), nullptr);
  g.grid.Columns()[1].ReadOnly = false;
  g.grid.Options.Exclude(dgEditing);
  Key(*g.view, Qt::Key_F2);
  Key(*g.view, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  EXPECT_EQ(g.view->CellEditor(), nullptr);
}
