/*
 * Exercises the key file handling and the sealing calls of Skarn.h against real files in a
 * temporary folder. A fixture points the process-wide key file path into that folder, so the first
 * SkarnFileKey() call of a test has to find, create or replace the key there. The tests then pass
 * the returned key text to the encrypt and decrypt calls, and read raw bytes and permission bits
 * back from disk to check the outcome. Keys that were replaced are remembered in process memory,
 * so a file sealed under the shared key opens with the installation key only after SkarnFileKey()
 * has run.
 */
#include "Skarn.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Has to match the built-in key in Skarn.cpp, which is local to that file. With a different text
// here, a key file holding it would count as an operator's own key and be kept.
const char kBuiltInKey[] = "Wexo#FileKey@2011-GRSDS";

int fileMode(const QString& path)
{
    struct stat st {};
    // The mask drops the file type bits, so a regular file's 0100600 becomes 0600. A failed stat
    // gives -1, which equals no mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SkarnTest : public ::testing::Test {
protected:
    // The override is a global that outlives the test, hence the reset in TearDown.
    void SetUp() override { SkarnSetKeyFilePath(dir.file("keys/skarn.key")); }
    void TearDown() override { SkarnSetKeyFilePath(QString()); }
    wexotest::TempWorkDir dir;
};

}  // namespace

TEST_F(SkarnTest, EachInstallationGetsItsOwnPrivateRandomKey)
{
    const QString key = SkarnFileKey();
    EXPECT_EQ(key.size(), 44);   // 32 random bytes in Base64
    EXPECT_NE(key, QLatin1String(kBuiltInKey));
    // The key text is not cached in memory: the second call reads the file again, so equality
    // shows that the key reached the disk.
    EXPECT_EQ(SkarnFileKey(), key);   // kept, not drawn again
    EXPECT_EQ(fileMode(dir.file("keys/skarn.key")), 0600);

    // A second installation: another key, and neither opens the other's files.
    const QString otherKey = SkarnReadKeyFile(dir.file("other/skarn.key"), QLatin1String(kBuiltInKey));
    EXPECT_NE(otherKey, key);
    const QString mine = wexotest::writeFile(dir.path(), "mine.dat", "USETYDL=1");
    ASSERT_EQ(CommonEncryptFile(mine, mine, key), 0);
    QByteArray plain;
    // The only older key recorded for otherKey is the built-in one, so both attempts fail on the
    // tag.
    EXPECT_FALSE(CommonDecryptFileToBytes(mine, otherKey, plain));
    EXPECT_TRUE(CommonDecryptFileToBytes(mine, key, plain));

    // An operator's own key is kept; a key file others can read is made private again.
    const QString own = wexotest::writeFile(dir.path(), "keys/skarn.key", "my own key\n");
    // This sets mode 0644. The group and other bits (0644 & 077 = 044) make the next key read
    // reset it to 0600.
    ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(SkarnFileKey(), QStringLiteral("my own key"));
    EXPECT_EQ(fileMode(own), 0600);
}

TEST_F(SkarnTest, BuiltInKeyIsReplacedAndItsFilesStillOpenAndAreResealed)
{
    // An installation from before: its key file holds the built-in key, its files are sealed with it.
    wexotest::writeFile(dir.path(), "keys/skarn.key", QByteArray(kBuiltInKey) + "\n");
    const QString dat = wexotest::writeFile(dir.path(), "SysConfig.dat", "[SysConfig]\r\nPKIType=0004\r\n");
    const QString copy = wexotest::writeFile(dir.path(), "Copy.dat", "[SysConfig]\r\nPKIType=0004\r\n");
    ASSERT_EQ(CommonEncryptFile(dat, dat, QLatin1String(kBuiltInKey)), 0);
    ASSERT_EQ(CommonEncryptFile(copy, copy, QLatin1String(kBuiltInKey)), 0);

    // Replaces the key file and, in the same call, records the built-in key as an older key of the
    // result. The two decryptions below depend on that record.
    const QString key = SkarnFileKey();
    ASSERT_NE(key, QLatin1String(kBuiltInKey));
    EXPECT_EQ(QString::fromUtf8(readBytes(dir.file("keys/skarn.key"))).trimmed(), key);
    EXPECT_EQ(fileMode(dir.file("keys/skarn.key")), 0600);

    QByteArray plain;
    ASSERT_TRUE(CommonDecryptFileToBytes(dat, key, plain));
    EXPECT_EQ(plain, QByteArray("[SysConfig]\r\nPKIType=0004\r\n"));
    ASSERT_TRUE(CommonDecryptFile(copy, dir.file("Copy.ini"), key));
    EXPECT_EQ(readBytes(dir.file("Copy.ini")), plain);
    // Both sources are now sealed with the installation key, no longer with the shared one.
    for (const QString& f : {dat, copy}) {
        // SkarnDecryptBytes tries just the key it is given, so it tells which key seals the file
        // now. The variant with older keys would not.
        EXPECT_TRUE(SkarnDecryptBytes(readBytes(f), key, plain));
        EXPECT_FALSE(SkarnDecryptBytes(readBytes(f), QLatin1String(kBuiltInKey), plain));
    }
    // The built-in key stays an older key of the installation key only, never of another text.
    const QString old = wexotest::writeFile(dir.path(), "old.dat", "x");
    ASSERT_EQ(CommonEncryptFile(old, old, QLatin1String(kBuiltInKey)), 0);
    EXPECT_FALSE(CommonDecryptFileToBytes(old, QStringLiteral("another key"), plain));
}

