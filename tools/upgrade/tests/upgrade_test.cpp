/*
 * Tests the upgrade program against a real database file in a temporary folder, from the expansion
 * of settings up to a click in the window. The fixture builds the schema through its own
 * connection "TamselSetup", agent() inserts agents with old or current documents, and the tests
 * then run TTamsel, which opens the same file under its own name. Results are read back through
 * the setup connection with latest(), so they do not depend on the patch's own reading code.
 * Message texts are collected with TakeShownTips.
 */
#include "Cyrrel.h"
#include "Dorneth.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TestSupport.h"
#include "f_Crypt.h"
#include "f_MigrateUi.h"
#include "f_PatchDb.h"
#include "f_Tamsel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// An unreadable file gives empty bytes; agent() would then leave that document out instead of
// reporting the file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The shipped documents play two parts: they make an agent that is up to date, and they are what a
// replaced document must equal.
QByteArray pzbFile(const char* type)
{
    return readAll(wexotest::installSourceDir() + QStringLiteral("AppComs/DB/pzb/%1.xml").arg(QLatin1String(type)));
}

// An agent's 1016 from before the amendment, with recognisable values of its own for the merge to
// keep. It has no YZSFYKCS_LIST, so finding that list later proves that the rest came from the
// patch. Leaving out SBMXB covers the merge of a missing setting.
QByteArray old1016(const char* deduction, bool withSbmxb = true)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZHCS><HEAD><LxID>1016</LxID></HEAD>"
                          "<BZSSD>1.50</BZSSD><DDZGPJGZ>900</DDZGPJGZ><BXYFYKCBL>30.00</BXYFYKCBL><XSFZGED>700.00</XSFZGED>"
                          "<YZSFYKCS>%1</YZSFYKCS>%2</ZHCS>")
        .arg(QLatin1String(deduction), withSbmxb ? QStringLiteral("<SBMXB>1</SBMXB>") : QString())
        .toUtf8();
}

// The formulas start at "00000000" instead of "20110901", which is what checkFormulaVersion takes
// as outdated.
const QByteArray kOld1002 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vurav_gs><HEAD><LxID>1002</LxID></HEAD>"
    "<individual_income_tax><sdxm>正常工资薪金</sdxm><formulas_v2 qsrq=\"00000000\" zzrq=\"99999999\"/></individual_income_tax>"
    "</vurav_gs>";
// Its content is never examined by the detection; it just has to differ from the shipped 1001 so
// that a replacement shows.
const QByteArray kOld1001 = "<ZFLX><HEAD><LxID>1001</LxID></HEAD><Record/></ZFLX>";

// Prepares an empty installation for each test. The key file lies in a folder of its own, apart
// from the working folder that the patch changes.
class TamselTest : public ::testing::Test {
protected:
    wexotest::TempWorkDir work, keys;
    QString db;

    void SetUp() override
    {
        // Points the encryption at a key file in the temporary folder, so the test does not depend
        // on a key of the machine.
        qputenv("WEXO_CYRREL_KEY_FILE", keys.file("cyrrel.key").toUtf8());
        CyrrelSetKeyFilePath({});
        ScriptedAnswers::enable();
        // Throws away texts left by an earlier test, so later comparisons see this test's messages
        // alone.
        TakeShownTips();
        QDir().mkpath(work.file("Data"));
        db = work.file("Data/Data.db");
        QString err;
        // A name different from kTamselConnection keeps this connection usable after the patch has
        // closed its own.
        ASSERT_TRUE(DBOpenDatabase(db, err, QStringLiteral("TamselSetup"))) << err.toStdString();
        ASSERT_TRUE(DBExecScript(QString::fromUtf8(readAll(wexotest::installSourceDir() + QStringLiteral("AppComs/DB/WexoSchema.sql"))), err,
                                 DBConnection(QStringLiteral("TamselSetup")))) << err.toStdString();
    }

    void TearDown() override
    {
        // Both connections are closed here, before the temporary folders are destroyed together
        // with the fixture, and also when a test stopped half-way with the patch connection open.
        ClosePatchDatabase();
        if (DBIsOpen(QStringLiteral("TamselSetup")))
            DBCloseDatabase(QStringLiteral("TamselSetup"));
        ScriptedAnswers::disable();
    }

