/*
 * Answers whether an agent's tax data for a month is in order, and offers the build entry.
 * CheckTaxData accepts at once a declared number that still waits for feedback; otherwise
 * CheckState turns the month's state into the result and an error text.
 */
#include "c_taxdata_check.h"

#include "IncomeSQL.h"
#include "Palvere.h"
#include "Tovrin.h"
#include "c_consterror.h"

// A failed query also gives false, so CheckTaxData then goes on to the state check.
bool IsDeclaredWithoutFeedback(const QString& number)
{
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("select 1 from SBZB where wysbh = :n and sbbz = 1 and sbfk = 0"), q, true,
                       TDBParams{{QStringLiteral("n"), number}}))
        return false;
    return !q.IsEmpty();
}

bool CheckState(TTaxDataBuildProcess& process, const QString& agent, const QString& month, QStringList*& messages)
{
    if (!messages) messages = new QStringList;
    int state = 0;
    QString current, earlier;
    if (!process.GetDeclareState(agent, month, state, current, earlier)) {
        *messages << GetErrMsgByCode(6314003);
        return false;
    }
    switch (state) {
    case 1: *messages << GetErrMsgByCode(6314015); return false;
    case 2: *messages << GetErrMsgByCode(6314016); return false;
    case 4: *messages << GetErrMsgByCode(6314017); return false;
    case 3: return true;
    default: return false;
    }
}

bool EmptyBuild(TTaxDataBuildProcess&, const QString&, const QString&, int)
{
    return true;
}

// The early true leaves messages as it came, possibly null. A list created here or in CheckState
// is not freed by either, so it passes to the caller.
bool CheckTaxData(const QString& agent, const QString& month, const QString& number, bool ignoreNumber,
                  QStringList*& messages)
{
    try {
        TTaxDataBuildProcess process(agent, month, TRunState::Current());   // the entry's run
        if (!ignoreNumber && !number.isEmpty() && IsDeclaredWithoutFeedback(number))
            return true;
        return CheckState(process, agent, month, messages);
    } catch (...) {
        // The exception may have come before CheckState could create the list.
        if (!messages) messages = new QStringList;
        *messages << GetErrMsgByCode(6314003);
        return false;
    }
}

bool BuildTaxData(const QString& agent, const QString& month, int unused)
{
    TTaxDataBuildProcess process(agent, month, TRunState::Current());   // the entry's run
    return EmptyBuild(process, agent, month, unused);
}
