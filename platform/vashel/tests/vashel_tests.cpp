/*
 * Loads tax-rate documents and checks the tax that look-ups compute from them. A document is
 * parsed into tables that stay in force until another load replaces them; a look-up then takes the
 * month set on its own thread, finds the item, period and bracket, and hands back text results or
 * a reason for refusing. Tests that use the text form must therefore load a document first and
 * then set a month on the same thread. Some tests skip that shared state and call the parser or
 * the evaluator directly on tables they hold themselves.
 */
#include "Vashel.h"
#include "VashelEngine.h"

#include "TestSupport.h"

#include <QFile>
#include <QStringEncoder>

#include <pugixml.hpp>

#include "f_MathUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace {

// A failed open is recorded but does not stop the caller, which then receives an empty array and
// fails again when it parses it.
QByteArray defaultDocument()
{
    QFile f(wexotest::installSourceDir() + QStringLiteral("/AppComs/DB/pzb/1002.xml"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return f.readAll();
}

std::shared_ptr<const VashelTables> defaultTables()
{
    // Parsed once, on the first call, and shared afterwards. A failed parse is kept too, as a null
    // pointer, so the caller checks the result before using it.
    static std::shared_ptr<const VashelTables> t = [] {
        QString reason;
        auto tables = vashel::parseDocument(defaultDocument(), reason);
        EXPECT_TRUE(tables) << reason.toStdString();
        return tables;
    }();
    return t;
}

// A small document: one item with the given brackets for all periods.
QString doc(const QString& brackets, const QString& item = QStringLiteral("0101"),
            const QString& extra = QString())
{
    // The three texts go in with a single arg call, so a percent sign followed by a digit inside
    // one of them is not taken for another placeholder. Whatever is passed as extra lands beside
    // the first item, not inside it, which is how a test adds a second item.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><vurav_gs><HEAD><LxID>1002</LxID></HEAD>"
                          "<individual_income_tax sdxm_bm=\"%1\" case=\"1\"><formulas>%2</formulas>"
                          "</individual_income_tax>%3</vurav_gs>")
        .arg(item, brackets, extra);
}

// An empty max leaves the bracket open at the top, and an empty jsgs gives a bracket without a
// formula. The rate is a fraction, not a percentage. With the default formula, a bracket of rate
// 0.2 and deduction 100 turns 2500 into 2500 * 0.2 - 100 = 400.
QString bracket(const char* low, const char* max, const char* sl, const char* qd,
                const char* jsgs = "ynssde*sl-sskcs")
{
    return QStringLiteral("<design_formulas low=\"%1\" max=\"%2\" jsgs=\"%3\" jsgs_sl=\"%4\" jsgs_sskcs=\"%5\"/>")
        .arg(QLatin1String(low), QLatin1String(max), QLatin1String(jsgs), QLatin1String(sl), QLatin1String(qd));
}

// Text results of one look-up. On success r5 holds the bracket number, counted from 1, r7 the tax
// with two decimals, r9 the rate and r10 the quick deduction. On a refusal r5 holds the reason
// instead and r7 stays empty, so ok must be checked before r5 is read as a number.
struct YouSe {
    bool ok = false;
    QString r5, r6, r7, r8, r9, r10;
};

// The month is not an argument: it is the one last set with set_jsgs_sdyf on the calling thread,
// so a test sets it before calling this.
YouSe youSe(const QString& item, const QString& amount, const QString& params = QString(),
            const QString& level = QStringLiteral("1"))
{
    YouSe y;
    y.ok = Get_YouSe(item, level, amount, params, y.r5, y.r6, y.r7, y.r8, y.r9, y.r10);
    return y;
}

// Reloads the default document before each test, because a test may put its own tables in force,
// as NoTaxableIncomeAndLevels does. The month is not reset here, so each test sets the one it
// needs.
class VashelDefault : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(defaultDocument())) << Vashel_LastError().toStdString(); }
};

// Items that must answer exactly like the common wage table when called without parameters. 010204
// belongs here because its formula needs none; 010201, 010202, 010203 and 010205 are tested with
// parameters elsewhere.
const QStringList kWageItems = {"0101", "0102", "010204", "0103", "0104", "0105", "0106",
                                "0107", "0108", "0109", "0110", "0111"};
// Items taxed at a single rate of 20 % in both periods.
const QStringList kFlatItems = {"0601", "0701", "0801", "0901", "0904", "1001", "9901"};

}  // namespace