    void sql(const QString& s, const TDBParams& p = {})
    {
        TADOQuery q(DBConnection(QStringLiteral("TamselSetup")));
        QString err;
        // A failed assertion in a helper leaves the helper, not the test that called it, so the
        // statement is printed to show which one it was.
        ASSERT_TRUE(ExecADOQuery(s, q, false, p, &err)) << err.toStdString() << " | " << s.toStdString();
    }

    // Adds an agent with two rows for each document given, the newer one holding the document.
    // Empty bytes leave that type out altogether, which is how an agent without a 1016 is made.
    void agent(const QString& code, const QByteArray& d1016, const QByteArray& d1002, const QByteArray& d1001 = kOld1001)
    {
        sql(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC) VALUES (?, ?)"), {{QString(), code}, {QString(), code}});
        const struct { const char* type; QByteArray doc; } docs[] = {{"1016", d1016}, {"1002", d1002}, {"1001", d1001}};
        for (const auto& d : docs) {
            if (d.doc.isEmpty())
                continue;
            // an older version first: the patch works on the latest one only
            sql(QStringLiteral("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ) VALUES (?, ?, '2009-01-01 00:00:00', X'00')"),
                {{QString(), QLatin1String(d.type)}, {QString(), code}});
            sql(QStringLiteral("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ) VALUES (?, ?, '2010-05-01 00:00:00', ?)"),
                {{QString(), QLatin1String(d.type)}, {QString(), code}, {QString(), d.doc}});
        }
    }

    // Picks the newest row by GXSJ; an agent without such a document gives empty bytes.
    QByteArray latest(const QString& code, const char* type)
    {
        TADOQuery q(DBConnection(QStringLiteral("TamselSetup")));
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("SELECT XMLWJ FROM pzb WHERE KJYWRBM = ? AND LXID = ? ORDER BY GXSJ DESC LIMIT 1"), q, true,
                                 TDBParams{{QString(), code}, {QString(), QLatin1String(type)}}));
        q.First();
        return q.Eof() ? QByteArray() : q.Fields(0).AsBytes();
    }

    void expectNoArchiveLeft()
    {
        // A Temp folder that was never created lists no files either, so this also holds after
        // runs that stopped before unpacking.
        const QStringList left = QDir(work.file("Temp")).entryList(QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(',')).toStdString();
    }
};

// Covers the helper functions that need no fixture: value tags, connection text, quoting and the
// search for the installation.
TEST(TamselSettings, ExpandedValuesAndConnectionText)
{
    wexotest::TempWorkDir keys, work;
    qputenv("WEXO_CYRREL_KEY_FILE", keys.file("cyrrel.key").toUtf8());
    CyrrelSetKeyFilePath({});
    // Encrypted with the key file set just above, so the decryption during expansion works with
    // the same key.
    const QString cipher = EncryptStr(QStringLiteral("秘密pass"));
    const QStringList out = ExpandSettingValues(
        {QStringLiteral("Password=(*)") + cipher, QStringLiteral("Empty=(*)"), QStringLiteral("Bad=(*)notacipher"),
         QStringLiteral("Dir=(f)Data/x.db"), QStringLiteral("Ref=(r)<User>"), QStringLiteral("Missing=(r)<none>"),
         QStringLiteral("Plain=abc")},
        QStringLiteral("user=admin\nother=1"), QStringLiteral("/prog/"));
    // A value that cannot be decrypted and a reference to a missing name both become empty, but
    // their lines stay in the list. "Ref" finds "user" although it asks for "User".
    EXPECT_EQ(out, (QStringList{QStringLiteral("Password=秘密pass"), QStringLiteral("Empty="), QStringLiteral("Bad="),
                                QStringLiteral("Dir=/prog/Data/x.db"), QStringLiteral("Ref=admin"), QStringLiteral("Missing="),
                                QStringLiteral("Plain=abc")}));

    // Nothing exists yet, so the text is empty. The empty file written next is enough, because the
    // function checks that the file exists and does not open it.
    EXPECT_TRUE(BuildAccessConnection(work.path(), QString(), work.path()).isEmpty());
    wexotest::writeFile(work.path(), QStringLiteral("Data/Data.db"), "");
    const QString text = BuildAccessConnection(work.path(), QString(), work.path());
    const QStringList entries = text.split(QLatin1Char(';'));
    // Seven entries each end in ";", so splitting gives an eighth, empty part.
    ASSERT_EQ(entries.size(), 8);
    EXPECT_TRUE(text.endsWith(QStringLiteral("Password=;")));
    EXPECT_EQ(entries[2], QStringLiteral("JET OLEDB:Database Password=TRWQNPX4731Vkmo6942"));
    EXPECT_EQ(entries[3], QStringLiteral("Data Source=") + work.file("Data/Data.db"));

    // The blanks and capitals in the type must not prevent the match.
    EXPECT_EQ(QuoteForDbType(QStringLiteral(" MSAccess "), QStringLiteral("a=&$@!~1&$@!~")), QStringLiteral("a=#1#"));
    EXPECT_EQ(QuoteForDbType(QStringLiteral("sqlite"), QStringLiteral("a=&$@!~1&$@!~")), QStringLiteral("a='1'"));
    EXPECT_EQ(QuoteForDbType(QStringLiteral("sqlite"), QStringLiteral("select 1")), QStringLiteral("select 1"));

    // the installation: the program's own folder, else the settings' InstalledPath
    EXPECT_EQ(ReadInstallPath(work.path()), work.path());
    const QString ini = wexotest::writeFile(keys.path(), QStringLiteral("s.ini"), "[General]\nInstalledPath=/opt/wexo\n");
    // The path in the settings has no slash at its end; the function has to add it because callers
    // append "Data/Data.db" directly.
    EXPECT_EQ(ReadInstallPath(keys.path(), ini), QStringLiteral("/opt/wexo/"));
    // The quotes keep the blanks in the value, so it is the trimming in ReadInstallPath that makes
    // it empty.
    wexotest::writeFile(keys.path(), QStringLiteral("s.ini"), "[General]\nInstalledPath=\"   \"\n");
    EXPECT_EQ(ReadInstallPath(keys.path(), ini), QString());
}

