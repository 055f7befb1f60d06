/*
 * Tests TDBGridX's model without drawing it. The tests cover column captions and defaults, visible
 * columns, footers, the title tree built from bar-separated captions, record and rectangle
 * selections, saved positions, edit permissions, proportional widths and the edit-key checks. Each
 * test builds a GridFixture and adds columns over its data set. The fixture's At helper gives a
 * record's bookmark without moving the current record.
 */
#include "platform/grid/dbgridx.h"

#include <gtest/gtest.h>

#include "grid_model_fixture.h"

TEST(GridModel, CaptionsFallBackToTheFieldsDisplayNameThenTheFieldName) {
  GridFixture g;
  TColumnX& a = g.Add("id");
  TColumnX& b = g.Add("name");
  // There is no field named "missing", so this column falls back to its field name for the caption
  // and gives empty, unchecked, image-less cells.
  TColumnX& c = g.Add("missing");
  g.ds.FieldByName("name").DisplayLabel = "Owner";
  a.Title().SetCaption("Number");
  EXPECT_EQ(a.Title().Caption(), "Number");
  EXPECT_EQ(b.Title().Caption(), "Owner");
  EXPECT_EQ(c.Title().Caption(), "missing");
  EXPECT_EQ(c.Field(), nullptr);
  EXPECT_EQ(c.DisplayText(), "");
  EXPECT_EQ(c.ImageIndex(), -1);
  EXPECT_EQ(c.CheckboxState(), cbUnchecked);
  EXPECT_EQ(a.Alignment(), taRightJustify);  // the field's
  EXPECT_EQ(a.Title().Font(), g.grid.TitleFont);
  EXPECT_EQ(a.Title().Color(), g.grid.FixedColor);
}

TEST(GridModel, DefaultColumnsGiveWayToTheProgramsColumns) {
  GridFixture g;
  // Before any column is added, the grid makes one column per field.
  EXPECT_TRUE(g.grid.DefaultColumns());
  ASSERT_EQ(g.grid.Columns().Count(), 3);
  EXPECT_EQ(g.grid.Columns()[1].Title().Caption(), "name");
  g.Add("name");
  // Adding the first program column drops all three default columns.
  EXPECT_FALSE(g.grid.DefaultColumns());
  EXPECT_EQ(g.grid.Columns().Count(), 1);
  g.ds.Close();
  EXPECT_EQ(g.grid.Columns().Count(), 1);  // the program's columns stay
}

TEST(GridModel, DefaultColumnWidthsFollowTheFieldSizeUpToTwentyCharacters) {
  TMemDataSet ds;
  TDataSource source{&ds};
  ds.AddFieldDef("id", ftInteger);
  ds.AddFieldDef("tel", ftWideString, 10);
  ds.AddFieldDef("owner", ftWideString, 60);
  ds.AddFieldDef("code", ftString, 2);
  ds.Open();
  TDBGridX grid;
  grid.SetDataSource(&source);
  ASSERT_EQ(grid.Columns().Count(), 4);
  // 8 pixels a character (8 without a size), at least 64, at most 20 characters' worth.
  const int widths[] = {64, 80, 160, 64};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(grid.Columns()[i].Width(), widths[i]) << i;
}

TEST(GridModel, VisibleColumnListKeepsCollectionOrder) {
  GridFixture g;
  TColumnX& a = g.Add("id");
  TColumnX& b = g.Add("name");
  TColumnX& c = g.Add("flag");
  b.SetVisible(false);
  const TColumnsXList& v = g.grid.VisibleColumnList();
  ASSERT_EQ(v.Count(), 2);
  EXPECT_EQ(&v[0], &a);
  EXPECT_EQ(&v[1], &c);
  EXPECT_TRUE(c.Checkboxes());  // on by default for a Boolean field
  // The fixture never sets flag, so its state is grayed.
  EXPECT_EQ(c.CheckboxState(), cbGrayed);  // null
}