// ------------------------------------------------------------------ the default document

struct Case {
    const char* month;
    double amount;
    int bracket;
    double rate, quick, tax;
};

// The upper edge of a bracket still belongs to it: 1500 is in bracket 1 and pays 1500 * 0.03 = 45,
// while 1500.01 is in bracket 2 and pays 1500.01 * 0.10 - 105 = 45.001, rounded to 45.00. An edge
// moved by one cent shows in the bracket, rate and deduction even where the tax is equal.
TEST_F(VashelDefault, WageTablesOfBothPeriodsAtEveryBracketEdge)
{
    const Case cases[] = {
        // from 2011-09: seven brackets, each at its upper edge and one cent above
        {"201109", 1500, 1, 0.03, 0, 45}, {"201109", 1500.01, 2, 0.10, 105, 45},
        {"201109", 4500, 2, 0.10, 105, 345}, {"201109", 4500.01, 3, 0.20, 555, 345},
        {"201109", 9000, 3, 0.20, 555, 1245}, {"201109", 9000.01, 4, 0.25, 1005, 1245},
        {"201109", 35000, 4, 0.25, 1005, 7745}, {"201109", 35000.01, 5, 0.30, 2755, 7745},
        {"201109", 55000, 5, 0.30, 2755, 13745}, {"201109", 55000.01, 6, 0.35, 5505, 13745},
        {"201109", 80000, 6, 0.35, 5505, 22495}, {"201109", 80000.01, 7, 0.45, 13505, 22495},
        {"201109", 1000000, 7, 0.45, 13505, 436495}, {"201109", 0.01, 1, 0.03, 0, 0},
        // until 2011-08: nine brackets
        {"201108", 500, 1, 0.05, 0, 25}, {"201108", 500.01, 2, 0.10, 25, 25},
        {"201108", 2000, 2, 0.10, 25, 175}, {"201108", 5000, 3, 0.15, 125, 625},
        {"201108", 20000, 4, 0.20, 375, 3625}, {"201108", 40000, 5, 0.25, 1375, 8625},
        {"201108", 60000, 6, 0.30, 3375, 14625}, {"201108", 80000, 7, 0.35, 6375, 21625},
        {"201108", 100000, 8, 0.40, 10375, 29625}, {"201108", 120000, 9, 0.45, 15375, 38625},
        {"199401", 1000, 2, 0.10, 25, 75},
    };
    for (const QString& item : kWageItems)
        for (const Case& c : cases) {
            SCOPED_TRACE(item.toStdString() + " " + c.month + " " + std::to_string(c.amount));
            ASSERT_TRUE(set_jsgs_sdyf(c.month));
            // Fixed notation with two decimals is needed here: the default format keeps six
            // significant digits, so 35000.01 would become 35000 and land in bracket 4 instead of
            // 5.
            const YouSe y = youSe(item, QString::number(c.amount, 'f', 2));
            ASSERT_TRUE(y.ok) << y.r5.toStdString();
            EXPECT_EQ(y.r5.toInt(), c.bracket);
            EXPECT_DOUBLE_EQ(y.r9.toDouble(), c.rate);
            EXPECT_DOUBLE_EQ(y.r10.toDouble(), c.quick);
            EXPECT_EQ(y.r7, QString::number(c.tax, 'f', 2));
        }
}

