// What the feedback calls of corrections, self-checks and foreigners' change files, in their
// least form: this installation keeps no change copies of declarations yet, so there is nothing
// to merge, clear or restore; a voided correction is recorded as void and the operator is told
// that the local data stay as they are.
#include "f_HttpInvoker.h"

#include "Obrisk.h"
#include "Palvere.h"

bool TComBuisin::HBZCMXData(const QString&)
{
    return true;
}

bool TComBuisin::ClearBakData(const QString&)
{
    return true;
}

bool TComBuisin::HBXZHZBData(const QString&)
{
    return true;
}

bool TComBuisin::ClearZcBackupData(const QString&)
{
    return true;
}

bool TComBuisin::CancleZcHb(const QString&, QString&)
{
    return true;
}

bool TComBuisin::DealXzZcSBZF(const QString& agent, const QString&, const QString&, const QString& wysbh, int type,
    int, QString& message, int)
{
    if (type != 1)
        return true;
    // No copy of the declaration before the correction: the void is recorded, never hidden.
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("UPDATE sbzb SET sbbz = 0, sbfk = 6, yhm = :yhm, fkfs = 0 WHERE kjywrbm = :agent "
                                     "AND wysbh = :wysbh"),
            q, false,
            TDBParams { { QStringLiteral("yhm"), gsOperatorID }, { QStringLiteral("agent"), agent },
                { QStringLiteral("wysbh"), wysbh } })) {
        message += GetLastErrMsg(1004048);
        return false;
    }
    UpdateSbfb(wysbh, 0);
    message += QStringLiteral("修正申报已作废，但本地没有修正前的数据副本，本地数据未能恢复到修正前的状态，请核对本地数据！\r\n");
    return true;
}

bool TComBuisin::ImportWJNSR(const QString&, QString& message)
{
    // Refused rather than dropped: the download is rolled back and can be fetched again.
    message = QStringLiteral("系统暂不能处理外籍人员变更信息文件，反馈信息未保存！");
    return false;
}

bool TComBuisin::DealWithXZCFWJ(const QString&, const QString& fileText, const QString&, QString& message)
{
    // The penalty itself is handled on the tax-payment pages; here the declaration is marked.
    const QString wysbh = GetFirstElementNode(fileText, QStringLiteral("WYSBH")).InnerText.trimmed();
    if (!wysbh.isEmpty() && wysbh != WYSBH.trimmed()) {
        message = GetLastErrMsg(1004064);
        return false;
    }
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("UPDATE sbzb SET sbbz = 1, sbfk = 7, yhm = :yhm, fkfs = 0 WHERE kjywrbm = :agent AND "
                                     "wysbh = :wysbh"),
            q, false,
            TDBParams { { QStringLiteral("yhm"), gsOperatorID }, { QStringLiteral("agent"), gsCurrentEnterpriseId },
                { QStringLiteral("wysbh"), WYSBH } })) {
        message = GetLastErrMsg(1004048);
        return false;
    }
    UpdateSbfb(WYSBH, 1);
    message = QStringLiteral("申报反馈结果：行政处罚！请到税款缴纳进行处理后再重新获取反馈！");
    return true;
}
