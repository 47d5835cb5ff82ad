#pragma once
// The working folder of the non-wage tests: the build fixture's database (agent "A1", month
// 201112, default documents, formulas loaded), the numbered messages, the system configuration
// file, the report templates and scripted answers for every box.
#include "BuildFixture.h"
#include "Palvere.h"
#include "ScriptedAnswers.h"
#include "nonwage/UnitSelfDef.h"
#include "c_consterror.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>

namespace sabreltest {

using namespace buildtest;

inline QString S(const char* s)
{
    return QString::fromUtf8(s);
}

inline Currency C(const char* text)
{
    Currency c;
    EXPECT_TRUE(Currency::TryParse(QString::fromLatin1(text), c)) << text;
    return c;
}

// A registered taxpayer of the agent; gj "156" is China.
inline void Person(const QString& zzhm, const QString& xm, const QString& gj = QStringLiteral("156"), int zzlx = 10)
{
    Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GZDW, GJ, SFGY, SFYZS, NSRZT, DRBZ, SCBZ, CBBZ, "
                        "GXBZ, SDYF, BDYF, DQYF) VALUES ('A1', :t, :h, :x, '某单位', :g, 1, 1, 0, 1, 0, 0, 1, '200901', "
                        "'999912', '201201')"),
         {{QStringLiteral("t"), zzlx}, {QStringLiteral("h"), zzhm}, {QStringLiteral("x"), xm}, {QStringLiteral("g"), gj}});
}

class SabrelTest : public BuildTest {
protected:
    // The non-wage import of six lines against the taxpayers of several states and periods.
    void expectTaxpayersOfTheWorkingMonth();
    void SetUp() override
    {
        BuildTest::SetUp();
        InstallAppFiles();
        QDir().mkpath(dir.path() + QStringLiteral("Temp"));
        gsCurrentEnterpriseName = S("某公司");
        gsCurrentEnterpriseSwdjzh = QStringLiteral("440300123");
        giMaxRec = 10000;
        giPrompt = 10000;
        ScriptedAnswers::enable();
        LoadSdxmLists(TRunState::Current().Agent);
        SetNonWageWriteHook({});
    }
    void TearDown() override
    {
        SetNonWageWriteHook({});
        ScriptedAnswers::disable();
        gsCBBZ = 0;
        BuildTest::TearDown();
    }
    QString Asked()
    {
        const QString a = ScriptedAnswers::asked().join(QLatin1Char('\n'));
        ScriptedAnswers::clear();
        return a;
    }
    // A column rule of section DRXXGZ.
    void Rule(const QString& key, const QString& value)
    {
        ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, QStringLiteral("DRXXGZ"), key, value));
    }
};

}  // namespace sabreltest
