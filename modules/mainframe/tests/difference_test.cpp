// Regional difference files: order of the folders, parameters, copies, the remembered run and
// copies that would leave the working folder.
#include "QuendaFixture.h"

#include "f_SysDifference.h"

using namespace quendatest;

namespace {

// The three texts go in with one arg call, so a percent sign inside them is not taken for a
// placeholder. Nothing is escaped: params and files have to be finished XML. An empty zcode, as in
// the common file, leaves the attribute present but empty.
QByteArray diffFile(const QString& zcode, const QString& params, const QString& files = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SYSDIFF ZCODE=\"%1\"><DIFF-PARAMETERS>%2"
                          "</DIFF-PARAMETERS><DIFF-FILES>%3</DIFF-FILES></SYSDIFF>")
        .arg(zcode, params, files)
        .toUtf8();
}

// The blanks around name and type belong to the test data: the tests read the parameters back
// under the bare name, so the reader has to trim. The value goes in as given, and entities in it
// reach the parser as written.
QString param(const QString& name, const QString& type, const QString& value)
{
    return QStringLiteral("<DIFF-PARAMETER><NAME> %1 </NAME><TYPE> %2 </TYPE><VALUE>%3</VALUE></DIFF-PARAMETER>")
        .arg(name, type, value);
}

// Type "0" names a single file and "1" a folder copied with its subfolders. The name is relative
// to the folder that holds the XML file, the target to the working folder.
QString fileEntry(const QString& name, const QString& type, const QString& target)
{
    return QStringLiteral("<DIFF-FILE><NAME>%1</NAME><TYPE>%2</TYPE><TARGETDIR>%3</TARGETDIR></DIFF-FILE>")
        .arg(name, type, target);
}

}  // namespace

// Builds difference folders below the test's own working folder, runs ApplyRegionDifferences on
// them, and looks at the parameters in bag, the copied files and cookie.ini.
class DifferenceTest : public QuendaTest {
protected:
    void put(const QString& rel, const QByteArray& bytes) { wexotest::writeFile(root(), rel, bytes); }
    QString root() const { return work + QStringLiteral("AppComs/difference/"); }
    TDataVO bag;
};

