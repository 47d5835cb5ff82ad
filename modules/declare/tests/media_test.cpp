// Media declaration: the package of a declaration (name, sealed zip of GBK declaration files),
// what a failure leaves, the certificate seal, the media multi-month export; the import of a
// feedback package from disk, and the notices it may carry.
#include "DeclareFixture.h"

#include "KestrineHost.h"
#include "Noviel.h"
#include "Obrisk.h"
#include "Pundle.h"
#include "ScriptedAnswers.h"
#include "Skarn.h"
#include "Ulveth.h"
#include "c_declare_presenter.h"
#include "declare/UnitSelfDef.h"
#include "f_BusinFunc.h"
#include "f_FeedbackPackage.h"
#include "f_MediumDeclare.h"
#include "f_PackFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <pugixml.hpp>
#include <zip.h>

using namespace declaretest;

namespace {

// The identifier is A1, an underscore and 17 digits. The package names and the patterns for file
// names below rely on this shape.
const QString kW1 = QStringLiteral("A1_20120101000000001");

// A file that cannot be opened reads as empty bytes, the same as an empty file. Where that would
// hide a failure, the tests check first that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns bare names, without subfolders or hidden entries. A missing folder also gives an empty
// list, so an emptiness check on it proves nothing unless the folder is known to exist.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files);
}

// Adds an output folder and readers for finished packages to the declaration fixture. Sealing
// starts out with the file key, and a test that wants the certificate seal switches it on itself.
class Media : public DeclareTest {
protected:
    // The base set-up runs first, and the globals are set after it, so the values here are the
    // ones a test starts with. giNeedGenHZWJ is reset here too, which undoes the summary test's
    // change for later tests of this fixture.
    void SetUp() override
    {
        DeclareTest::SetUp();
        out = dir.file(QStringLiteral("out/"));
        QDir().mkpath(out);
        giMDclrUseExPKI = 0;
        giNeedGenHZWJ = 0;
    }
    // The certificate settings are process-wide, and tests here change gsPKIType to 0006, 0007 and
    // 0008. Without the reset a later test would build its package names from the wrong type.
    void TearDown() override
    {
        giMDclrUseExPKI = 0;
        gsPKIType = QStringLiteral("0004");
        DeclareTest::TearDown();
    }

    // The files of a package sealed with the file key, unpacked: bare name -> GBK-decoded text.
    QMap<QString, QString> OpenPackage(const QString& package)
    {
        // The map is keyed by bare file name, so two entries of the same name in different folders
        // of the zip would count as one.
        QMap<QString, QString> files;
        const QString zip = dir.file(QStringLiteral("open.zip"));
        // EXPECT is used because the method returns a value, and the ASSERT macros work only in
        // functions returning void. After a failure the method goes on and returns whatever it
        // could read.
        EXPECT_TRUE(OpenFileKeyPackage(package, zip));
        QStringList list;
        // The counter gives each call its own folder, opened1/, opened2/ and so on, so files of an
        // earlier package cannot be taken for those of a later one.
        const QString folder = dir.file(QStringLiteral("opened%1/").arg(++opened));
        EXPECT_TRUE(UnZipFileList(zip, folder, list));
        for (const QString& f : list) files.insert(QFileInfo(f).fileName(), FromGBK(readAll(f)));
        return files;
    }
    // Looks for the first name, in key order, that starts with SB_, the kind and an underscore;
    // 0603 matches SB_0603_A1_... An empty string means there is no such file, and the tests use
    // that as the answer for absence.
    static QString Find(const QMap<QString, QString>& files, const QString& kind)
    {
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it.key().startsWith(QStringLiteral("SB_") + kind + QLatin1Char('_'))) return it.value();
        return QString();
    }

    QString out;
    int opened = 0;
};

// ---------------------------------------------------------------------------------------------
// Export

TEST_F(Media, PackageNameCarriesTypeCountCertificatePartAndCode)
{
    // Type 0, count 1 and certificate part 0004 give _0010004: one digit for the type, two for the
    // count, four for the certificate. Type 1 with count 12 gives _1120004 below.
    const QString name = MediumPackageName(out, kW1, 0, 1);
    // The code is computed from the path with the plain name, without the type, count and
    // certificate part. It therefore has to be worked out before those are put into the name.
    const int code = getVerfifyCode(out + QStringLiteral("SB06_") + kW1 + QStringLiteral(".zip"), 1, false);
    EXPECT_EQ(name, out + QStringLiteral("SB06_") + kW1 + QStringLiteral("_0010004") + QString::number(code) +
                        QStringLiteral(".zip"));
    gsPKIType = QStringLiteral("0006");  // without the certificate seal the part stays "0004"
    EXPECT_TRUE(MediumPackageName(out, kW1, 1, 12).contains(QStringLiteral("_1120004")));
    gsPKIType = QStringLiteral("0007");
    // AdjustPackageName puts twelve digits between SB06_ and the rest, with no underscore after
    // them: SB06_A1_... becomes SB06_212000000000A1_... The expected value drops the first five
    // characters, SB06_, and puts the longer start in their place.
    EXPECT_EQ(QFileInfo(AdjustPackageName(name)).fileName(),
              QStringLiteral("SB06_212000000000") + QFileInfo(name).fileName().mid(5));
    EXPECT_EQ(QFileInfo(AdjustPackageName(name)).path(), QFileInfo(name).path());
}