TEST_F(VashelDefault, NonWageItems)
{
    struct NonWage { const char* item; const char* month; double amount; double rate, quick, tax; };
    // The tax is amount * rate - quick, for example 60000 * 0.40 - 7000 = 17000, except for 0501,
    // whose formula takes a further 30 % off: 10000 * 0.20 = 2000, less 600, is 1400. The reported
    // rate stays 0.20 there, so the tax cannot be rebuilt from rate and deduction alone.
    const NonWage cases[] = {
        {"0401", "201109", 20000, 0.20, 0, 4000}, {"0401", "201109", 20000.01, 0.30, 2000, 4000},
        {"0401", "201109", 50000, 0.30, 2000, 13000}, {"0401", "201108", 60000, 0.40, 7000, 17000},
        {"0501", "201109", 10000, 0.20, 0, 1400},       // reduced by 30 %
        {"0201", "201109", 20000, 0.10, 750, 1250}, {"0201", "201108", 20000, 0.20, 1250, 2750},
        {"0301", "201201", 150000, 0.35, 14750, 37750},
    };
    for (const NonWage& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.amount));
        set_jsgs_sdyf(c.month);
        const YouSe y = youSe(c.item, QString::number(c.amount, 'f', 2));
        ASSERT_TRUE(y.ok) << y.r5.toStdString();
        EXPECT_DOUBLE_EQ(y.r9.toDouble(), c.rate);
        EXPECT_DOUBLE_EQ(y.r10.toDouble(), c.quick);
        EXPECT_EQ(y.r7, QString::number(c.tax, 'f', 2));
    }
    for (const QString& item : kFlatItems)
        for (const char* month : {"201012", "201309"}) {
            // One month on each side of the 2011-09 switch, to show that the change of wage tables
            // leaves these items alone. 1234.5 * 0.2 is 246.9; the tax is padded to two decimals,
            // while the rate is written without padding.
            set_jsgs_sdyf(month);
            const YouSe y = youSe(item, QStringLiteral("1234.5"));
            ASSERT_TRUE(y.ok) << item.toStdString() << " " << y.r5.toStdString();
            EXPECT_EQ(y.r7, QStringLiteral("246.90")) << item.toStdString();
            EXPECT_EQ(y.r9, QStringLiteral("0.2"));
        }
}

TEST_F(VashelDefault, ForeignersFormulasUseTheirParameters)
{
    set_jsgs_sdyf("201109");
    // taxable 10000: 10000 * 25 % - 1005 = 1495 before the share
    struct F { const char* code; const char* params; double tax; };
    // Parameters are name,value pairs separated by slashes, and the last slash may be left out.
    // For 010201 the shares are 6000 / 12000 and 15 / 30, giving 373.75. For 010203 the tax is cut
    // by 4000 / 16000 * 12 / 30 = 0.1, giving 1345.50.
    const F cases[] = {
        {"010201", "jnzfgzze,6000/gzxjze,12000/jnts,15/dyts,30/", 1495.0 * 0.5 * 0.5},
        {"010202", "jnts,10/dyts,30/", 1495.0 / 3},
        {"010203", "jwzfgzze,4000/gzxjze,16000/jwts,12/dyts,30/", 1495.0 * (1 - 0.25 * 0.4)},
        {"010204", "", 1495.0},
        {"010205", "jnzfgzze,3000/gzxjze,12000/", 1495.0 * 0.25},
        {"010205", "JNZFGZZE, 3000 / GZXJZE,12000", 1495.0 * 0.25},   // names without case, blanks
    };
    for (const F& c : cases) {
        const YouSe y = youSe(c.code, QStringLiteral("10000.00"), QString::fromLatin1(c.params));
        ASSERT_TRUE(y.ok) << c.code << " " << y.r5.toStdString();
        EXPECT_EQ(y.r7, QString::number(std::round(c.tax * 100) / 100, 'f', 2)) << c.code;
        EXPECT_EQ(y.r9, QStringLiteral("0.25"));
    }
    // a parameter the formula needs and the call does not give, a share of 0 days, bad pairs
    for (const char* params : {"jnts,10/", "jnzfgzze,1/gzxjze,0/jnts,1/dyts,1/", "jnts=10;dyts=30", "jnts,x/dyts,30/"}) {
        // The third character tells which formula the parameters are meant for: only the set
        // starting with jnzfgzze has a z there and goes to 010201, the others to 010202. Its
        // gzxjze of 0 would be a division by zero, which must come back as a refusal and not as a
        // tax.
        const YouSe y = youSe(params[2] == 'z' ? "010201" : "010202", QStringLiteral("10000"), QString::fromLatin1(params));
        EXPECT_FALSE(y.ok) << params;
        EXPECT_FALSE(y.r5.isEmpty());
        EXPECT_TRUE(y.r7.isEmpty());
    }
}