TEST(GridModel, FooterForRowTakesFootersItemsThenTheSingleFooter) {
  GridFixture g;
  TColumnX& c = g.Add("id");
  c.Footer().Value = "single";
  c.Footers().Add().Value = "row0";
  c.Footers().Add().Value = "row1";
  EXPECT_EQ(c.FooterForRow(0).Value, "row0");
  EXPECT_EQ(c.FooterForRow(1).Value, "row1");
  // Row 2 has no item in Footers, so the single Footer is used.
  EXPECT_EQ(c.FooterForRow(2).Value, "single");
  EXPECT_EQ(c.FooterForRow(0).Alignment(), taRightJustify);  // the column's
}

TEST(GridModel, GridFooterTextByKind) {
  GridFixture g(4);  // ids 1..4
  TColumnX& c = g.Add("id");
  auto text = [&](TFooterValueType kind, const char* field = "") {
    c.Footer().ValueType = kind;
    c.Footer().FieldName = field;
    g.ds.Edit();  // any change drops the grid's cached totals
    g.ds.Cancel();
    return g.grid.GridFooterText(0, c);
  };
  EXPECT_EQ(text(fvtNon), "");
  // The ids sum to 1 + 2 + 3 + 4 = 10, and their average is 10 / 4 = 2.5.
  EXPECT_EQ(text(fvtSum), "10");
  EXPECT_EQ(text(fvtCount), "4");
  EXPECT_EQ(text(fvtAvg), "2.5");
  g.ds.SetRecNo(3);
  // A field-value footer reads the current record, here the third.
  EXPECT_EQ(text(fvtFieldValue, "name"), "n3");
  c.Footer().Value = "total";
  EXPECT_EQ(text(fvtStaticText), "total");
}

TEST(GridModel, TitleTreeGroupsNeighbouringCaptionParts) {
  GridFixture g;
  g.Add("id").Title().SetCaption("Address|Street");
  g.Add("name").Title().SetCaption("Address|House");
  g.Add("flag").Title().SetCaption("Phone");
  THeadTreeNode* s = g.grid.TitleLeaf(0);
  THeadTreeNode* h = g.grid.TitleLeaf(1);
  THeadTreeNode* p = g.grid.TitleLeaf(2);
  ASSERT_TRUE(s && h && p);
  EXPECT_EQ(s->Text, "Street");
  EXPECT_EQ(h->Text, "House");
  EXPECT_EQ(s->Parent, h->Parent);
  EXPECT_EQ(s->Parent->Text, "Address");
  const THeadTreeNode* root = &g.grid.TitleTree().Root();
  EXPECT_EQ(s->Parent->Parent, root);
  EXPECT_EQ(p->Parent, root);
  // There are two caption levels of 18 each, so the single-part Phone leaf spans both: 36.
  EXPECT_EQ(s->Height, 18);
  EXPECT_EQ(s->Parent->Height, 18);
  EXPECT_EQ(p->Height, 36);
}

TEST(GridModel, TitleTreeHeightsAddUpOnEveryPath) {
  GridFixture g;
  g.Add("id").Title().SetCaption("U|X");
  g.Add("name").Title().SetCaption("U|Y");
  g.Add("flag").Title().SetCaption("V|W|Z");
  g.Add("id").Title().SetCaption("U|X");  // not a neighbour of the first "U": its own node
  std::vector<int> totals;
  for (int i = 0; i < 4; ++i) {
    int total = 0;
    for (THeadTreeNode* n = g.grid.TitleLeaf(i); n->Parent; n = n->Parent) total += n->Height;
    totals.push_back(total);
  }
  // Every path from leaf to root adds up to the same total, however many caption parts its column
  // has.
  EXPECT_EQ(totals, std::vector<int>(4, totals[0]));
  EXPECT_EQ(g.grid.TitleLeaf(0)->Parent, g.grid.TitleLeaf(1)->Parent);
  EXPECT_NE(g.grid.TitleLeaf(0)->Parent, g.grid.TitleLeaf(3)->Parent);
  EXPECT_EQ(g.grid.TitleLeaf(2)->Parent->Text, "W");
  EXPECT_EQ(g.grid.TitleLeaf(2)->Parent->Parent->Text, "V");
}