// Exports the agent and report files together, opens the package again and checks names, XML and
// content. The files are compared as decoded text, so a wrong encoding shows up as wrong
// characters.
TEST_F(Media, PackageHoldsTheDeclarationFilesAsGbkEscapedOnce)
{
    // The ampersand must become &amp; once. Escaping the value a second time would give &amp;amp;,
    // which is looked for separately below.
    gsCurrentEnterpriseName = QStringLiteral("甲&乙公司");
    Declaration(kW1, 0, 0, 0, {1, 3});
    ReportRow(kW1, QStringLiteral("110101198001010011"), QStringLiteral("201112"), 9000, 345);
    // The rows go in as 201112, 201110, 201111, which is neither ascending nor descending. The
    // order found in the file must therefore come from the export and not from the inserts.
    ReportRow(kW1, QStringLiteral("110101198001010022"), QStringLiteral("201110"), 5000, 0, 2);
    ReportRow(kW1, QStringLiteral("110101198001010033"), QStringLiteral("201111"), 5000, 0, 2);
    // The rate is stored as a percentage and written as a fraction, so 20 has to appear as
    // SL="0.2".
    Exec(QStringLiteral("UPDATE kjsdsbgb SET sl = 20"));
    const QString package = MediumPackageName(out, kW1, 0, 1);
    QString message;
    ASSERT_TRUE(ExportMediumBatch(TRunState::Current(), package, mkAgent | mkReport, kW1, 0, 1, message, false)) << message.toStdString();
    ASSERT_TRUE(QFileInfo::exists(package));
    // A plain zip starts with the bytes PK. The existence check before this is needed because a
    // missing file reads as empty and would pass as well.
    EXPECT_NE(readAll(package).left(2), QByteArray("PK")) << "the package is sealed";

    const QMap<QString, QString> files = OpenPackage(package);
    EXPECT_EQ(files.size(), 2);
    for (auto it = files.begin(); it != files.end(); ++it) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^SB_06\\d\\d_A1_\\d{17}\\.XML$")).match(it.key()).hasMatch())
            << it.key().toStdString();
        pugi::xml_document doc;
        // What is parsed is the text after the first '>', so the XML declaration naming GBK is
        // left out of the UTF-8 bytes handed to pugixml.
        EXPECT_TRUE(doc.load_string(it.value().section(QLatin1Char('>'), 1).toUtf8().constData())) << it.key().toStdString();
        EXPECT_STREQ(doc.document_element().name(), "DZSBB");
    }
    const QString report = Find(files, QStringLiteral("0603"));
    ASSERT_FALSE(report.isEmpty());
    EXPECT_TRUE(report.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>")));
    EXPECT_TRUE(report.contains(QStringLiteral("KJYWRMC=\"甲&amp;乙公司\"")));
    EXPECT_FALSE(report.contains(QStringLiteral("&amp;amp;")));
    EXPECT_TRUE(Find(files, QStringLiteral("0601")).contains(QStringLiteral("甲&amp;乙公司")));
    // Newest month first, the self-check months with SBLX 2.
    const qsizetype m12 = report.indexOf(QStringLiteral("<RECORD FFYF=\"201112\""));
    // The SBLX="2" in the search text makes this stand for the self-check rows, whose last
    // ReportRow argument is 2.
    const qsizetype m11 = report.indexOf(QStringLiteral("<RECORD FFYF=\"201111\" SBLX=\"2\""));
    const qsizetype m10 = report.indexOf(QStringLiteral("<RECORD FFYF=\"201110\" SBLX=\"2\""));
    // indexOf gives -1 for a missing record. As the chain starts with m12 >= 0 and climbs
    // strictly, it also proves that the other two records exist.
    EXPECT_TRUE(m12 >= 0 && m12 < m11 && m11 < m10) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("SL=\"0.2\"")));
    // The filter matches on .XML, so other files may stay in Temp without failing the test.
    EXPECT_TRUE(filesIn(dir.file(QStringLiteral("Temp"))).filter(QStringLiteral(".XML")).isEmpty())
        << "the declaration files are removed once packed";
}

// Writes 501 rows for one month and counts them again after unpacking, so a row lost or a tag
// broken anywhere in a long report is noticed.
TEST_F(Media, FiveHundredAndOneReportRowsFormOneValidFile)
{
    Declaration(kW1, 0, 0);
    // The inserts share one transaction, which has to be committed before the export reads the
    // rows.
    ASSERT_TRUE(DBBeginTran());
    // The counter is padded to five digits, 00000 to 00500, which makes 501 different 18-character
    // numbers.
    for (int i = 0; i < 501; ++i)
        ReportRow(kW1, QStringLiteral("1101011980010%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("201112"),
                  5000 + i, 10);
    ASSERT_TRUE(DBCommit());
    const QString package = MediumPackageName(out, kW1, 0, 1);
    QString message;
    ASSERT_TRUE(ExportMediumBatch(TRunState::Current(), package, mkReport, kW1, 0, 1, message, false)) << message.toStdString();
    const QString report = Find(OpenPackage(package), QStringLiteral("0603"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(report.toUtf8().constData()));
    // The path gathers ROW elements from every RECORD, so the count holds however the rows are
    // divided among records.
    EXPECT_EQ(doc.select_nodes("/DZSBB/SB_KJGRSDSBGB/RECORDS/RECORD/ROW").size(), 501u);
}

TEST_F(Media, ReportRowsCarryTheMonthlyAndYearlyHousingFundCaps)
{
    gsSDYF = QStringLiteral("201112");
    // The average wage of 4000 comes from this configuration row, dated in the month set in
    // gsSDYF. Both caps checked below are derived from it.
    Exec(QStringLiteral("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ) VALUES ('1016', 'A1', '2011-12-01', "
                        "'<ZHCS><DDZGPJGZ>4000</DDZGPJGZ></ZHCS>')"));
    Declaration(kW1, 0, 0);
    ReportRow(kW1, QStringLiteral("110101198001010011"), QStringLiteral("201112"), 9000, 345);
    ReportRow(kW1, QStringLiteral("110101198001010022"), QStringLiteral("201112"), 90000, 345);
    Exec(QStringLiteral("UPDATE kjsdsbgb SET zfgjj = 2000 WHERE zzhm = '110101198001010011'"));
    // Both amounts lie above their caps, so the cap is what must be written: 2000 is cut to 1440
    // and 20000 to 17280. The second row gets the yearly figure because its sdxm is 0106; under
    // the monthly cap it too would be cut to 1440.
    Exec(QStringLiteral("UPDATE kjsdsbgb SET zfgjj = 20000, sdxm = '0106' WHERE zzhm = '110101198001010022'"));
    const QString package = MediumPackageName(out, kW1, 0, 1);
    QString message;
    ASSERT_TRUE(ExportMediumBatch(TRunState::Current(), package, mkReport, kW1, 0, 1, message, false)) << message.toStdString();
    const QString report = Find(OpenPackage(package), QStringLiteral("0603"));
    // 3 x 4000 x 0.12 a month, twelve of them a year; the row keeps its own amount in ZFGJJ.
    EXPECT_TRUE(report.contains(QStringLiteral("ZFGJJ=\"2000\""))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("ZYKCZFGJJ=\"1440\""))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("ZYKCZFGJJ=\"17280\""))) << report.toStdString();
}