TEST_F(TamselTest, CommandLineFlags)
{
    // "-AUTO" and "-HideForm" show that case is ignored, "x-autorun" that a flag is found inside a
    // longer word.
    struct { QStringList args; bool autoFlag, window; } cases[] = {
        {{}, false, true},
        {{QStringLiteral("-AUTO")}, true, true},
        {{QStringLiteral("x-autorun")}, true, true},
        {{QStringLiteral("-hideform")}, false, false},
        {{QStringLiteral("-auto"), QStringLiteral("-HideForm")}, true, false},
    };
    for (const auto& c : cases) {
        TTamsel t;
        // This file does not exist, so a search that goes on to the settings cannot pick up a real
        // installation of the user running the tests.
        t.SettingsFile = keys.file("none.ini");
        EXPECT_EQ(t.InitPatch(c.args, work.path()), 0) << c.args.join(' ').toStdString();
        EXPECT_EQ(t.AutoFlag, c.autoFlag);
        EXPECT_EQ(t.WindowFlag, c.window);
        EXPECT_EQ(t.TempFolder, work.file("Temp/"));
    }
    // no installation: the failure is prepared only with the window
    wexotest::TempWorkDir none;
    TTamsel t;
    t.SettingsFile = keys.file("none.ini");
    EXPECT_EQ(t.InitPatch({}, none.path()), 9);
    // The window is wanted by default, so the numbered text is prepared; the hidden run below
    // returns the same 9 with no text.
    EXPECT_EQ(t.FailureText, QStringLiteral("补丁升级失败[1100012108101]，请联系服务商。"));
    TTamsel hidden;
    hidden.SettingsFile = keys.file("none.ini");
    EXPECT_EQ(hidden.InitPatch({QStringLiteral("-hideform")}, none.path()), 9);
    EXPECT_TRUE(hidden.FailureText.isEmpty());
}

