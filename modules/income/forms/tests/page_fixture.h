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

#include <functional>

// The pages' show entries, as the host finds them in the module.
extern "C" {
int ShowIncomeNormal(intptr_t, intptr_t, char*);
int ShowIncomeForeign(intptr_t, intptr_t, char*);
int ShowIncomeYearPrize(intptr_t, intptr_t, char*);
int ShowIncomeForeignPrize(intptr_t, intptr_t, char*);
int ShowIncomeYear(intptr_t, intptr_t, char*);
int ShowIncomeLeave(intptr_t, intptr_t, char*);
int ShowIncomeFire(intptr_t, intptr_t, char*);
int ShowIncomeStock(intptr_t, intptr_t, char*);
int ShowAnnuity(intptr_t, intptr_t, char*);
int ShowIncomeEarlyRetirement(intptr_t, intptr_t, char*);
}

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

public:
    // Types a value into a dialog's amount field and leaves it.
    static void Type(Tfrm_income_edit& dlg, const QString& field, const QString& value)
    {
        TTozzelEdit* e = dlg.Edits.value(field);
        ASSERT_NE(e, nullptr) << field.toStdString();
        e->setText(value);
        emit e->textEdited(value);
        dlg.RecDataExit(e);
    }
    // Opens an edit dialog as `open` does (a button, a double click…) and hands it to `drive`, which
    // closes it; false when no dialog was shown.
    static bool DriveEditDialog(const std::function<void()>& open, const std::function<void(Tfrm_income_edit&)>& drive)
    {
        bool shown = false;
        SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
            shown = true;
            drive(dlg);
        });
        open();
        SetIncomeEditHook({});
        return shown;
    }
    // The page's edit dialog for a new row (add) or the focused one.
    static bool DriveEditDialog(Tfrm_income_list* page, bool add, const std::function<void(Tfrm_income_edit&)>& drive)
    {
        return DriveEditDialog([&] { page->OpenEditDialog(add); }, drive);
    }
};

}  // namespace formstest