// Makes the report writer fail on one value and checks that the package and the declaration files
// are both gone. Two kinds are requested, so the clean-up must also cover what the other kind had
// written.
TEST_F(Media, AFailingWriterLeavesNoPackageAndNoFiles)
{
    Declaration(kW1, 0, 0, 0, {1, 3});
    ReportRow(kW1, QStringLiteral("110101198001010011"), QStringLiteral("201112"), 9000, 345);
    // The four bytes after the first character are the UTF-8 form of an emoji, which GBK cannot
    // represent. The conversion fails instead of writing a substitute, and the message names GBK.
    Exec(QStringLiteral("UPDATE kjsdsbgb SET nsrxm = :p1"), {QString::fromUtf8("张\xF0\x9F\x98\x80")});
    const QString package = MediumPackageName(out, kW1, 0, 1);
    QString message;
    EXPECT_FALSE(ExportMediumBatch(TRunState::Current(), package, mkAgent | mkReport, kW1, 0, 1, message, false));
    EXPECT_TRUE(message.contains(QStringLiteral("GBK"))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_TRUE(filesIn(dir.file(QStringLiteral("Temp"))).filter(QStringLiteral(".XML")).isEmpty())
        << filesIn(dir.file(QStringLiteral("Temp"))).join(' ').toStdString();
}

TEST_F(Media, WithoutTheInstallationsOwnKeyNoPackageIsSealedAndTheReasonIsGiven)
{
    Declaration(kW1, 0, 0);
    ReportRow(kW1, QStringLiteral("110101198001010011"), QStringLiteral("201112"), 9000, 345);
    // An ordinary file stands where the key path needs a folder, so the keys folder cannot be
    // created beneath it. This works whatever rights the test runs with.
    const QString blocker = wexotest::writeFile(dir.path(), QStringLiteral("blocker"), "a file, not a folder");
    SkarnSetKeyFilePath(blocker + QStringLiteral("/keys/skarn.key"));
    const QString package = MediumPackageName(out, kW1, 0, 1);
    QString message;
    EXPECT_FALSE(ExportMediumBatch(TRunState::Current(), package, mkReport, kW1, 0, 1, message, false));
    // The key path is put back before the results are examined. The export above is checked with
    // EXPECT, which does not leave the test, so this line is reached even when that check fails.
    SkarnSetKeyFilePath(dir.file(QStringLiteral("keys/skarn.key")));
    EXPECT_TRUE(message.contains(QStringLiteral("本机密钥文件无法保存"))) << message.toStdString();
    // The message must name the folder that could not be used, written with the platform's own
    // separators, so the user can find it.
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(blocker + QStringLiteral("/keys")))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_TRUE(filesIn(out).isEmpty()) << filesIn(out).join(' ').toStdString();
}

TEST_F(Media, SummaryFilesStayInTempOutsideThePackage)
{
    // Turns on the summary files, which the fixture leaves off. The kjsbhzb row inserted below
    // supplies their content.
    giNeedGenHZWJ = 1;
    Declaration(kW1, 0, 0);
    ReportRow(kW1, QStringLiteral("110101198001010011"), QStringLiteral("201112"), 9000, 345);
    Exec(QStringLiteral("INSERT INTO kjsbhzb (kjywrbm, wysbh, hzxmbm, ffyf, nsrs, jsje, sk, bs) VALUES "
                        "('A1', :p1, '0100', '201112', 1, 9000, 345, 0)"),
         {kW1});
    const QString package = MediumPackageName(out, kW1, 0, 1);
    QString message;
    ASSERT_TRUE(ExportMediumBatch(TRunState::Current(), package, mkReport, kW1, 0, 1, message, false)) << message.toStdString();
    // An empty result means the package has no 0616 file. The following lines look for the same
    // kind in Temp, so the test cannot pass merely because no summary was written.
    EXPECT_TRUE(Find(OpenPackage(package), QStringLiteral("0616")).isEmpty());
    const QStringList temp = filesIn(dir.file(QStringLiteral("Temp"))).filter(QStringLiteral("SB_0616_A1_"));
    // ASSERT stops the test here, because first() must not be called on an empty list.
    ASSERT_EQ(temp.size(), 1);
    const QString text = FromGBK(readAll(dir.file(QStringLiteral("Temp/")) + temp.first()));
    EXPECT_TRUE(text.contains(QStringLiteral("WJLX=\"16\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("HZXMBM=\"0100\"")));
}

