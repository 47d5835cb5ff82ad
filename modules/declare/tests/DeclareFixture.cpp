#include "DeclareFixture.h"

#include "DbTestSupport.h"
#include "ExchangeTestSupport.h"

#include "Cyrrel.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Morvid.h"
#include "Obrisk.h"
#include "ScriptedAnswers.h"
#include "Skarn.h"
#include "f_CommunicationConfig.h"

#include <QDir>
#include <QFileInfo>

namespace declaretest {

using wexotest::numberedParams;

void DeclareTest::SetUp()
{
    RulesTest::SetUp();
    wexotest::useWorkFolder(dir, QStringLiteral("GsConfig.ini"), "[SysConfig]\r\nPKIType=4\r\n");
    ASSERT_TRUE(wexotest::writeExchangeSettings(dir.path(), gsSysConfigFile));
    QString err;
    InitErrorMsgList(err, wexotest::installSourceDir() + QStringLiteral("AppComs/ErrMsgList.xml"));
    gsCurrentEnterpriseName = QStringLiteral("某公司");
    gsCurrentEnterpriseSwdjzh = QStringLiteral("440300123");
    gsAppVersion = QStringLiteral("V1.0.0");
    gsDQYF = QStringLiteral("201201");
    gsOperatorID = QStringLiteral("op");
    gsPKIType = QStringLiteral("0004");
    gsFirstSBYF.clear();
    gbSFBL = false;
    giSBLX = 0;
    giStrat = 0;
    savedMark = gpSBBUpdate;
    mark = TSBBUpdate();
    gpSBBUpdate = &mark;
    Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('某公司', 'A1', '440300123', "
                        "'0', 1)"));
    Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('另一公司', 'B2', "
                        "'440300999', '0', 1)"));

    ASSERT_TRUE(server.start());
    server.setExpectedSender(kAgent);
    wexotest::pointExchangeAt(server);
    ScriptedAnswers::enable();
}

void DeclareTest::TearDown()
{
    ScriptedAnswers::disable();
    server.stop();
    gpSBBUpdate = savedMark;
    gbSFBL = false;
    RulesTest::TearDown();
}

void DeclareTest::Exec(const QString& sql, const QVariantList& values)
{
    TADOQuery q;
    QString msg;
    ASSERT_TRUE(ExecADOQuery(sql, q, false, numberedParams(values), &msg)) << sql.toStdString() << ": " << msg.toStdString();
}

QVariant DeclareTest::Scalar(const QString& sql, const QVariantList& values)
{
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, numberedParams(values)) || q.IsEmpty()) return QVariant();
    return q.Fields(0).Value();
}

QString DeclareTest::State(const QString& wysbh)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT sbbz, sbfk, kkfk FROM sbzb WHERE wysbh = :p1"), q, true, numberedParams({wysbh})) ||
        q.IsEmpty())
        return QStringLiteral("<none>");
    return QStringLiteral("%1/%2/%3").arg(q.AsString(QStringLiteral("sbbz")), q.AsString(QStringLiteral("sbfk")),
                                          q.AsString(QStringLiteral("kkfk")));
}

void DeclareTest::Declaration(const QString& wysbh, int sbbz, int sbfk, int sblx, const QList<int>& categories)
{
    Exec(QStringLiteral("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, kkfk, sblx, sbcs, sbfs) "
                        "VALUES ('A1', :p1, :p2, :p3, :p4, 0, :p5, 1, 0)"),
         {wysbh, gsAccountantYM, sbbz, sbfk, sblx});
    Exec(QStringLiteral("INSERT INTO sbfb (kjywrbm, wysbh, sdyf, sbzt, ynse, sjse) VALUES ('A1', :p1, :p2, 0, 0, 0)"),
         {wysbh, gsAccountantYM});
    for (int c : categories)
        Exec(QStringLiteral("INSERT INTO sbcb (kjywrbm, wysbh, lbid, gxbz) VALUES ('A1', :p1, :p2, 0)"), {wysbh, c});
}

void DeclareTest::ReportRow(const QString& wysbh, const QString& zzhm, const QString& month, double sre, double tax,
                            int bs)
{
    Exec(QStringLiteral("INSERT INTO kjsdsbgb (kjywrbm, wysbh, zzlx, zzhm, sdxm, ffyf, sre, sjynse, bs) "
                        "VALUES ('A1', :p1, 10, :p2, '0101', :p3, :p4, :p5, :p6)"),
         {wysbh, zzhm, month, sre, tax, bs});
}

}  // namespace declaretest
