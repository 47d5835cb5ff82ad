// Multi-month declarations against the simulated authority (6013, 6024) and the packing routine
// of declaration packages.
#include "DeclarationFixture.h"
#include "f_MultiMonths.h"
#include "f_PackFiles.h"

#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "Pundle.h"
#include "Ulveth.h"
#include "CertTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


#include <pugixml.hpp>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using wexoauth::Answer;
using wexoauth::AnswerKind;
using wexoauth::AuthorityFile;
using wexoauth::MultiMonthResult;

namespace {

using wexotest::readBytes;

// The file's permission bits (-1 when it is missing).
int mode(const QString& path)
{
    // Masking with 07777 drops the file-type bits of st_mode, so a regular file readable and
    // writable by its owner alone compares equal to 0600, while a set-id or sticky bit would still
    // show as a difference.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The packing routine

class PackTest : public ExchangeTest {
protected:
    // Both files are written anew at each call, because PackAndSealFiles deletes its sources. A
    // test that packs more than once has to call this again before each pack, or the second one
    // fails on missing files.
    QStringList sources()
    {
        return { wexotest::writeFile(work.path(), "Temp/SB_0601_A.XML", "<?xml?><a>一</a>"),
            wexotest::writeFile(work.path(), "Temp/SB_0603_A.XML", "<?xml?><b>二</b>") };
    }
    // The entries of a clear zip, by bare name.
    QMap<QString, QByteArray> entries(const QString& zip)
    {
        // The map sorts by name, so a test can compare keys() with a fixed list whatever order the
        // archive holds its entries in.
        QMap<QString, QByteArray> out;
        QStringList files;
        const QString folder = work.file("Temp/open");
        // Temp/open serves every call within a test, so what an earlier archive left there is
        // cleared before the next one is unpacked.
        QDir(folder).removeRecursively();
        // An archive that does not open yields an empty map, which makes the caller's size or key
        // comparison fail.
        if (!UnZipFileList(zip, folder, files))
            return out;
        for (const QString& f : files)
            out[QFileInfo(f).fileName()] = readBytes(f);
        return out;
    }
};

// Packs the same two sources with the file key, then as a plain zip, then towards a folder that
// does not exist. What is checked each time is the state left on disk as well as the result.
TEST_F(PackTest, FileKeyPackageOpensAgainAndTheSourcesAreGone)
{
    const QStringList files = sources();
    const QString package = work.file("Temp/SB06_P.zip");
    // An older package already lies under the target name, so the checks that follow also show
    // that a successful run replaces it.
    wexotest::writeFile(work.path(), "Temp/SB06_P.zip", "older package");
    QString msg;
    ASSERT_TRUE(PackAndSealFiles(files, package, FileKeyPackSeal(TRunState::Current().Agent), msg)) << msg.toStdString();
    // A zip archive starts with the bytes "PK". Finding them here would mean that the archive was
    // put in place without being sealed.
    EXPECT_FALSE(readBytes(package).startsWith("PK")) << "sealed, not a clear zip";
    EXPECT_EQ(mode(package), 0600);
    for (const QString& f : files)
        EXPECT_FALSE(QFileInfo::exists(f));
    // QDir::Hidden is needed for the listing to include names that begin with a dot; without it a
    // hidden stage file would go unnoticed.
    EXPECT_EQ(QDir(work.file("Temp")).entryList({ "*.part" }, QDir::Files | QDir::Hidden), QStringList {})
        << "no stage is left";
    ASSERT_TRUE(OpenFileKeyPackage(package, work.file("Temp/clear.zip")));
    const auto got = entries(work.file("Temp/clear.zip"));
    EXPECT_EQ(got.keys(), (QStringList { "SB_0601_A.XML", "SB_0603_A.XML" }));
    EXPECT_EQ(got.value("SB_0603_A.XML"), QByteArray("<?xml?><b>二</b>"));

    // zip only: a plain archive
    ASSERT_TRUE(PackAndSealFiles(sources(), work.file("Temp/BLSJ.zip"), ZipOnlyPackSeal(TRunState::Current().Agent), msg));
    EXPECT_EQ(entries(work.file("Temp/BLSJ.zip")).size(), 2);
    EXPECT_EQ(mode(work.file("Temp/BLSJ.zip")), 0600);

    // a folder the package cannot be written to
    EXPECT_FALSE(PackAndSealFiles(sources(), work.file("gone/SB06_P.zip"), FileKeyPackSeal(TRunState::Current().Agent), msg));
    // The target folder "gone" is never created. The caller gets the numbered text 6402003, and
    // the stage file in Temp/ has to be removed on this path too.
    EXPECT_EQ(msg, GetLastErrMsg(6402003));
    EXPECT_EQ(QDir(work.file("Temp")).entryList({ "*.part" }, QDir::Files | QDir::Hidden), QStringList {});
}

// A run killed after the archive is made and before it is sealed: nothing clear lies under the
// package's name (nor the older package), only a stage in Temp/ that the next start clears.
TEST_F(PackTest, AKillBetweenTheArchiveAndTheSealLeavesNoClearPackage)
{
    const QString package = work.file("out/SB06_K.zip"); // outside Temp/, as a media export's
    wexotest::writeFile(work.path(), "out/SB06_K.zip", "older package");
    const QStringList files = sources();
    // The forked child starts with a copy of the fixture's state, so it can pack with the same
    // paths and agent while the parent survives to inspect the folder.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught, so no destructor or cleanup code runs in the child, just as in
        // a real kill. The hook is set after the fork and therefore exists in the child alone; the
        // parent's later pack runs without it.
        PackOnZippedForTest([] { raise(SIGKILL); });
        QString m;
        PackAndSealFiles(files, package, FileKeyPackSeal(TRunState::Current().Agent), m);
        // Reached only if the hook did not kill the child. _exit leaves without running the exit
        // handlers and static destructors copied from the parent, and a normal exit makes the
        // WIFSIGNALED check below fail.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must die between the two steps";
    EXPECT_FALSE(QFileInfo::exists(package));
    for (const QString& name : QDir(work.file("out")).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(readBytes(work.file("out/" + name)).startsWith("PK")) << name.toStdString();
    // The stage lies in Temp/ although the package belongs in out/, and its name begins with the
    // package's bare name. Exactly one is expected, readable by the owner only, since it holds the
    // archive before sealing.
    const QStringList staged = QDir(work.file("Temp")).entryList({ "SB06_K.zip*.part" }, QDir::Files);
    ASSERT_EQ(staged.size(), 1);
    EXPECT_EQ(mode(work.file("Temp/" + staged[0])), 0600);

    // the next run makes the package whole
    QString msg;
    // The same source list is used again: the sources outlive a kill at this point, because they
    // had not been deleted yet. The stage left by the dead child must not hinder the second run.
    ASSERT_TRUE(PackAndSealFiles(files, package, FileKeyPackSeal(TRunState::Current().Agent), msg)) << msg.toStdString();
    ASSERT_TRUE(OpenFileKeyPackage(package, work.file("Temp/k.zip")));
    EXPECT_EQ(entries(work.file("Temp/k.zip")).size(), 2);
}

// Runs one table of failures through the same checks: the result is false, the message fits the
// cause, the stale package is gone and so are the sources.
TEST_F(PackTest, AnyFailureLeavesNothingAtThePackagePath)
{
    const QString package = work.file("Temp/SB06_F.zip");
    // Each case packs inside its own function, so the source files and any forced failure are
    // prepared when the case runs and not while the table is built.
    struct Case {
        const char* what;
        std::function<bool(QString&)> run;
        QString message;
    };
    const QList<Case> cases {
        { "forced file-key seal failure",
            [&](QString& m) {
                // Arming the failure inside the function ties it to the pack on the next line.
                // Done while the table is built, it would be armed before the loop starts.
                PackFailNextSealForTest();
                return PackAndSealFiles(sources(), package, FileKeyPackSeal(TRunState::Current().Agent), m);
            },
            GetLastErrMsg(6402001) },
        { "a listed file missing",
            [&](QString& m) {
                return PackAndSealFiles(QStringList { work.file("Temp/none.XML") }, package, FileKeyPackSeal(TRunState::Current().Agent), m);
            },
            GetLastErrMsg(6402003) },
        { "an empty list",
            [&](QString& m) { return PackAndSealFiles({}, package, FileKeyPackSeal(TRunState::Current().Agent), m); }, GetLastErrMsg(6402003) },
        { "no certificate named for the type",
            [&](QString& m) {
                // The seal starts as a file-key seal and is switched to a certificate of type
                // 0007, for which this test sets no CertFile entry. That failure is reported with
                // a fixed text and not with a numbered message.
                TPackSeal seal = FileKeyPackSeal(TRunState::Current().Agent);
                seal.UseCertificate = true;
                seal.PKIType = "0007";
                return PackAndSealFiles(sources(), package, seal, m);
            },
            QStringLiteral("加密目标文件出错！") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A stale package is put back before each case, so its absence afterwards is the work of
        // the failing run and not of the case before.
        wexotest::writeFile(work.path(), "Temp/SB06_F.zip", "stale");
        QString msg;
        EXPECT_FALSE(c.run(msg));
        EXPECT_EQ(msg, c.message);
        EXPECT_FALSE(QFileInfo::exists(package));
        EXPECT_FALSE(QFileInfo::exists(work.file("Temp/SB_0601_A.XML"))) << "sources deleted either way";
    }
}

// Follows a certificate seal from the settings to the opened package: the type picks the CertFile
// entry, the file key must not open the result, and the matching private key must.
TEST_F(PackTest, CertificatePackageOpensWithItsKeyOnly)
{
    // Writing a placeholder makes the certs folder exist before the key and the certificate are
    // created in it.
    wexotest::writeFile(work.path(), "certs/.keep", "");
    ASSERT_TRUE(wexotest::makeCertificate(work.file("certs/a.key"), work.file("certs/a.pem"), "A0001"));
    setIni("PKI", "CertFile_0007", "certs/a.pem");
    gsPKIType = "0007";
    // The global switch is on only while CurrentPackSeal reads it. The seal keeps the choice made
    // then, so the packing below still uses the certificate although the switch is off again, and
    // later tests are not affected.
    giMDclrUseExPKI = 1;
    const TPackSeal seal = CurrentPackSeal(TRunState::Current().Agent);
    giMDclrUseExPKI = 0;
    EXPECT_TRUE(seal.UseCertificate);
    // The code follows the seal: a certificate seal reports its own type, here 0007, and the
    // file-key seal reports 0004.
    EXPECT_EQ(PackSealCode(seal), "0007");
    EXPECT_EQ(PackSealCode(FileKeyPackSeal(TRunState::Current().Agent)), "0004");

    const QString package = work.file("Temp/SB06_C.zip");
    QString msg;
    ASSERT_TRUE(PackAndSealFiles(sources(), package, seal, msg)) << msg.toStdString();
    EXPECT_EQ(mode(package), 0600);
    EXPECT_FALSE(OpenFileKeyPackage(package, work.file("Temp/x.zip"))) << "not a file-key package";
    QByteArray zip;
    // Opening takes both the private key and the certificate. The clear zip comes back in memory
    // and is written out only so that entries() can unpack it.
    ASSERT_TRUE(CaPacketDecrypt(package, work.file("certs/a.key"), work.file("certs/a.pem"), zip))
        << UlvethLastError().toStdString();
    wexotest::writeFile(work.path(), "Temp/c.zip", zip);
    EXPECT_EQ(entries(work.file("Temp/c.zip")).keys(), (QStringList { "SB_0601_A.XML", "SB_0603_A.XML" }));

    // a forced refusal of the certificate seal: no file either
    PackFailNextSealForTest();
    // The package sealed successfully above still lies at this path when the refused run begins,
    // so the check after it shows that the earlier package is removed as well.
    EXPECT_FALSE(PackAndSealFiles(sources(), package, seal, msg));
    EXPECT_EQ(msg, QStringLiteral("加密目标文件出错！"));
    EXPECT_FALSE(QFileInfo::exists(package));
}

// ---------------------------------------------------------------------------------------------
// 6013 and 6024

class MultiMonthTest : public DeclarationTest {
protected:
    // Builds three declared months around the current one. gsAccountantYM decides which month
    // seedDeclaration writes for, so it has to be set before each call: W2 becomes December 2023
    // and W3 November 2023.
    void SetUp() override
    {
        DeclarationTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check
        // the seeding would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        seedPeople();
        seedReport();
        seedShares();
        seedAgent();
        seedZhcs();
        gsAccountantYM = "202312";
        seedDeclaration("W2", { 4 });
        gsAccountantYM = "202311";
        seedDeclaration("W3", { 3 });
        // W3 starts as sent with feedback 10, the state that later results must leave alone.
        exec("UPDATE sbzb SET sbbz = 1, sbfk = 10 WHERE wysbh = 'W3'");
        // The run itself takes place in May 2024. With March 2024 as the first month declared
        // through the system, the seeded months of November to January all count as earlier ones.
        gsAccountantYM = "202405";
        gsFirstSBYF = "202403";
        gsOperatorID = "op1";
        gbSFBL = true;
    }
    void TearDown() override
    {
        // These globals outlive the test object, so they are put back before the base class takes
        // down the rest.
        gbSFBL = false;
        gsFirstSBYF.clear();
        gsOperatorID.clear();
        DeclarationTest::TearDown();
    }
    QString row(const QString& wysbh)
    {
        // Gives the three status columns as one text, for example "1/10/" for sent, feedback 10
        // and no slxh. COALESCE is needed because joining a NULL would turn the whole text into
        // NULL.
        return scalar("SELECT sbbz || '/' || sbfk || '/' || COALESCE(slxh, '') FROM sbzb WHERE wysbh = :p1", { wysbh })
            .toString();
    }
    // The declaration numbers go in as one text with a line break after each. W2 stands first on
    // purpose, so tests can see that the packages follow this order.
    bool upload(QString& msg, const QString& numbers = "W2\r\nW1\r\n") { return HttpCom(6013, msg, numbers, "", TRunState::Current()); }
    void answer(const Answer& a)
    {
        // The handler keeps its own copy of the answer, because it is called when the request
        // arrives, after this function has returned.
        server.setHandler(6013, [a](const wexoauth::ReceivedRequest&) { return a; });
    }
    static Answer code(int c)
    {
        Answer a;
        a.kind = AnswerKind::Code;
        a.code = c;
        // Emptying qqid leaves an answer that carries the code alone, whatever value the structure
        // starts with.
        a.qqid.clear();
        return a;
    }
};

// Follows an accepted run from the request to the database: the order of the files sent, the
// contents of one package, the summary of all months and the rows marked afterwards.
TEST_F(MultiMonthTest, AcceptedRunSendsOneSealedPackagePerMonthAndTheSummary)
{
    answer(code(7001));
    QString msg;
    ASSERT_TRUE(upload(msg)) << msg.toStdString();
    EXPECT_TRUE(msg.startsWith(QStringLiteral("“数据”操作完成。\r\n"))) << msg.toStdString();
    EXPECT_EQ(gsAccountantYM, "202405") << "the caller's month comes back";
    const auto req = server.lastRequest();
    EXPECT_TRUE(req.problems.isEmpty()) << req.problems.join("; ").toStdString();
    // Two months give three files: the package of W2, the package of W1, then the summary, in the
    // order of the numbers passed in.
    ASSERT_EQ(req.files.size(), 3);
    EXPECT_EQ(req.files[0].name, MultiMonthPackageName("W2"));
    EXPECT_TRUE(req.files[0].name.startsWith("SB06_W24") && req.files[0].name.endsWith(".zip"));
    EXPECT_EQ(req.files[1].name, MultiMonthPackageName("W1"));

    // the January package opens with the file key and holds the month's declaration files
    const QString sealed = wexotest::writeFile(work.path(), "out/p.zip", req.files[1].content);
    ASSERT_TRUE(OpenFileKeyPackage(sealed, work.file("out/clear.zip")));
    QStringList inside;
    ASSERT_TRUE(UnZipFileList(work.file("out/clear.zip"), work.file("out/x"), inside));
    EXPECT_EQ(inside.size(), 4) << inside.join(",").toStdString(); // taxpayers, report, foreigners, shares

    const QString summary = wexoauth::fromGbk(req.files[2].content);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(summary.toUtf8().constData()));
    const pugi::xml_node btxx = doc.child("BLGJ_HJXX").child("BTXX");
    // The parsed attribute must equal the company name with its markup characters, and the raw
    // text must show them escaped exactly once. The raw check stops before the closing ">", which
    // XML allows to stand unescaped in an attribute.
    EXPECT_STREQ(btxx.attribute("KJYWRMC").value(), QStringLiteral("测试&<公司>").toUtf8().constData());
    EXPECT_TRUE(summary.contains("测试&amp;&lt;公司")) << summary.toStdString();
    EXPECT_FALSE(summary.contains("&amp;amp;")) << "escaped once";
    QStringList rows;
    for (pugi::xml_node r : doc.child("BLGJ_HJXX").child("RECORDS").children("ROW"))
        rows << QString::fromUtf8(r.attribute("FFYF").value()) + "|" + r.attribute("SRE").value() + "|"
                + r.attribute("SJYNSE").value();
    // Each entry reads month, income, tax. December has nothing to report and still gets a row
    // with zeros; January carries 48002.00 and 3780.40.
    EXPECT_EQ(rows, (QStringList { "202312|0.00|0.00", "202401|48002.00|3780.40" }));

    // Code 7001 marks both listed months as sent with feedback 1 and gives them a declaration
    // time. W3 was not listed and keeps its old state.
    EXPECT_EQ(row("W1"), "1/1/");
    EXPECT_EQ(row("W2"), "1/1/");
    EXPECT_FALSE(scalar("SELECT COALESCE(sbsj, '') FROM sbzb WHERE wysbh = 'W1'").toString().isEmpty());
    EXPECT_EQ(row("W3"), "1/10/");
}

// Results are matched to declarations by month. Feedback 3 keeps the month as sent, while feedback
// 11 takes the sent mark back, so that W2 goes to 0/11 and W1 to 1/3.
TEST_F(MultiMonthTest, ResultFilesSetEachEarlierMonthAndListTheFailures)
{
    answer(wexoauth::multiMonthAnswer({ { "202312", "11", QStringLiteral("缺少报表") }, { "202401", "3", "" },
        { "202311", "3", "" }, { "202403", "11", QStringLiteral("已正常申报") } }));
    QString msg;
    ASSERT_TRUE(upload(msg)) << msg.toStdString();
    // Only the months with feedback 11 are listed, in the order of the answer, with 202312 written
    // out as 2023年12月. March 2024 is reported too, although it is the first declared month itself
    // and not an earlier one.
    EXPECT_EQ(msg,
        QStringLiteral("“数据”操作完成。\r\n2023年12月处理失败，原因： 缺少报表\r\n2024年03月处理失败，原因： 已正常申报"));
    EXPECT_EQ(row("W2"), "0/11/");
    EXPECT_EQ(row("W1"), "1/3/");
    EXPECT_EQ(row("W3"), "1/10/") << "a month whose feedback is 10 stays";
    EXPECT_EQ(scalar("SELECT yhm FROM sbzb WHERE wysbh = 'W1'").toString(), "op1");
}

// Without the first month declared through the system no month can be told a back-entry month:
// the results are refused, nothing is written, and the operator is told why (the upload's answer
// and the fetch alike).
TEST_F(MultiMonthTest, ResultsWithoutAFirstDeclaredMonthAreRefusedAndNothingIsWritten)
{
    const QString refused = QStringLiteral("未能确定首次申报月份，无法区分补录月份，反馈信息未处理！");
    const Answer results = wexoauth::multiMonthAnswer({ { "202312", "3", "" }, { "202401", "11", "X" } });
    // An empty value, blanks and a year without a month all fail to name a month, so each must be
    // refused in the same way.
    for (const char* first : { "", "  ", "2024" }) {
        SCOPED_TRACE(first);
        gsFirstSBYF = QLatin1String(first);
        // The fetch half of the previous pass leaves both rows at 1/1, so every pass has to start
        // again from unsent rows.
        exec("UPDATE sbzb SET sbbz = 0, sbfk = 0, slxh = '', sbsj = NULL WHERE wysbh IN ('W1', 'W2')");
        answer(results);
        QString msg;
        EXPECT_FALSE(upload(msg));
        EXPECT_TRUE(msg.contains(refused)) << msg.toStdString();
        EXPECT_EQ(row("W1"), "1/0/") << "sent, as after any answer that is not stored";
        EXPECT_EQ(row("W2"), "1/0/");

        // The fetch starts from rows already marked 1/1. If any result were stored, W2 would turn
        // to 1/3 or W1 to 0/11.
        exec("UPDATE sbzb SET sbbz = 1, sbfk = 1 WHERE wysbh IN ('W1', 'W2')");
        server.setHandler(6024, [results](const wexoauth::ReceivedRequest&) { return results; });
        EXPECT_FALSE(HttpCom(6024, msg, "W1\r\nW2\r\n", "", TRunState::Current()));
        EXPECT_TRUE(msg.startsWith(QStringLiteral("“获取反馈信息”操作出错。\r\n") + refused)) << msg.toStdString();
        EXPECT_EQ(row("W1"), "1/1/");
        EXPECT_EQ(row("W2"), "1/1/");
    }
    // With the month known the same answer is stored.
    gsFirstSBYF = "202403";
    QString msg;
    ASSERT_TRUE(HttpCom(6024, msg, "W1\r\nW2\r\n", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(row("W2"), "1/3/");
    EXPECT_EQ(row("W1"), "0/11/");
}

// The table falls into two groups. When no result was given, the months go back to 0/0 and can be
// sent again; when an answer arrived but cannot be read, they stay sent at 1/0 and none of its
// results is kept.
TEST_F(MultiMonthTest, FailuresBeforeAnAnswerResetEveryMonthAndBrokenAnswersRollBack)
{
    struct Case {
        const char* what;
        Answer answer;
        // The expected return value of the upload. An error block from the authority counts as a
        // completed call and returns true although the months are reset, so the message has to be
        // read as well.
        bool result;
        QString w1, w2;
        QString contains;
    };
    Answer http;
    http.kind = AnswerKind::HttpStatus;
    Answer refused;
    refused.kind = AnswerKind::AuthorityError;
    refused.errorCode = "9001";
    refused.errorText = QStringLiteral("系统繁忙");
    Answer malformed;
    malformed.kind = AnswerKind::AuthorityError;
    malformed.errorCode = "1001";
    malformed.errorText = QStringLiteral("请求报文错误");
    Answer notXml;
    notXml.files << AuthorityFile { "BLGJ_FKXX.xml", "not xml at all" };
    // The valid January result stands before the unreadable one. W1 staying at 1/0 and not
    // reaching 1/3 shows that the results are stored all together or not at all.
    Answer badCode = wexoauth::multiMonthAnswer({ { "202401", "3", "" }, { "202312", "1;DROP", "" } });
    Answer wrongType;
    // The content is a valid result for January, but the file declares type 21, so only the type
    // check can refuse it.
    wrongType.files << AuthorityFile { "r.xml", wexoauth::multiMonthResultFile({ { "202401", "3", "" } }, "21") };
    const QList<Case> cases {
        { "transport error", http, false, "0/0/", "0/0/", QStringLiteral("“数据”操作出错。") },
        { "authority error block 9001", refused, true, "0/0/", "0/0/", QStringLiteral("系统繁忙") },
        { "authority error block 1001", malformed, true, "0/0/", "0/0/", QStringLiteral("请求报文错误") },
        { "no result (9999)", code(9999), false, "0/0/", "0/0/", GetLastErrMsg(1004028) },
        { "result file not XML", notXml, false, "1/0/", "1/0/", GetLastErrMsg(1004029) },
        { "SFCG not a number", badCode, false, "1/0/", "1/0/", GetLastErrMsg(1004029) },
        { "WJLX not 02", wrongType, false, "1/0/", "1/0/", GetLastErrMsg(1004030) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("UPDATE sbzb SET sbbz = 0, sbfk = 0, slxh = '', sbsj = NULL WHERE wysbh IN ('W1', 'W2')");
        answer(c.answer);
        QString msg;
        EXPECT_EQ(upload(msg), c.result) << msg.toStdString();
        EXPECT_TRUE(msg.contains(c.contains)) << msg.toStdString();
        EXPECT_EQ(row("W1"), c.w1);
        EXPECT_EQ(row("W2"), c.w2);
        EXPECT_EQ(gsAccountantYM, "202405");
    }
    // a broken answer leaves no declaration time either (rolled back whole)
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sbzb WHERE sbsj IS NOT NULL AND wysbh IN ('W1','W2')").toInt(), 0);
}

// Covers the refusals that come before anything is posted: no number in the list, a number without
// a row, and a server that cannot be reached.
TEST_F(MultiMonthTest, RefusedRunsSendNothing)
{
    answer(code(7001));
    QString msg;
    EXPECT_FALSE(upload(msg, "\r\n"));
    EXPECT_TRUE(msg.contains(QStringLiteral("没有需要发送的申报表！"))) << msg.toStdString();
    // a month without a declaration row: no month is marked, nothing posted
    EXPECT_FALSE(upload(msg, "W2\r\nW404"));
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004027))) << msg.toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
    // W2 is a valid month and stands first in the list, yet it stays unmarked because of W404. All
    // the numbers have to be checked before the first row is changed.
    EXPECT_EQ(row("W2"), "0/0/");
    EXPECT_EQ(gsAccountantYM, "202405");
    // the server not reached: the upload's text of it, nothing marked
    server.stop();
    // With the server stopped the text is the one for a failed connection, which differs from the
    // text for a server that answers with an HTTP error.
    EXPECT_FALSE(upload(msg, "W2"));
    EXPECT_TRUE(msg.contains(QStringLiteral("连接税务局受理服务器失败！"))) << msg.toStdString();
    EXPECT_EQ(row("W2"), "0/0/");
}

// Fetches results for months already sent, first from a good file and then from an answer whose
// second file is broken.
TEST_F(MultiMonthTest, FeedbackFetchStoresTheResultsAndRollsBackABrokenFile)
{
    exec("UPDATE sbzb SET sbbz = 1, sbfk = 1 WHERE wysbh IN ('W1', 'W2')");
    server.setHandler(6024, [](const wexoauth::ReceivedRequest&) {
        return wexoauth::multiMonthAnswer({ { "202312", "3", "" }, { "202401", "11", "X" } });
    });
    QString msg;
    ASSERT_TRUE(HttpCom(6024, msg, "W1\r\nW2\r\n", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(msg, QStringLiteral("“获取反馈”操作完成。\r\n2024年01月处理失败，原因： X"));
    EXPECT_EQ(row("W2"), "1/3/");
    EXPECT_EQ(row("W1"), "0/11/");
    const auto req = server.lastRequest();
    EXPECT_TRUE(req.problems.isEmpty()) << req.problems.join("; ").toStdString();
    ASSERT_EQ(req.files.size(), 1);
    const QString text = wexoauth::fromGbk(req.files[0].content);
    EXPECT_TRUE(text.contains("<QQIDFK><BTXX KJYWRBM=\"A0001\"")) << text.toStdString();
    // The request names the current month 202405, not the months whose results are wanted.
    EXPECT_TRUE(text.contains("FFYF=\"202405\"") && text.contains("WJLX=\"20\"") && text.contains("FILEVERSION=\"1.02\""));
    // The two empty elements may be written in any of three ways that mean the same in XML, so the
    // test does not depend on the writer's style.
    EXPECT_TRUE(text.contains("<QQID></QQID><SLID></SLID>") || text.contains("<QQID /><SLID />")
        || text.contains("<QQID/><SLID/>"))
        << text.toStdString();

    exec("UPDATE sbzb SET sbbz = 1, sbfk = 1 WHERE wysbh IN ('W1', 'W2')");
    server.setHandler(6024, [](const wexoauth::ReceivedRequest&) {
        Answer a = wexoauth::multiMonthAnswer({ { "202312", "3", "" } }, "a.xml");
        // The first file is complete and would set W2 to 1/3. The second breaks off inside a tag,
        // so the failure comes only after a usable file.
        a.files << AuthorityFile { "b.xml", "<broken" };
        return a;
    });
    EXPECT_FALSE(HttpCom(6024, msg, "W1", "", TRunState::Current()));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("“获取反馈信息”操作出错。\r\n") + GetLastErrMsg(1004029))) << msg.toStdString();
    EXPECT_EQ(row("W2"), "1/1/") << "the first file's month rolled back with the rest";
}