// The media way of the page: a forced seal failure leaves no package and the bookkeeping as it
// was, also for a declaration already sent over the network; success records it as sent.
TEST_F(Media, PageExportRecordsOnlyASealedPackage)
{
    // The declaration starts as already sent, with sbfs at 0. A failed media export must leave
    // both the state and the sending way alone.
    Declaration(kW1, 1, 0);
    ReportRow(kW1, QStringLiteral("110101198001010011"), QStringLiteral("201112"), 9000, 345);
    TDeclarePresenter page(TRunState::Current());
    page.SendMethod = 1;
    // The row gets the full number of columns and only the cells needed here are filled; the
    // others stay invalid variants.
    QVariantList row(colCount);
    row[colReportName] = declaretables::Report;
    row[colWysbh] = kW1;
    row[colDeclareStatus] = QStringLiteral("接收成功");
    page.Rows << row;

    // The folder answer has to be queued before the click, because the page asks for it while
    // handling the click.
    ScriptedAnswers::push(out);
    // The forced failure applies to the next seal only, so the second click further down seals
    // normally without anything being switched back.
    PackFailNextSealForTest();
    page.DeclareClicked();
    EXPECT_TRUE(filesIn(out).isEmpty()) << filesIn(out).join(' ').toStdString();
    EXPECT_EQ(State(kW1), QStringLiteral("1/0/0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sbfs FROM sbzb WHERE wysbh = :p1"), {kW1}).toInt(), 0);
    EXPECT_EQ(page.Cell(0, colDeclareStatus), QStringLiteral("接收成功"));
    EXPECT_TRUE(page.ButtonsEnabled);

    // The state is set back to unsent, so the 1/0/0 expected after the second click can only have
    // been written by that click. Without this it would be left over from the set-up.
    Exec(QStringLiteral("UPDATE sbzb SET sbbz = 0"));
    ScriptedAnswers::push(out);
    page.DeclareClicked();
    ASSERT_EQ(filesIn(out).size(), 1);
    EXPECT_TRUE(filesIn(out).first().startsWith(QStringLiteral("SB06_") + kW1 + QStringLiteral("_001")));
    EXPECT_EQ(State(kW1), QStringLiteral("1/0/0"));
    // sbfs was 0 after the failed attempt and is 1 now, which records that the declaration went
    // out by the media way.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sbfs FROM sbzb WHERE wysbh = :p1"), {kW1}).toInt(), 1);
}

TEST_F(Media, CertificateSealOpensWithItsKeyAndARefusedCertificateWritesNothing)
{
    const QString key = dir.file(QStringLiteral("cert/key.pem")), cert = dir.file(QStringLiteral("cert/cert.pem"));
    QDir().mkpath(dir.file(QStringLiteral("cert")));
    QProcess openssl;
    // Makes a throwaway self-signed certificate and a key without a passphrase, so nothing prompts
    // for input. The certificate is valid for two days.
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                              key, QStringLiteral("-out"), cert, QStringLiteral("-subj"),
                                              QStringLiteral("/CN=agent"), QStringLiteral("-days"), QStringLiteral("2")});
    // waitForFinished also returns false when the program could not be started, so a machine
    // without openssl skips the test and does not fail it. The wait ends after 60 seconds.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) GTEST_SKIP() << "openssl is not at hand";
    // The certificate is looked up by type: the ini key ends in the value of gsPKIType. Type 0008
    // has no such entry, and the last part of the test relies on that.
    WriteIniValueString(gsSysConfigFile, QStringLiteral("PKI"), QStringLiteral("CertFile_0007"), cert);
    giMDclrUseExPKI = 1;
    gsPKIType = QStringLiteral("0007");
    Declaration(kW1, 0, 0);
    ReportRow(kW1, QStringLiteral("110101198001010011"), QStringLiteral("201112"), 9000, 345);
    const QString package = AdjustPackageName(MediumPackageName(out, kW1, 0, 1));
    EXPECT_TRUE(QFileInfo(package).fileName().startsWith(QStringLiteral("SB06_212000000000A1_")));
    EXPECT_TRUE(QFileInfo(package).fileName().contains(QStringLiteral("_0010007")));
    QString message;
    ASSERT_TRUE(ExportMediumBatch(TRunState::Current(), package, mkReport, kW1, 0, 1, message, false)) << message.toStdString();
    QByteArray plain;
    // Decrypting with the matching private key shows that the certificate was really used. The
    // first two bytes then show that the content is the zip itself.
    ASSERT_TRUE(CaPacketDecrypt(package, key, cert, plain)) << UlvethLastError().toStdString();
    EXPECT_EQ(plain.left(2), QByteArray("PK"));

    gsPKIType = QStringLiteral("0008");  // no certificate named for this type
    // The refused package has its own name, because it carries 0008, so the file of the successful
    // export cannot be mistaken for it.
    const QString refused = MediumPackageName(out, kW1, 0, 1);
    EXPECT_FALSE(ExportMediumBatch(TRunState::Current(), refused, mkReport, kW1, 0, 1, message, false));
    EXPECT_EQ(message, QStringLiteral("加密目标文件出错！"));
    EXPECT_FALSE(QFileInfo::exists(refused));
}

// ---------------------------------------------------------------------------------------------
// Media multi-month

class MediaMonths : public Media {
protected:
    // Creates one unsent declaration with one report row for each month. The identifier is 16
    // fixed digits plus the month's last digit, so 201107 gives ...7; a further month ending in 7,
    // 8 or 9 would collide.
    void SetUp() override
    {
        Media::SetUp();
        gbSFBL = true;
        const QString saved = gsAccountantYM;
        for (const QString& m : months) {
            // The accounting month is a global, so it is switched before the rows of that month
            // are made. The saved value goes back afterwards, and the list of back-entry months is
            // filled last.
            gsAccountantYM = m;
            Declaration(QStringLiteral("A1_2012010100000000") + m.right(1), 0, 0);
            ReportRow(QStringLiteral("A1_2012010100000000") + m.right(1), QStringLiteral("110101198001010011"), m, 5000,
                      10);
        }
        gsAccountantYM = saved;
        glsSDYF = months;
    }
    // The month list is global, so it is emptied here to keep later tests from seeing back-entry
    // months.
    void TearDown() override
    {
        glsSDYF.clear();
        Media::TearDown();
    }
    // Stands in for the folder chooser: it hands over the output folder and reports that the user
    // agreed. It captures this, so it must not be kept beyond the test.
    std::function<bool(QString&)> Out()
    {
        return [this](QString& folder) {
            folder = out;
            return true;
        };
    }
    const QStringList months{QStringLiteral("201107"), QStringLiteral("201108"), QStringLiteral("201109")};
};

