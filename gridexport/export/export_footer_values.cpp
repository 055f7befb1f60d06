/*
 * Adds each exported record into the footer totals and turns those totals into footer cell text,
 * then builds and emits each footer row. AccumulateFooterValues runs once per written record
 * during the driver's record walk, and FormatFooterValue and EmitFooterRow run afterwards, once
 * per footer row. All three read ExportColumns and the FooterTotals vector that the driver sizes,
 * so they work only between its setup and the last footer row. FooterField resolves a footer's
 * field by name, and a footer whose field cannot be found gives empty text.
 */
#include <cmath>
#include <limits>

#include "gridexport/export/export_driver.h"
#include "platform/core/exceptions.h"
#include "platform/core/number_format.h"

// Yields null when the grid has no data set; both callers then skip the footer.
TField* TDBGridXExport::FooterField(const TColumnFooterX& footer, const TColumnX& column) const {
  TDataSet* ds = Grid->DataSet();
  if (!ds) return nullptr;
  return ds->FindField(footer.FieldName.empty() ? column.FieldName() : footer.FieldName);
}

// Entries of footers other than sums and counts are never touched and stay at the zero the driver
// assigned.
void TDBGridXExport::AccumulateFooterValues() {
  const int n = ExportColumns->Count();
  for (int r = 0; r < Grid->FooterRowCount; ++r) {
    for (int c = 0; c < n; ++c) {
      const TColumnX& column = ExportColumns->Item(c);
      const TColumnFooterX& footer = column.FooterForRow(r);
      if (footer.ValueType != fvtSum && footer.ValueType != fvtCount) continue;
      TField* x = FooterField(footer, column);
      if (!x) continue;
      // The entry for footer row r and position c: with 3 columns, row 1 and position 2 give 1 * 3
      // + 2 = 5.
      Currency& entry = FooterTotals[static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c)];
      if (footer.ValueType == fvtCount) {
        // A count adds one whole unit, 10000 scaled steps, to the entry. The bound is checked
        // before the addition, so the 64-bit value cannot wrap; on overflow it throws and leaves
        // the entry unchanged.
        if (entry.scaled > std::numeric_limits<std::int64_t>::max() - 10000) throw EOverflow("Footer count out of range");
        entry.scaled += 10000;
      } else if (!x->IsNull()) {
        // The sum in extended precision, rounded to the nearest ten-thousandth, halves to even.
        long double sum = static_cast<long double>(entry.scaled) + static_cast<long double>(x->AsFloat()) * 10000.0L;
        long double rounded = std::nearbyint(sum);
        // The negated test also rejects a NaN. The upper bound is exclusive because 2^63 itself
        // does not fit the 64-bit range.
        if (!(rounded >= -9223372036854775808.0L && rounded < 9223372036854775808.0L)) {
          throw EOverflow("Footer total out of range");
        }
        entry.scaled = static_cast<std::int64_t>(rounded);
      }
    }
  }
}

AnsiString TDBGridXExport::FormatFooterValue(int row, int col) const {
  const int n = ExportColumns->Count();
  const TColumnX& column = ExportColumns->Item(col);
  const TColumnFooterX& footer = column.FooterForRow(row);
  const Currency v = FooterTotals[static_cast<size_t>(row) * static_cast<size_t>(n) + static_cast<size_t>(col)];
  // A count of three records holds 30000 scaled units and prints as "3".
  if (footer.ValueType == fvtCount) return FloatToStr(v.ToLongDouble());
  if (footer.ValueType != fvtSum) return {};
  TField* x = FooterField(footer, column);
  if (!x) return {};
  switch (x->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: {
      auto* f = dynamic_cast<TIntegerField*>(x);
      if (!f) throw EInvalidCast();
      if (!f->DisplayFormat.empty()) return FormatFloat(f->DisplayFormat, v.ToLongDouble());
      long double r = std::nearbyint(v.ToLongDouble());
      // Integer fields show the sum rounded to a whole number, which must fit 32 bits or
      // ERangeError is raised.
      if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max()) throw ERangeError();
      return IntToStr(static_cast<std::int64_t>(r));
    }
    case ftFloat:
    case ftCurrency: {
      auto* f = dynamic_cast<TFloatField*>(x);
      if (!f) throw EInvalidCast();
      if (!f->DisplayFormat.empty()) return FormatFloat(f->DisplayFormat, v.ToLongDouble());
      if (f->currency) {
        return FloatToStrF(v.ToLongDouble(), TFloatFormat::ffCurrency, f->Precision, FormatSettings().CurrencyDecimals);
      }
      return FloatToStrF(v.ToLongDouble(), TFloatFormat::ffGeneral, f->Precision, 0);
    }
    case ftBCD:
    case ftFMTBcd: {
      auto* f = dynamic_cast<TBCDField*>(x);
      if (!f) throw EInvalidCast();
      if (!f->DisplayFormat.empty()) return FormatCurr(f->DisplayFormat, v);
      if (f->currency) return CurrToStrF(v, TFloatFormat::ffCurrency, FormatSettings().CurrencyDecimals);
      return CurrToStr(v);
    }
    // Sums over any other field type give empty text.
    default:
      return {};
  }
}

// The handler gets the grid column's Index(), while EmitFooterCell gets the export position i. The
// font, colour, alignment and text are locals, so the handler's changes reach only this cell.
void TDBGridXExport::EmitFooterRow(const TColumnsXList& columns, int footerRow) {
  TFont font;  // the row's working font
  for (int i = 0; i < columns.Count(); ++i) {
    TColumnX& c = columns.Item(i);
    const TColumnFooterX& footer = c.FooterForRow(footerRow);
    font = footer.Font();
    TColor background = footer.Color();
    TAlignment alignment = footer.Alignment();
    AnsiString text = footer.ValueType == fvtSum || footer.ValueType == fvtCount ? FormatFooterValue(footerRow, i)
                                                                                  : Grid->GridFooterText(footerRow, c);
    if (Grid->OnGetFooterParams) {
      Grid->OnGetFooterParams(*Grid, c.Index(), footerRow, c, font, background, alignment, {}, text);
    }
    EmitFooterCell(i, footerRow, c, font, background, alignment, text);
  }
}