TEST_F(VashelDefault, PeriodSwitchOnSeptemberFirst2011AndRateLists)
{
    QString before, after, later, labour;
    ASSERT_TRUE(get_jsgs_sl(QStringLiteral("201108"), QStringLiteral("0101"), before));
    ASSERT_TRUE(get_jsgs_sl(QStringLiteral("201109"), QStringLiteral("0101"), after));
    ASSERT_TRUE(get_jsgs_sl(QStringLiteral("201512"), QStringLiteral("0101"), later));
    ASSERT_TRUE(get_jsgs_sl(QStringLiteral("201109"), QStringLiteral("0401"), labour));
    EXPECT_NE(before, after);
    EXPECT_EQ(after, later);
    // Picks the rate list out of an answer made of key=value entries separated by semicolons; the
    // rates themselves are whole percentages, one to a line. If the entry is absent the result is
    // empty and the comparison fails.
    auto sl = [](const QString& answer) {
        for (const QString& entry : answer.split(QLatin1Char(';')))
            if (entry.startsWith(QLatin1String("sl="))) return entry.mid(3);
        return QString();
    };
    EXPECT_EQ(sl(before), QStringLiteral("5\n10\n15\n20\n25\n30\n35\n40\n45"));
    EXPECT_EQ(sl(after), QStringLiteral("3\n10\n20\n25\n30\n35\n45"));
    EXPECT_EQ(sl(labour), QStringLiteral("20\n30\n40"));

    char buffer[100];
    ASSERT_TRUE(get_jsgs_sl("201109", "0101", buffer, int(sizeof buffer)));
    EXPECT_EQ(QString::fromUtf8(buffer), after);
    EXPECT_FALSE(get_jsgs_sl("201109", "0101", buffer, 10));   // never a cut rate list
    // The variable still holds the list read for 201512, so finding it empty afterwards proves
    // that a refused call clears its output.
    EXPECT_FALSE(get_jsgs_sl(QStringLiteral("201109"), QStringLiteral("0000"), later));
    EXPECT_TRUE(later.isEmpty());

    // A full date is accepted with or without dashes, and the last day of August still uses the
    // old table: 5000 * 0.15 - 125 = 625. One day later it is 5000 * 0.20 - 555 = 445.
    set_jsgs_sdyf("2011-08-31");
    EXPECT_EQ(youSe("0101", "5000").r7, QStringLiteral("625.00"));
    set_jsgs_sdyf("20110901");
    EXPECT_EQ(youSe("0101", "5000").r7, QStringLiteral("445.00"));
}

// The upgrade of agents' documents decides whether an agent's formulas are current by the item
// whose child element `sdxm` reads "正常工资薪金" and its `formulas_v2` starting 20110901; the
// default document must pass that check, or every new installation fails its first upgrade.
TEST(VashelDocument, DefaultDocumentCarriesTheMarksTheUpgradeLooksFor)
{
    const QByteArray bytes = defaultDocument();
    // Read with pugixml directly, so the marks are checked in the document itself and not in the
    // parsed tables.
    pugi::xml_document d;
    ASSERT_TRUE(d.load_buffer(bytes.constData(), size_t(bytes.size())));
    int found = 0;
    for (pugi::xml_node n : d.document_element().children("individual_income_tax")) {
        if (QString::fromUtf8(n.child("sdxm").text().get()) != QStringLiteral("正常工资薪金"))
            continue;
        ++found;
        EXPECT_STREQ(n.attribute("sdxm_bm").value(), "0101");
        // The search yields an empty node when no period starts on that date, and an empty node
        // counts as false.
        EXPECT_TRUE(n.find_child_by_attribute("formulas_v2", "qsrq", "20110901"));
    }
    // The loop runs through all items instead of stopping at the first match, so a second item
    // with the same name fails here just like a missing one.
    EXPECT_EQ(found, 1);
}

// With quick deductions, the tax at every threshold is the same by either neighbouring bracket.
TEST(VashelContinuity, EveryThresholdOfEveryLoadedTable)
{
    auto t = defaultTables();
    ASSERT_TRUE(t);
    // Chosen so that the share factors become 1: both quotients are 1 / 1, and the foreign part
    // subtracts 0. A share of 0 would make both sides of a threshold 0 and hide a wrong deduction.
    const std::vector<std::pair<std::string, double>> params = {
        {"jnzfgzze", 1}, {"gzxjze", 1}, {"jnts", 1}, {"dyts", 1}, {"jwzfgzze", 0}, {"jwts", 0}};
    int checked = 0;
    for (const VashelItem& it : t->items) {
        // The undated table and each dated period are separate bracket lists, and continuity is
        // required only within one list. The pointers stay valid because t keeps the tables alive.
        std::vector<const std::vector<VashelBracket>*> lists = {&it.legacy};
        for (const VashelPeriod& p : it.periods) lists.push_back(&p.brackets);
        for (const auto* list : lists)
            for (size_t i = 1; i < list->size(); ++i) {
                const VashelBracket& lo = (*list)[i - 1];
                const VashelBracket& hi = (*list)[i];
                // Neighbours must meet exactly, otherwise lo.max would not be the threshold of
                // both brackets and the comparison below would mean nothing.
                ASSERT_DOUBLE_EQ(lo.max, hi.low) << it.code.toStdString() << " gap at bracket " << i;
                double a = 0, b = 0;
                QString why;
                // The bracket is passed in rather than looked up, so the upper one can be
                // evaluated at its own lower bound, which a look-up would give to the lower one.
                // At 1500 the wage table gives 1500 * 0.03 - 0 = 45 and 1500 * 0.10 - 105 = 45.
                ASSERT_TRUE(vashel::evaluate(*t, it, lo, lo.max, params, a, why)) << why.toStdString();
                ASSERT_TRUE(vashel::evaluate(*t, it, hi, lo.max, params, b, why)) << why.toStdString();
                EXPECT_NEAR(a, b, 0.005) << it.code.toStdString() << " at " << lo.max;
                ++checked;
            }
    }
    // Keeps the test from passing when the loops found few or no thresholds to compare.
    EXPECT_GT(checked, 100);
}

