#pragma once
// The declaration build's working folder (agent "A1", month 201112, a new database with the
// default formulas) with what the tax-data module needs besides: the numbered messages, the
// system configuration file, the report templates, scripted answers for every box.
#include "BuildFixture.h"
#include "ScriptedAnswers.h"
#include "c_bmzd_mgr.h"
#include "c_consterror.h"

#include <QDir>
#include <QFile>

namespace tovrintest {

using namespace buildtest;

inline QString S(const char* s)
{
    return QString::fromUtf8(s);
}

class TovrinTest : public BuildTest {
protected:
    void SetUp() override
    {
        BuildTest::SetUp();
        InstallAppFiles();
        FreeBMZDGlobals();
        ScriptedAnswers::enable();
    }
    void TearDown() override
    {
        ScriptedAnswers::disable();
        FreeBMZDGlobals();
        BuildTest::TearDown();
    }
    // The prompts shown since the last call, joined by new lines.
    QString Asked()
    {
        const QString a = ScriptedAnswers::asked().join(QLatin1Char('\n'));
        ScriptedAnswers::clear();
        return a;
    }
    // Builds the month through the declaration build; the new declaration's number.
    QString BuildMonth()
    {
        TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
        Prepare(p);
        const QString number = p.CurrentNumber();
        QStringList messages;
        EXPECT_EQ(BuildOnce(p, &messages), TBuildResult::Built) << messages.join(QLatin1Char('\n')).toStdString();
        return number;
    }
};

}  // namespace tovrintest
