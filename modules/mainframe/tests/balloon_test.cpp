// Balloon tips: the pair texts of the protocol, the sponsor starting or finding the in-process
// balloon program, a navigation tip shown where it was asked, and the program going with its last
// sponsor.
#include "QuendaFixture.h"

#include "BalloonTip.h"
#include "Glimmet.h"
#include "WinMsg.h"
#include "f_BusinFunc.h"
#include "f_GlimmetInterface.h"
#include "f_MainFrame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace quendatest;
using namespace Quenda;

// The texts are lists of name=value entries parted by ";". A value holding one of these signs
// would break the list, so both are replaced on writing and restored on reading.
TEST(BalloonPairTexts, EscapedValuesRoundTripAndTheTextIsRebuiltAsSaid)
{
    const QString v = QStringLiteral("a=b;c");
    const QString t = SetCfgValue(QString(), QStringLiteral("TipText"), v);
    // "=" becomes "&eq%" and ";" becomes "&lim%", so "a=b;c" stays a single entry.
    EXPECT_EQ(t, QStringLiteral("TipText=a&eq%b&lim%c"));
    EXPECT_EQ(GetCfgValue(t, QStringLiteral("TipText")), v);
    // a new name: one ";" before it, none added after a trailing one
    EXPECT_EQ(SetCfgValue(QStringLiteral("A=1"), QStringLiteral("B"), QStringLiteral("2")), QStringLiteral("A=1;B=2"));
    EXPECT_EQ(SetCfgValue(QStringLiteral("A=1;"), QStringLiteral("B"), QStringLiteral("2")), QStringLiteral("A=1;B=2"));
    // a known name: every entry followed by ";"
    EXPECT_EQ(SetCfgValue(QStringLiteral("A=1;B=2"), QStringLiteral("A"), QStringLiteral("3")), QStringLiteral("A=3;B=2;"));
    // the first entry of the name with a value
    EXPECT_EQ(GetCfgValue(QStringLiteral("PNGFile=;X=1;PNGFile=p.png"), QStringLiteral("PNGFile")), QStringLiteral("p.png"));
    // Names are matched with their case, and a name that is not found gives an empty text.
    EXPECT_EQ(GetCfgValue(QStringLiteral("pngfile=p"), QStringLiteral("PNGFile")), QString());
    // Fields are counted from 0, so index 1 is the second one.
    EXPECT_EQ(GetTextField(QStringLiteral("1;2;3;"), 1, QLatin1Char(';')), QStringLiteral("2"));
    EXPECT_EQ(CountChar(QStringLiteral("1;2;3;"), QLatin1Char(';')), 3);
}

// Each test gets a working folder with a balloon picture and ends without a sponsor or a program.
// Programs run in-process and would otherwise be found by the next test.
class BalloonTest : public QuendaTest {
protected:
    void SetUp() override
    {
        QuendaTest::SetUp();
        // the working folder's picture, or one of that size
        QDir().mkpath(work + QStringLiteral("Image"));
        // The sponsor does not connect without this picture, and its size becomes the size of the
        // tip, so the tests that measure a tip rely on 180 by 80.
        if (!QFile::exists(work + QStringLiteral("Image/wexoBalloon.png"))) {
            QImage img(180, 80, QImage::Format_ARGB32);
            img.fill(QColor(255, 250, 220));
            ASSERT_TRUE(img.save(work + QStringLiteral("Image/wexoBalloon.png")));
        }
    }
    void TearDown() override
    {
        // The sponsor goes first, while the program can still answer it. After that, programs it
        // does not own, such as the one started under another name, are ended too.
        FreeBalloonSponsor();
        Glimmet::TerminatePrograms();
        QuendaTest::TearDown();
    }
    // Looked up anew on each call because StartBalloonSponsor can replace the object. Gives null
    // when no sponsor is registered.
    TBalloonCmdSponsor* sponsor()
    {
        return dynamic_cast<TBalloonCmdSponsor*>(GetCurSubAppVo()->getObjectParameter(kBalloonEntry, nullptr));
    }
};

