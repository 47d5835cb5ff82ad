// One column added to the regular-wage kind's catalog entry reaches every list made from it: the
// table's column list and record columns, the change copies and correction merges of the exchange,
// the copy of an entered month, the declaration preview, the import template, the whole-column
// edit, the row check and, as one more deduction item, the wage look-ups of the rows computed from
// a wage row.
#include "ColumnCatalog.h"
#include "ImportRules.h"
#include "RulesFixture.h"
#include "c_taxdata_prev.h"
#include "f_DetailColumns.h"
#include "f_ZcxzImpl.h"

#include <QHash>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The checks, run in a child process (below).
void oneEntryReachesEveryDerivedList()
{
    const TKindColumn extra{QStringLiteral("TLColumnXJBT"), QStringLiteral("新加补贴"), QStringLiteral("XJBT"), 20,
                            true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100, 20};
    // The lists are made once, when first read: a process that read them before cannot grow them.
    if (!AddKindColumnForTest(kindZCGZXJ, extra, true, QStringLiteral("XJBT/23"), true))
        GTEST_SKIP() << "the catalog was read before this test (run it alone, as ctest does)";
    const QString c = QStringLiteral("XJBT");

    ASSERT_NE(CatalogColumns(QStringLiteral("ZCGZXJMXB")), nullptr);
    EXPECT_EQ(CatalogColumns(QStringLiteral("ZCGZXJMXB"))->last(), c) << "the table's column list";
    EXPECT_TRUE(ExpandTableColumns(QStringLiteral("ZCGZXJMXB"), QStringLiteral("a.*")).endsWith(QStringLiteral("a.XJBT")));
    EXPECT_TRUE(CatalogUpdateColumns(QStringLiteral("ZCGZXJMXB")).contains(c)) << "a row's rewrite";
    const auto* defs = CatalogColumnDefs(QStringLiteral("ZCGZXJMXB"));
    ASSERT_NE(defs, nullptr);
    EXPECT_EQ(defs->last().type, FieldType::Float);

    // The exchange: the change copy and the correction merge, both copy tables and every database type.
    for (const char* table : {"zcgzxjmxb", "zcgzxjmxbbg"})
        for (int dbType : {0, 2, 3}) {
            EXPECT_TRUE(Zcxz::GetSQLCols(QString::fromLatin1(table), QStringLiteral("a.*"), dbType)
                            .split(QStringLiteral(", "))
                            .contains(QStringLiteral("a.XJBT")))
                << table << " " << dbType;
            EXPECT_TRUE(Zcxz::GetSQLCols_BkZc(QString::fromLatin1(table), QStringLiteral("*"), dbType)
                            .split(QStringLiteral(", "))
                            .contains(c))
                << table << " " << dbType;
        }
    // The other tables keep their lists.
    EXPECT_FALSE(Zcxz::GetSQLCols(QStringLiteral("qnycxsr"), QStringLiteral("*"), 0).contains(c));

    const TIncomeKindDesc* kind = IncomeKindByNo(kindZCGZXJ);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->columns.last().field, c) << "the grid";
    EXPECT_TRUE(kind->monthCopy.contains(c)) << "the copy of an entered month, row by row";
    EXPECT_TRUE(kind->monthCopyAsComputed.contains(c)) << "the copy of an entered month as computed";

    // A whole-column edit names it by its tag, and the row check takes it as the item of that
    // number, after the entry's own items.
    EXPECT_EQ(ColumnEditField(kindZCGZXJ, 20), c) << "the whole-column edit";
    EXPECT_EQ(ColumnEditField(kindZCGZXJ, 1), QStringLiteral("YFGZ"));
    EXPECT_EQ(CheckItemField(kindZCGZXJ, 20), c) << "the row check";
    ASSERT_FALSE(kind->checkItems.isEmpty());
    EXPECT_EQ(kind->checkItems.lastKey(), 20);
    EXPECT_TRUE(ColumnEditField(kindQNYCXJJ, 20).isEmpty()) << "the other kinds keep their numbers";

    const TPrevCategory* prev = PrevCategoryDesc(kind->category);
    ASSERT_NE(prev, nullptr);
    QStringList shown;
    for (const TPrevField& f : prev->Fields)
        if (f.Visible) shown << f.Name;
    ASSERT_TRUE(shown.contains(c)) << "the preview: " << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(shown.indexOf(c), shown.indexOf(QStringLiteral("CBYNSE")) + 1) << "after the grid's last column";
    for (const TPrevField& f : prev->Fields)
        if (f.Name == c) EXPECT_EQ(f.Caption, QStringLiteral("新加补贴"));

    // The import template offers it last, under the grid's caption, as a number the row's column takes.
    TDrGZSZ rule;
    const QList<TDrItem> items = rule.Items(kind->ruleKey);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.last().Caption, QStringLiteral("新加补贴"));
    EXPECT_EQ(items.last().Type, QStringLiteral("float"));
    EXPECT_EQ(items.last().FieldNo, 23);
    EXPECT_EQ(items.last().Column, c);
    EXPECT_FALSE(items.last().Required());
    EXPECT_EQ(items.first().Caption, QStringLiteral("*证照类型")) << "the entry's own items stay first";
    rule.SetRule(kind->ruleKey, QStringLiteral("*证照类型|新加补贴"), false);
    struct Cells : TImportTarget {
        QHash<QString, QVariant> set;
        void SetField(int, const QString& column, const QVariant& value) override { set.insert(column, value); }
    } cells;
    QString msg;
    ASSERT_TRUE(rule.ImportCell(2, QStringLiteral("12.5"), kind->ruleKey, msg, cells)) << msg.toStdString();
    EXPECT_DOUBLE_EQ(cells.set.value(c).toDouble(), 12.5);

    // The rows computed from a wage row take it as their last deduction item; a foreign wage row
    // has no column for it (0).
    ASSERT_FALSE(kind->wageDeductions.isEmpty());
    EXPECT_EQ(kind->wageDeductions.last().item, c);
    EXPECT_EQ(kind->wageDeductions.last().column, c);
    const TIncomeKindDesc* foreign = IncomeKindByNo(kindWJRYXJ);
    ASSERT_NE(foreign, nullptr);
    ASSERT_EQ(foreign->wageDeductions.size(), kind->wageDeductions.size());
    EXPECT_EQ(foreign->wageDeductions.last().item, c);
    EXPECT_TRUE(foreign->wageDeductions.last().column.isEmpty());

    // The look-ups select it from the wage table (given the column) and still find the wage.
    using namespace rulestest;
    wexotest::TempWorkDir dir;
    gsAppPath = dir.path();
    QString err;
    ASSERT_TRUE(CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) << err.toStdString();
    StoreDocument(QStringLiteral("1016"), kAgent, QString::fromUtf8(kParams1016));
    gsCurrentEnterpriseId = kAgent;
    gsSDYF = gsAccountantYM = QStringLiteral("201112");
    TADOQuery q;
    ASSERT_TRUE(
        ExecADOQuery(QStringLiteral("alter table ZCGZXJMXB add column XJBT numeric(16, 2) default 0"), q, false));
    InsertTaxpayer(kPerson, QStringLiteral("001"));
    const QString month = QStringLiteral("201112");
    auto w = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), month, D(2011, 12, 1), D(2011, 12, 31));
    w.YFGZ = 8000;
    w.FYKCBZ = 3500;
    InsertRecord(w);
    QStringList statements;
    DBSetStatementObserver([&](const QString& sql, const TDBParams&) { statements << sql; });
    TIncomeBusiness biz(kAgent, month, month, TRunState::Current());
    auto bonus = Row<TRec_QNYCXJJ>(QStringLiteral("0103"), month, D(2011, 12, 1), D(2011, 12, 31));
    EXPECT_EQ(biz.LoadWageForQNYCXJJ(bonus), 0);
    EXPECT_DOUBLE_EQ(bonus.YFGZ, 8000);
    EXPECT_DOUBLE_EQ(bonus.FYKCBZ, 3500);
    auto retirement = Row<TRec_NTBC>(QStringLiteral("0107"), month, D(2011, 12, 1), D(2011, 12, 31));
    EXPECT_EQ(biz.LoadWageForNTBC(retirement), 0);
    EXPECT_DOUBLE_EQ(retirement.YFGZ, 8000);
    auto year = Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), month, D(2011, 1, 1), D(2011, 12, 31));
    EXPECT_EQ(biz.LoadYearWageSums(year), 0);
    EXPECT_DOUBLE_EQ(year.YFGZZE, 8000);
    DBSetStatementObserver({});
    const QString all = statements.join(QLatin1Char('\n'));
    for (const char* taken : {"select YFGZ, YLBX, YLOBX, SYBX, ZFGJJ, QTMSSD, MSXMHJ, BZSSD, FYKCBZ, XJBT from "
                              "ZCGZXJMXB",
                              "FYKCBZ, XJBT, YNSSDE, SJYNSE from ZCGZXJMXB",
                              "sum(A.FYKCBZ) as FYKCBZ, sum(A.XJBT) as XJBT, sum(A.ZYKCJZE) as ZYKCJZE"})
        EXPECT_TRUE(all.contains(QLatin1String(taken))) << taken << "\n" << all.toStdString();
    DBCloseDatabase();
}

// The added column stays in the lists of the process that adds it, so the lists are checked in a
// child process: the tests that run after this one in the same program see the catalog as shipped.
TEST(CatalogColumn, OneEntryReachesEveryDerivedList)
{
    EXPECT_EXIT(
        {
            oneEntryReachesEveryDerivedList();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
