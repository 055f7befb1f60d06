// jet-dump FILE.mdb TABLE
//
// Writes TABLE as the Jet layer reads it, in the form `mdb-export -0 @ FILE.mdb TABLE` writes
// it: a header line of the column names, then one line per row, the cells separated by ",";
// text in double quotes (a quote doubled), whole numbers as they are, NULL as @. libmdb cannot
// tell NULL from "", so mdb-export writes both as @, and so does this tool. Tables with columns
// of other types are refused (exit 3): for those the unit tests check each value.
// `compare-mdb-export` runs both over the fixtures and compares them byte for byte.

#include <cstdio>
#include <string>

#include "platform/core/ansi_string.h"
#include "platform/core/exceptions.h"
#include "platform/jet/jet_database.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: jet-dump FILE.mdb TABLE\n");
    return 2;
  }
  try {
    JetDatabase db(argv[1]);
    auto t = db.Table(Utf8ToAnsi(argv[2]));
    std::string out;
    for (int c = 0; c < t->ColumnCount(); ++c) {
      const TFieldDef& def = t->Column(c);
      bool text = def.DataType == ftWideString || def.DataType == ftMemo;
      bool whole = def.DataType == ftInteger || def.DataType == ftAutoInc || def.DataType == ftSmallint ||
                   def.DataType == ftWord;
      if (!text && !whole) {
        std::fprintf(stderr, "jet-dump: column '%s' is not text or a whole number\n", AnsiToUtf8(def.Name).c_str());
        return 3;
      }
      out += c ? "," : "";
      out += AnsiToUtf8(def.Name);
    }
    out += "\n";
    for (int r = 0; r < t->RowCount(); ++r) {
      for (int c = 0; c < t->ColumnCount(); ++c) {
        if (c) out += ',';
        const JetColumn& col = t->Data(c);
        if (col.IsNull(r) || (col.storage == JetStorage::Text && col.Cell(r).empty())) {
          out += '@';
        } else if (col.storage == JetStorage::Text) {
          std::string s = AnsiToUtf8(col.Cell(r));
          out += '"';
          for (char ch : s) {
            if (ch == '"') out += '"';
            out += ch;
          }
          out += '"';
        } else {
          out += std::to_string(col.ints[static_cast<std::size_t>(r)]);
        }
      }
      out += '\n';
      if (out.size() > (1 << 20)) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  } catch (const Exception& e) {
    std::fprintf(stderr, "jet-dump: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