TEST_F(BalloonTest, SwitchedOffThereIsNoSponsorAndNoTip)
{
    // The switch has to be written before the start, which is when it decides whether a sponsor is
    // created.
    ASSERT_TRUE(WriteIniValueStr_Encrypt(work + QStringLiteral("SysConfig.dat"), QStringLiteral("SysConfig"),
                                         QStringLiteral("ShowBalloon"), QStringLiteral("0")));
    StartBalloonSponsor();
    EXPECT_EQ(sponsor(), nullptr);
    // Showing a tip without a sponsor must do nothing and must not start the program by itself.
    ShowBalloonTip(10, 10, 5);
    EXPECT_TRUE(Glimmet::ProgramWindows().isEmpty());
}

// Follows one program through two sponsors: started by the first, taken over by the second, and
// ended when that one is freed.
TEST_F(BalloonTest, StartedProgramReportsItselfFoundOneIsProbedAndATipShowsWhereAsked)
{
    StartBalloonSponsor();
    TBalloonCmdSponsor* first = sponsor();
    ASSERT_NE(first, nullptr);
    // Asserted and not just expected, because first() on an empty list is not allowed.
    ASSERT_EQ(Glimmet::ProgramWindows().size(), 1) << "the program is started for the sponsor";
    const intptr_t program = Glimmet::ProgramWindows().first();
    EXPECT_TRUE(first->Connected());
    EXPECT_EQ(first->ProgramWindow(), program) << "reported by 5377";
    EXPECT_EQ(WindowClassName(program), QStringLiteral("TPUTILWINDOW"));
    // A running program answers 9472 with 9999.
    EXPECT_EQ(SendMessage(program, 9472, 0, 0), 9999);
    EXPECT_EQ(Glimmet::Sponsors(program), QList<intptr_t>{first->SponsorWindow()});

    // a second sponsor finds the running program, probes it and registers (9477)
    StartBalloonSponsor();
    TBalloonCmdSponsor* second = sponsor();
    // From here on `first` has been replaced. It is compared as an address and not used as an
    // object.
    ASSERT_NE(second, first);
    EXPECT_EQ(second->ProgramWindow(), program);
    EXPECT_EQ(Glimmet::ProgramWindows().size(), 1);
    EXPECT_EQ(Glimmet::Sponsors(program), QList<intptr_t>{second->SponsorWindow()}) << "the replaced one unregistered";

    ShowBalloonTip(300, 200, 5);
    QWidget* tip = Glimmet::TipWindow(program);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->pos(), QPoint(300, 200));
    // The label is found by its object name, so renaming it in the tip breaks this lookup.
    auto* text = tip->findChild<QLabel*>(QStringLiteral("lblTipText"));
    ASSERT_NE(text, nullptr);
    // The tip text has Windows line ends, while the label holds plain line feeds.
    EXPECT_EQ(text->text(), BalloonTipText(5).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(tip->size(), QSize(180, 80)) << "drawn on the configured picture";

    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        QApplication::processEvents();
        EXPECT_TRUE(tip->grab().save(out + QStringLiteral("/balloon_tip.png")));
    }

    // 9478 with the last sponsor: the tip goes and the program ends
    FreeBalloonSponsor();
    EXPECT_EQ(sponsor(), nullptr);
    // Carries out pending deferred deletes, which would otherwise wait for an event loop that does
    // not run here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Glimmet::ProgramWindows().isEmpty());
    EXPECT_FALSE(IsWindow(program));
}

// A missing picture must leave a sponsor that exists but is not connected. Commands sent through
// it then return 99, and asking for a tip starts nothing.
TEST_F(BalloonTest, WithoutItsPictureTheSponsorStaysUnconnected)
{
    QFile::remove(work + QStringLiteral("Image/wexoBalloon.png"));
    StartBalloonSponsor();
    ASSERT_NE(sponsor(), nullptr);
    EXPECT_FALSE(sponsor()->Connected());
    EXPECT_EQ(TBalloonCmdSponsor::SendCommand(sponsor()->ProgramWindow(), 9474, QString()), 99);
    ShowBalloonTip(1, 1, 5);
    EXPECT_TRUE(Glimmet::ProgramWindows().isEmpty());
}

