#pragma once
// The grid model tests' grid: columns added by the test over an editable data set of five
// records (or n) with the fields id, name and flag.

#include <string>

#include "platform/data/mem_data_set.h"
#include "platform/grid/dbgridx.h"

// A grid over an editable data set: fields id (integer), name (string), flag (boolean);
// records with ids 1..n.
struct GridFixture {
  TMemDataSet ds;
  TDataSource source{&ds};
  TDBGridX grid;

  explicit GridFixture(int n = 5) {
    ds.AddFieldDef("id", ftInteger);
    ds.AddFieldDef("name", ftString, 20);
    ds.AddFieldDef("flag", ftBoolean);
    ds.Open();
    for (int i = 1; i <= n; ++i) {
      ds.Append();
      ds.FieldByName("id").SetAsInteger(i);
      ds.FieldByName("name").SetAsString("n" + std::to_string(i));
      ds.Post();
    }
    ds.First();
    grid.SetDataSource(&source);
  }
  TColumnX& Add(const char* field, int width = 64) {
    TColumnX& c = grid.Columns().Add();
    c.SetFieldName(field);
    c.SetWidth(width);
    return c;
  }
  TBookmark At(int recNo) {
    TBookmark keep = ds.GetBookmark();
    ds.SetRecNo(recNo);
    TBookmark b = ds.GetBookmark();
    ds.GotoBookmark(keep);
    return b;
  }
};