TEST_F(MediaMonths, ThreeMonthsGiveThreeInnerPackagesAndThreeIndexRows)
{
    // The export deals with several months while the accounting month is one global value. It must
    // read the same afterwards, on the failing way too, as a later test checks.
    const QString before = gsAccountantYM;
    QStringList lines;
    QString outer;
    ASSERT_TRUE(ExportMediumMonths(TRunState::Current(), Out(), lines, outer, false)) << lines.join('|').toStdString();
    EXPECT_EQ(gsAccountantYM, before);
    ASSERT_TRUE(QFileInfo(outer).fileName().startsWith(QStringLiteral("BLSJ_A1_")));
    QStringList inner;
    ASSERT_TRUE(UnZipFileList(outer, dir.file(QStringLiteral("outer/")), inner));
    // The filter runs over full paths, hence the slash at its start. These names have a single run
    // of digits after A1_, unlike a package exported alone, which has _0010004 as a part of its
    // own.
    EXPECT_EQ(inner.filter(QRegularExpression(QStringLiteral("/SB06_A1_\\d+4\\d+\\.zip$"))).size(), 3);
    const QString index = FromGBK(readAll(dir.file(QStringLiteral("outer/BLGJ_HJXX.XML"))));
    // The space after <ROW keeps an element such as <ROWS> from being counted.
    EXPECT_EQ(index.count(QStringLiteral("<ROW ")), 3) << index.toStdString();
    for (const QString& m : months) EXPECT_EQ(State(QStringLiteral("A1_2012010100000000") + m.right(1)), "1/0/0");
}

TEST_F(MediaMonths, MonthsWithoutOpenDeclarationsPackTheIndexAlone)
{
    // The fixture made no declaration for 201101. A month without data is not an error: the export
    // succeeds and its index has no rows.
    glsSDYF = QStringList{QStringLiteral("201101")};
    QStringList lines;
    QString outer;
    ASSERT_TRUE(ExportMediumMonths(TRunState::Current(), Out(), lines, outer, false)) << lines.join('|').toStdString();
    QStringList inner;
    ASSERT_TRUE(UnZipFileList(outer, dir.file(QStringLiteral("outer/")), inner));
    ASSERT_EQ(inner.size(), 1);
    EXPECT_TRUE(inner.first().endsWith(QStringLiteral("/BLGJ_HJXX.XML")));
    EXPECT_FALSE(FromGBK(readAll(inner.first())).contains(QStringLiteral("<ROW")));
}

TEST_F(MediaMonths, AFailingMonthLeavesNoOuterPackageAndNoMonthRecorded)
{
    const QString before = gsAccountantYM;
    // One seal fails out of the several that three months need. Even so, no month may be recorded
    // as sent and nothing may be left in the output folder.
    PackFailNextSealForTest();
    QStringList lines;
    QString outer;
    EXPECT_FALSE(ExportMediumMonths(TRunState::Current(), Out(), lines, outer, false));
    EXPECT_TRUE(filesIn(out).isEmpty());
    EXPECT_EQ(gsAccountantYM, before);
    for (const QString& m : months) EXPECT_EQ(State(QStringLiteral("A1_2012010100000000") + m.right(1)), "0/0/0");
}

// ---------------------------------------------------------------------------------------------
// Feedback package import

class FeedbackImport : public Media {
protected:
    // Builds a feedback document for kW1 with the kind as the element around the body. The three
    // values go in through one arg call, so a percent sign with a digit in the body would not be
    // replaced by a later step.
    static QByteArray Part(const QString& kind, const QString& body)
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DZSBB><%1><WYSBH>%2</WYSBH><BTXX "
                              "KJYWRBM=\"A1\" FFYF=\"201112\"/>%3</%1></DZSBB>")
            .arg(kind, kW1, body)
            .toUtf8();
    }
    // Declaration feedback; once imported it is the row that Stored(0) counts.
    static QByteArray Sbfk() { return Part(QStringLiteral("SBFK"), QStringLiteral("<FKXX>受理</FKXX><SBLX>0</SBLX><SBCS>1</SBCS><SFCG>1</SFCG>")); }
    // Deduction feedback, counted by Stored(1). Its values carry the month in XXFFYF, so they
    // belong to 201112.
    static QByteArray Kkfk()
    {
        return Part(QStringLiteral("KKFK"), QStringLiteral("<SFCG>1</SFCG><SBCS>1</SBCS><FKXX XXFFYF=\"201112\">已扣款</FKXX>"
                                                           "<YKKHJ XXFFYF=\"201112\">345</YKKHJ><YKJE XXFFYF=\"201112\">345</YKJE>"));
    }
    // Holds no WYSBH, so it cannot be matched to a declaration. A package with nothing but this
    // and a head file is refused.
    static QByteArray Wjryxx() { return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DZSBB><WJRYXX/></DZSBB>"); }

    // A package of the entries (name -> bytes, in order) under `name` in `folder`; sealed with
    // the file key unless `clear`.
    QString Package(const QList<QPair<QString, QByteArray>>& entries, const QString& name, bool clear = false,
                    QString folder = QString())
    {
        if (folder.isEmpty()) folder = dir.file(QStringLiteral("fk/"));
        QDir().mkpath(folder);
        const QString zipPath = dir.file(QStringLiteral("raw%1.zip").arg(++raw));
        int err = 0;
        // The zip is written with libzip directly, so entry names go in exactly as given. This
        // lets a test make a package with a climbing name such as ../evil.xml.
        zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        EXPECT_NE(z, nullptr);
        // zip_source_buffer does not copy the bytes; they are read in zip_close. The list keeps
        // them alive until then, and its elements do not move when more are added, as those of a
        // growing vector could.
        std::list<QByteArray> keep;
        for (const auto& [entry, bytes] : entries) {
            keep.push_back(bytes);
            zip_source_t* s = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
            zip_file_add(z, entry.toUtf8().constData(), s, ZIP_FL_OVERWRITE);
        }
        EXPECT_EQ(zip_close(z), 0);
        const QString target = folder + name;
        // QFile::copy refuses to overwrite, so an older package of the same name has to go first.
        // One test uses the same name twice.
        QFile::remove(target);
        // The clear switch changes the content and not the name. The caller must pass a name whose
        // crypt code agrees, such as 0010006X for a clear package.
        if (clear) EXPECT_TRUE(QFile::copy(zipPath, target));
        else EXPECT_EQ(CommonEncryptFile(zipPath, target, SkarnFileKey(), 1), 0);
        return target;
    }
    // The default part reads as type 0, count 01, crypt code 0004 and a check character.
    static QString Name(const QString& part = QStringLiteral("0010004X")) { return QStringLiteral("FK_") + kW1 + QLatin1Char('_') + part + QStringLiteral(".zip"); }

    // The month that the import reports is dropped here. Without a notices argument the import
    // gets a null pointer, as most of these tests do.
    bool Import(const QString& package, QStringList& messages, TNoticeHandOver* notices = nullptr)
    {
        QString month;
        return ImportFeedbackPackage(TRunState::Current(), package, messages, month, notices);
    }
    // Counts the stored feedback rows of kW1 for one category: 0 for the declaration, 1 for the
    // deduction.
    int Stored(int fklb) { return Scalar(QStringLiteral("SELECT count(*) FROM fkb WHERE wysbh = :p1 AND fklb = :p2"), {kW1, fklb}).toInt(); }
    int raw = 0;
};