TEST_F(BalloonTest, AProgramThatNoLongerAnswersIsEndedWithItsSponsor)
{
    StartBalloonSponsor();
    ASSERT_TRUE(sponsor() && sponsor()->Connected());
    // Read before the window is unregistered, while the sponsor still knows it.
    const intptr_t program = sponsor()->ProgramWindow();
    UnregisterWindow(program);   // the program's window is gone: 9478 is not answered
    // The program still counts as running although its window no longer answers. Freeing the
    // sponsor therefore cannot rely on the reply to 9478 and has to end the program itself.
    ASSERT_EQ(Glimmet::ProgramWindows().size(), 1);
    FreeBalloonSponsor();
    EXPECT_TRUE(Glimmet::ProgramWindows().isEmpty());
}

// The sponsor finds and ends only the program of its own file name, not another one that runs.
TEST_F(BalloonTest, OnlyTheNamedProgramIsFoundAndEnded)
{
    ASSERT_TRUE(Glimmet::StartProgram(QString(), QStringLiteral("OtherTips")));
    // value(0) gives 0 for an empty list, where first() would not be allowed.
    const intptr_t other = Glimmet::ProgramWindows().value(0);
    // Another program is running, yet the search returns 0 and the kill below reports false, since
    // neither finds the wanted file name.
    EXPECT_EQ(TBalloonCmdSponsor::FindRunningProgram(BalloonProgramPath()), 0);
    EXPECT_FALSE(TBalloonCmdSponsor::KillProcess(BalloonProgramPath()));
    StartBalloonSponsor();
    ASSERT_TRUE(sponsor() && sponsor()->Connected());
    const intptr_t mine = sponsor()->ProgramWindow();
    EXPECT_NE(mine, other);
    EXPECT_EQ(TBalloonCmdSponsor::FindRunningProgram(BalloonProgramPath()), mine);
    // Only the file name is compared, without its folder and without regard to case.
    EXPECT_EQ(TBalloonCmdSponsor::FindRunningProgram(QStringLiteral("c:/tips/GLIMMET.exe")), mine);
    // An empty or blank name matches nothing. If it matched, the kill could end a program that
    // belongs to someone else.
    EXPECT_EQ(TBalloonCmdSponsor::FindRunningProgram(QString()), 0);
    EXPECT_FALSE(TBalloonCmdSponsor::KillProcess(QStringLiteral(" ")));
    EXPECT_TRUE(TBalloonCmdSponsor::KillProcess(BalloonProgramPath()));
    EXPECT_EQ(Glimmet::ProgramWindows(), QList<intptr_t>{other});
}

// The rows number i from 0 to 1499 and take month i % 12 + 1, so each of the 12 payment months
// gets 125 of them.
TEST_F(BalloonTest, TheMainPageShowsTheDataCleanUpTipForALargeWageHistory)
{
    // A failed assertion inside a helper leaves just that helper. This wrapper stops the test as
    // well, before it works on a database that is not open.
    ASSERT_NO_FATAL_FAILURE(OpenDatabase());
    gsCurrentEnterpriseId = kAgent;
    gsAccountantYM = gsSDYF = QStringLiteral("202403");
    // 1500 regular-wage rows over 12 payment months
    Exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 1499) "
                        "INSERT INTO ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, ZCYF, CBBZ) SELECT :a, 10, "
                        "'P' || i, '0101', '2023-01-01', '2023-01-31', printf('2023%02d', i % 12 + 1), '202403', 0 FROM k"),
         {{QStringLiteral("a"), kAgent}});
    Quenda::Tfrm_MainFrame* p = Quenda::EnsureMainFramePage();
    p->resize(1000, 650);
    p->show();   // the first showing starts the sponsor
    QApplication::processEvents();
    ASSERT_NE(sponsor(), nullptr);
    const intptr_t program = sponsor()->ProgramWindow();
    // The timer's handler is called directly, so the test need not wait for it. The handler also
    // has to stop the timer, which is checked below.
    p->Timer1Timer();
    QWidget* tip = Glimmet::TipWindow(program);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    const QPoint corner = p->pnlBottom->mapToGlobal(QPoint(p->pnlBottom->width(), p->pnlBottom->height()));
    // The tip is 180 by 80. Its corner lies 200 to the left and 80 above the panel's lower right
    // corner, so it rests on the bottom edge with 20 pixels free on its right.
    EXPECT_EQ(tip->pos(), corner - QPoint(200, 80));
    EXPECT_FALSE(p->Timer1->isActive());
    Quenda::FreeMainFramePage();
}

