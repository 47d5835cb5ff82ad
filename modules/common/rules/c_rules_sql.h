#pragma once
// Small helpers shared by the units of the tax rules: numbered messages, SQL pieces and row
// copying through the record layouts.
#include "Dorneth.h"
#include "IncomeRecords.h"
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_Encoding.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rules {

// Whole cents of an amount, exactly as MoneyToUnits rounds it (half away from zero on the
// amount's decimal form) and so as CompareMoney compares. This is the fast path of those helpers
// for the computations, which compare several amounts per row: far from a half cent the binary
// value decides alike and is used directly; near one MoneyToUnits itself is asked.
inline int64_t Cents(double a)
{
    const double x = a * 100.0;
    if (std::isfinite(x) && std::fabs(x) < 1e15) {
        const double fl = std::floor(x);
        const double frac = x - fl;
        const double tol = std::max(1e-6, std::fabs(x) * 1e-13);
        if (std::fabs(frac - 0.5) > tol) return int64_t(frac < 0.5 ? fl : fl + 1);
    }
    return MoneyToUnits(a) / 100;
}

// CompareMoney(">", a, b) and CompareMoney("<", a, b).
inline bool MoneyGreater(double a, double b)
{
    return Cents(a) > Cents(b);
}
inline bool MoneyLess(double a, double b)
{
    return Cents(a) < Cents(b);
}

inline QString Msg(int code, const QString& param = QString())
{
    return GetErrMsgByCode(code, param, 1);
}

// A date column compared by its day, whatever time part the stored text carries.
inline QString DateCol(const QString& column)
{
    switch (gdtLocalDBType) {
    case 2: return QStringLiteral("CAST(%1 AS DATE)").arg(column);
    case 3: return QStringLiteral("TRUNC(%1)").arg(column);
    default: return QStringLiteral("date(%1)").arg(column);
    }
}

// A date as a bound value ("YYYY-MM-DD" for the desktop database).
inline QVariant DateValue(TDateTime d)
{
    return QVariant(DateToIso(d));
}

// Runs a select on the query; false when it failed.
inline bool Select(TADOQuery& q, const QString& sql, const TDBParams& params)
{
    return ExecIncomeSQL(sql, q, true, params);
}

// Runs a command; false with the database's message when it failed.
inline bool Command(TADOQuery& q, const QString& sql, const TDBParams& params, QString& err)
{
    QString m;
    const bool ok = ExecIncomeSQL(sql, q, false, params, &m);
    if (!ok) err = m.isEmpty() ? q.LastError() : m;
    return ok;
}

// True when the select ran and returned a row.
inline bool Exists(TADOQuery& q, const QString& sql, const TDBParams& params)
{
    return Select(q, sql, params) && !q.Eof();
}

// Copies every field of the record from the query's current row by column name. Fields the
// query lacks keep their value.
template <class R>
void ReadRecord(TADODataSet& q, R& row)
{
    const RecordLayout<R>& l = R::layout();
    for (int i = 0; i < l.size(); ++i) {
        const FieldDesc<R>& f = l.fields[size_t(i)];
        TField fld = q.FieldByName(QLatin1String(f.name));
        if (!fld.Exists()) continue;
        switch (f.type) {
        case FieldType::Text:
            // cut to the field's length in GBK bytes, never inside a character
            l.set(row, i, f.maxLen > 0 ? GbkLeft(fld.AsString(), f.maxLen) : fld.AsString());
            break;
        case FieldType::Int: l.set(row, i, fld.AsInteger()); break;
        case FieldType::Date: l.set(row, i, fld.AsDateTime()); break;
        case FieldType::Float: l.set(row, i, fld.AsFloat()); break;
        }
    }
}

// An amount as it is written to the detail tables: two decimals, rounded as the money helpers
// round (so that a stored amount compares equal to the amount computed).
inline double Amount2(double v)
{
    const int64_t units = MoneyToUnits(v);
    return units == 0 ? 0.0 : double(units) / 10000.0;
}

}  // namespace rules
