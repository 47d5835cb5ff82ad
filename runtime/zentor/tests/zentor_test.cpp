/*
 * Exercises the connection registry from an encrypted file on disk to the release of its entries.
 * The fixture puts a recording opener in place of real drivers, so connection strings can be
 * compared without a server, while a separate test uses the default opener on a real SQLite file.
 * Each test works in its own temporary folder with its own key file. Because the lists, the opener
 * and the key path are global, they have to be reset after each test.
 */
#include "f_DatabaseUtil.h"

#include "Dorneth.h"
#include "Grenwal.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The display text is derived from the name, so "A" is shown as "显示A". All arguments go into one
// arg call, which substitutes them in a single pass, so percent signs inside the details are not
// taken for places.
QString database(const char* enable, const char* name, const char* type, const char* contype, const QString& details)
{
    return QStringLiteral("<DATABASE><ENABLE>%1</ENABLE><DISPLAY>显示%2</DISPLAY><NAME>%2</NAME><DBTYPE>%3</DBTYPE>"
                          "<CONTYPE>%4</CONTYPE><DETAILS>%5</DETAILS></DATABASE>")
        .arg(QString::fromLatin1(enable), QString::fromLatin1(name), QString::fromLatin1(type),
             QString::fromLatin1(contype), details);
}

// The relative data source must come out below the base path. The empty PASSWORD element matters
// too: MSACCESS requires it to exist although its text is not put into the string.
const QString kAccess = QStringLiteral(
    "<PROVIDER>Microsoft.Jet.OLEDB.4.0</PROVIDER><DATASOURCE>Data/Data.db</DATASOURCE>"
    "<PERSIST_SECURITY_INFO>False</PERSIST_SECURITY_INFO><USERID>admin</USERID>"
    "<JET_OLEDB_PASSWORD>pw</JET_OLEDB_PASSWORD><MODE>Share Deny None</MODE><PASSWORD></PASSWORD>");
// The password s3cret is distinctive so that the tests can search for it in the raw bytes of
// files.
const QString kSql = QStringLiteral(
    "<PROVIDER>SQLOLEDB</PROVIDER><DATASOURCE>srv</DATASOURCE><PERSIST_SECURITY_INFO>True</PERSIST_SECURITY_INFO>"
    "<INITIAL_CATALOG>tax</INITIAL_CATALOG><USERID>sa</USERID><PASSWORD>s3cret</PASSWORD>");

struct Zentor : ::testing::Test {
    void SetUp() override
    {
        GrenwalSetKeyFilePath(dir.file("key"));
        // Records each request before deciding its result, so opened also counts the refused ones.
        // Only the name "Broken" fails, which gives the tests an opener failure on demand.
        SetConnectionOpener([this](const TCon& con, TADOConnection& c, QString&) {
            opened << con.Name + QLatin1Char('=') + c.ConnectionString;
            c.Connected = true;
            return con.Name != QLatin1String("Broken");
        });
    }
    void TearDown() override
    {
        QString msg;
        // The result is ignored because a test may have freed the lists already or never created
        // them.
        FreeADOCon(msg);
        // The recording opener captures this fixture, so it must be removed before the fixture is
        // destroyed.
        SetConnectionOpener(nullptr);
        GrenwalSetKeyFilePath(QString());
    }
    // Each call overwrites the same DBConfig.app, so a configuration must be loaded before the
    // next one is made. A failed encryption is reported but the path is returned all the same.
    QString config(const QString& databases)
    {
        QString msg;
        const QString file = dir.file("DBConfig.app");
        EXPECT_TRUE(FileEncrypt(file, QStringLiteral("<DBCONFIG><DATABASES>") + databases
                                          + QStringLiteral("</DATABASES></DBCONFIG>"),
                                msg))
            << msg.toStdString();
        return file;
    }
    wexotest::TempWorkDir dir;
    QStringList opened;
};

}  // namespace

