#pragma once
// The working folder of the page tests of the kinds entered for the pay month alone: the process
// fixture with the message texts, the report templates and a scripted operator.
#include "ProcessFixture.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_income_edit.h"
#include "f_income_list.h"
#include "page_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace oncetest {

class OnceFormsTest : public formstest::PageTest {
protected:
    void TearDown() override
    {
        gbYyyshy = false;
        formstest::PageTest::TearDown();
    }

    static bool Asked(const QString& part)
    {
        for (const QString& a : ScriptedAnswers::asked())
            if (a.contains(part)) return true;
        return false;
    }
    static QString AskedText() { return ScriptedAnswers::asked().join(QStringLiteral("\n")); }

    // The person's regular wage row of a month.
    static void RegularWage(const QString& zzhm, const QString& month = processtest::kMonth, double yfgz = 8000)
    {
        TIncomeRow r = KindRow(QStringLiteral("0101"), month, zzhm);
        r.SetValue(QStringLiteral("YFGZ"), yfgz);
        r.SetValue(QStringLiteral("FYKCBZ"), 3500);
        auto p = Make(QStringLiteral("0101"), month);
        QString m;
        bool ok = false;
        p->CalcRow(r, 0, m, ok);
        ASSERT_EQ(p->InsertRow(r), TRowResult::Done) << m.toStdString();
    }

    // Opens the page of a kind through its show entry.
    static Tfrm_income_list* Open(int kindNo)
    {
        using Entry = int (*)(intptr_t, intptr_t, char*);
        const TIncomeKindDesc* kind = IncomeKindByNo(kindNo);
        Entry entry = nullptr;
        for (const auto& e : Entries())
            if (e.first == kind->showEntry) entry = e.second;
        char params[4096] = "";
        EXPECT_NE(entry, nullptr);
        if (!entry) return nullptr;
        EXPECT_EQ(entry(0, 0, params), 1);
        return IncomePage(kindNo);
    }
    static QList<QPair<QString, int (*)(intptr_t, intptr_t, char*)>> Entries()
    {
        return {{QStringLiteral("ShowIncomeYear"), ShowIncomeYear},
                {QStringLiteral("ShowIncomeLeave"), ShowIncomeLeave},
                {QStringLiteral("ShowIncomeFire"), ShowIncomeFire},
                {QStringLiteral("ShowIncomeStock"), ShowIncomeStock},
                {QStringLiteral("ShowAnnuity"), ShowAnnuity},
                {QStringLiteral("ShowIncomeEarlyRetirement"), ShowIncomeEarlyRetirement},
                {QStringLiteral("ShowIncomeForeignPrize"), ShowIncomeForeignPrize}};
    }
};

}  // namespace oncetest