TEST_F(TamselTest, StatesAndPatch)
{
    // One agent for each state: S0 current, S1 with the old deduction, S2 with the old formulas,
    // S3 with both. S3 also lacks SBMXB.
    agent(QStringLiteral("S0"), pzbFile("1016"), pzbFile("1002"));
    agent(QStringLiteral("S1"), old1016("2000.00"), pzbFile("1002"));
    agent(QStringLiteral("S2"), pzbFile("1016"), kOld1002);
    agent(QStringLiteral("S3"), old1016("2000", false), kOld1002);
    const QByteArray s0Before = latest(QStringLiteral("S0"), "1001");
    TTamsel t;
    ASSERT_EQ(t.InitPatch({QStringLiteral("-auto")}, work.path()), 0);
    ASSERT_EQ(t.RunPatch(), 0) << t.FailureText.toStdString();
    QStringList states;
    for (const auto& a : t.Patcher.Agents)
        states << a.first + QLatin1Char('=') + a.second;
    // The states still show what was detected, because patching does not reset them.
    EXPECT_EQ(states, (QStringList{QStringLiteral("S0=0"), QStringLiteral("S1=1"), QStringLiteral("S2=2"), QStringLiteral("S3=3")}));
    expectNoArchiveLeft();

    // S0 untouched; 1001 replaced for every other agent; 1002 for S2 and S3
    EXPECT_EQ(latest(QStringLiteral("S0"), "1001"), s0Before);
    for (const char* a : {"S1", "S2", "S3"})
        EXPECT_EQ(latest(QLatin1String(a), "1001"), pzbFile("1001")) << a;
    EXPECT_EQ(latest(QStringLiteral("S1"), "1002"), pzbFile("1002"));
    EXPECT_EQ(latest(QStringLiteral("S2"), "1002"), pzbFile("1002"));
    EXPECT_EQ(latest(QStringLiteral("S3"), "1002"), pzbFile("1002"));
    // S2 needed no change to 1016, so it must still hold exactly what was inserted, without having
    // gone through a merge.
    EXPECT_EQ(latest(QStringLiteral("S2"), "1016"), pzbFile("1016"));
    // the merge: the agent's five values survive, the rest comes from the patch
    for (const char* a : {"S1", "S3"}) {
        pugi::xml_document d;
        const QByteArray bytes = latest(QLatin1String(a), "1016");
        ASSERT_TRUE(d.load_buffer(bytes.constData(), size_t(bytes.size()))) << a;
        pugi::xml_node r = d.document_element();
        EXPECT_STREQ(r.child("BZSSD").text().get(), "1.50");
        EXPECT_STREQ(r.child("DDZGPJGZ").text().get(), "900");
        EXPECT_STREQ(r.child("BXYFYKCBL").text().get(), "30.00");
        EXPECT_STREQ(r.child("XSFZGED").text().get(), "700.00");
        // S1 brings its own "1". S3 has none, so the merge blanks the patch's value, while the
        // element itself stays in the document, as the next check shows.
        EXPECT_STREQ(r.child("SBMXB").text().get(), QLatin1String(a) == QLatin1String("S1") ? "1" : "");
        EXPECT_TRUE(bool(r.child("SBMXB")));
        EXPECT_STREQ(r.child("YZSFYKCS").text().get(), "3500.00");
        // old1016 contains no such list, so these four rows can come from the patch document
        // alone.
        EXPECT_EQ(std::distance(r.child("YZSFYKCS_LIST").children("ROW").begin(), r.child("YZSFYKCS_LIST").children("ROW").end()), 4);
    }
    // the older versions of the documents were left alone
    TADOQuery q(DBConnection(QStringLiteral("TamselSetup")));
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT count(*) FROM pzb WHERE XMLWJ = X'00'"), q, true));
    // Four agents with three documents each have 4 * 3 = 12 older rows, all still holding the
    // single zero byte.
    EXPECT_EQ(q.Fields(0).AsInteger(), 12);
    q.Close();

    // a second run finds nothing to do and extracts nothing
    TTamsel again;
    ASSERT_EQ(again.InitPatch({QStringLiteral("-auto")}, work.path()), 0);
    // All states are now "0", so RunPatch returns before it touches the Temp folder.
    EXPECT_EQ(again.RunPatch(), 1);
    expectNoArchiveLeft();
}

