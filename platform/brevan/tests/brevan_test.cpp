/*
 * Runs both write-back callbacks against a temporary work directory, first through the refusals
 * and then through two successful writes. It then loads the records again and reads the values
 * from the company bag.
 */
#include "Brevan.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "TestSupport.h"
#include "f_DataVO.h"
#include "Fendry.h"

#include <gtest/gtest.h>

TEST(Brevan, WritesBothBagsIntoTheCurrentCompanyAndRefusesOthers)
{
    wexotest::TempWorkDir dir;
    KestrineHost::SetPaths(dir.path(), dir.path());
    SetFendryLogFile(dir.file("fendry.log"));
    QString err;
    ASSERT_TRUE(KestrineHost::LoadCompanyRecords(err));
    TDataVO bag;
    bag.setStringParameter(QStringLiteral("KJYWRBM"), QStringLiteral("A1"));
    EXPECT_FALSE(CallBackToWriteQYDSXX("x", &bag));   // no current company
    KestrineHost::SetCurrentCompany(QStringLiteral("Q1"), QString(), QString(), QString());
    // Each refusal has one cause: another company's id, a null bag, or a bag without KJYWRBM.
    EXPECT_FALSE(CallBackToWriteQYDSXX("Q2", &bag));
    EXPECT_FALSE(CallBackToWriteQYDSXX("Q1", nullptr));
    TDataVO noCode;
    noCode.setStringParameter(QStringLiteral("KJYWRMC"), QStringLiteral("无编码"));
    EXPECT_FALSE(CallBackToWriteQYDSXX("Q1", &noCode));

    bag.setStringParameter(QStringLiteral("KJYWRMC"), QStringLiteral("甲公司"));
    bag.setStringParameter(QStringLiteral("NSRSBH"), QStringLiteral("N1"));
    bag.setDoubleParameter(QStringLiteral("GSGBZE"), 1000.5);
    ASSERT_TRUE(CallBackToWriteQYDSXX("Q1", &bag));
    TDataVO jc;
    jc.setStringParameter(QStringLiteral("QYMC"), QStringLiteral("甲公司（新）"));
    jc.setStringParameter(QStringLiteral("HYDM"), QStringLiteral("01"));
    ASSERT_TRUE(CallBackToWriteQYJCXX("Q1", &jc));

    // The records are on disk: a fresh load sees both bags.
    ASSERT_TRUE(KestrineHost::LoadCompanyRecords(err));
    TDataVO* c = GetCompanyInfoVO();
    EXPECT_EQ(c->getStringParameter(QStringLiteral("QYSBH")), QStringLiteral("N1"));
    // Both bags carry a company name; the one written last wins, so the order of the two writes
    // matters here.
    EXPECT_EQ(c->getStringParameter(QStringLiteral("QYMC")), QStringLiteral("甲公司（新）"));
    auto* dsxx = c->getObject<TDataVO>(QStringLiteral("QYDSXX"));
    ASSERT_NE(dsxx, nullptr);
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("KJYWRBM")), QStringLiteral("A1"));
    // The amount was set as a double and is read back as text, without padding zeros.
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("GSGBZE")), QStringLiteral("1000.5"));
    ASSERT_NE(c->getObject<TDataVO>(QStringLiteral("QYJCXX")), nullptr);
    EXPECT_EQ(c->getObject<TDataVO>(QStringLiteral("QYJCXX"))->getStringParameter(QStringLiteral("HYDM")), QStringLiteral("01"));
    // The log path lies inside dir, so it is reset while dir still exists.
    SetFendryLogFile(QString());
}