// The ampersand entity has to be replaced last and its result not read again. Replaced first,
// "&amp;lt;" would become "&lt;" and then "<".
TEST(XmlEntityDecode, ReplacesInItsOrderOnce)
{
    EXPECT_EQ(XmlEntityDecode(QStringLiteral("a&lt;b&gt;&quot;&apos;&amp;")), QStringLiteral("a<b>\"'&"));
    EXPECT_EQ(XmlEntityDecode(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;"));
    EXPECT_EQ(XmlEntityDecode(QStringLiteral("&amp;amp;")), QStringLiteral("&amp;"));
}

// The region folders are written longest prefix first, so the expected order cannot come from the
// order of creation. Later files overwrite earlier ones: P goes from "common" to "11" to "1101-x",
// and folder 12 does not match 110108.
TEST_F(DifferenceTest, CommonFileThenRegionFoldersShortestPrefixFirst)
{
    put(QStringLiteral("SysDifference.xml"),
        diffFile(QString(), param(QStringLiteral("P"), QStringLiteral("text"), QStringLiteral("common")) +
                                param(QStringLiteral("N"), QStringLiteral("Integer"), QStringLiteral("12")) +
                                param(QStringLiteral("B"), QStringLiteral("boolean"), QStringLiteral("TRUE")) +
                                param(QStringLiteral("F"), QStringLiteral("float"), QStringLiteral("x")) +
                                param(QStringLiteral("E"), QStringLiteral("text"), QStringLiteral("&amp;amp;"))));
    put(QStringLiteral("1101-x/SysDifference.xml"),
        diffFile(QStringLiteral("1101"), param(QStringLiteral("P"), QString(), QStringLiteral("1101-x"))));
    put(QStringLiteral("11/SysDifference.xml"),
        diffFile(QStringLiteral("11"), param(QStringLiteral("P"), QString(), QStringLiteral("11"))));
    put(QStringLiteral("12/SysDifference.xml"),
        diffFile(QStringLiteral("12"), param(QStringLiteral("P"), QString(), QStringLiteral("12"))));
    // a folder whose file was written for another prefix is skipped and counts as success
    put(QStringLiteral("110-y/SysDifference.xml"),
        diffFile(QStringLiteral("99"), param(QStringLiteral("Q"), QString(), QStringLiteral("never"))));

    EXPECT_EQ(ApplyRegionDifferences(QStringLiteral("110108"), 1, &bag), 0);
    EXPECT_EQ(bag.getStringParameter(QStringLiteral("P")), QStringLiteral("1101-x"));
    // The value is stored as type " Integer " with blanks and a capital letter, so type names are
    // matched after trimming.
    EXPECT_EQ(bag.getIntParameter(QStringLiteral("N")), 12);
    EXPECT_TRUE(bag.getBoolParameter(QStringLiteral("B")));
    // "x" is no number, yet the result is 0.0 and not the default -1: the parameter is stored with
    // zero and does not count as absent.
    EXPECT_EQ(bag.getDoubleParameter(QStringLiteral("F"), -1), 0.0);
    // Decoded twice: the XML parser turns "&amp;amp;" into "&amp;", and the entity replacement
    // turns that into "&".
    EXPECT_EQ(bag.getStringParameter(QStringLiteral("E")), QStringLiteral("&"));
    // The folder name 110-y does fit 110108, so it is the ZCODE 99 inside the file that keeps Q
    // out.
    EXPECT_EQ(bag.getParamByName(QStringLiteral("Q")), nullptr);
    // without the first character: "10108" matches no folder
    TDataVO other;
    // Needs a bag of its own, since the first still holds "1101-x" from the run above.
    EXPECT_EQ(ApplyRegionDifferences(QStringLiteral("110108"), 0, &other), 0);
    EXPECT_EQ(other.getStringParameter(QStringLiteral("P")), QStringLiteral("common"));
}

// Runs the same folder three times. The first run copies, the second finds its region and version
// remembered and skips the copies, and the third has another region and fails halfway.
TEST_F(DifferenceTest, FilesAreCopiedOncePerRegionAndVersionAndAFailureIsRetried)
{
    put(QStringLiteral("11/report/a.txt"), "A");
    put(QStringLiteral("11/tree/top.txt"), "T");
    put(QStringLiteral("11/tree/sub/deep.txt"), "D");
    put(QStringLiteral("11/SysDifference.xml"),
        diffFile(QStringLiteral("11"), QString(),
                 fileEntry(QStringLiteral("report/a.txt"), QStringLiteral("0"), QStringLiteral("Report")) +
                     fileEntry(QStringLiteral("tree"), QStringLiteral("1"), QStringLiteral("Image/tree"))));
    // A single file keeps the path in its name below the target, giving Report/report/a.txt. A
    // folder's contents go straight into the target, giving Image/tree/top.txt and not
    // Image/tree/tree/top.txt.
    ASSERT_EQ(ApplyRegionDifferences(QStringLiteral("110101"), 1, &bag), 0);
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("Report/report/a.txt")));
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("Image/tree/top.txt")));
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("Image/tree/sub/deep.txt")));

    // same region and version: parameters only
    QFile::remove(work + QStringLiteral("Report/report/a.txt"));
    // The file deleted just before serves as the probe: a second copy would bring it back.
    ASSERT_EQ(ApplyRegionDifferences(QStringLiteral("110101"), 1, &bag), 0);
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("Report/report/a.txt")));

    // a missing source fails the run, nothing is remembered, the next start copies again
    put(QStringLiteral("11/SysDifference.xml"),
        diffFile(QStringLiteral("11"), QString(),
                 fileEntry(QStringLiteral("report/a.txt"), QStringLiteral("0"), QStringLiteral("Report")) +
                     fileEntry(QStringLiteral("gone.txt"), QStringLiteral("0"), QString())));
    // 119999 also begins with 11 and so uses the same folder, but it differs from the remembered
    // 110101, which makes the copies run again.
    EXPECT_EQ(ApplyRegionDifferences(QStringLiteral("119999"), 1, &bag), 1);
    QString last;
    ReadIniValueStr(work + QStringLiteral("cookie.ini"), QStringLiteral("Difference"), QStringLiteral("lastRevenueCode"),
                    QString(), last);
    // The code of the last successful run stays. Had 119999 been stored, the next start would take
    // its copies as done and skip them.
    EXPECT_EQ(last, QStringLiteral("110101"));
    // The first entry was copied before the second one failed, so a failed run keeps what it has
    // already copied.
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("Report/report/a.txt")));
    EXPECT_TRUE(QFileInfo(FendryLogFile()).exists());
}