TEST_F(VashelDefault, NoTaxableIncomeAndLevels)
{
    // No taxable income: no tax, but the lowest bracket's rate and quick deduction, which the
    // rules may apply to another base (the rate of 0107 is chosen on a monthly share).
    for (const char* month : {"201109", "201108"})
        for (const char* amount : {"0.00", "0", "-250.5"}) {
            set_jsgs_sdyf(month);
            const YouSe y = youSe("0101", amount);
            ASSERT_TRUE(y.ok) << amount;
            EXPECT_EQ(y.r5, QStringLiteral("1"));
            EXPECT_EQ(y.r7, QStringLiteral("0.00"));
            // Wrapping one side in std::string compares the text; two plain char pointers would be
            // compared by address.
            EXPECT_EQ(y.r9, QString::fromLatin1(month == std::string("201109") ? "0.03" : "0.05")) << month;
            EXPECT_EQ(y.r10, QStringLiteral("0"));
        }
    set_jsgs_sdyf("201109");
    VashelResult r;
    QString why;
    // Here the month is an argument and wins over the thread's month: the thread is set to 201109,
    // yet the answer has the 0.05 of the older table instead of 0.03.
    ASSERT_TRUE(Vashel_Compute(QStringLiteral("200712"), QStringLiteral("0107"), QStringLiteral("1"), -1600, {}, r, why));
    EXPECT_DOUBLE_EQ(r.rate, 0.05);
    EXPECT_DOUBLE_EQ(r.quickDeduction, 0);
    EXPECT_DOUBLE_EQ(r.tax, 0);
    // every item of the document answers a zero amount with its first bracket and no tax
    for (const QString& item : kWageItems + kFlatItems) {
        ASSERT_TRUE(Vashel_Compute(QStringLiteral("201109"), item, QStringLiteral("1"), 0, {}, r, why)) << item.toStdString();
        EXPECT_EQ(r.bracket, 1) << item.toStdString();
        EXPECT_DOUBLE_EQ(r.tax, 0) << item.toStdString();
        EXPECT_GT(r.rate, 0) << item.toStdString();
    }
    // level 19 of 0106 and 0108 is served by the same wage table
    EXPECT_EQ(youSe("0106", "5000", {}, "19").r7, QStringLiteral("445.00"));
    EXPECT_EQ(youSe("0108", "5000", {}, "19").r7, QStringLiteral("445.00"));

    // Gives 0106 two entries told apart by their case lists, with rates of 10 % and 20 %, so that
    // the tax on 100 shows which entry was chosen. Level 19 has to be found inside the list 19,20.
    ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(
        QStringLiteral("<vurav_gs><individual_income_tax sdxm_bm=\"0106\" case=\"1\"><formulas>%1</formulas>"
                       "</individual_income_tax><individual_income_tax sdxm_bm=\"0106\" case=\"19,20\">"
                       "<formulas>%2</formulas></individual_income_tax></vurav_gs>")
            .arg(bracket("0", "", "0.1", "0"), bracket("0", "", "0.2", "0"))));
    EXPECT_EQ(youSe("0106", "100", {}, "1").r7, QStringLiteral("10.00"));
    EXPECT_EQ(youSe("0106", "100", {}, "19").r7, QStringLiteral("20.00"));
    EXPECT_EQ(youSe("0106", "100", {}, "7").r7, QStringLiteral("10.00"));   // unknown level: first
}

