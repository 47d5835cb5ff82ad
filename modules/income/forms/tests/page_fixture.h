#pragma once
// The working folder of the income pages' tests: the process fixture with the message texts,
// the report templates and a scripted operator; every page and hook is gone at the end.
#include "ProcessFixture.h"

#include "ScriptedAnswers.h"
#include "TestSupport.h"
#include "f_custom_col.h"
#include "f_income_edit.h"
#include "f_income_list.h"

#include <QDir>
#include <QFile>

namespace formstest {

class PageTest : public processtest::ProcessTest {
protected:
    void SetUp() override
    {
        processtest::ProcessTest::SetUp();
        ScriptedAnswers::enable();
        QDir().mkpath(gsAppPath + QStringLiteral("AppComs"));
        QFile::copy(wexotest::installSourceDir() + QStringLiteral("/AppComs/ErrMsgList.xml"),
                    gsAppPath + QStringLiteral("AppComs/ErrMsgList.xml"));
        QDir().mkpath(gsAppPath + QStringLiteral("report"));
        for (const QString& f : QDir(wexotest::installSourceDir() + QStringLiteral("/report")).entryList(QDir::Files))
            QFile::copy(wexotest::installSourceDir() + QStringLiteral("/report/") + f, gsAppPath + QStringLiteral("report/") + f);
        gsSysConfigFile = gsAppPath + QStringLiteral("RarAzuzoziz.Ini");
        wexotest::writeFile(gsAppPath, QStringLiteral("RarAzuzoziz.Ini"), "[SystemLog]\r\nSQLLog=0\r\n");
    }
    void TearDown() override
    {
        SetIncomeEditHook({});
        for (const TIncomeKindDesc& k : IncomeKinds())
            if (Tfrm_income_list* p = IncomePage(k.kindNo)) delete p;
        ScriptedAnswers::disable();
        processtest::ProcessTest::TearDown();
    }
};

}  // namespace formstest