TEST_F(SkarnTest, ProcessesStartingAtOnceAgreeOnOneKey)
{
    const QString path = dir.file("race/skarn.key");
    // The first pipe is the starting gate, the second carries each child's key back.
    int go[2], back[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(back), 0);
    constexpr int kChildren = 6;
    std::vector<pid_t> kids;
    for (int i = 0; i < kChildren; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The gate opens at end of file, which needs every write end closed, so the child first
        // closes its own copy. It leaves through _exit, which skips the fixture's clean-up in the
        // child.
        if (pid == 0) {
            char c;
            ::close(go[1]);
            (void)!::read(go[0], &c, 1);   // all start together
            // Padding or cutting to exactly 44 bytes gives records of fixed size, and a pipe write
            // this small is not interleaved with others.
            const QByteArray key = SkarnReadKeyFile(path, QLatin1String(kBuiltInKey)).toLatin1().leftJustified(44, ' ', true);
            (void)!::write(back[1], key.constData(), 44);
            ::_exit(0);
        }
        kids.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);   // releases every child at once
    ::close(back[1]);
    QByteArray all;
    char buf[512];
    ssize_t n = 0;
    // Ends once no process holds the write end any more, that is, when the children have exited.
    while ((n = ::read(back[0], buf, sizeof buf)) > 0)
        all.append(buf, int(n));
    ::close(back[0]);
    for (pid_t pid : kids)
        ::waitpid(pid, nullptr, 0);
    ASSERT_EQ(all.size(), 44 * kChildren);
    const QByteArray stored = readBytes(path).trimmed();
    EXPECT_NE(stored, QByteArray(kBuiltInKey));
    for (int i = 0; i < kChildren; ++i)
        EXPECT_EQ(all.mid(44 * i, 44), stored) << "child " << i;
    // Temporary files are made beside the key file, so one left behind by a losing process would
    // show up in this list.
    EXPECT_EQ(QDir(dir.file("race")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("skarn.key")});
}

TEST_F(SkarnTest, FileRoundTripInPlaceAndToAnotherFile)
{
    // The last four bytes are not valid UTF-8, so a conversion to text on the way would damage
    // them.
    const QByteArray clear = QByteArrayLiteral("[SysConfig]\r\nUSETYDL=1\r\n\xd6\xd0\xce\xc4");
    ASSERT_EQ(clear.size(), 28);
    const QString src = wexotest::writeFile(dir.path(), "a.ini", clear);
    const QString key = SkarnFileKey();
    ASSERT_EQ(CommonEncryptFile(src, src, key, 1), 0);
    const QByteArray sealed = readBytes(src);
    EXPECT_FALSE(sealed.contains("USETYDL"));
    ASSERT_TRUE(CommonDecryptFile(src, dir.file("b.ini"), key, 0));
    EXPECT_EQ(readBytes(dir.file("b.ini")), clear);
    QByteArray mem;
    ASSERT_TRUE(CommonDecryptFileToBytes(src, key, mem));
    EXPECT_EQ(mem, clear);
    // Empty file too.
    const QString empty = wexotest::writeFile(dir.path(), "empty", QByteArray());
    // Sealing nothing gives 5 + 12 + 16 = 33 bytes, exactly the smallest size decryption accepts.
    ASSERT_EQ(CommonEncryptFile(empty, empty, key), 0);
    ASSERT_TRUE(CommonDecryptFileToBytes(empty, key, mem));
    EXPECT_TRUE(mem.isEmpty());
}

