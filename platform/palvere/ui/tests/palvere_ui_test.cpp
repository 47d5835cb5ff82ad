/*
 * Exercises the agent set-up end to end through OpenWindow(), with scripted value maps and with
 * the real dialog, and then reads the company records to see what was stored. The base fixture
 * gives each test its own working folder, and the derived one adds a database with the three code
 * lists. Tests of the dialog queue the answer "window" and schedule their clicks before calling
 * OpenWindow(), because that call blocks until the dialog closes.
 */
#include "PalvereUi.h"

#include "Dorneth.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TestSupport.h"
#include "f_DataVO.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QAbstractItemView>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// googletest builds a new fixture object for every test, so each starts with its own temporary
// folder and no company left over in it.
struct AgentSetup : ::testing::Test {
    void SetUp() override
    {
        KestrineHost::SetPaths(dir.path(), dir.path());
        QString err;
        KestrineHost::LoadCompanyRecords(err);
    }
    // Runs even after a fatal assertion in the test body, so scripting is switched off whatever
    // the outcome.
    void TearDown() override { ScriptedAnswers::disable(); }
    wexotest::TempWorkDir dir;
};

// A failed ASSERT returns from this helper alone, not from the calling test. Setting the text does
// not emit editingFinished, so the dialog does not add names or a region to what is filled in.
void fill(QWidget* w, const char* name, const QString& text)
{
    auto* e = w->findChild<TTozzelEdit*>(QString::fromLatin1(name));
    ASSERT_NE(e, nullptr) << name;
    e->setText(text);
}

}  // namespace

TEST_F(AgentSetup, WindowDrivenByItsWidgetsWritesTheAgent)
{
    ScriptedAnswers::enable();   // the warning about the missing name is answered
    ScriptedAnswers::push(QStringLiteral("window"));
    bool warned = false;
    // Queued now, it fires inside the dialog's own event loop, when the window is visible and can
    // be found among the top-level widgets.
    QTimer::singleShot(0, [&]() {
        QWidget* dlg = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Tfrm_AgentSetup") && w->isVisible())
                dlg = w;
        ASSERT_NE(dlg, nullptr);
        fill(dlg, "edtKJYWRBM", QStringLiteral("110101000000001"));
        fill(dlg, "edtNSRSBH", QStringLiteral("110101123456789"));
        fill(dlg, "edtZGSWJG", QStringLiteral("11101010000"));
        fill(dlg, "edtXZQHDM", QStringLiteral("110101"));
        // With the agent's code filled in, the name is the first required field that check() finds
        // empty. The warning is answered by the script, so click() returns and the dialog is still
        // open for the next entries.
        dlg->findChild<TModalSpeedButton*>(QStringLiteral("btnOK"))->click();   // name missing
        warned = ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("请输入扣缴义务人名称"));
        fill(dlg, "edtKJYWRMC", QStringLiteral("北京测试有限公司"));
        fill(dlg, "edtGSGBZE", QStringLiteral("5000000"));
        dlg->findChild<TTesselComboBox*>(QStringLiteral("cbxSFSS"))->setCurrentIndex(1);
        // This time the values pass, the dialog is accepted and the blocked OpenWindow() call
        // below returns.
        dlg->findChild<TModalSpeedButton*>(QStringLiteral("btnOK"))->click();
    });
    QString text;
    ASSERT_TRUE(OpenWindow(text)) << text.toStdString();
    EXPECT_TRUE(warned);
    TDataVO* c = GetCompanyInfoVO();
    // No company was current, so the tax number and name entered for the agent also became those
    // of the company.
    EXPECT_EQ(c->getStringParameter(QStringLiteral("QYSBH")), QStringLiteral("110101123456789"));
    EXPECT_EQ(c->getStringParameter(QStringLiteral("QYMC")), QStringLiteral("北京测试有限公司"));
    EXPECT_EQ(c->getStringParameter(QStringLiteral("XZQHDM")), QStringLiteral("110101"));
    auto* dsxx = c->getObject<TDataVO>(QStringLiteral("QYDSXX"));
    ASSERT_NE(dsxx, nullptr);
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("KJYWRBM")), QStringLiteral("110101000000001"));
    // Index 1, "是", is stored as "0".
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("SFSS")), QStringLiteral("0"));
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("GXBZ")), QStringLiteral("1"));
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("GSGBZE")), QStringLiteral("5000000"));
    // The agent must reach the company file on disk, not just the bag in memory.
    EXPECT_TRUE(QFile::exists(KestrineHost::CompanyFile()));
}

