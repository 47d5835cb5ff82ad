/*
 * Gives each test its own world: a temporary folder with a new database, a simulated authority,
 * global settings for one agent and month, and scripted answers to prompts. SetUp creates the
 * database before it inserts the agent, and starts the server before pointing the exchange at it.
 * The row helpers write straight into the tables through Exec, with fixed values for what tests do
 * not vary. TearDown resets the process-wide state so that nothing reaches the next test.
 */
#include "TaxPayFixture.h"

#include "DbTestSupport.h"
#include "ExchangeTestSupport.h"

#include "Cyrrel.h"
#include "Dorneth.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "ScriptedAnswers.h"
#include "Skarn.h"
#include "f_CommunicationConfig.h"
#include "f_DBUpgrade.h"
#include "f_TaxPayState.h"

namespace taxpaytest {

using wexotest::numberedParams;

void TaxPayTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // The application path is set to the test's own folder, where the new database and the
    // settings are written.
    gsAppPath = dir.path();
    QString err;
    ASSERT_TRUE(CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) << err.toStdString();
    wexotest::useWorkFolder(dir, QStringLiteral("GsConfig.ini"), "[SysConfig]\r\nPKIType=4\r\n");
    ASSERT_TRUE(wexotest::writeExchangeSettings(dir.path(), gsSysConfigFile));
    InitErrorMsgList(err, wexotest::installSourceDir() + QStringLiteral("AppComs/ErrMsgList.xml"));
    gsCurrentEnterpriseId = kAgent;
    gsCurrentEnterpriseName = QStringLiteral("某公司");
    gsCurrentEnterpriseSwdjzh = QStringLiteral("440300123");
    gsAccountantYM = kMonth;
    gsSDYF = kMonth;
    gsAppVersion = QStringLiteral("V1.0.0");
    gsOperatorID = QStringLiteral("op");
    gsPKIType = QStringLiteral("0004");
    KestrineHost::SetCurrentOperator(QStringLiteral("op"), QStringLiteral("操作员"));
    Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('某公司', 'A1', "
                        "'440300123', '0', 1)"));

    ASSERT_TRUE(server.start());
    server.setExpectedSender(kAgent);
    wexotest::pointExchangeAt(server);
    // The module state is one object for the process, so a current order set by an earlier test
    // would still be there.
    TaxPayState() = TTaxPayModuleState();
    ScriptedAnswers::enable();
}

void TaxPayTest::TearDown()
{
    ScriptedAnswers::disable();
    // FlowTest installs a runner that captures its test object; it must be gone before that object
    // is destroyed.
    SetModalRunner(TModalRunner());
    TaxPayState() = TTaxPayModuleState();
    server.stop();
    DBCloseDatabase();
}

void TaxPayTest::Exec(const QString& sql, const QVariantList& values)
{
    TADOQuery q;
    QString msg;
    // A fatal assertion leaves only this function. The failure is recorded, but the calling test
    // goes on.
    ASSERT_TRUE(ExecADOQuery(sql, q, false, numberedParams(values), &msg))
        << sql.toStdString() << ": " << msg.toStdString();
}

QVariant TaxPayTest::Scalar(const QString& sql, const QVariantList& values)
{
    TADOQuery q;
    // A failed statement and an empty result both give an invalid QVariant, whose toInt() is 0.
    if (!ExecADOQuery(sql, q, true, numberedParams(values)) || q.IsEmpty())
        return QVariant();
    return q.Fields(0).Value();
}

void TaxPayTest::PaymentRow(const QString& wysbh, const QString& zspm, double sjynse, double bcjnje, int jkzt,
    const QString& sksx, const QString& agent, const QString& sdyf)
{
    // DQJKJE and BCJNJE share :p9, so both hold bcjnje. The period runs from day 01 to day 31 of
    // sdyf whatever the month's length.
    Exec(QStringLiteral(
             "INSERT INTO JKMXXX (WYSBH, SBBH, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z, SDYF, KJYWRBM, SJYNSE, "
             "SJYJSE, DQJKJE, BCJNJE, ZNTS, JKQX, SKSX, JKZT) VALUES (:p1, :p2, '06', :p3, :p4, :p5, :p6, "
             ":p7, :p8, 0, :p9, :p9, 0, '20120115', :p10, :p11)"),
        { wysbh, QStringLiteral("SB") + wysbh, zspm, sdyf + QStringLiteral("01"), sdyf + QStringLiteral("31"),
            sdyf, agent, sjynse, bcjnje, sksx, jkzt });
}

void TaxPayTest::Declaration(const QString& wysbh, int sbbz, int sbfk, int sblx, const QString& sbsj)
{
    // The values follow the placeholders, not the parameters: sbsj comes third in the list though
    // it is the last argument. The month is read from the global at the time of the call.
    Exec(QStringLiteral("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBSJ, SBBZ, SBFK, KKFK, SBLX, SBCS, SBFS) "
                        "VALUES ('A1', :p1, :p2, :p3, :p4, :p5, 0, :p6, 1, 0)"),
        { wysbh, gsAccountantYM, sbsj, sbbz, sbfk, sblx });
}

void TaxPayTest::PenaltyCase(const QString& order, const QString& fj, bool withDecision)
{
    Exec(QStringLiteral("INSERT INTO ZLXQGZTZS (NBBH, WYSBH, KJYWRBM, SWJG_MC, GZQX, CLZT) "
                        "VALUES ('1', :p1, 'A1', '某区税务局', '20120220', 0)"),
        { order });
    // FJ_CN is "伍拾圆" whatever fj is, which lets a test tell stored capitals from computed ones.
    Exec(QStringLiteral(
             "INSERT INTO SWXZCFGZS (NBBH, WYSBH, KJYWRBM, SWJG_MC, WSBH_CFGZS, FJ, FJ_CN, FSRQ_CFGZS, CLZT) "
             "VALUES ('1', :p1, 'A1', '某区税务局', '告字〔2012〕1号', :p2, '伍拾圆', '20120121', 0)"),
        { order, fj });
    // The decision's date is stored with hyphens and the notification's without, so both forms get
    // read.
    if (withDecision)
        Exec(QStringLiteral("INSERT INTO SWXZCFJDS (NBBH, WYSBH, KJYWRBM, SWJG_MC, WSBH_CFJDS, FJ, FLYJ, "
                            "FSRQ_CFJDS, CLZT) "
                            "VALUES ('1', :p1, 'A1', '某区税务局', '决字〔2012〕1号', :p2, "
                            "'《税收征收管理法》第六十二条', "
                            "'2012-01-25', 0)"),
            { order, fj });
    Exec(QStringLiteral("INSERT INTO YQMXXX (NBBH, ZSXM_DM, ZSPM_DM, WYSBH, KJYWRBM, SKSSQ_S, SKSSQ_Z, YQTS) "
                        "VALUES ('1', '06', '0101', :p1, 'A1', '20111101', '20111130', 12)"),
        { order });
}

QStringList TaxPayTest::Asked()
{
    return ScriptedAnswers::asked();
}

QStringList TaxPayTest::Boxes()
{
    QStringList out;
    for (const QString& a : ScriptedAnswers::asked())
        if (a.startsWith(QStringLiteral("MsgBox: ")))
            out << a.mid(8);
    return out;
}

} // namespace taxpaytest
