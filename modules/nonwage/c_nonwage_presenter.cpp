/*
 * Works on the database for a page without touching its grid, each call with its own query and the
 * run its caller hands in. A delete commits its batches together and marks the declaration after
 * the commit. The month's tax is summed by the database, not from loaded rows.
 */
#include "c_nonwage_presenter.h"

#include "Dorneth.h"
#include "Palvere.h"
#include "nonwage/UnitSelfDef.h"
#include "f_income_unnormal.h"

bool TNonWagePresenter::DeleteRows(const TRunState& run, const QStringList& ids, QString& message) const
{
    constexpr qsizetype kBatch = 500;
    TDBTransaction tran;
    bool ok = tran.Started();
    TADOQuery q;
    QString msg;
    // 1200 ids go as 500, 500 and 200; a failed batch ends the loop.
    for (qsizetype i = 0; ok && i < ids.size(); i += kBatch) ok = Kind.Delete(run, q, ids.mid(i, kBatch), msg);
    if (!ok || !tran.Commit()) {
        tran.Rollback();
        message = DBLastError();
        return false;
    }
    SetSBBUpdateStatus(run, Kind.Category, true);
    message = msg;
    return true;
}

bool TNonWagePresenter::CanEditMonth(const TRunState& run) const
{
    TADOQuery q;
    return IsMonthEditable(run, q);
}

double TNonWagePresenter::MonthTax(const TRunState& run) const
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("select sum(SJYNSE) as se from %1 where kjywrbm = :a and FFYF = :m and cbbz = :c")
                          .arg(Kind.Table),
                      q, true,
                      {{QStringLiteral("a"), run.Agent},
                       {QStringLiteral("m"), run.SDYF},
                       {QStringLiteral("c"), run.CBBZ}}) ||
        q.IsEmpty())
        return 0;
    return q.Fields(0).AsFloat();
}