TEST_F(AgentSetup, ScriptedValuesAreCheckedAndCancelIsReported)
{
    QString text;
    // An invalid QVariant is an answer but no map, so it counts as a cancel.
    ScriptedAnswers::push(QVariant());
    EXPECT_FALSE(OpenWindow(text));
    EXPECT_TRUE(text.contains(QStringLiteral("取消")));
    struct Case {
        const char* field;
        const char* value;
        const char* problem;
    } cases[] = {
        {"YZBM", "12345", "邮政编码"},
        {"DZXX", "not-mail", "电子邮箱"},
        {"NSRSBH", "11 01", "纳税人识别号"},
        {"GSGBZE", "abc", "股本总额"},
    };
    // Each case spoils one field of an otherwise valid set. The insert replaces a valid entry of
    // the same key, as with NSRSBH, whose "11 01" fails because of the space.
    for (const Case& c : cases) {
        QVariantMap m{{"KJYWRBM", "A1"}, {"KJYWRMC", "甲"}, {"NSRSBH", "N1"}, {"ZGSWJG", "T1"}};
        m.insert(QString::fromLatin1(c.field), QString::fromUtf8(c.value));
        ScriptedAnswers::push(m);
        EXPECT_FALSE(OpenWindow(text)) << c.field;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.problem))) << text.toStdString();
    }
    EXPECT_FALSE(KestrineHost::HasCurrentCompany());   // nothing was written
    // The lower-case key checks that names are matched without regard to case. SFSS is left out,
    // so the default "1" is expected below.
    ScriptedAnswers::push(QVariantMap{{"kjywrbm", "A1"}, {"KJYWRMC", "甲"}, {"NSRSBH", "N1"}, {"ZGSWJG", "T1"}});
    EXPECT_TRUE(OpenWindow(text)) << text.toStdString();
    EXPECT_EQ(GetCompanyInfoVO()->getObject<TDataVO>(QStringLiteral("QYDSXX"))->getStringParameter(QStringLiteral("SFSS")),
              QStringLiteral("1"));
}

namespace {

// The set-up over a database that holds the installation's code lists (agent "999").
struct AgentSetupWithLists : AgentSetup {
    void SetUp() override
    {
        // The base comes first because it sets the host's paths before the database is opened in
        // the same folder.
        AgentSetup::SetUp();
        QString err;
        ASSERT_TRUE(DBOpenDatabase(dir.file("Data.db"), err)) << err.toStdString();
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("CREATE TABLE pzb (LXID TEXT, LXSM TEXT, KJYWRBM TEXT, GXSJ TEXT, "
                                                "XMLWJ BLOB, sylx INTEGER, MD5BM TEXT)"),
                                 q, false));
        // The three type ids that the set-up reads; the region list needs no row, being worked out
        // from the offices of 1008.
        for (const char* id : {"1008", "1011", "1012"}) {
            QFile f(wexotest::installSourceDir() + QStringLiteral("/AppComs/DB/pzb/%1.xml").arg(QLatin1String(id)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << id;
            ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ) VALUES (:id, '999', "
                                                    "'2011-01-01', :x)"),
                                     q, false,
                                     TDBParams{{QStringLiteral("id"), QString::fromLatin1(id)},
                                               {QStringLiteral("x"), QString::fromUtf8(f.readAll())}}));
        }
    }
    void TearDown() override
    {
        // Closed before the fixture, and with it the temporary folder holding the file, is
        // destroyed.
        DBCloseDatabase();
        AgentSetup::TearDown();
    }
};

// A valid set of the required fields, with an office code from the list; entries of `more` are
// added or replace those of the same key.
QVariantMap agent(std::initializer_list<std::pair<const char*, const char*>> more)
{
    QVariantMap m{{"KJYWRBM", "A1"}, {"KJYWRMC", QStringLiteral("甲")}, {"NSRSBH", "N1"}, {"ZGSWJG", "21101010000"}};
    for (const auto& [k, v] : more)
        m.insert(QString::fromLatin1(k), QString::fromUtf8(v));
    return m;
}

}  // namespace

// Codes come from their lists: a code in no list is refused, naming the field; a six-digit
// industry code is kept whole.
TEST_F(AgentSetupWithLists, CodesMustBeInTheirLists)
{
    // Each value satisfies the length and form rules of its field, "999999" being six digits for
    // instance, so the refusal can come from the list lookup alone. The message must carry both
    // the field's name and the refused value.
    const struct {
        const char* field;
        const char* value;
        const char* problem;
    } refused[] = {
        {"ZGSWJG", "12345", "主管税务机关"},
        {"HY", "0762", "行业"},
        {"DJZCLX", "999", "登记注册类型"},
        {"XZQHDM", "999999", "行政区划"},
    };
    QString text;
    for (const auto& c : refused) {
        ScriptedAnswers::push(agent({{c.field, c.value}}));
        EXPECT_FALSE(OpenWindow(text)) << c.field;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.problem)) && text.contains(QString::fromUtf8(c.value)))
            << text.toStdString();
    }
    EXPECT_FALSE(KestrineHost::HasCurrentCompany());
    // The leading zero of "065421" shows that codes are handled as text throughout; as a number it
    // would come back as 65421.
    ScriptedAnswers::push(agent({{"HY", "065421"}, {"DJZCLX", "173"}, {"XZQHDM", "110101"}}));
    ASSERT_TRUE(OpenWindow(text)) << text.toStdString();
    auto* dsxx = GetCompanyInfoVO()->getObject<TDataVO>(QStringLiteral("QYDSXX"));
    ASSERT_NE(dsxx, nullptr);
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("HY")), QStringLiteral("065421"));
    // The map held no office name, so writeAgent() must have looked it up by the code 21101010000.
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("ZGSWJGMC")), QStringLiteral("北京市东城区地方税务局"))
        << "the office's name comes from its list";
}

