// The main page's rules without its widgets: what a ticked past month offers and why a
// self-check is not offered, the switch of corrections and self-checks, and a month's feedback.
#include "QuendaFixture.h"

#include "c_mainframe_presenter.h"

#include <functional>

using namespace quendatest;
using Quenda::TMainFramePresenter;

namespace {

// The tests use W3 for the accounting month 202403 and W2 for 202402; sbbz 1 with sbfk 3 stands
// for an accepted declaration.
void PresenterDeclare(const QString& wysbh, const QString& month, int sbbz, int sbfk, int sblx)
{
    Declaration(wysbh, month, sbbz, sbfk, sblx, {{QStringLiteral("SBCS"), 1}});
}

// The declaration month is fixed at 202403 and sdyf is the month being checked. An sbzt of 0 is an
// open self-check, 1 one that is declared and waits for its feedback.
void PresenterBatch(const QString& sdyf, int sbzt)
{
    Exec(QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT) VALUES (:a, '', '202403', :s, :z)"),
         {{QStringLiteral("a"), kAgent}, {QStringLiteral("s"), sdyf}, {QStringLiteral("z"), sbzt}});
}

}  // namespace

class MainPagePresenterTest : public AgentMonthTest {
protected:
    // Stores one switch value encrypted in SysConfig.dat. Nothing here removes a key again, so a
    // value stays in force for the following cases until it is overwritten.
    void Switch(const QString& key, const QString& value)
    {
        ASSERT_TRUE(WriteIniValueStr_Encrypt(gsAppPath + QStringLiteral("SysConfig.dat"), QStringLiteral("SysConfig"), key,
                                             value));
    }
};