// A tip beside a window covers none of it: right of the window, or left of it at the screen's
// right edge, level with the field it speaks of; its × closes it.
TEST_F(BalloonTest, ATipBesideAWindowCoversNoneOfItAndItsCrossClosesIt)
{
    StartBalloonSponsor();
    ASSERT_EQ(Glimmet::ProgramWindows().size(), 1);
    const intptr_t program = Glimmet::ProgramWindows().first();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget dlg;
    auto* field = new QLineEdit(&dlg);
    field->setGeometry(20, 100, 300, 22);
    // The first place leaves room on the right of the window. The second starts 400 before the
    // screen's right edge with a window 380 wide, so about 20 pixels remain, too few for a tip of
    // 180, and it has to go to the left.
    for (const QPoint at : {room.topLeft() + QPoint(10, 40), QPoint(room.right() - 400, room.top() + 40)}) {
        dlg.setGeometry(QRect(at, QSize(380, 260)));
        dlg.show();
        QApplication::processEvents();
        ShowBalloonTipBeside(&dlg, field, 4);
        QWidget* tip = Glimmet::TipWindow(program);
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(tip->isVisible());
        EXPECT_FALSE(tip->frameGeometry().intersects(dlg.frameGeometry())) << at.x();
        EXPECT_TRUE(room.contains(tip->frameGeometry())) << at.x();
        // Centres are whole pixels, so halving an even height can put them one apart.
        EXPECT_NEAR(tip->geometry().center().y(), field->mapToGlobal(QPoint(0, field->height() / 2)).y(), 1);
    }
    // Fetched once more because the pointer inside the loop ends with it.
    QWidget* tip = Glimmet::TipWindow(program);
    QTest::mouseClick(tip->findChild<QToolButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    EXPECT_FALSE(tip->isVisible()) << "the × closes the tip";
}

// A tip goes with a mouse press anywhere but on it, and when its sponsor hides it; a press on
// the tip itself keeps it.
TEST_F(BalloonTest, ATipGoesWithAPressElsewhereOrWhenHidden)
{
    StartBalloonSponsor();
    ASSERT_EQ(Glimmet::ProgramWindows().size(), 1);
    const intptr_t program = Glimmet::ProgramWindows().first();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget dlg;
    auto* field = new QLineEdit(&dlg);
    field->setGeometry(20, 100, 300, 22);
    dlg.setGeometry(QRect(room.topLeft() + QPoint(10, 40), QSize(380, 260)));
    dlg.show();
    QApplication::processEvents();
    ShowBalloonTipBeside(&dlg, field, 4);
    QWidget* tip = Glimmet::TipWindow(program);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->isVisible());
    // The press lands on a label inside the tip, so presses on the tip's children must count as
    // presses on the tip.
    QTest::mouseClick(tip->findChild<QLabel*>(QStringLiteral("lblTipText")), Qt::LeftButton);
    EXPECT_TRUE(tip->isVisible()) << "a press on the tip keeps it";
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(tip->isVisible()) << "a press elsewhere hides it";
    // the press after the tip went changes nothing
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(tip->isVisible());

    ShowBalloonTipBeside(&dlg, field, 4);
    // The same pointer is used after the tip was hidden: the window is kept and shown again, not
    // built anew.
    ASSERT_TRUE(tip->isVisible());
    HideBalloonTip();
    EXPECT_FALSE(tip->isVisible()) << "hidden by its sponsor";
}