TEST_F(FeedbackImport, PackagesAsATable)
{
    Declaration(kW1, 1, 0);
    ReportRow(kW1, QStringLiteral("110101198001010011"), QStringLiteral("201112"), 9000, 345);
    const QByteArray head("<?xml version=\"1.0\"?><DZSBB><HEAD/></DZSBB>");
    struct Case {
        const char* what;
        QList<QPair<QString, QByteArray>> entries;
        QString name;
        bool ok;
        QString message;  // expected among the messages ("" for none)
        bool stored;      // declaration and deduction feedback stored
    };
    // In the first two cases the name disagrees with the content: 002 announces two declarations
    // and 101 gives type 1. The count is not the number of zip entries, since a head and two
    // feedback files for kW1 pass under 01.
    const QList<Case> cases{
        {"wrong count in the name", {{"a.xml", Sbfk()}}, Name(QStringLiteral("0020004X")), false, GetLastErrMsg(1004079), false},
        {"wrong type in the name", {{"a.xml", Sbfk()}}, Name(QStringLiteral("1010004X")), false, GetLastErrMsg(1004079), false},
        {"a stray text file", {{"a.xml", Sbfk()}, {"readme.txt", "hello"}}, Name(), false, QStringLiteral("存在不正确的反馈文件!"), false},
        {"a climbing entry", {{"a.xml", Sbfk()}, {"../evil.xml", Sbfk()}}, Name(), false, GetLastErrMsg(6405002), false},
        {"head and foreigners only", {{"SB_HEAD.xml", head}, {"w.xml", Wjryxx()}}, Name(), false, GetLastErrMsg(6405005), false},
        {"any zip order", {{"SB_HEAD.xml", head}, {"k.xml", Kkfk()}, {"s.xml", Sbfk()}}, Name(), true, GetLastErrMsg(6405015), true},
        {"capital .XML names", {{"K.XML", Kkfk()}, {"S.XML", Sbfk()}}, Name(), true, GetLastErrMsg(6405001), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so rows stored by an earlier case are removed and the
        // declaration is set back to sent without feedback. Otherwise a refused package could
        // appear to have been stored.
        Exec(QStringLiteral("DELETE FROM fkb"));
        Exec(QStringLiteral("UPDATE sbzb SET sbbz = 1, sbfk = 0, kkfk = 0"));
        QStringList messages;
        const QString package = Package(c.entries, c.name);
        const QByteArray before = readAll(package);
        EXPECT_EQ(Import(package, messages), c.ok) << messages.join('|').toStdString();
        if (!c.message.isEmpty()) EXPECT_TRUE(messages.contains(c.message)) << messages.join('|').toStdString();
        // True needs both kinds of feedback. In the refused cases this shows that a valid part
        // beside the bad one was not stored as a complete pair.
        EXPECT_EQ(Stored(0) > 0 && Stored(1) > 0, c.stored) << messages.join('|').toStdString();
        EXPECT_EQ(readAll(package), before) << "the chosen package is never changed";
        // Packages are unpacked in a tmpZip folder under Temp, so ../evil.xml would land directly
        // in Temp.
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Temp/evil.xml"))));
        // The working folder must be gone after a refusal as well as after a success.
        EXPECT_TRUE(QDir(dir.file(QStringLiteral("Temp"))).entryList({QStringLiteral("tmpZip*")}, QDir::Dirs).isEmpty());
    }
}

TEST_F(FeedbackImport, ClearPackageAndReadOnlySourceFolder)
{
    Declaration(kW1, 1, 0);
    QStringList messages;
    // Crypt code 0006: read as it is.
    const QString clear = Package({{"s.xml", Sbfk()}}, Name(QStringLiteral("0010006X")), true);
    EXPECT_TRUE(Import(clear, messages)) << messages.join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(clear));
    EXPECT_EQ(Stored(0), 1);

    // A sealed package on read-only media: the clear copy goes to Temp/.
    Exec(QStringLiteral("DELETE FROM fkb"));
    const QString ro = dir.file(QStringLiteral("ro/"));
    // The package is written before the folder loses its write permission, since Package creates
    // files there itself.
    const QString sealed = Package({{"s.xml", Sbfk()}}, Name(), false, ro);
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    messages.clear();
    EXPECT_TRUE(Import(sealed, messages)) << messages.join('|').toStdString();
    // The folder must still hold just the sealed file, so no clear copy was left beside the
    // source.
    EXPECT_EQ(filesIn(ro), QStringList{QFileInfo(sealed).fileName()});
    // Write permission is given back so that the temporary folder can be removed when the test
    // ends.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(Stored(0), 1);
}

