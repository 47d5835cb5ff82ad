#pragma once
// Generic reading and writing of row records through their layouts: a query's current row into
// a record by column name, a record as bound parameters, and the INSERT of a record.
#include "Dorneth.h"
#include "IncomeRecords.h"
#include "f_Encoding.h"

#include <QStringList>

// Copies every field of the record from the current row of the data set by column name. Texts
// are cut to the columns' lengths in GBK bytes (never inside a character); integers, numbers and dates by their types.
// Columns the data set does not have leave their fields unchanged.
template <class R>
void ReadRecord(TADODataSet& ds, R& row)
{
    const auto& l = R::layout();
    for (int i = 0; i < l.size(); ++i) {
        const auto& f = l.fields[size_t(i)];
        TField fld = ds.FieldByName(QString::fromLatin1(f.name));
        if (!fld.Exists()) continue;
        switch (f.type) {
        case FieldType::Text: l.set(row, i, fld.AsString()); break;   // cut to the column's GBK bytes
        case FieldType::Int: l.set(row, i, fld.AsInteger()); break;
        case FieldType::Float: l.set(row, i, fld.AsFloat()); break;
        case FieldType::Date: l.set(row, i, fld.AsDateTime()); break;
        }
    }
}

// The record's fields as bound parameters named after the columns; dates as ISO texts
// ("YYYY-MM-DD"; 0 as NULL).
template <class R>
TDBParams RecordParams(const R& row)
{
    const auto& l = R::layout();
    TDBParams p;
    p.reserve(l.size());
    for (int i = 0; i < l.size(); ++i) {
        const auto& f = l.fields[size_t(i)];
        QVariant v = l.get(row, i);
        if (f.type == FieldType::Date) {
            const double d = v.toDouble();
            v = d == 0 ? QVariant() : QVariant(DateToIso(d));
        }
        p.append({QString::fromLatin1(f.name), v});
    }
    return p;
}

// "INSERT INTO table (c1, c2, ...) VALUES (:c1, :c2, ...)" over the record's columns.
template <class R>
QString RecordInsertSQL(const QString& table = QString())
{
    const auto& l = R::layout();
    QStringList cols, marks;
    for (const auto& f : l.fields) {
        cols << QString::fromLatin1(f.name);
        marks << QStringLiteral(":") + QString::fromLatin1(f.name);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table.isEmpty() ? QString::fromLatin1(l.table) : table, cols.join(QStringLiteral(", ")),
             marks.join(QStringLiteral(", ")));
}