TEST_F(Zentor, EncryptedConfigurationBuildsConnectionsPerKind)
{
    // Five entries lead to three registrations and two openings: the second repeats a name in
    // other case, the third is disabled, and the last is registered without being opened because
    // BDE is not ADO.
    const QString file = config(database("1", "VURAVMainCon", "MSACCESS", "ADO", kAccess)
                                + database("TRUE", "vuravmaincon", "MSACCESS", "ADO", kAccess)   // same name: skipped
                                + database("0", "Off", "", "", QString())                         // disabled: no details needed
                                + database("1", "Remote", "mssqlserver", "ado", kSql)
                                + database("1", "Other", "ORACLE", "BDE", QString()));
    // The configuration on disk is not readable as text.
    QByteArray raw;
    // Reads the stored bytes without decrypting them, so the check below sees what is really on
    // disk.
    ASSERT_TRUE(LoadFileToStr(file, raw));
    EXPECT_FALSE(raw.contains("s3cret"));
    QString msg;
    ASSERT_TRUE(InitADOCon(file, QStringLiteral("03000"), dir.path(), msg)) << msg.toStdString();
    ASSERT_EQ(gADONameStrList->size(), 3);
    EXPECT_EQ(*gADODisplayStrList, (QStringList{QStringLiteral("显示VURAVMainCon"), QStringLiteral("显示Remote"),
                                                QStringLiteral("显示Other")}));
    ASSERT_EQ(opened.size(), 2);
    // The base path is joined directly to Data/Data.db, so the folder path used here must end with
    // a separator. The last "Password=;" is fixed text of the format.
    EXPECT_EQ(opened[0], QStringLiteral("VURAVMainCon=Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1Data/Data.db;"
                                        "Persist Security Info=False;User ID=admin;JET OLEDB:Database Password=pw;"
                                        "mode=Share Deny None;Password=;")
                             .arg(dir.path()));
    // The kinds "mssqlserver" and "ado" are written in lower case here, which shows that they are
    // matched without regard to case.
    EXPECT_EQ(opened[1], QStringLiteral("Remote=Provider=SQLOLEDB;Data Source=srv;Persist Security Info=True;"
                                        "Initial Catalog=tax;User ID=sa;Password=s3cret;"));
    // The name is found in any case, but the type comes back exactly as the file spells it.
    EXPECT_EQ(GetDBType(QStringLiteral("remote"), msg), QStringLiteral("mssqlserver"));
    EXPECT_EQ(GetDBType(QStringLiteral("Other"), msg), QStringLiteral("ORACLE"));
    EXPECT_EQ(GetADOCon(QStringLiteral("Other"), msg), nullptr);   // not ADO: registered without connection
    EXPECT_NE(GetADOCon(QStringLiteral("VURAVMainCon"), msg), nullptr);
    EXPECT_EQ(GetADOCon(QStringLiteral("Nope"), msg), nullptr);
    // Both null results above look alike; only the unknown name sets this message.
    EXPECT_EQ(msg, QStringLiteral("连接Nope不存在或没有初始化，请检查！"));
    // No decrypted copy was left anywhere in the folder: no file holds the password in clear.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // A second .app file would be a copy of the configuration, whatever its content, so its
        // mere existence fails the test.
        EXPECT_FALSE(f.endsWith(QStringLiteral(".app")) && it.fileName() != QLatin1String("DBConfig.app")) << f.toStdString();
        QByteArray content;
        ASSERT_TRUE(LoadFileToStr(f, content)) << f.toStdString();
        EXPECT_FALSE(content.contains("s3cret")) << f.toStdString();
    }
}

TEST_F(Zentor, MissingElementsAndFailuresEndTheCallWithTheirMessage)
{
    QString msg;
    // Works on a copy, since remove changes the string it is called on and kAccess is shared by
    // the tests.
    const QString noPassword = QString(kAccess).remove(QStringLiteral("<PASSWORD></PASSWORD>"));
    // The entry "First" is complete and gets registered before "A" fails, which the count of 1
    // below depends on.
    EXPECT_FALSE(InitADOCon(config(database("1", "First", "MSSQLSERVER", "ADO", kSql)
                                   + database("1", "A", "MSACCESS", "ADO", noPassword)),
                            QStringLiteral("03000"), dir.path(), msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("缺少PASSWORD结点"))) << msg.toStdString();
    EXPECT_EQ(gADONameStrList->size(), 1);   // the entry before the failure stays

    // All elements for MYSQL are present, so the string is built and the refusal comes from the
    // opener.
    EXPECT_FALSE(InitADOCon(config(database("1", "Broken", "MYSQL", "ADO",
                                            QStringLiteral("<PROVIDER>p</PROVIDER><DATASOURCE>d</DATASOURCE>"
                                                           "<PERSIST_SECURITY_INFO>x</PERSIST_SECURITY_INFO>"))),
                            QStringLiteral("03000"), dir.path(), msg));
    EXPECT_EQ(msg, QStringLiteral("创建连接实例时出错，请检查！"));
    // DB2 has no format, so the connection string stays empty and AssignADOCon refuses it without
    // calling the opener. The message is the same as for a failed opening.
    EXPECT_FALSE(InitADOCon(config(database("1", "U", "DB2", "ADO", QStringLiteral("<X/>"))), QStringLiteral("03000"),
                            dir.path(), msg));
    EXPECT_EQ(msg, QStringLiteral("创建连接实例时出错，请检查！"));

    // Another key, or a plain file: refused with the decryption message.
    const QString file = config(QString());
    // The file was encrypted under the fixture's key. The other key file has to be written before
    // InitADOCon asks for the key.
    GrenwalSetKeyFilePath(dir.file("otherkey"));
    wexotest::writeFile(dir.path(), QStringLiteral("otherkey"), "different");
    EXPECT_FALSE(InitADOCon(file, QStringLiteral("03000"), dir.path(), msg));
    // This is the text for result code 2, so the call ended in decryption, before any XML was
    // parsed.
    EXPECT_EQ(msg, QStringLiteral("解密源文件时校验码检查不一致。"));
    // A file that cannot be read fails one step earlier, in loading, and its message names the
    // file.
    EXPECT_FALSE(InitADOCon(dir.file("none.app"), QStringLiteral("03000"), dir.path(), msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("装载子系统配置文件")));
}

