#pragma once
// The check the harnesses that store amounts make after each input: every amount of the rows is
// a number within its column's range (`nullable`: a column may also stay empty).
#include "Dorneth.h"
#include "FuzzSupport.h"
#include "f_Currency.h"

#include <QStringList>

namespace wexofuzz {

inline void checkStoredAmounts(const QString& table, const QStringList& columns, bool nullable,
                               const QString& where = QString())
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT %1 FROM %2%3").arg(columns.join(QLatin1Char(',')), table, where), q, true))
        fail(qPrintable(DBLastError()), __FILE__, __LINE__);
    for (q.First(); !q.Eof(); q.Next())
        for (const QString& c : columns) {
            const QVariant v = q.FieldByName(c).Value();
            if (v.isNull()) {
                FUZZ_CHECK(nullable);
                continue;
            }
            bool ok = false;
            const double d = v.toDouble(&ok);
            FUZZ_CHECK(ok && amountcheck::InColumnRange(d));
        }
}

}  // namespace wexofuzz
