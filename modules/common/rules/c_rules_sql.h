#pragma once
// Small helpers shared by the units of the tax rules: numbered messages, money comparisons and
// SQL helpers.
#include "ColumnCatalog.h"
#include "Dorneth.h"
#include "IncomeRecords.h"
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "RecordIO.h"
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
static inline int64_t Cents(double a)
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
static inline bool MoneyGreater(double a, double b)
{
    return Cents(a) > Cents(b);
}
static inline bool MoneyLess(double a, double b)
{
    return Cents(a) < Cents(b);
}

static inline QString Msg(int code, const QString& param = QString())
{
    return GetErrMsgByCode(code, param, 1);
}

// A date column compared by its day, whatever time of day the stored text carries.
static inline QString DateCol(const QString& column)
{
    switch (gdtLocalDBType) {
    case 2: return QStringLiteral("CAST(%1 AS DATE)").arg(column);
    case 3: return QStringLiteral("TRUNC(%1)").arg(column);
    default: return QStringLiteral("date(%1)").arg(column);
    }
}

// A date as a bound value ("YYYY-MM-DD" for the desktop database).
static inline QVariant DateValue(TDateTime d)
{
    return QVariant(DateToIso(d));
}

// Runs a select on the query; false when it failed.
static inline bool Select(TADOQuery& q, const QString& sql, const TDBParams& params)
{
    return ExecIncomeSQL(sql, q, true, params);
}

// Runs a command; false with the database's message when it failed.
static inline bool Command(TADOQuery& q, const QString& sql, const TDBParams& params, QString& err)
{
    QString m;
    const bool ok = ExecIncomeSQL(sql, q, false, params, &m);
    if (!ok) err = m.isEmpty() ? q.LastError() : m;
    return ok;
}

// True when the select ran and returned a row.
static inline bool Exists(TADOQuery& q, const QString& sql, const TDBParams& params)
{
    return Select(q, sql, params) && !q.Eof();
}

// "KJYWRBM = :agent and ZZLX = :zzlx and ZZHM = :zzhm and QSRQ = :qsrq and ZZRQ = :zzrq and
// FFYF = :ffyf and CBBZ = :cbbz" (the full key of a detail row), the dates compared by day.
static inline QString FullKeyWhere(const QString& alias = QString())
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("%1KJYWRBM = :agent and %1ZZLX = :zzlx and %1ZZHM = :zzhm and %2 = :qsrq and %3 = :zzrq "
                          "and %1FFYF = :ffyf and %1CBBZ = :cbbz")
        .arg(a, DateCol(a + QStringLiteral("QSRQ")), DateCol(a + QStringLiteral("ZZRQ")));
}

static inline TDBParams FullKey(const QString& agent, int zzlx, const QString& zzhm, TDateTime qsrq, TDateTime zzrq,
                         const QString& ffyf, int cbbz)
{
    return {{QStringLiteral("agent"), agent}, {QStringLiteral("zzlx"), zzlx},
            {QStringLiteral("zzhm"), zzhm},   {QStringLiteral("qsrq"), DateValue(qsrq)},
            {QStringLiteral("zzrq"), DateValue(zzrq)}, {QStringLiteral("ffyf"), ffyf},
            {QStringLiteral("cbbz"), cbbz}};
}

template <class R>
TDBParams KeyOf(const R& r)
{
    return FullKey(r.KJYWRBM, r.ZZLX, r.ZZHM, r.QSRQ, r.ZZRQ, r.FFYF, r.CBBZ);
}

// "select <the table's catalog columns> from <table>".
static inline QString SelectAll(const QString& table)
{
    return QStringLiteral("select ") + ExpandTableColumns(table) + QStringLiteral(" from ") + table;
}

// An amount as it is written to the detail tables: two decimals, rounded as the money helpers
// round (so that a stored amount compares equal to the amount computed).
static inline double Amount2(double v)
{
    const int64_t units = MoneyToUnits(v);
    return units == 0 ? 0.0 : double(units) / 10000.0;
}

}  // namespace rules