TEST_F(Zentor, WithoutTheInstallationsOwnKeyNoConfigurationIsWritten)
{
    // The key folder cannot be made: a file stands where it would go.
    const QString blocker = wexotest::writeFile(dir.path(), QStringLiteral("blocker"), "a file, not a folder");
    // A regular file cannot contain a folder, so creating the key's folder fails whatever rights
    // the test runs with.
    GrenwalSetKeyFilePath(blocker + QStringLiteral("/keys/grenwal.key"));
    const QString file = dir.file("DBConfig.app");
    QString msg;
    EXPECT_FALSE(FileEncrypt(file, QStringLiteral("<DBCONFIG><DATABASES>") + database("1", "Main", "MSSQLSERVER", "ADO", kSql)
                                       + QStringLiteral("</DATABASES></DBCONFIG>"),
                             msg));
    // FileEncrypt passes on the key's own error here instead of the text for the result code, and
    // the message names the folder concerned.
    EXPECT_TRUE(msg.contains(QStringLiteral("本机密钥文件无法保存"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QDir::toNativeSeparators(blocker + QStringLiteral("/keys")))) << msg.toStdString();
    // Saving comes after encryption, so a failed encryption must not leave even an empty file
    // behind.
    EXPECT_FALSE(QFileInfo::exists(file));
    // Nor does the cipher itself seal anything under the empty key.
    QByteArray cipher;
    EXPECT_NE(GetEncryptCfgData("secret", QString(), cipher), 0);
    EXPECT_TRUE(cipher.isEmpty());
}

TEST_F(Zentor, FreeBySubApplicationKeepsTheListsInStep)
{
    QString msg;
    // Three loads add to the same lists. A and C share a code with B between them, so the removal
    // has to take entries from both ends without disturbing the middle one.
    ASSERT_TRUE(InitADOCon(config(database("1", "A", "MSSQLSERVER", "ADO", kSql)), QStringLiteral("03000"), dir.path(), msg));
    ASSERT_TRUE(InitADOCon(config(database("1", "B", "MSSQLSERVER", "ADO", kSql)), QStringLiteral("04000"), dir.path(), msg));
    ASSERT_TRUE(InitADOCon(config(database("1", "C", "MSSQLSERVER", "ADO", kSql)), QStringLiteral("03000"), dir.path(), msg));
    // An unknown code changes nothing; the removal that follows still finds both entries.
    EXPECT_FALSE(FreeADOConSubApp(QStringLiteral("09999"), msg));
    EXPECT_EQ(msg, QStringLiteral("您所指定的子系统编号09999不存在，请检查！"));
    ASSERT_TRUE(FreeADOConSubApp(QStringLiteral("03000"), msg));
    EXPECT_EQ(*gADONameStrList, QStringList{QStringLiteral("B")});
    EXPECT_EQ(*gADODisplayStrList, QStringList{QStringLiteral("显示B")});
    EXPECT_EQ(gADOConList->size(), 1u);
    // The first call deletes the lists and the second finds them null, which is why it returns
    // false.
    EXPECT_TRUE(FreeADOCon(msg));
    EXPECT_FALSE(FreeADOCon(msg));
}

// Uses no fixture, so the default opener is active, provided that earlier tests have put it back.
TEST(ZentorDesktop, DefaultOpenerOpensTheDesktopDatabase)
{
    wexotest::TempWorkDir dir;
    GrenwalSetKeyFilePath(dir.file("key"));
    QString msg;
    const QString file = dir.file("DBConfig.app");
    ASSERT_TRUE(FileEncrypt(file,
                            QStringLiteral("<DBCONFIG><DATABASES>") + database("1", "ZentorCon", "MSACCESS", "ADO", kAccess)
                                + QStringLiteral("</DATABASES></DBCONFIG>"),
                            msg));
    // Only the folder is made, not the database. With no file found, the path falls back to the
    // base path plus Data/Data.db, and the opening creates the file there.
    QDir().mkpath(dir.file("Data"));
    ASSERT_TRUE(InitADOCon(file, QStringLiteral("03000"), dir.path(), msg)) << msg.toStdString();
    // The database package knows the connection by its NAME text, the same name that is used to
    // close it.
    EXPECT_TRUE(DBIsOpen(QStringLiteral("ZentorCon")));
    EXPECT_TRUE(QFile::exists(dir.file("Data/Data.db")));
    EXPECT_TRUE(FreeADOCon(msg));
    // Shows that freeing the registry also closes the database in the package, not just the list
    // entry.
    EXPECT_FALSE(DBIsOpen(QStringLiteral("ZentorCon")));
    // Without a fixture there is no TearDown, so the key path is reset by hand.
    GrenwalSetKeyFilePath(QString());
}