// ------------------------------------------------------------------ refusals

TEST(VashelDocument, MalformedDocumentsAreRefusedWithAReason)
{
    const QString ok = bracket("0", "1000", "0.1", "0");
    // Each row spoils one thing, and expect is only a fragment of the reason, so the rest of the
    // wording may change. The rate of 20 is refused because rates are fractions. The overlap row
    // starts its second bracket at 900 while the first ends at 1000. A gap between brackets is not
    // listed, as such a document does load and is refused only when an amount falls into the gap.
    const struct { const char* what; QString xml; const char* expect; } cases[] = {
        {"empty", QString(), "为空"},
        {"not xml", QStringLiteral("<vurav_gs><individual_income_tax>"), "格式有误"},
        {"other type", QStringLiteral("<ZHCS><HEAD><LxID>1016</LxID></HEAD></ZHCS>"), "1016"},
        {"no items", QStringLiteral("<vurav_gs><HEAD><LxID>1002</LxID></HEAD></vurav_gs>"), "没有"},
        {"no code", doc(ok, QString()), "编码"},
        {"no brackets", doc(QString()), "没有税率级距"},
        {"rate in percent", doc(bracket("0", "1000", "20", "0")), "税率"},
        {"rate no number", doc(bracket("0", "1000", "x", "0")), "税率"},
        {"max below low", doc(bracket("1000", "500", "0.1", "0")), "上限"},
        {"overlap", doc(ok + bracket("900", "2000", "0.2", "100")), "重叠"},
        {"bad formula", doc(bracket("0", "1000", "0.1", "0", "ynssde*(sl-")), "计算公式"},
        {"unknown function", doc(bracket("0", "1000", "0.1", "0", "foo(ynssde)")), "计算公式"},
        {"bad period",
         doc(ok).replace(QStringLiteral("</individual_income_tax>"),
                         QStringLiteral("<formulas_v2 qsrq=\"2011\" zzrq=\"x\">%1</formulas_v2></individual_income_tax>").arg(ok)),
         "日期"},
    };
    for (const auto& c : cases) {
        QString reason;
        EXPECT_FALSE(vashel::parseDocument(c.xml, reason)) << c.what;
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.expect))) << c.what << ": " << reason.toStdString();
    }
}

TEST(VashelDocument, RefusedLoadKeepsTheTablesInForce)
{
    // A single rate of 10 % that marks these tables: the tax of 10.00 on 100 below shows that they
    // survived both refused loads.
    ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(doc(bracket("0", "", "0.1", "0"))));
    EXPECT_FALSE(Get_Xml_Jsgs_Pchar_Ready(QStringLiteral("<broken")));
    EXPECT_TRUE(Vashel_LastError().contains(QStringLiteral("格式有误")));
    // The cast selects the overload for a char pointer, so the null pointer itself is what gets
    // tested.
    EXPECT_FALSE(Get_Xml_Jsgs_Pchar_Ready(static_cast<const char*>(nullptr)));
    set_jsgs_sdyf("201001");
    EXPECT_EQ(youSe("0101", "100").r7, QStringLiteral("10.00"));
    // The look-up that succeeded has cleared the error left by the refused loads.
    EXPECT_TRUE(Vashel_LastError().isEmpty());
}

TEST(VashelDocument, GbkBytesAreDecodedByTheirDeclaration)
{
    QString xml = doc(bracket("0", "", "0.2", "0"), QStringLiteral("0401"));
    // The declaration and the name must both change: without the Chinese name the text would be
    // plain ASCII, with the same bytes in either encoding, and would prove nothing.
    xml.replace(QStringLiteral("UTF-8"), QStringLiteral("GBK"))
        .replace(QStringLiteral("case=\"1\""), QStringLiteral("case=\"1\" sdxm=\"劳务报酬所得\""));
    // GB18030 contains GBK, so these characters get the same bytes in both.
    QStringEncoder enc("GB18030");
    ASSERT_TRUE(enc.isValid());
    const QByteArray gbk = enc.encode(xml);
    QString reason;
    auto t = vashel::parseDocument(gbk, reason);
    ASSERT_TRUE(t) << reason.toStdString();
    EXPECT_EQ(t->items.front().name, QStringLiteral("劳务报酬所得"));
    EXPECT_FALSE(vashel::parseDocument(xml.toUtf8(), reason));   // UTF-8 bytes declared GBK
}