// The codes of a run and their texts; every agent rolled back when one fails.
TEST_F(TamselTest, FailuresRollBackEveryAgent)
{
    {
        TTamsel t;
        ASSERT_EQ(t.InitPatch({QStringLiteral("-auto")}, work.path()), 0);
        // No agent has been inserted yet, which is a result of its own and not a failure of the
        // detection.
        EXPECT_EQ(t.RunPatch(), 2);
        EXPECT_EQ(t.FailureText, QStringLiteral("补丁升级失败[1100012108103]，请联系服务商。"));
    }
    agent(QStringLiteral("A1"), old1016("2000"), kOld1002);
    agent(QStringLiteral("A2"), old1016("2000"), kOld1002);
    // The refusal hits the second agent, after the first has been written completely. Taking each
    // of the three documents in turn makes every step of the patch fail once.
    struct { const char* name; QString trigger; } cases[] = {
        {"merged 1016 of the second agent not saved", QStringLiteral("NEW.KJYWRBM = 'A2' AND NEW.LXID = '1016'")},
        {"replaced 1002 of the second agent not saved", QStringLiteral("NEW.KJYWRBM = 'A2' AND NEW.LXID = '1002'")},
        {"replaced 1001 of the second agent not saved", QStringLiteral("NEW.KJYWRBM = 'A2' AND NEW.LXID = '1001'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger of the round before would otherwise still be there and refuse an earlier
        // step than the one meant.
        sql(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        // RAISE(ABORT) makes the UPDATE itself fail, so WriteLatestDocument reports it and the run
        // ends with 9.
        sql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON pzb WHEN %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(c.trigger));
        TTamsel t;
        ASSERT_EQ(t.InitPatch({QStringLiteral("-auto")}, work.path()), 0);
        EXPECT_EQ(t.RunPatch(), 9);
        EXPECT_EQ(t.FailureText, QStringLiteral("补丁升级失败[1100012108002]，请联系服务商。"));
        // The patch connection is closed first, so the checks read what the failed run really left
        // in the file.
        t.Close();
        EXPECT_EQ(latest(QStringLiteral("A1"), "1016"), old1016("2000"));
        EXPECT_EQ(latest(QStringLiteral("A1"), "1002"), kOld1002);
        EXPECT_EQ(latest(QStringLiteral("A1"), "1001"), kOld1001);
        expectNoArchiveLeft();
    }
    // Without the trigger, the failure below can come from the missing document alone.
    sql(QStringLiteral("DROP TRIGGER refuse"));
    // an agent without a 1016 document: detection fails before anything is extracted
    agent(QStringLiteral("A3"), QByteArray(), kOld1002);
    TTamsel t;
    ASSERT_EQ(t.InitPatch({QStringLiteral("-auto")}, work.path()), 0);
    EXPECT_EQ(t.RunPatch(), 9);
    EXPECT_EQ(t.FailureText, QStringLiteral("补丁升级失败[1100012108003]，请联系服务商。"));
    EXPECT_FALSE(QFileInfo::exists(work.file("Temp/1200012108.zip")));
    // A1 is still outdated and could have been patched, but one agent that cannot be judged stops
    // the run for all.
    EXPECT_EQ(latest(QStringLiteral("A1"), "1016"), old1016("2000"));
}

TEST_F(TamselTest, WindowlessAndWindowRuns)
{
    // windowless without agents: nothing shown
    EXPECT_EQ(RunTamsel({QStringLiteral("-auto"), QStringLiteral("-hideform")}, work.path()), 0);
    // RunPatch gives 2 here, for which RunTamsel shows nothing when there is no window.
    EXPECT_TRUE(TakeShownTips().isEmpty());
    agent(QStringLiteral("A1"), old1016("2000"), kOld1002);
    EXPECT_EQ(RunTamsel({QStringLiteral("-auto"), QStringLiteral("-hideform")}, work.path()), 0);
    // "-hideform" takes away the window but not the closing message.
    EXPECT_EQ(TakeShownTips(), QStringList{TamselSuccessText()});
    EXPECT_EQ(latest(QStringLiteral("A1"), "1002"), pzbFile("1002"));

    // the window: "升级" runs the patch, shows the success text and closes
    agent(QStringLiteral("A2"), old1016("1600"), pzbFile("1002"));
    TTamsel t;
    ASSERT_EQ(t.InitPatch({QStringLiteral("-auto")}, work.path()), 0);
    TFrm_Main w(t);
    // show() instead of exec() keeps control in the test, so it can press the button itself.
    w.show();
    QApplication::processEvents();
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    // The picture is saved only when the variable names a folder; ordinary runs skip it.
    if (!out.isEmpty())
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/tamsel_main.png")));
    // The click runs the whole patch before it returns, so its results can be checked straight
    // away.
    w.UpgradeButton()->click();
    EXPECT_EQ(TakeShownTips(), QStringList{TamselSuccessText()});
    EXPECT_FALSE(w.isVisible());
    // Closed by the window's closeEvent, since the TTamsel object is still alive at this point.
    EXPECT_FALSE(DBIsOpen(QString::fromLatin1(kTamselConnection)));
    EXPECT_EQ(latest(QStringLiteral("A2"), "1001"), pzbFile("1001"));
}

}  // namespace