TEST_F(SkarnTest, RefusesTamperedTruncatedForeignAndWrongKey)
{
    const QString key = SkarnFileKey();
    const QString src = wexotest::writeFile(dir.path(), "p.zip", QByteArray(1000, 'x'));
    ASSERT_EQ(CommonEncryptFile(src, src, key), 0);
    QByteArray sealed = readBytes(src);

    QByteArray plain;
    EXPECT_FALSE(SkarnDecryptBytes(sealed, QStringLiteral("another key"), plain));
    EXPECT_TRUE(plain.isEmpty());

    // The sealed file has 5 + 12 + 1000 + 16 = 1033 bytes, so these positions hit the magic, the
    // version, the nonce, the cipher text and the tag.
    for (int pos : {0, 4, 10, 500, int(sealed.size()) - 1}) {
        QByteArray t = sealed;
        t[pos] = char(t[pos] ^ 0x01);
        EXPECT_FALSE(SkarnDecryptBytes(t, key, plain)) << "flipped byte " << pos;
    }
    EXPECT_FALSE(SkarnDecryptBytes(sealed.left(sealed.size() - 1), key, plain));
    // At 13 bytes, this is refused by the length check alone.
    EXPECT_FALSE(SkarnDecryptBytes(QByteArray("PK\x03\x04 not ours"), key, plain));

    // A refused decryption leaves the target alone.
    const QString target = wexotest::writeFile(dir.path(), "target", "keep me");
    // 40 bytes pass the length check (33) and the header check, so the refusal comes from the tag.
    wexotest::writeFile(dir.path(), "bad", sealed.left(40));
    EXPECT_FALSE(CommonDecryptFile(dir.file("bad"), target, key));
    EXPECT_EQ(readBytes(target), QByteArray("keep me"));
    EXPECT_FALSE(CommonDecryptFile(dir.file("missing"), target, key));
    EXPECT_NE(CommonEncryptFile(dir.file("missing"), target, key), 0);
}

TEST_F(SkarnTest, SameInputSealsDifferentlyEachTime)
{
    QByteArray a, b;
    ASSERT_TRUE(SkarnEncryptBytes("same", QStringLiteral("k"), a));
    ASSERT_TRUE(SkarnEncryptBytes("same", QStringLiteral("k"), b));
    // Each call draws a fresh random nonce, and reusing one under the same key would break GCM.
    EXPECT_NE(a, b);
}

TEST_F(SkarnTest, NoSecretIsSealedWithoutTheInstallationsOwnKey)
{
    // A value sealed with the built-in key before this installation got a key of its own.
    QByteArray legacy;
    ASSERT_TRUE(SkarnEncryptBytes("old secret", QLatin1String(kBuiltInKey), legacy));

    struct Case {
        const char* what;
        QString keyFile;
        bool unlessRoot;   // a read-only folder does not stop root
    };
    // A regular file in the place of a parent folder makes mkpath fail, for root too.
    const QString blocker = wexotest::writeFile(dir.path(), "blocker", "a file, not a folder");
    QDir().mkpath(dir.file("locked"));
    ASSERT_TRUE(QFile::setPermissions(dir.file("locked"), QFile::ReadOwner | QFile::ExeOwner));
    const Case cases[] = {
        { "the folder cannot be made", blocker + "/keys/skarn.key", false },
        { "the folder is read-only", dir.file("locked/skarn.key"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unlessRoot && ::geteuid() == 0)
            continue;
        SkarnSetKeyFilePath(c.keyFile);
        const QString key = SkarnFileKey();
        EXPECT_TRUE(key.isEmpty()) << "the shared built-in key was used instead";
        const QString why = SkarnKeyError();
        // The message names the folder, not the key file.
        EXPECT_TRUE(why.contains(QFileInfo(c.keyFile).absolutePath())) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("原因："))) << why.toStdString();

        QByteArray sealed;
        EXPECT_FALSE(SkarnEncryptBytes("secret", key, sealed));
        const QString target = dir.file("secret.dat");
        EXPECT_FALSE(CommonEncryptBytesToFile("secret", target, key));
        EXPECT_FALSE(QFile::exists(target));
        // What was sealed with the built-in key still opens, read only.
        QByteArray plain;
        // The failed key read filed the built-in key under the empty key text, which is where this
        // lookup finds it.
        EXPECT_TRUE(SkarnDecryptBytesWithOlderKeys(legacy, key, plain));
        EXPECT_EQ(plain, QByteArray("old secret"));
    }
    QFile::setPermissions(dir.file("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Once the key can be kept, it is the installation's own and the reason is gone.
    SkarnSetKeyFilePath(dir.file("keys/skarn.key"));
    EXPECT_EQ(SkarnFileKey().size(), 44);
    // The reason is cleared by a successful key read, so SkarnFileKey() has to run first.
    EXPECT_TRUE(SkarnKeyError().isEmpty());
}
