#include "f_TaxPayState.h"

#include "Dorneth.h"
#include "Fendry.h"
#include "Kestrine.h"
#include "Palvere.h"
#include "f_DataVO.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>

namespace {

const QString kDbFailed = QStringLiteral("执行数据库操作失败！");
const QString kDbFailedOrOther = QStringLiteral("执行数据库操作有错或其他错误！");

TModalRunner& Runner()
{
    static TModalRunner runner;
    return runner;
}

// Opens a select with its parameters; false (logged) when it fails.
bool OpenRead(const QString& where, const QString& sql, const TDBParams& params, TADOQuery& q)
{
    if (ExecADOQuery(sql, q, true, params))
        return true;
    LogFailedRead(where, sql);
    return false;
}

} // namespace

void TTaxPayModuleState::KeepHostArguments(intptr_t appHandle, intptr_t parentWindow, const char* params)
{
    AppHandle = appHandle;
    ParentWindow = parentWindow;
    ParamText.fill('\0');
    if (params) {
        // Cut to the buffer without splitting a UTF-8 character.
        size_t n = strnlen(params, ParamText.size() - 1);
        if (n == ParamText.size() - 1)
            while (n > 0 && (static_cast<unsigned char>(params[n]) & 0xC0) == 0x80)
                --n;
        std::memcpy(ParamText.data(), params, n);
    }
}

TTaxPayModuleState& TaxPayState()
{
    static TTaxPayModuleState state;
    return state;
}

void LogFailedRead(const QString& where, const QString& sql)
{
    Error("Error", QStringLiteral("Nurrel %1: %2 [%3]").arg(where, DBLastError(), sql));
}

bool CheckDeclarationState(QString& message)
{
    const QString sql
        = QStringLiteral("SELECT SBBZ, SBFK, SBLX FROM SBZB WHERE KJYWRBM = :agent AND SBYF = :month "
                         "ORDER BY SBSJ DESC, WYSBH DESC LIMIT 1");
    TADOQuery q;
    if (!OpenRead(QStringLiteral("CheckDeclarationState"), sql,
            { { QStringLiteral("agent"), gsCurrentEnterpriseId },
                { QStringLiteral("month"), gsAccountantYM } },
            q)) {
        message = kDbFailed;
        return false;
    }
    if (q.IsEmpty())
        return true;
    const int sbbz = q.FieldByName(QStringLiteral("SBBZ")).AsInteger();
    const int sbfk = q.FieldByName(QStringLiteral("SBFK")).AsInteger();
    const int sblx = q.FieldByName(QStringLiteral("SBLX")).AsInteger();
    if (sbbz == 1 && sbfk != 3) {
        message = QStringLiteral("已申报未反馈状态下不能进行缴款\r\n请先获取反馈！");
        return false;
    }
    if (sbbz == 0 && sblx == 1) {
        message = QStringLiteral("当前状态为修正申报\r\n请先做申报处理，然后再缴款！");
        return false;
    }
    return true;
}

QString GetOpenRectifyOrder()
{
    const QString sql = QStringLiteral(
        "SELECT WYSBH FROM ZLXQGZTZS WHERE KJYWRBM = :agent AND CLZT = 0 ORDER BY WYSBH LIMIT 1");
    TADOQuery q;
    if (!OpenRead(QStringLiteral("GetOpenRectifyOrder"), sql,
            { { QStringLiteral("agent"), gsCurrentEnterpriseId } }, q)
        || q.IsEmpty())
        return QString();
    return q.FieldByName(QStringLiteral("WYSBH")).AsString();
}

int CheckOpenPenaltyNotice(QString& message)
{
    message = kDbFailedOrOther;
    const QString order = TaxPayState().CurrentOrder;
    if (order.isEmpty()) {
        message = QStringLiteral("没有行政处罚！");
        return pcNone;
    }
    const QString sql = QStringLiteral(
        "SELECT 1 FROM SWXZCFGZS WHERE WYSBH = :order AND KJYWRBM = :agent AND CLZT = 0 LIMIT 1");
    TADOQuery q;
    if (!OpenRead(QStringLiteral("CheckOpenPenaltyNotice"), sql,
            { { QStringLiteral("order"), order }, { QStringLiteral("agent"), gsCurrentEnterpriseId } }, q))
        return pcFailed;
    if (q.IsEmpty()) {
        message = QStringLiteral("没有税务行政处罚告知书");
        return pcNone;
    }
    return pcFound;
}

int CheckUnpaidTax(QString& message)
{
    message = kDbFailedOrOther;
    const QString sql
        = QStringLiteral("SELECT 1 FROM JKMXXX WHERE KJYWRBM = :agent AND JKZT IN (0, 2) LIMIT 1");
    TADOQuery q;
    if (!OpenRead(
            QStringLiteral("CheckUnpaidTax"), sql, { { QStringLiteral("agent"), gsCurrentEnterpriseId } }, q))
        return pcFailed;
    if (q.IsEmpty()) {
        message = QStringLiteral("没有税款需要缴纳！");
        return pcNone;
    }
    return pcFound;
}

bool IsOperatorAllowed()
{
    TDataVO* data = GetMainFrameDataVO();
    if (!data)
        return false;
    const QString operatorCode = data->getStringParameter(QStringLiteral("DLCS_CZY_DM"), QString()).trimmed();
    const QString passed = data->getStringParameter(QStringLiteral("DLCS_ISPASSED"), QString());
    // No operator reported: the login state is unknown, so nothing is accepted, computed or paid.
    if (operatorCode.isEmpty())
        return false;
    return passed != QStringLiteral("0");
}

int RunModalDialog(QDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    // Centred on the desktop.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    return dialog.exec();
}

void SetModalRunner(TModalRunner runner)
{
    Runner() = std::move(runner);
}
