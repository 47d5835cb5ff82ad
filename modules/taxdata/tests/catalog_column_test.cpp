// One column added to the regular-wage kind's catalog entry reaches every list made from it: the
// table's column list and record columns, the change copies and correction merges of the exchange,
// the copy of an entered month, the declaration preview, the import template, the whole-column
// edit and the row check.
#include "ColumnCatalog.h"
#include "ImportRules.h"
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
    if (!AddKindColumnForTest(kindZCGZXJ, extra, true, QStringLiteral("XJBT/23")))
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