TEST_F(FeedbackImport, MultiMonthPackageSealedOrRefusedByItsName)
{
    const QByteArray answer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BLGJ_FKXX><BTXX KJYWRBM=\"A1\" WJLX=\"02\"/><RECORDS>"
        "<ROW FFYF=\"201101\" SFCG=\"10\"/></RECORDS></BLGJ_FKXX>";
    QStringList messages;
    gsFirstSBYF = QStringLiteral("201102");   // as back-entry mode has it
    // Third part: 17-digit time, crypt type 4, a check character.
    const QString sealed = Package({{"SB_HEAD.xml", "<x/>"}, {"fk.xml", answer}},
                                   QStringLiteral("BLFK_A1_2012010100000000049.zip"));
    EXPECT_TRUE(ImportMultiMonthPackage(gsCurrentEnterpriseId, sealed, messages)) << messages.join('|').toStdString();
    // value(0) gives an empty string when there are no messages, so a silent failure shows up as a
    // failed comparison and not as an access outside the list.
    EXPECT_EQ(messages.value(0), QStringLiteral("更新反馈信息成功！"));
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("Temp"))).entryList({QStringLiteral("tmpZip*")}, QDir::Dirs).isEmpty());

    messages.clear();
    // The enterprise part between the two underscores is empty, so the name is refused although
    // the content is the same valid answer.
    const QString misnamed = Package({{"fk.xml", answer}}, QStringLiteral("BLFK__2012010100000000049.zip"));
    EXPECT_FALSE(ImportMultiMonthPackage(gsCurrentEnterpriseId, misnamed, messages));
    EXPECT_EQ(messages.value(0), GetLastErrMsg(1004079));

    messages.clear();
    // This name is a good one, already accepted above, so the refusal can only be due to the entry
    // that climbs out of the folder.
    const QString climbing = Package({{"../fk.xml", answer}}, QStringLiteral("BLFK_A1_2012010100000000049.zip"));
    EXPECT_FALSE(ImportMultiMonthPackage(gsCurrentEnterpriseId, climbing, messages));
    EXPECT_EQ(messages.value(0), GetLastErrMsg(6405002));
}

// ---------------------------------------------------------------------------------------------
// Notices

class Notices : public FeedbackImport {
protected:
    // The module is looked for in the program's own folder. If it is not found, the ASSERT ends
    // the set-up and Google Test does not run the test body.
    void SetUp() override
    {
        FeedbackImport::SetUp();
        KestrineHost::SetModuleSearchPath({QCoreApplication::applicationDirPath()});
        ASSERT_FALSE(NovielModuleFile().isEmpty()) << "the notice module is built beside the tests";
        cookie = dir.file(QStringLiteral("NovielCookie.ini"));
    }
    // Returns a clear zip as bytes so that it can become an entry of another zip. The counter
    // gives every zip its own file name.
    QByteArray Zip(const QList<QPair<QString, QByteArray>>& entries)
    {
        return readAll(Package(entries, QStringLiteral("z%1.zip").arg(++zips), true, dir.file(QStringLiteral("zips/"))));
    }
    // TZGGXX.zip: one notice package stamped `stamp` whose index lists the rows; a row with
    // content gets its content package.
    QByteArray NoticesPackage(const QString& stamp, const QStringList& ids, const QStringList& withContent)
    {
        QString index = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT>");
        QList<QPair<QString, QByteArray>> inner;
        // An id missing from withContent is still listed in the index but gets no zip, which is
        // how a test makes a notice without content.
        for (const QString& id : ids) {
            index += QStringLiteral("<ROW id=\"%1\" subject=\"公告%1\" gbsj=\"2012-01-05\" xxdldm=\"01\" xxxlmc=\"通知\" "
                                    "filename=\"n.htm\"/>")
                         .arg(id.toHtmlEscaped());
            if (withContent.contains(id)) inner << qMakePair(id + QStringLiteral(".zip"), Zip({{"n.htm", "<p>x</p>"}}));
        }
        index += QStringLiteral("</ROOT>");
        // The index is complete only after the loop, so it is put in front at the end.
        inner.prepend(qMakePair(QStringLiteral("Message.xml"), index.toUtf8()));
        return Zip({{QStringLiteral("GG_A1_X_") + stamp, Zip(inner)}});
    }
    // A missing key reads as an empty string, so a value not yet written fails a comparison
    // instead of stopping the test.
    QString Cookie(const char* key)
    {
        QString v;
        ReadIniValueStr(cookie, QStringLiteral("Noviel"), QString::fromLatin1(key), QString(), v);
        return v;
    }
    QString cookie;
    int zips = 0;
};

