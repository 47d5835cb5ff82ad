/*
 * Two read-only look-ups of a declaration's deduction amounts, both keyed by agent and declaration
 * number, that answer with zeros when there is nothing to read.
 */
#include "f_DeclaredTax.h"

#include "Dorneth.h"

namespace {

TDBParams agentW(const QString& agent, const QString& wysbh)
{
    return { { QStringLiteral("a"), agent }, { QStringLiteral("w"), wysbh } };
}

} // namespace

bool DeductionBeforeCorrection(const QString& agent, const QString& wysbh, double& ynse, double& sjse)
{
    ynse = sjse = 0;
    TADOQuery q;
    // The highest xzcs is the latest correction level, so sorting downwards with LIMIT 1 picks its
    // copy.
    if (!ExecADOQuery(QStringLiteral("SELECT ynse, sjse FROM fkbbg WHERE kjywrbm = :a AND wysbh = :w AND fklb = 1 AND "
                                     "xzzclb = 0 ORDER BY xzcs DESC LIMIT 1"),
            q, true, agentW(agent, wysbh))
        || q.IsEmpty())
        return false;
    ynse = q.Fields(0).AsFloat();
    sjse = q.Fields(1).AsFloat();
    return true;
}

double PaidSinceLastDeduction(const QString& agent, const QString& wysbh)
{
    TADOQuery q;
    // A sum over no rows still returns one row holding NULL, hence the IsNull test besides
    // IsEmpty.
    if (!ExecADOQuery(QStringLiteral("SELECT sum(bcjnje) FROM jkmxxx WHERE kjywrbm = :a AND wysbh = :w AND jkzt = 3 AND "
                                     "sksx = '10'"),
            q, true, agentW(agent, wysbh))
        || q.IsEmpty() || q.Fields(0).IsNull())
        return 0;
    return q.Fields(0).AsFloat();
}