TEST(GridModel, SelectedRecordsStayInDataSetOrder) {
  GridFixture g;
  g.Add("id");
  TDBGridXSelection& sel = g.grid.Selection();
  sel.SelectRecord(g.At(4));
  sel.SelectRecord(g.At(1));
  sel.SelectRecord(g.At(3));
  ASSERT_EQ(sel.SelectionType(), gstRecordBookmarks);
  ASSERT_EQ(sel.Rows().Count(), 3);
  // Rows are kept in data-set order, not in the order they were selected: record 1 comes first and
  // record 4 last.
  EXPECT_EQ(sel.Rows()[0], g.At(1));
  EXPECT_EQ(sel.Rows()[2], g.At(4));
  g.ds.SortByField("name");  // n1..n5 keep their order; now reverse by deleting + sorting on id
  g.ds.GotoBookmark(g.At(3));
  g.ds.Delete();  // a selected record goes: the list forgets it
  EXPECT_EQ(sel.Rows().Count(), 2);
  sel.Clear();
  EXPECT_EQ(sel.SelectionType(), gstNon);
  EXPECT_EQ(sel.Rows().Count(), 0);
}

TEST(GridModel, RectangleBoundsAreCheckedWhenAskedFor) {
  GridFixture g;
  g.Add("id");
  g.Add("name");
  // The rectangle is normalised: columns 1 and 0 become left 0 and right 1, and records 3 and 2
  // give top record 2.
  g.grid.Selection().SelectRect(1, 0, g.At(3), g.At(2));  // given in any order
  EXPECT_EQ(g.grid.Selection().Rect().LeftCol(), 0);
  EXPECT_EQ(g.grid.Selection().Rect().RightCol(), 1);
  EXPECT_EQ(g.grid.Selection().Rect().TopRow(), g.At(2));
  g.grid.Selection().SelectRect(0, 5, g.At(1), g.At(1));
  // Column 5 does not exist when there are two columns; SelectRect accepts it, and only reading
  // the bound throws.
  EXPECT_THROW(g.grid.Selection().Rect().RightCol(), EDBGridXError);
}

TEST(GridModel, SaveAndRestorePositionBringBackCurrentAndTopRecords) {
  GridFixture g(10);
  g.Add("id");
  g.ds.SetRecNo(6);
  g.grid.SetTopRow(3);
  g.grid.SaveGridPosition();
  g.ds.DisableControls();
  for (g.ds.First(); !g.ds.Eof(); g.ds.Next()) {
  }
  g.grid.SetTopRow(0);
  // Restored while controls are disabled and the cursor stands at Eof after the loop.
  g.grid.RestoreGridPosition();
  g.ds.EnableControls();
  EXPECT_EQ(g.ds.RecNo(), 6);
  EXPECT_EQ(g.grid.TopRow(), 3);
  g.grid.SaveGridPosition();
  g.ds.First();
  g.ds.Insert();  // a record inserted above moves both down by one
  g.ds.FieldByName("id").SetAsInteger(0);
  g.ds.Post();
  g.grid.RestoreGridPosition();
  EXPECT_EQ(g.ds.FieldByName("id").AsInteger(), 6);
  // The inserted record with id 0 shifts the record with id 6 to RecNo 7 and moves the top row
  // from 3 to 4.
  EXPECT_EQ(g.grid.TopRow(), 4);
}