TEST(VashelLookUp, NoBracketNoFormulaNoPeriodIsNeverATaxOfZero)
{
    // Leaves the amounts above 1000 and up to 2000 without a bracket; the rows below use 1500 to
    // hit the hole and 2500 to pass it.
    const QString gap = bracket("0", "1000", "0.1", "0") + bracket("2000", "", "0.2", "100");
    const QString noFormula = bracket("0", "1000", "0.1", "0") + bracket("1000", "", "0.2", "100", "");
    // The item has only a period starting in September 2011 and no undated formulas, so August
    // 2011 has no table to fall back on.
    const QString dated = QStringLiteral("<vurav_gs><individual_income_tax sdxm_bm=\"0101\">"
                                         "<formulas_v2 qsrq=\"20110901\" zzrq=\"99999999\">%1</formulas_v2>"
                                         "</individual_income_tax></vurav_gs>")
                              .arg(bracket("0", "", "0.03", "0"));
    const struct { QString xml; const char* month; const char* amount; const char* item; const char* expect; } cases[] = {
        {doc(gap), "201109", "1500", "0101", "不在任何税率级距内"},
        {doc(noFormula), "201109", "1500", "0101", "没有计算公式"},
        {dated, "201108", "1500", "0101", "税率表"},
        {doc(gap), "201109", "100", "0999", "没有所得项目"},
        {doc(gap), "201109", "abc", "0101", "不是数值"},
        {doc(gap), "201109", "", "0101", "不是数值"},
        {doc(gap), "201113", "100", "0101", "月份"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(c.xml)) << Vashel_LastError().toStdString();
        // The return value is not checked, because the row with month 13 has to reach the look-up.
        // The thread still had 201109 from the row before, and a bad month must cause a refusal
        // instead of leaving that one in use.
        set_jsgs_sdyf(c.month);
        const YouSe y = youSe(c.item, c.amount);
        EXPECT_FALSE(y.ok) << c.expect;
        EXPECT_TRUE(y.r5.contains(QString::fromUtf8(c.expect))) << y.r5.toStdString();
        EXPECT_EQ(Vashel_LastError(), y.r5);
        EXPECT_TRUE(y.r7.isEmpty() && y.r9.isEmpty() && y.r10.isEmpty());
    }
    // the numeric form refuses the same way
    ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(doc(gap)));
    VashelResult r;
    QString why;
    EXPECT_FALSE(Vashel_Compute(QStringLiteral("201109"), QStringLiteral("0101"), QStringLiteral("1"), 1500, {}, r, why));
    EXPECT_FALSE(why.isEmpty());
    // 2500 lies above the gap and gives 2500 * 0.2 - 100 = 400, so the refusal before it was due
    // to the amount and not to the document.
    EXPECT_TRUE(Vashel_Compute(QStringLiteral("201109"), QStringLiteral("0101"), QStringLiteral("1"), 2500, {}, r, why));
    EXPECT_DOUBLE_EQ(r.tax, 400);
}