TEST_F(Notices, NewNoticesAreHandedOverAndRemembered)
{
    // The remembered stamp is older than that of the package, 20120101000000 against
    // 20120105093000, so the notices count as new.
    wexotest::writeFile(dir.path(), QStringLiteral("NovielCookie.ini"), "[Noviel]\r\nMedLastTime=20120101000000.zip\r\n");
    const QString tz = Package({{"TZGGXX.zip", NoticesPackage("20120105093000.zip", {"N1", "../evil", "N3"}, {"N1"})}},
                               QStringLiteral("t.zip"), true);
    QStringList log;
    QString error;
    TNoticeHandOver handOver;
    // TZGGXX.zip is unpacked from the feedback package first: hand the inner file itself.
    QStringList inner;
    ASSERT_TRUE(UnZipFileList(tz, dir.file(QStringLiteral("tz/")), inner));
    ASSERT_TRUE(ImportNotices(inner.first(), error, handOver, log)) << error.toStdString();
    ASSERT_TRUE(handOver.Handed) << log.join('|').toStdString();
    ASSERT_EQ(handOver.Notices.size(), 1) << log.join('|').toStdString();
    EXPECT_EQ(handOver.Notices.first().id, QStringLiteral("N1"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + handOver.Notices.first().filename));
    // Three notices are listed and one is handed over, which leaves two log lines, for ../evil and
    // for N3. The count is taken before the second import adds to the same list.
    EXPECT_EQ(log.size(), 2) << "the hostile id and the notice without content are skipped, logged";
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Noviel/evil"))));
    EXPECT_EQ(Cookie("MedLastTime"), QStringLiteral("20120101000000.zip")) << "written on the interface thread only";

    // The import fills the hand-over and leaves the cookie alone; this call stores the notices and
    // moves the cookie on. A caller that skipped it would be offered the same notices again.
    ApplyNoticeHandOver(handOver);
    EXPECT_EQ(Cookie("MedLastTime"), QStringLiteral("20120105093000.zip"));
    EXPECT_EQ(Cookie("lastTime"), QStringLiteral("20120105"));
    const TNovielNoticeList kept = NovielKeptNotices(dir.path());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().subject, QStringLiteral("公告N1"));

    // Stale stamps: nothing handed, the cookie as it was.
    TNoticeHandOver again;
    // The same file now carries the stamp just remembered, so it is no longer newer. The import
    // still returns true: having nothing new is not an error, and Handed is what tells the two
    // apart.
    ASSERT_TRUE(ImportNotices(inner.first(), error, again, log));
    EXPECT_FALSE(again.Handed);
    ApplyNoticeHandOver(again);
    EXPECT_EQ(Cookie("MedLastTime"), QStringLiteral("20120105093000.zip"));
}

TEST_F(Notices, FeedbackIsStoredDespiteNoticesWithoutContent)
{
    Declaration(kW1, 1, 0);
    QStringList messages;
    TNoticeHandOver handOver;
    // N1 is listed without content, so nothing can be handed over. The declaration feedback in the
    // same package must be stored all the same, and the import must succeed.
    const QString package = Package({{"TZGGXX.zip", NoticesPackage("20120105093000.zip", {"N1"}, {})}, {"s.xml", Sbfk()}}, Name());
    EXPECT_TRUE(Import(package, messages, &handOver)) << messages.join('|').toStdString();
    EXPECT_FALSE(handOver.Handed);
    EXPECT_EQ(Stored(0), 1);
}

// 获取反馈 with the media way: the package chosen first, imported on the worker, the notices
// handed to the notice module afterwards on the interface thread.
TEST_F(Notices, PageImportsThePackageAndHandsTheNoticesOver)
{
    Declaration(kW1, 1, 0);
    const QString package =
        Package({{"TZGGXX.zip", NoticesPackage("20120105093000.zip", {"N1"}, {"N1"})}, {"s.xml", Sbfk()}}, Name());
    TDeclarePresenter page(TRunState::Current());
    page.SendMethod = 1;
    // The page asks for the package while handling the click, so the answer is queued first. The
    // checks follow the click directly, which means the import must be finished when
    // FeedbackClicked returns.
    ScriptedAnswers::push(package);
    page.FeedbackClicked();
    EXPECT_EQ(Stored(0), 1);
    // The second part has moved from 0 to 3 through the declaration feedback. The third stays 0,
    // because the package brings no deduction feedback.
    EXPECT_EQ(State(kW1), QStringLiteral("1/3/0"));
    // The cookie is written in the hand-over step, so this value shows that the page carried it
    // out after the import.
    EXPECT_EQ(Cookie("lastTime"), QStringLiteral("20120105"));
    ASSERT_EQ(NovielKeptNotices(dir.path()).size(), 1);
}

}  // namespace

namespace {

// The network feedback of the back-entry months asks for every sent month whose deduction state
// is not settled, also the months just sent, whose state is still empty.
TEST_F(MediaMonths, NetworkFeedbackFetchesTheMonthsJustSent)
{
    // The deduction state is set to NULL and not 0, because a comparison with NULL is not true in
    // SQL. A query that only compares kkfk with the settled value would pass these months over.
    Exec(QStringLiteral("UPDATE sbzb SET sbbz = 1, sbfk = 1, kkfk = NULL"));
    gsBLZZYF = months.last();
    gsFirstSBYF = QStringLiteral("201110");   // as back-entry mode has it: the month after the last one
    bool asked = false;
    // The handler captures the local flag by reference, so the request has to arrive while this
    // test is running. It answers for all three months with code 10.
    server.setHandler(6024, [&](const wexoauth::ReceivedRequest&) {
        asked = true;
        return wexoauth::multiMonthAnswer({{QStringLiteral("201107"), QStringLiteral("10"), QString()},
                                           {QStringLiteral("201108"), QStringLiteral("10"), QString()},
                                           {QStringLiteral("201109"), QStringLiteral("10"), QString()}});
    });
    DownLoadMultiMonthsFeedback();
    EXPECT_TRUE(asked) << ScriptedAnswers::asked().join(QLatin1Char('\n')).toStdString();
    // The months started with sbfk at 1, so three rows with 10 show that the answer was stored for
    // each of them.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM sbzb WHERE sbfk = 10")).toInt(), 3);
    // The last back-entry month is global and the fixture does not clear it, so the test does so
    // itself.
    gsBLZZYF.clear();
}

}  // namespace
