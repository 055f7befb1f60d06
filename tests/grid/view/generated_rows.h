#pragma once
// A directory of generated rows, as many as asked for, for the view's tests and its
// screenshot: numer (text), vlad (text, Cyrillic), street (text, Cyrillic), numhome and
// numdoor (integers). Names and streets come from small tables; the telephone numbers take
// seven bytes a row. Remembers which rows were read.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ansi_string.h"
#include "platform/data/mem_data_set.h"
#include "platform/data/row_source.h"

class TGeneratedDirectory : public TRowSource {
 public:
  explicit TGeneratedDirectory(int rows) : rows_(rows) {
    const char* names[] = {"numer", "vlad", "street", "numhome", "numdoor"};
    const TFieldType types[] = {ftWideString, ftWideString, ftWideString, ftInteger, ftInteger};
    for (int i = 0; i < 5; ++i) {
      defs_[i].Name = names[i];
      defs_[i].DataType = types[i];
      defs_[i].Size = i == 1 ? 60 : 20;
    }
    const char* surnames[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Васильев",
                              "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков"};
    const char* initials[] = {"А.И.", "Б.С.", "В.П.", "Г.Д.", "Е.К.", "Ж.Л.", "И.М."};
    for (const char* s : surnames) {
      for (const char* i : initials) owners_.push_back(Utf8ToAnsi(std::string(s) + " " + i));
    }
    for (const char* s : {"Ленина", "Мира", "Гагарина", "Садовая", "Лесная", "Школьная", "Советская",
                          "Молодёжная", "Ёлочная", "Набережная", "Заводская"}) {
      streets_.push_back(Utf8ToAnsi(s));
    }
    numbers_.resize(static_cast<size_t>(rows) * 7);
    for (int r = 0; r < rows; ++r) {
      const std::string n = std::to_string(2000000 + (static_cast<long long>(r) * 7919) % 1000000);
      std::copy(n.begin(), n.end(), numbers_.begin() + static_cast<std::ptrdiff_t>(r) * 7);
    }
  }

  int RowCount() const override { return rows_; }
  int ColumnCount() const override { return 5; }
  const TFieldDef& Column(int c) const override { return defs_[c]; }
  bool IsNull(int r, int) const override {
    Touch(r);
    return false;
  }
  Variant Value(int r, int c) const override {
    Touch(r);
    if (c == 3) return Variant::FromInteger(1 + r % 97);
    if (c == 4) return Variant::FromInteger(1 + r % 151);
    return Variant::FromString(AnsiString(Text(r, c)));
  }
  std::string_view Text(int r, int c) const override {
    Touch(r);
    switch (c) {
      case 0: return std::string_view(numbers_.data() + static_cast<std::ptrdiff_t>(r) * 7, 7);
      case 1: return owners_[static_cast<size_t>(r) % owners_.size()];
      case 2: return streets_[static_cast<size_t>(r / 7) % streets_.size()];
      default: return {};
    }
  }

  // The rows read since the last Forget, lowest and highest (-1 when none).
  int lowestRead = -1, highestRead = -1;
  long long reads = 0;
  void Forget() {
    lowestRead = highestRead = -1;
    reads = 0;
  }

 private:
  void Touch(int r) const {
    auto* self = const_cast<TGeneratedDirectory*>(this);
    ++self->reads;
    self->lowestRead = lowestRead < 0 ? r : std::min(lowestRead, r);
    self->highestRead = std::max(highestRead, r);
  }
  int rows_;
  TFieldDef defs_[5];
  std::vector<AnsiString> owners_, streets_;
  std::vector<char> numbers_;
};

// Attaches all rows of a generated directory, in order, to a data set (closed).
inline std::shared_ptr<TGeneratedDirectory> AttachGeneratedDirectory(TMemDataSet& ds, int rows) {
  auto source = std::make_shared<TGeneratedDirectory>(rows);
  std::vector<std::int32_t> order(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) order[static_cast<size_t>(i)] = i;
  ds.AttachRows(source, std::move(order));
  return source;
}
