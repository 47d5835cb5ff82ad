// What the exchange object calls of corrections, self-checks and foreigners' change files (the
// feedback handlers).
#include "f_HttpInvoker.h"
#include "f_Zcxz.h"

// Lets TComBuisin's methods reach the free functions of the same name, mostly supplying the agent
// from the object's own Run and handing back their result unchanged. The leading :: is needed
// because the member would otherwise hide the function.
bool TComBuisin::HBZCMXData(const QString& wysbh)
{
    return ::HBZCMXData(Run.Agent, wysbh);
}

// The declaration number is ignored, so the clearing covers the whole agent.
bool TComBuisin::ClearBakData(const QString&)
{
    return ::ClearBakData(Run.Agent);
}

bool TComBuisin::HBXZHZBData(const QString& wysbh)
{
    return ::HBXZHZBData(Run.Agent, wysbh);
}

bool TComBuisin::ClearZcBackupData(const QString& wysbh)
{
    return ::ClearZcBackupData(Run.Agent, wysbh);
}

bool TComBuisin::CancleZcHb(const QString& wysbh, QString& message)
{
    return ::CancleZcHb(Run.Agent, wysbh, message);
}

// Here the agent comes from the caller, not from Run.
bool TComBuisin::DealXzZcSBZF(const QString& agent, const QString& fromMonth, const QString& toMonth,
    const QString& wysbh, int type, int cbbz, QString& message, int count)
{
    return ::DealXzZcSBZF(agent, fromMonth, toMonth, wysbh, type, cbbz, message, count);
}

bool TComBuisin::ImportWJNSR(const QString& filePath, QString& message)
{
    return ::ImportWJNSR(Run, filePath, message);
}
