/*
 * Exercises the flags per category, message loading and formatting, the guarded progress pair and
 * the writers and scope of the run state. The tests share process-wide globals, so the run tests
 * set a known starting run before they check a change, and the message tests free the list when
 * they end. The run tests mostly compare complete snapshots, which also reveals a writer that
 * touches a field it shouldn't. The progress test runs a real writer thread against a reader in
 * the test's own thread.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "Palvere.h"
#include "TestSupport.h"

TEST(SBBUpdate, OneFlagPerCategoryWithSeparateFlagsFor16And18) {
    TSBBUpdate u;
    // Runs past both ends of 1..23, so the out-of-range values -1, 0, 24 and 25 are covered as
    // well as the gaps 17 and 19.
    for (int c = -1; c <= 25; ++c) {
        const bool expected = c >= 1 && c <= 23 && c != 17 && c != 19;
        EXPECT_EQ(TSBBUpdate::HasFlag(c), expected) << c;
        EXPECT_EQ(u.FlagOf(c) != nullptr, expected) << c;
        EXPECT_FALSE(u.Flag(c));
    }
    *u.FlagOf(16) = true;
    EXPECT_TRUE(u.Flag(16));
    EXPECT_FALSE(u.Flag(18)) << "categories 16 and 18 keep their own flags";
    *u.FlagOf(18) = true;
    *u.FlagOf(16) = false;
    EXPECT_TRUE(u.Flag(18));
    // The number is filled and flag 18 is still set at this point, so Clear() has both kinds of
    // content to remove.
    u.WYSBH = QStringLiteral("A1_20240101");
    u.Clear();
    EXPECT_TRUE(u.WYSBH.isEmpty());
    EXPECT_FALSE(u.Flag(18));
}

// Loads the message file found under the install source folder for each test, so the expected
// texts below depend on that file's wording.
class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        QString err;
        // A fatal failure in SetUp() keeps the test body from running, so the body can use
        // glsErrorMsg without a null check.
        ASSERT_TRUE(InitErrorMsgList(err, ErrMsgListFile(wexotest::installSourceDir()))) << err.toStdString();
    }
    void TearDown() override { FreeErrMsgList(); }
};

TEST_F(Messages, TextsWithParametersReasonAndSolution) {
    EXPECT_GT(glsErrorMsg->Count(), 500);
    // Covers no parameter, two parts joined by 0x01, one part, a text without a place, and texts
    // with "%d". In 6303047 the "%s" is filled and "%d" stays; in 6304047 the empty parameter
    // leaves both.
    struct Case { int code; QString param; QString expected; } cases[] = {
        {6300001, QString(), QStringLiteral("保存成功！")},
        {6305004, QStringLiteral("居民身份证") + QChar(0x01) + QStringLiteral("110101199001011234"),
         QStringLiteral("确定要删除证照类型为居民身份证、证照号码为110101199001011234的记录吗？")},
        {6303011, QStringLiteral("2024年01月"), QStringLiteral("2024年01月的数据已经申报，不能修改！")},
        {6300001, QStringLiteral("（附加）"), QStringLiteral("保存成功！（附加）")},          // no place: appended
        {6303047, QStringLiteral("2024年01月"), QStringLiteral("确定要清除2024年01月的全部%d条记录吗？")},
        {6304047, QString(), QStringLiteral("确定要清除%s的全部%d条记录吗？")},              // caller's own format
    };
    for (const Case& c : cases) EXPECT_EQ(GetLastErrMsg(c.code, c.param, 1), c.expected) << c.code;

    QString text;
    // Goes through the overload that writes to an output string, which must give the same text as
    // the returning one.
    GetLastErrMsg(1004049, QString(), 1, text);
    EXPECT_EQ(text, QStringLiteral("当前没有选择扣缴义务人，不能与税务机关进行数据交互！"));
    QString reason, solution;
    EXPECT_EQ(GetLastErrMsg(1004001, QStringLiteral("RarAzuzoziz.Ini"), reason, solution),
              QStringLiteral("系统配置文件RarAzuzoziz.Ini不存在，系统不能启动！"));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(solution.isEmpty());

    // `reason` still holds the text of the previous message here, so the emptiness check below
    // proves that an unknown code clears it.
    const QString unknown = GetLastErrMsg(9876543, QStringLiteral("x"), reason, solution);
    EXPECT_TRUE(unknown.contains(QStringLiteral("9876543")));
    EXPECT_TRUE(reason.isEmpty());
}

TEST(MessageList, MissingOrBrokenFileFailsWithATextAndLookupStillNamesTheCode) {
    wexotest::TempWorkDir dir;
    QString err;
    EXPECT_FALSE(InitErrorMsgList(err, dir.file(QStringLiteral("none.xml"))));
    EXPECT_TRUE(err.contains(QStringLiteral("none.xml")));
    // The XML stops in the middle of an attribute, so the file opens but fails in the parser, a
    // different path from the missing file above.
    const QString broken = wexotest::writeFile(dir.path(), QStringLiteral("b.xml"), "<ErrMsgList><Msg Code=");
    EXPECT_FALSE(InitErrorMsgList(err, broken));
    EXPECT_FALSE(err.isEmpty());
    // A failed load still leaves an allocated, empty list; freeing it makes the next lookup run
    // with a null list pointer.
    FreeErrMsgList();
    EXPECT_TRUE(GetLastErrMsg(6300001).contains(QStringLiteral("6300001")));
}

TEST(Progress, TextIsNeverTornBetweenWriterAndReader) {
    // Each string repeats a single character, and their lengths differ, so a mixture of the two or
    // a wrong length would equal neither.
    const QString a(200, u'甲'), b(300, u'乙');
    std::atomic<bool> stop{false}, reading{false};
    std::thread writer([&] {
        // The writes start once the reader reads, so that the two overlap on a busy machine too.
        while (!reading) std::this_thread::yield();
        // i % 101 runs through 0..100, the full permitted range, while the text alternates: odd
        // steps write `a`, even steps `b`.
        for (int i = 0; i < 20000; ++i) SetProgress(i % 2 ? a : b, i % 101);
        stop = true;
    });
    int reads = 0;
    // Releases the writer, which spins until this is set.
    reading = true;
    // Checking `stop` at the end guarantees at least one read, even if the writer finishes first.
    do {
        const QString s = gsPCurrentMsg;
        // Empty is accepted because the first read may come before the first write.
        ASSERT_TRUE(s.isEmpty() || s == a || s == b);
        const int pos = giPCurrentPos;
        ASSERT_TRUE(pos >= 0 && pos <= 100);
        ++reads;
    } while (!stop);
    writer.join();
    EXPECT_GT(reads, 0);
    SetProgressPos(250);
    EXPECT_EQ(giPCurrentPos.load(), 100);
    // The text is global, so it is emptied for whatever runs next in this process.
    gsPCurrentMsg.clear();
}

// The working month is the later one whichever global holds it; a scope puts back the months
// it found once, at its Restore() or its end.
TEST(RunMonths, LaterMonthAndScopedSwitch) {
    gsAccountantYM = QStringLiteral("202403");
    gsSDYF = QStringLiteral("202405");
    EXPECT_EQ(WorkingMonth(), QStringLiteral("202405"));
    // The later month is the first argument here, whereas in WorkingMonth() above it was the
    // second, so both branches of the comparison are used.
    EXPECT_EQ(LaterMonth(QStringLiteral("202412"), QStringLiteral("202401")), QStringLiteral("202412"));
    gsCBBZ = 0;
    giSBLX = 0;
    {
        TRunStateScope scope;
        SetCurrentMonth(QStringLiteral("202301"));
        gsCBBZ = 2;
        giSBLX = 2;
        EXPECT_EQ(gsAccountantYM, QStringLiteral("202301"));
        EXPECT_EQ(WorkingMonth(), QStringLiteral("202301"));
        // An explicit restore in mid-scope: the months and both declaration values must be back at
        // once, not just when the scope ends.
        scope.Restore();
        EXPECT_EQ(gsSDYF, QStringLiteral("202405"));
        EXPECT_EQ(gsCBBZ, 0);
        EXPECT_EQ(giSBLX, 0);
        gsSDYF = QStringLiteral("202407");   // set after the restore: kept at the scope's end
    }
    EXPECT_EQ(gsAccountantYM, QStringLiteral("202403"));
    EXPECT_EQ(gsSDYF, QStringLiteral("202407"));
    {
        // No explicit restore this time, so the destructor has to do it. This scope saved "202407"
        // as the income month, which is why that value is expected afterwards.
        TRunStateScope scope;
        SetCurrentMonth(QStringLiteral("202302"));
        giSBLX = 1;
    }
    EXPECT_EQ(giSBLX, 0);
    EXPECT_EQ(gsAccountantYM, QStringLiteral("202403"));
    EXPECT_EQ(gsSDYF, QStringLiteral("202407"));
}

// Each writer of the run writes what it names and leaves the rest; a scope never puts back the
// agent, even when it changed under it.
TEST(RunMonths, WritersTouchOnlyWhatTheyName) {
    // The accounting and income months differ on purpose: a writer that changed the wrong one
    // would show up.
    const TRunState base{QStringLiteral("A1"), QStringLiteral("202403"), QStringLiteral("202402"), 0, 0};
    auto same = [](const TRunState& a, const TRunState& b) {
        return a.Agent == b.Agent && a.AccountantYM == b.AccountantYM && a.SDYF == b.SDYF && a.CBBZ == b.CBBZ &&
               a.SBLX == b.SBLX;
    };
    struct Case {
        const char* name;
        std::function<void()> write;
        TRunState expected;
    };
    const Case cases[] = {
        {"agent", [] { SetRunAgent(QStringLiteral("B2")); }, {QStringLiteral("B2"), base.AccountantYM, base.SDYF, 0, 0}},
        {"accounting month", [] { SetAccountantMonth(QStringLiteral("202405")); },
         {base.Agent, QStringLiteral("202405"), base.SDYF, 0, 0}},
        {"income month", [] { SetIncomeMonth(QStringLiteral("202401")); },
         {base.Agent, base.AccountantYM, QStringLiteral("202401"), 0, 0}},
        {"both months", [] { SetCurrentMonth(QStringLiteral("202312")); },
         {base.Agent, QStringLiteral("202312"), QStringLiteral("202312"), 0, 0}},
        {"flag and type", [] { SetDeclarationMode(2, 1); }, {base.Agent, base.AccountantYM, base.SDYF, 2, 1}},
        {"flag", [] { SetDeclarationFlag(2); }, {base.Agent, base.AccountantYM, base.SDYF, 2, 0}},
        {"type", [] { SetDeclarationType(1); }, {base.Agent, base.AccountantYM, base.SDYF, 0, 1}},
    };
    for (const Case& c : cases) {
        // Starts every case from the same run, so one writer's change can't carry over into the
        // next case.
        SetRunState(base);
        ASSERT_TRUE(same(TRunState::Current(), base));
        c.write();
        EXPECT_TRUE(same(TRunState::Current(), c.expected)) << c.name;
    }
    SetRunState(base);
    {
        TRunStateScope scope;
        // Changes the agent along with everything the scope does put back; after the block only
        // "C3" remains from this run.
        SetRunState(TRunState{QStringLiteral("C3"), QStringLiteral("202201"), QStringLiteral("202202"), 2, 2});
    }
    EXPECT_TRUE(same(TRunState::Current(), TRunState{QStringLiteral("C3"), base.AccountantYM, base.SDYF, 0, 0}));
}

// Every writer hands back the run it leaves, so that its caller goes on in it; so does a scope's
// restore, a second one included.
TEST(RunMonths, EveryWriterHandsBackTheRunItLeaves) {
    const TRunState base{QStringLiteral("A1"), QStringLiteral("202403"), QStringLiteral("202402"), 0, 0};
    const std::function<TRunState()> writers[] = {
        [] { return SetRunAgent(QStringLiteral("B2")); },
        [] { return SetAccountantMonth(QStringLiteral("202405")); },
        [] { return SetIncomeMonth(QStringLiteral("202401")); },
        [] { return SetCurrentMonth(QStringLiteral("202312")); },
        [] { return SetDeclarationMode(2, 1); },
        [] { return SetDeclarationFlag(2); },
        [] { return SetDeclarationType(1); },
        [] {
            // The sixth value switches back-entry on, so this case also shows that the returned
            // run carries more than the five declaration fields.
            return SetRunState(
                TRunState{QStringLiteral("C3"), QStringLiteral("202201"), QStringLiteral("202202"), 2, 2, true});
        },
    };
    for (size_t i = 0; i < std::size(writers); ++i) {
        SetRunState(base);
        const TRunState handed = writers[i]();
        EXPECT_EQ(handed, TRunState::Current()) << i;
        // Each writer is given a value different from the base, so one that wrote nothing would be
        // caught here even though the line above would pass.
        EXPECT_FALSE(handed == base) << i;
    }
    SetRunState(base);
    TRunStateScope scope;
    SetCurrentMonth(QStringLiteral("202301"));
    SetDeclarationMode(2, 2);
    // Equality with the whole base holds because neither the agent nor the back-entry fields were
    // changed inside this scope.
    EXPECT_EQ(scope.Restore(), base);
    // Changed after the first restore: the second must report "D4", the present run, and not the
    // one saved by the scope.
    SetRunAgent(QStringLiteral("D4"));
    EXPECT_EQ(scope.Restore(), TRunState::Current()) << "a second restore changes nothing";
}

// The back-entry mode and months are the run's: each of their writers writes its fields alone
// and hands back the run it leaves; the whole run writes them too, and a scope leaves them as
// they are while it puts the months back.
TEST(RunMonths, BackEntryFieldsAreWrittenWithTheRun) {
    const TRunState base{QStringLiteral("A1"), QStringLiteral("202403"), QStringLiteral("202402"), 0, 0};
    const QStringList months{QStringLiteral("202301"), QStringLiteral("202302")};
    struct Case {
        const char* name;
        std::function<TRunState()> write;
        TRunState expected;
    };
    // Each expected run is the base with only its own writer's fields altered, so the full
    // comparison also proves the other fields untouched.
    TRunState mode = base, range = base, list = base;
    mode.SFBL = true;
    range.BLQSYF = QStringLiteral("202301");
    range.BLZZYF = QStringLiteral("202312");
    list.BLMonths = months;
    const Case cases[] = {
        {"mode", [] { return SetBackEntryMode(true); }, mode},
        {"range", [] { return SetBackEntryRange(QStringLiteral("202301"), QStringLiteral("202312")); }, range},
        {"months", [&] { return SetBackEntryMonths(months); }, list},
    };
    for (const Case& c : cases) {
        // The base leaves its back-entry fields at their defaults, so this also wipes what the
        // previous case wrote.
        SetRunState(base);
        EXPECT_EQ(c.write(), c.expected) << c.name;
        EXPECT_EQ(TRunState::Current(), c.expected) << c.name;
        EXPECT_TRUE(TRunState::Current().SameDeclaration(base)) << c.name;
    }
    TRunState all = mode;
    all.BLQSYF = range.BLQSYF;
    all.BLZZYF = range.BLZZYF;
    all.BLMonths = months;
    SetRunState(all);
    // Reads the globals directly instead of using Current(), which confirms that SetRunState()
    // reached the variables themselves.
    EXPECT_TRUE(gbSFBL && gsBLQSYF == range.BLQSYF && gsBLZZYF == range.BLZZYF && glsSDYF == months);
    {
        TRunStateScope scope;
        SetCurrentMonth(QStringLiteral("202301"));
        // The emptied list is expected to outlive the scope, while the month set just above is put
        // back.
        SetBackEntryMonths({});
    }
    TRunState left = all;
    left.BLMonths.clear();
    EXPECT_EQ(TRunState::Current(), left);
    // Differs from the current run in the declaration flag, 2 against 0, which is enough to make
    // it another declaration.
    EXPECT_FALSE(TRunState::Current().SameDeclaration(TRunState{QStringLiteral("A1"), QStringLiteral("202403"),
                                                                QStringLiteral("202402"), 2, 0}));
    // Resets the agent, months, flags and back-entry fields to their defaults, so later tests
    // don't inherit this run.
    SetRunState(TRunState{});
}