// Each case starts from March and February both accepted, changes one thing through setUp, and
// expects one particular hint. The hint has to come out the same from PastRowButtons and from
// CanStartSelfCheck.
TEST_F(MainPagePresenterTest, ASelfCheckNotOfferedSaysWhy)
{
    // setUp runs after the two accepted declarations are written, so it may update or add to them.
    // An offered self-check goes with an empty hint.
    struct Case {
        const char* what;
        const char* month;
        std::function<void()> setUp;
        bool selfCheck;
        const char* hint;
    };
    // The first two hints name March because they are built from the accounting month and not from
    // the ticked one: April gets the same text. The later hints about an open, unaccepted or
    // back-entry month name the ticked February.
    const QList<Case> cases{
        {"an accepted earlier month", "202402", [] {}, true, ""},
        {"the accounting month", "202403", [] {}, false, "只能对2024年03月以前的所得月份启动自查申报！"},
        {"a later month", "202404", [] {}, false, "只能对2024年03月以前的所得月份启动自查申报！"},
        {"a correction of the accounting month", "202402",
         [] { Exec(QStringLiteral("UPDATE SBZB SET SBLX = 1 WHERE WYSBH = 'W3'")); }, false,
         "2024年03月已进行修正申报，不能再启动自查申报！"},
        {"the accounting month without its feedback", "202402",
         [] { Exec(QStringLiteral("UPDATE SBZB SET SBFK = 0 WHERE WYSBH = 'W3'")); }, false,
         "2024年03月的申报尚未获取反馈，请先获取反馈！"},
        {"a self-check declared, not fed back", "202402", [] { PresenterBatch(QStringLiteral("202401"), 1); }, false,
         "已申报的自查申报尚未获取反馈，请先获取反馈！"},
        {"the month's self-check already open", "202402", [] { PresenterBatch(QStringLiteral("202402"), 0); }, false,
         "2024年02月的自查申报已经启动！"},
        {"the month not accepted", "202402",
         [] { Exec(QStringLiteral("UPDATE SBZB SET SBFK = 4 WHERE WYSBH = 'W2'")); }, false,
         "2024年02月的申报尚未全部申报成功，不能启动自查申报！"},
        {"a back-entry month", "202402",
         [] {
             // The range 202401 to 202402 includes its end, so February is refused although its
             // declaration is accepted.
             Exec(QStringLiteral("INSERT INTO BLXXB (KJYWRBM, BLQSYF, BLZZYF, SFKY) VALUES (:a, '202401', '202402', '1')"),
                  kA1);
         },
         false, "2024年02月是历史数据补录月份，不能启动自查申报！"},
        // (last: the table stays renamed)
        {"a statement that fails", "202402", [] { Exec(QStringLiteral("ALTER TABLE BLXXB RENAME TO BLXXB_X")); }, false,
         "查询申报情况出错，不能启动自查申报！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases leave rows behind; without clearing the three tables, a batch or
        // back-entry row would decide the next case's hint as well.
        for (const char* t : {"SBZB", "SBFB", "BLXXB"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        PresenterDeclare(QStringLiteral("W3"), QStringLiteral("202403"), 1, 3, 0);
        PresenterDeclare(QStringLiteral("W2"), QStringLiteral("202402"), 1, 3, 0);
        c.setUp();
        const Quenda::TPastRowButtons b = TMainFramePresenter::PastRowButtons(TRunState::Current(), QLatin1String(c.month));
        EXPECT_EQ(b.selfCheck, c.selfCheck);
        EXPECT_EQ(b.selfCheckHint, QString::fromUtf8(c.hint));
        QString why;
        // The pointer for the reason is optional, and other tests leave it out. Here it must give
        // the same text the buttons carry, which is empty when the self-check is offered.
        EXPECT_EQ(TMainFramePresenter::CanStartSelfCheck(TRunState::Current(), QLatin1String(c.month), &why), c.selfCheck);
        EXPECT_EQ(why, QString::fromUtf8(c.hint));
    }
}

// In each of the three states exactly one action is offered. February moves from self-check to
// cancel through its open batch alone, with its declaration unchanged.
TEST_F(MainPagePresenterTest, PastRowOffersACorrectionFirstThenASelfCheckThenACancel)
{
    PresenterDeclare(QStringLiteral("W3"), QStringLiteral("202403"), 1, 3, 0);
    PresenterDeclare(QStringLiteral("W2"), QStringLiteral("202402"), 1, 3, 0);
    Quenda::TPastRowButtons b = TMainFramePresenter::PastRowButtons(TRunState::Current(), QStringLiteral("202403"));
    EXPECT_TRUE(b.correction);
    EXPECT_FALSE(b.selfCheck || b.cancel);
    b = TMainFramePresenter::PastRowButtons(TRunState::Current(), QStringLiteral("202402"));
    EXPECT_TRUE(b.selfCheck);
    EXPECT_FALSE(b.correction || b.cancel);
    PresenterBatch(QStringLiteral("202402"), 0);
    b = TMainFramePresenter::PastRowButtons(TRunState::Current(), QStringLiteral("202402"));
    EXPECT_TRUE(b.cancel);
    EXPECT_FALSE(b.correction || b.selfCheck);
}

// The switch allows corrections and self-checks for "1" and refuses both "0" and "2". A message
// accompanies the refusal by "0" but not the one by "2".
TEST_F(MainPagePresenterTest, TheSwitchOfCorrectionsAndSelfChecks)
{
    struct Case {
        const char* on;
        const char* message;   // nullptr: no message stored
        bool allowed;
        const char* told;
    };
    // The order matters, because a stored message stays in the file: the default text has to be
    // checked before the third case stores one. Blanks are trimmed from the switch and from the
    // message, so " 0 " counts as 0.
    const Case cases[] = {{"1", nullptr, true, ""},
                          {" 0 ", nullptr, false, "征管暂不支持此功能"},
                          {"0", " 本地区暂停此功能 ", false, "本地区暂停此功能"},
                          {"2", "不会显示", false, ""}};
    for (const Case& c : cases) {
        Switch(QStringLiteral("CanUseXzZc"), QLatin1String(c.on));
        // A null message leaves the key as it is and does not clear it.
        if (c.message) Switch(QStringLiteral("CanUseXzZcMsg"), QString::fromUtf8(c.message));
        const Quenda::TXzZcSwitch s = TMainFramePresenter::XzZcSwitch();
        EXPECT_EQ(s.on, c.allowed) << c.on;
        EXPECT_EQ(s.message, QString::fromUtf8(c.told)) << c.on;
    }
}

TEST_F(MainPagePresenterTest, AMonthsFeedbackReadsItsRecordsAndSkipsOldPlainTexts)
{
    // Both records belong to February. The first has the ${sbfk:...} form with its fields, the
    // second is bare text and must not show up in the result.
    Exec(QStringLiteral("INSERT INTO FKB (MID, KJYWRBM, WYSBH, FFYF, FKLB, XMLWJ) VALUES "
                        "(1, :a, 'W2', '202402', 0, '${sbfk:jssj=2024-03-06 08:00:00;sbxx=0|1;fkxx=申报成功;}'), "
                        "(2, :a, 'W2', '202402', 1, '旧版本的反馈文本')"),
         kA1);
    const QString text = TMainFramePresenter::MonthFeedbackText(kAgent, QStringLiteral("202402"));
    EXPECT_TRUE(text.contains(QStringLiteral("申报成功"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("旧版本"))) << text.toStdString();
    // A month without records gives an empty text.
    EXPECT_TRUE(TMainFramePresenter::MonthFeedbackText(kAgent, QStringLiteral("202401")).isEmpty());
}

// The balloon tip wants 1500 regular-wage rows of the agent over more than 11 income months.
TEST_F(MainPagePresenterTest, TheBalloonTipWantsALargeWageHistoryOfTheAgent)
{
    // An empty agent stands for kAgent; a name puts the rows under a different agent, where they
    // must not count.
    struct Case {
        const char* what;
        int rows, months;
        const char* agent;
        bool wanted;
    };
    const QList<Case> cases{
        {"1500 rows over 12 months", 1500, 12, "", true},
        {"1499 rows over 12 months", 1499, 12, "", false},
        {"1500 rows over 11 months", 1500, 11, "", false},
        {"another agent's rows", 1500, 12, "OTHER", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows have to go first, or the 1500 of the first case would be added to those of the
        // next.
        Exec(QStringLiteral("DELETE FROM ZCGZXJMXB"));
        // The recursion yields i from 0 to n - 1, one row for each, with P0, P1 and so on as
        // separate persons. The income month is i % m + 1: with 12 months, i = 11 gives 202312 and
        // i = 12 starts again at 202301.
        Exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < :n - 1) "
                            "INSERT INTO ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, ZCYF, CBBZ) SELECT :a, 10, "
                            "'P' || i, '0101', '2023-01-01', '2023-01-31', printf('2023%02d', i % :m + 1), '202403', 0 "
                            "FROM k"),
             {{QStringLiteral("a"), *c.agent ? QString::fromLatin1(c.agent) : kAgent},
              {QStringLiteral("n"), c.rows},
              {QStringLiteral("m"), c.months}});
        // Checks both limits from either side: 1500 rows are enough and 1499 are not, 12 months
        // are enough and 11 are not.
        EXPECT_EQ(TMainFramePresenter::BalloonTipWanted(kAgent), c.wanted);
    }
}