TEST(VashelLookUp, MonthBelongsToTheThreadAndLoadsDoNotDisturbLookUps)
{
    ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(defaultDocument()));
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    // Sets the month once and then looks up many times. A month leaking from the other worker, or
    // a load seen half done, would give another tax or a refusal and be counted.
    auto worker = [&](const char* month, const char* expected) {
        set_jsgs_sdyf(month);
        for (int i = 0; i < 20000; ++i) {
            const YouSe y = youSe("0101", "5000");
            if (!y.ok || y.r7 != QLatin1String(expected)) ++wrong;
        }
    };
    std::thread loader([&] {
        // two texts of the same tables, so that every load really replaces them
        const QByteArray d[2] = {defaultDocument(), defaultDocument() + "<!-- again -->\n"};
        for (int i = 0; !stop; ++i) Get_Xml_Jsgs_Pchar_Ready(d[i & 1]);
    });
    std::thread a(worker, "201108", "625.00"), b(worker, "201109", "445.00");
    // The workers are joined before stop is set, so loads go on for as long as look-ups run. The
    // loader refers to stop on this stack and has to be joined before the function returns.
    a.join();
    b.join();
    stop = true;
    loader.join();
    EXPECT_EQ(wrong.load(), 0);

    // Tables are loaded at this point, so the missing month is the only cause for refusal.
    std::thread fresh([&] {   // a thread that never set a month is refused
        const YouSe y = youSe("0101", "5000");
        if (y.ok || !y.r5.contains(QStringLiteral("月份"))) ++wrong;
    });
    fresh.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(VashelLookUp, AmountsAtOrBelowTheLowestBoundGetTheLowestBracket)
{
    // a first bracket that starts above 0, and one that starts below it
    const QString above = bracket("800", "4000", "0.2", "0") + bracket("4000", "", "0.3", "400");
    const QString below = bracket("-100", "1000", "0.1", "5") + bracket("1000", "", "0.2", "105");
    // The lower bound is exclusive and a tax is charged only above it: 800 pays nothing, while
    // 800.01 pays 160.002, rounded to 160.00. For -50 the formula would give -50 * 0.1 - 5 = -10,
    // but the answer has to be 0.00. From 100 on that table the formula applies again: 10 - 5 =
    // 5.00.
    const struct { QString xml; const char* amount; const char* bracket; const char* rate; const char* quick; const char* tax; } cases[] = {
        {doc(above), "800", "1", "0.2", "0", "0.00"},
        {doc(above), "500", "1", "0.2", "0", "0.00"},
        {doc(above), "-5", "1", "0.2", "0", "0.00"},
        {doc(above), "800.01", "1", "0.2", "0", "160.00"},
        {doc(above), "5000", "2", "0.3", "400", "1100.00"},
        {doc(below), "-100", "1", "0.1", "5", "0.00"},
        {doc(below), "-50", "1", "0.1", "5", "0.00"},   // inside the bracket, but no income
        {doc(below), "0", "1", "0.1", "5", "0.00"},
        {doc(below), "100", "1", "0.1", "5", "5.00"},
        // the lowest bracket needs no formula to answer no tax
        {doc(bracket("0", "1000", "0.1", "0", "") + bracket("1000", "", "0.2", "100")), "0", "1", "0.1", "0", "0.00"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(c.xml)) << Vashel_LastError().toStdString();
        set_jsgs_sdyf("201109");
        const YouSe y = youSe("0101", c.amount);
        ASSERT_TRUE(y.ok) << c.amount << " " << y.r5.toStdString();
        EXPECT_EQ(y.r5, QLatin1String(c.bracket)) << c.amount;
        EXPECT_EQ(y.r9, QLatin1String(c.rate)) << c.amount;
        EXPECT_EQ(y.r10, QLatin1String(c.quick)) << c.amount;
        EXPECT_EQ(y.r7, QLatin1String(c.tax)) << c.amount;
    }
}

TEST(VashelRounding, TaxCentsRoundHalfAwayOnTheDecimalValue)
{
    // 3 % of 2.5 is 0.075 (0.07499.. in binary), of 1234.5 is 37.035 (37.03499..), 10 % of
    // 0.05 is 0.005: each a half cent of its decimal value
    ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(doc(bracket("0", "", "0.03", "0"), QStringLiteral("0101"),
                                             QStringLiteral("<individual_income_tax sdxm_bm=\"0601\"><formulas>%1"
                                                            "</formulas></individual_income_tax>")
                                                 .arg(bracket("0", "", "0.1", "0"))))) << Vashel_LastError().toStdString();
    set_jsgs_sdyf("201109");
    // Rows on a half cent go up, such as 22280.65 * 0.1 = 2228.065 to 2228.07. The others lie
    // below it and go down: 1234.1 * 0.03 = 37.023 becomes 37.02, and 0.04 * 0.1 = 0.004 becomes
    // 0.00.
    const struct { const char* item; const char* amount; const char* tax; } cases[] = {
        {"0101", "2.5", "0.08"}, {"0101", "1234.5", "37.04"}, {"0101", "1234.1", "37.02"},
        {"0601", "0.05", "0.01"}, {"0601", "0.04", "0.00"}, {"0601", "22280.65", "2228.07"},
    };
    for (const auto& c : cases) EXPECT_EQ(youSe(c.item, c.amount).r7, QLatin1String(c.tax)) << c.item << " " << c.amount;
    // Both functions must agree, also on a negative half cent and on values like 1.005, whose
    // binary form lies just under the half.
    for (double v : {12.465, 1.005, 2.675, -0.125, 4999.995}) EXPECT_DOUBLE_EQ(vashel::roundCents(v), DecimalRound(v, 2)) << v;
}
