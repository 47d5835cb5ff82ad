#pragma once
// The generic grid of a wage-type list page, made from the kind's description: the columns
// (captions, widths, editors, footers, tags, the fixed identity band) and the conversion of a
// row record to the grid's values and back. Pages show ZZLX (and GJ, SYGS) by name themselves.
#include "modcommon_export.h"
#include "ColumnCatalog.h"
#include "IncomeRecords.h"
#include "TesselTreeList.h"

#include <QVariantList>

// The grid columns of a kind, in node-value order.
QList<TTreeListColumn> KindGridColumns(const TIncomeKindDesc& kind);
// Replaces the grid's columns with the kind's and applies them.
MODCOMMON_EXPORT void SetupKindGrid(TTreeListGrid* grid, const TIncomeKindDesc& kind);

// The row's values in the kind's column order (dates as QDate; fields the record lacks as null).
template <class R>
QVariantList KindRowValues(const TIncomeKindDesc& kind, const R& row)
{
    const auto& l = R::layout();
    QVariantList v;
    v.reserve(kind.columns.size());
    for (const TKindColumn& c : kind.columns) {
        const int i = l.indexOf(c.field);
        if (i < 0) {
            v << QVariant();
            continue;
        }
        const QVariant x = l.get(row, i);
        v << (l.fields[size_t(i)].type == FieldType::Date ? QVariant(DateToQt(x.toDouble())) : x);
    }
    return v;
}

// Writes the grid's values back into the row (columns the record lacks are passed over).
template <class R>
void KindRowFromValues(const TIncomeKindDesc& kind, const QVariantList& values, R& row)
{
    const auto& l = R::layout();
    for (int c = 0; c < kind.columns.size() && c < values.size(); ++c) {
        const int i = l.indexOf(kind.columns[c].field);
        if (i < 0) continue;
        const QVariant& x = values[c];
        if (l.fields[size_t(i)].type == FieldType::Date)
            l.set(row, i, x.typeId() == QMetaType::QDate ? DateFromQt(x.toDate()) : x.toDouble());
        else
            l.set(row, i, x);
    }
}
