#pragma once
// The month's road as the tests walk it end to end: a working folder with a new desktop database
// and the default tax formulas (agent "A1", income month 201112 declared in January 2012), the
// exchange settings pointing at the simulated authority on loopback and every dialog answered by
// script. The steps on the road are in RoadSteps.h. Header only: the shared test library links
// Qt and GoogleTest alone, the fixture is built into the programs that link the exchange and the
// simulated authority and see the rules' test folder.
#include "AuthorityServer.h"
#include "DbTestSupport.h"
#include "ExchangeTestSupport.h"
#include "RulesFixture.h"
#include "ScriptedAnswers.h"

#include "Dorneth.h"
#include "Palvere.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace wexotest {

// The income month the road walks.
inline const QString kRoadMonth = QStringLiteral("201112");

class RoadTest : public rulestest::RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        useWorkFolder(dir, QStringLiteral("GsConfig.ini"), "[SysConfig]\r\nPKIType=4\r\n");
        ASSERT_TRUE(writeExchangeSettings(dir.path(), gsSysConfigFile));
        QString err;
        InitErrorMsgList(err, installSourceDir() + QStringLiteral("AppComs/ErrMsgList.xml"));
        gsCurrentEnterpriseName = QStringLiteral("某公司");
        gsCurrentEnterpriseSwdjzh = QStringLiteral("440300123");
        gsAppVersion = QStringLiteral("V1.0.0");
        gsDQYF = QStringLiteral("201201");
        gsOperatorID = QStringLiteral("op");
        gsPKIType = QStringLiteral("0004");
        gbSFBL = false;
        giSBLX = 0;
        giStrat = 0;
        savedMark = gpSBBUpdate;
        mark = TSBBUpdate();
        gpSBBUpdate = &mark;
        Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('某公司', 'A1', "
                            "'440300123', '0', 1)"));
        ASSERT_TRUE(server.start());
        server.setExpectedSender(rulestest::kAgent);
        pointExchangeAt(server);
        ScriptedAnswers::enable();
    }
    void TearDown() override
    {
        ScriptedAnswers::disable();
        server.stop();
        gpSBBUpdate = savedMark;
        gbSFBL = false;
        giSBLX = 0;
        RulesTest::TearDown();
    }

    static void Exec(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        QString msg;
        ASSERT_TRUE(ExecADOQuery(sql, q, false, numberedParams(values), &msg)) << sql.toStdString() << ": "
                                                                              << msg.toStdString();
    }
    static QVariant Scalar(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        if (!ExecADOQuery(sql, q, true, numberedParams(values)) || q.IsEmpty()) return QVariant();
        return q.Fields(0).Value();
    }

    wexoauth::AuthorityServer server;
    TSBBUpdate mark;
    TSBBUpdate* savedMark = nullptr;
};

}  // namespace wexotest
