#pragma once
// The one statement shape the directory's queries have:
//
//   select * from <table> [where <field> like ? [and <field> = ? ...]] [;]
//
// Keywords and names are read without regard to letter case; any blanks, tabs and line
// breaks separate the words. A name is a run of letters (Latin or Cyrillic), digits and "_",
// or any text in square brackets ("[Номер дома]"). Each "?" stands for one parameter value,
// in order; values never appear in the statement text. Anything else raises EDatabaseError
// that says what was found where and what was expected there.

#include <string_view>
#include <vector>

#include "platform/core/ansi_string.h"

struct JetCondition {
  enum class Op { Like, Equal };
  AnsiString field;
  Op op = Op::Like;
};

struct JetStatement {
  AnsiString table;
  std::vector<JetCondition> conditions;  // joined by "and"; one parameter each, in order
};

// Parses the ANSI statement text.
JetStatement ParseJetStatement(std::string_view sql);