// In the window the codes are chosen from their lists (found by code or by name); the chosen
// office brings its name and its region; the stored values are the codes.
TEST_F(AgentSetupWithLists, WindowOffersTheListsAndStoresTheCodes)
{
    ScriptedAnswers::enable();
    ScriptedAnswers::push(QStringLiteral("window"));
    QStringList found;
    QTimer::singleShot(0, [&]() {
        QWidget* dlg = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Tfrm_AgentSetup") && w->isVisible())
                dlg = w;
        ASSERT_NE(dlg, nullptr);
        auto* hy = dlg->findChild<QComboBox*>(QStringLiteral("cbxHY"));
        auto* office = dlg->findChild<QComboBox*>(QStringLiteral("cbxZGSWJG"));
        ASSERT_TRUE(hy && office);
        EXPECT_GE(hy->count(), 50);
        // every code field shows its drop-down arrow, and the arrow opens the whole list
        for (const char* name : {"cbxZGSWJG", "cbxXZQHDM", "cbxDJZCLX", "cbxHY"}) {
            auto* box = dlg->findChild<QComboBox*>(QString::fromLatin1(name));
            ASSERT_NE(box, nullptr) << name;
            // Renders the box and counts dark pixels in a strip from 18 to 4 pixels off the right
            // edge, leaving out the border; a blank button area would give too few.
            const QImage img = box->grab().toImage();
            int dark = 0;
            for (int y = 5; y < img.height() - 5; ++y)
                for (int x = img.width() - 18; x < img.width() - 4; ++x)
                    dark += qGray(img.pixel(x, y)) < 128;
            EXPECT_GE(dark, 4) << name << ": no arrow drawn";
            // Clicks 8 pixels from the right edge, on the arrow and not in the text, where a click
            // would place the cursor.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
            EXPECT_TRUE(box->view()->isVisible()) << name << ": the arrow opens the list";
            EXPECT_EQ(box->view()->model()->rowCount(), box->count()) << name;
            // The popup has to be closed before the next box is drawn and clicked.
            box->hidePopup();
        }
        // searching by a part of the name
        hy->completer()->setCompletionPrefix(QStringLiteral("软件"));
        // setCurrentRow() returns false past the last match, so the loop gathers every completion;
        // the check after the dialog expects exactly one.
        for (int i = 0; hy->completer()->setCurrentRow(i); ++i)
            found << hy->completer()->currentCompletion();
        hy->setCurrentIndex(hy->findData(QStringLiteral("076200")));
        office->setCurrentIndex(office->findData(QStringLiteral("21101080000")));
        // Setting the index from code does not emit activated, as a user's pick would. Without
        // this the office's name and region would not be filled in.
        Q_EMIT office->activated(office->currentIndex());
        fill(dlg, "edtKJYWRBM", QStringLiteral("110101000000001"));
        fill(dlg, "edtKJYWRMC", QStringLiteral("北京测试有限公司"));
        fill(dlg, "edtNSRSBH", QStringLiteral("110101123456789"));
        if (const char* shots = getenv("WEXO_SCREENSHOT_DIR"))
            dlg->grab().save(QString::fromLocal8Bit(shots) + "/agent_setup.png");
        dlg->findChild<TModalSpeedButton*>(QStringLiteral("btnOK"))->click();
    });
    QString text;
    ASSERT_TRUE(OpenWindow(text)) << text.toStdString() << ScriptedAnswers::asked().join(QLatin1Char('\n')).toStdString();
    // Compared out here because the lambda has run to its end by the time OpenWindow() returns.
    EXPECT_EQ(found, QStringList{QStringLiteral("076200 软件业")});
    TDataVO* c = GetCompanyInfoVO();
    auto* dsxx = c->getObject<TDataVO>(QStringLiteral("QYDSXX"));
    ASSERT_NE(dsxx, nullptr);
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("HY")), QStringLiteral("076200"));
    // The edits showed "code name", so a bare code here proves that values() cut the name off.
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("ZGSWJG")), QStringLiteral("21101080000"));
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("ZGSWJGMC")), QStringLiteral("北京市海淀区地方税务局"));
    // Nothing was entered for the region; it is taken from digits two to seven of 21101080000.
    EXPECT_EQ(c->getStringParameter(QStringLiteral("XZQHDM")), QStringLiteral("110108")) << "the office's region";
}