// Each case must return 1 and, where a landing place is given, leave no file there. The final run
// shows that an absolute target as such is allowed when it lies inside the working folder.
TEST_F(DifferenceTest, CopiesThatWouldLeaveTheWorkingFolderAreRefused)
{
    wexotest::TempWorkDir outside;
    put(QStringLiteral("x.txt"), "X");
    // An empty landing means there is no path to check, and the return value alone decides the
    // case.
    struct Case {
        const char* what;
        QString name, target;
        QString landing;   // where the file must not appear
    };
    // In the third case the target Temp is inside the working folder and the name climbs out:
    // Temp/../../Menu.xml ends one level above it. The check therefore has to look at the joined
    // path, not at the target alone.
    const QList<Case> cases = {
        {"absolute target", QStringLiteral("x.txt"), outside.path(), outside.path() + QStringLiteral("x.txt")},
        {"target climbing out", QStringLiteral("x.txt"), QStringLiteral("../../escaped"),
         QDir::cleanPath(work + QStringLiteral("../../escaped/x.txt"))},
        {"name climbing out", QStringLiteral("../../Menu.xml"), QStringLiteral("Temp"),
         QDir::cleanPath(work + QStringLiteral("Temp/../../Menu.xml"))},
        {"drive-style target", QStringLiteral("x.txt"), QStringLiteral("C:\\Windows"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(QStringLiteral("SysDifference.xml"), diffFile(QString(), QString(), fileEntry(c.name, QStringLiteral("0"), c.target)));
        // A remembered region would skip the copies and return 0, so each case starts without the
        // record.
        QFile::remove(work + QStringLiteral("cookie.ini"));
        EXPECT_EQ(ApplyRegionDifferences(QStringLiteral("110101"), 1, &bag), 1);
        if (!c.landing.isEmpty())
            EXPECT_FALSE(QFile::exists(c.landing));
    }
    // inside the working folder the same file is fine
    put(QStringLiteral("SysDifference.xml"),
        diffFile(QString(), QString(), fileEntry(QStringLiteral("x.txt"), QStringLiteral("0"), work + QStringLiteral("Temp"))));
    // The region is the one from the failed cases. None of them was remembered, so the copy runs
    // here without cookie.ini being removed first.
    EXPECT_EQ(ApplyRegionDifferences(QStringLiteral("110101"), 1, &bag), 0);
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("Temp/x.txt")));
}

// A file that cannot be parsed counts as a failure, unlike one written for another prefix, and
// leaves no record that would suppress the copies at the next start.
TEST_F(DifferenceTest, BrokenFileFails)
{
    put(QStringLiteral("SysDifference.xml"), "<not closed");
    EXPECT_EQ(ApplyRegionDifferences(QStringLiteral("110101"), 1, &bag), 1);
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("cookie.ini")));
}
