/*
 * Finds one stored row of the import row's person and copies its income and tax into that row,
 * while UseDeclaredAmounts installs this look-up as the process's BeforeCalcRow callback.
 */
#include "c_selfexam_declared.h"

#include "IncomeSQL.h"
#include "Palvere.h"

void ReadDeclaredRow(TIncomeProcess& process, TIncomeRow& row)
{
    const TIncomeKindDesc& kind = process.Kind;
    // The column and table names are joined into the text because a statement cannot bind
    // identifiers; the row's own values go in as parameters.
    QString sql = QStringLiteral("select d.") + kind.incomeColumn + QStringLiteral(" as income, d.sjynse as tax from ") +
                  kind.table +
                  QStringLiteral(" d join sbzb b on b.kjywrbm = d.kjywrbm and b.wysbh = d.wysbh and b.sbbz = 1 "
                                 "where d.kjywrbm = :agent and d.zzlx = :zzlx and d.zzhm = :zzhm and d.cbbz = 0 and ");
    TDBParams p{{QStringLiteral("agent"), row.AgentCode()},
                {QStringLiteral("zzlx"), row.IdType()},
                {QStringLiteral("zzhm"), row.IdNumber()}};
    if (kind.declaredByPeriod) {
        // Both days have to be equal: a stored row from 1 January to 31 March is not found for a
        // row of January alone.
        sql += IncomeDateColumn(QStringLiteral("d.qsrq")) + QStringLiteral(" = :qsrq and ") +
               IncomeDateColumn(QStringLiteral("d.zzrq")) + QStringLiteral(" = :zzrq");
        p << TDBParam{QStringLiteral("qsrq"), IncomeDayValue(row.PeriodStart())}
          << TDBParam{QStringLiteral("zzrq"), IncomeDayValue(row.PeriodEnd())};
    } else {
        sql += QStringLiteral("d.ffyf = :ffyf");
        p << TDBParam{QStringLiteral("ffyf"), process.RunMonth};
    }
    sql += QStringLiteral(" order by b.sbsj desc, b.wysbh desc limit 1");
    TADOQuery q;
    // Leaving before SetValue keeps whatever amounts the row already carried.
    if (!ExecIncomeSQL(sql, q, true, p) || q.IsEmpty()) return;
    q.First();
    row.SetValue(QStringLiteral("YSBSRE"), q.FieldByName(QStringLiteral("income")).AsFloat());
    row.SetValue(QStringLiteral("CBYNSE"), q.FieldByName(QStringLiteral("tax")).AsFloat());
}

void UseDeclaredAmounts(TIncomeProcess& process)
{
    process.BeforeCalcRow = [](TIncomeProcess& p, TIncomeRow& row) { ReadDeclaredRow(p, row); };
}
