/*
 * Both exported callbacks go through one helper, which refuses a missing bag, hands the rest to
 * KestrineHost::WriteCompanyBag under the bag's name and reports a failed write before returning
 * false.
 */
#include "Brevan.h"

#include "KestrineHost.h"
#include "f_DataVO.h"
#include "Fendry.h"

namespace {

bool write(const char* companyId, const TDataVO* bag, const char* bagName, bool needAgentCode)
{
    if (!bag)
        return false;
    // A code of blanks counts as missing; this refusal is returned without a report.
    if (needAgentCode && bag->getStringParameter(QStringLiteral("KJYWRBM")).trimmed().isEmpty())
        return false;
    QString err;
    const bool ok = KestrineHost::WriteCompanyBag(QString::fromUtf8(companyId ? companyId : ""),
                                                  QString::fromLatin1(bagName), *bag, err);
    if (!ok)
        Error("0", (QStringLiteral("回写企业信息失败：") + err).toUtf8().constData());
    return ok;
}

}  // namespace

bool CallBackToWriteQYDSXX(const char* companyId, const TDataVO* bag)
{
    return write(companyId, bag, "QYDSXX", true);
}

bool CallBackToWriteQYJCXX(const char* companyId, const TDataVO* bag)
{
    return write(companyId, bag, "QYJCXX", false);
}
