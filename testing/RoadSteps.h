#pragma once
// The steps a clerk takes on the month's road before declaring (RoadTestSupport.h): a wage entered
// as the edit dialog enters it, and the declaration data built. Apart from the fixture, as the
// income process and the build declare names that some of the declaration module's headers
// declare as well: only the sources that walk the road include it. Header only, for the programs
// that link the income process and the build.
#include "RoadTestSupport.h"

#include "c_income_process.h"
#include "f_taxdata_build.h"

#include <gtest/gtest.h>

namespace wexotest {

// A wage of the road's month for agent "A1" as the edit dialog saves it: the row of its taxpayer,
// the wage, computed, then inserted as a new row or (`change`) written over the person's row.
inline void saveWage(const QString& zzhm, double wage, bool change)
{
    auto process = CreateIncomeProcess(*IncomeKindByItem(QStringLiteral("0101")), rulestest::kAgent, kRoadMonth,
                                       kRoadMonth, TRunState::Current());
    TIncomeRow row = process->NewRow();
    row.SetValue(QStringLiteral("ZZLX"), 10);
    row.SetValue(QStringLiteral("ZZHM"), zzhm);
    QString message;
    EXPECT_TRUE(process->CheckTaxpayer(row, message)) << message.toStdString();
    row.SetValue(QStringLiteral("YFGZ"), wage);
    bool ok = false;
    process->CalcRow(row, 0, message, ok);
    EXPECT_TRUE(ok) << message.toStdString();
    QString error;
    EXPECT_EQ(change ? process->UpdateRow(row, true, &error) : process->InsertRow(row, true, &error), TRowResult::Done)
        << error.toStdString();
}

inline void enterWage(const QString& zzhm, double wage)
{
    saveWage(zzhm, wage, false);
}

inline void changeWage(const QString& zzhm, double wage)
{
    saveWage(zzhm, wage, true);
}

// The declaration data built by the build's entry, which must say it succeeded.
inline void buildDeclaration()
{
    QString buildText;
    SetTaxdataBuildDialog([&buildText](const QString&, const QString&, const QString&, const QString& text) {
        buildText = text;
    });
    RunTaxdataBuild();
    SetTaxdataBuildDialog({});
    EXPECT_TRUE(buildText.startsWith(QStringLiteral("生成申报数据成功！"))) << buildText.toStdString();
}

}  // namespace wexotest