TEST(GridModel, ColumnCanModifyFollowsGridColumnFieldAndAllowedOperations) {
  GridFixture g;
  TColumnX& c = g.Add("name");
  TColumnX& none = g.Add("missing");
  EXPECT_TRUE(c.CanModify());
  EXPECT_FALSE(none.CanModify());
  g.grid.AllowedOperations.Exclude(alopUpdateX);
  EXPECT_FALSE(c.CanModify());
  g.ds.Insert();
  EXPECT_TRUE(c.CanModify());  // an insert in progress
  g.ds.Cancel();
  g.grid.AllowedOperations.Include(alopUpdateX);
  // Each of these four read-only flags alone blocks editing of the column.
  for (auto* block : {&c.ReadOnly, &g.grid.ReadOnly, &g.ds.ReadOnly, &g.ds.FieldByName("name").ReadOnly}) {
    *block = true;
    EXPECT_FALSE(c.CanModify());
    *block = false;
  }
  while (!g.ds.IsEmpty()) g.ds.Delete();
  g.grid.AllowedOperations = {alopAppendX};
  EXPECT_TRUE(c.CanModify());  // empty: insert or append will do
  g.grid.AllowedOperations = {alopUpdateX};
  EXPECT_FALSE(c.CanModify());
}

TEST(GridModel, FittingWidthsKeepsTheColumnsProportions) {
  GridFixture g;
  const int design[] = {65, 275, 175, 60, 60};
  // The design widths sum to 635, the first width fitted.
  for (int w : design) g.Add("id", w);
  for (int width : {635, 1200}) {
    g.grid.FitColumnWidths(width);
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
      int w = g.grid.Columns()[i].Width();
      sum += w;
      // The last column may be up to 6 off, which leaves room for the rounding that makes the sum
      // come out exact.
      EXPECT_NEAR(w, design[i] * width / 635.0, 1.0 + (i == 4 ? 5 : 0)) << width << " col " << i;
    }
    EXPECT_EQ(sum, width);
    // DesignWidth stays 275 after fitting, so each fit scales from the design widths and not from
    // the widths of the previous fit.
    EXPECT_EQ(g.grid.Columns()[1].DesignWidth(), 275);
  }
}

TEST(GridModel, EditKeyConditions) {
  GridFixture g;
  g.Add("name");
  TCustomDBGridX& grid = g.grid;
  EXPECT_FALSE(grid.CanCopySelection());  // EditActions empty by default
  grid.EditActions = {geaCopyX, geaCutX, geaPasteX, geaDeleteX};
  EXPECT_FALSE(grid.CanCopySelection());  // no selection
  grid.Selection().SelectRecord(g.At(2));
  EXPECT_TRUE(grid.CanCopySelection());
  EXPECT_TRUE(grid.CanDeleteSelection());
  EXPECT_TRUE(grid.CanCutSelection());
  grid.AllowedOperations.Exclude(alopDeleteX);
  EXPECT_FALSE(grid.CanDeleteSelection());
  grid.Selection().SelectColumns({&grid.Columns()[0]});
  EXPECT_TRUE(grid.CanDeleteSelection());  // clearing cells needs update, not delete
  grid.ReadOnly = true;
  EXPECT_FALSE(grid.CanDeleteSelection());
  EXPECT_FALSE(grid.CanCutSelection());
  grid.ReadOnly = false;
  bool clipboardHasData = false;
  TGridEditActionHandlers handlers;
  handlers.canPaste = [&] { return clipboardHasData; };
  // The handlers are global; they are reset at the end so that later tests see the defaults.
  SetGridEditActionHandlers(handlers);
  EXPECT_FALSE(grid.CanPasteIntoGrid());
  clipboardHasData = true;
  EXPECT_TRUE(grid.CanPasteIntoGrid());
  grid.AllowedOperations.Exclude(alopUpdateX);
  EXPECT_FALSE(grid.CanPasteIntoGrid());
  g.ds.Insert();
  EXPECT_TRUE(grid.CanPasteIntoGrid());  // inserting needs no update right
  SetGridEditActionHandlers(TGridEditActionHandlers());
}
