// The declaration-state check, the empty build entry and the fiscal unified-payroll check as the
// declaration page calls them; the library's export table.
#include "TovrinFixture.h"
#include "Tovrin.h"

#include <QCoreApplication>
#include <dlfcn.h>

using namespace tovrintest;

namespace {

// Calls the library's state and payroll checks directly on rows put into the test database, and
// compares the return value with the messages handed back. The checks read what the tables hold at
// that moment, so the order of inserts and calls within a test matters. One more test covers a
// build entry that reports success yet writes nothing.
class StateCheck : public TovrinTest {};

TEST_F(StateCheck, FiscalPayrollCheckRefusesAndPasses)
{
    QString msg;
    Exec(S("INSERT INTO CZTFYJSEB (KJYWRBM, FFYF, DYYJSE) VALUES ('A1', '201112', 500)"));
    EXPECT_EQ(CheckCZTF(kAgent, kMonth, msg), 1) << "paid tax without a regular-wage row";
    EXPECT_FALSE(msg.isEmpty());
    // A wage row now exists, but its tax of 400 is below the 500 paid, so the answer moves from 1
    // to 2.
    Wage(S("P1"), 8000, 10, 400);
    EXPECT_EQ(CheckCZTF(kAgent, kMonth, msg), 2) << "the paid tax exceeds the month's tax";
    // The second row brings the tax to 400 + 100 = 500; an equal amount passes, and the message is
    // emptied.
    Wage(S("P2"), 8000, 10, 100);
    EXPECT_EQ(CheckCZTF(kAgent, kMonth, msg), 0);
    EXPECT_TRUE(msg.isEmpty());
}

TEST_F(StateCheck, AnswersByTheDeclarationState)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString number;
        bool ignoreNumber;
        bool result;
        int message;   // 0: no message
    };
    // The second and third cases share the same declaration: asked by its number it passes, with
    // the number ignored its state leads to a refusal.
    const QList<Case> cases{
        {"a month never built", [] {}, QString(), true, false, 6314015},
        {"declared, waiting for feedback, asked by its number", [] { Declaration(S("N1"), 1, 0); }, S("N1"), false,
         true, 0},
        {"the same with the number ignored reads the state", [] { Declaration(S("N1"), 1, 0); }, S("N1"), true, false,
         6314017},
        {"declared with feedback is not waiting", [] { Declaration(S("N1"), 1, 1); }, S("N1"), false, false, 6314017},
        {"open declaration with changed rows", [] {
             Declaration(S("N1"), 0, 0);
             Category(S("N1"), 4, 1);
             Wage(S("P1"), 5000, 3, 39.75);
         }, QString(), true, false, 6314016},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so rows left by the case before would change the state
        // being read.
        Exec(S("DELETE FROM SBZB"));
        Exec(S("DELETE FROM SBCB"));
        Exec(S("DELETE FROM ZCGZXJMXB"));
        c.arrange();
        // Starts as null so that the check has to create the list itself; the list then belongs to
        // the caller, who deletes it below.
        QStringList* list = nullptr;
        EXPECT_EQ(CheckTaxData(kAgent, kMonth, c.number, c.ignoreNumber, list), c.result);
        if (c.message) {
            ASSERT_NE(list, nullptr) << "the check creates the list";
            EXPECT_EQ(list->join(S("|")), GetErrMsgByCode(c.message));
        }
        delete list;
    }
}

TEST_F(StateCheck, BuiltAndUnchangedMonthPassesAndAddsToTheCallersList)
{
    Taxpayer(S("P1"));
    Wage(S("P1"), 5000, 3, 39.75);
    const QString number = BuildMonth();
    QStringList own{S("earlier line")};
    // Here the caller's list lives on the stack: the check must keep the pointer, and a pass must
    // add no line.
    QStringList* list = &own;
    EXPECT_TRUE(CheckTaxData(kAgent, kMonth, number, true, list));
    EXPECT_EQ(list, &own);
    EXPECT_EQ(own, QStringList{S("earlier line")});

    // A changed row after the build: the state is 2 again.
    Exec(S("UPDATE ZCGZXJMXB SET GXBZ = 1"));
    // The change is marked on the wage row and also on the declaration's entry for category 4.
    Exec(S("UPDATE SBCB SET GXBZ = 1 WHERE LBID = 4"));
    EXPECT_FALSE(CheckTaxData(kAgent, kMonth, number, true, list));
    EXPECT_EQ(own.last(), GetErrMsgByCode(6314016));
}

TEST_F(StateCheck, EmptyBuildChangesNothing)
{
    Wage(S("P1"), 5000, 3, 39.75);
    EXPECT_TRUE(BuildTaxData(kAgent, kMonth, 7));
    EXPECT_TRUE(BuildTaxData(S("nobody"), S("199901"), 0));
    EXPECT_EQ(Count(S("SBZB")), 0);
    EXPECT_EQ(Count(S("KJSDSBGB")), 0);
}

// The calling libraries bind the exports when they are loaded: every one must be in the library.
TEST(TovrinLibrary, ExportsEveryEntry)
{
    const QString lib = QCoreApplication::applicationDirPath() + S("/libtovrin.so");
    void* h = dlopen(lib.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) GTEST_SKIP() << "library not built: " << dlerror();
    // These are mangled C++ names, which include the parameter types: BuildTaxData ends in i for
    // its int. Changing a parameter type therefore changes the name and breaks the callers'
    // binding, even if the function is still there.
    for (const char* name : {"_Z9CheckCZTFRK7QStringS1_RS_", "_Z15ShowImportExcelRK7QStringS1_S1_S1_",
                             "_Z16ShowImportConfigRK7QStringS1_S1_S1_",
                             "_Z15CheckZCGZXJBBZCbRK7QStringS1_iS1_ddddiRS_S2_",
                             "_Z11OpenPrevSBBRK7QStringS1_S1_S1_S1_S1_S1_b", "_Z12BuildTaxDataRK7QStringS1_i",
                             "_Z12CheckTaxDataRK7QStringS1_S1_bRP5QListIS_E"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    dlclose(h);
}

}  // namespace
