#include "f_PackFiles.h"
#include "f_TestHook.h"

#include "Kestrine.h"
#include "Palvere.h"
#include "Pundle.h"
#include "Skarn.h"
#include "Ulveth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> gFailNextSeal { 0 };
std::atomic<int> gStageCounter { 0 };

TTestHook& zippedHook()
{
    static TTestHook hook;
    return hook;
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

bool takeForcedFailure()
{
    int expected = gFailNextSeal.load();
    while (expected > 0) {
        if (gFailNextSeal.compare_exchange_weak(expected, expected - 1))
            return true;
    }
    return false;
}

// InitCa .. FinalCa hold the one loaded certificate: one package at a time.
std::mutex& certificateMutex()
{
    static std::mutex m;
    return m;
}

void removeFile(const QString& path)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        QFile::remove(path);
}

// The clear archive is made and sealed under a name of its own in the working folder's Temp/
// (the operator's alone, and emptied at the next start should this run be killed); only the
// sealed package ever appears under the package's name. Without a working folder it stays
// beside the package.
QString stagePath(const QString& packagePath)
{
    QString folder = gsAppPath.isEmpty() ? QFileInfo(packagePath).absolutePath() + QLatin1Char('/')
                                         : gsAppPath + QStringLiteral("Temp/");
    QDir().mkpath(folder);
    return folder + QStringLiteral("%1.%2-%3.part")
                        .arg(QFileInfo(packagePath).fileName())
                        .arg(qint64(::getpid()))
                        .arg(gStageCounter.fetch_add(1));
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Puts the sealed stage in place under the package's name in one step: written to a temporary
// name beside it (readable by the operator alone from its first byte), flushed to disk and
// renamed over the name.
bool publish(const QString& stage, const QString& packagePath)
{
    QFile in(stage);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    in.close();
    QSaveFile out(packagePath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!out.setPermissions(kOwnerOnly) || out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return false;
    syncFolder(QFileInfo(packagePath).absolutePath());
    return true;
}

void deleteFiles(const QStringList& files)
{
    for (const QString& f : files) {
        if (!f.trimmed().isEmpty())
            QFile::remove(f);
    }
}

bool sealWithCertificate(const TPackSeal& seal, const QString& path, QString& message)
{
    std::lock_guard lock(certificateMutex());
    if (!InitCa(seal.AppHandle, seal.PKIType)) {
        FinalCa();
        message = QStringLiteral("加密目标文件出错！");
        return false;
    }
    const bool ok = !takeForcedFailure() && CaPacketEncrypt(seal.AgentCode, path, path);
    FinalCa();
    if (!ok)
        message = QStringLiteral("加密目标文件出错！");
    return ok;
}

bool sealWithFileKey(const QString& path, QString& message)
{
    if (takeForcedFailure()) {
        message = GetLastErrMsg(6402001);
        return false;
    }
    const QString key = SkarnFileKey();
    if (CommonEncryptFile(path, path, key, 1) != 0) {
        // Without the installation's own key nothing is sealed: the operator learns why.
        message = key.isEmpty() && !SkarnKeyError().isEmpty() ? SkarnKeyError() : GetLastErrMsg(6402001);
        return false;
    }
    return true;
}

} // namespace

TPackSeal CurrentPackSeal(const QString& agent)
{
    TPackSeal seal;
    seal.UseCertificate = giMDclrUseExPKI != 0;
    seal.PKIType = gsPKIType.trimmed();
    seal.AgentCode = agent.trimmed();
    seal.AppHandle = GetAppHandle();
    return seal;
}

TPackSeal FileKeyPackSeal(const QString& agent)
{
    TPackSeal seal = CurrentPackSeal(agent);
    seal.UseCertificate = false;
    return seal;
}

TPackSeal ZipOnlyPackSeal(const QString& agent)
{
    TPackSeal seal = CurrentPackSeal(agent);
    seal.UseCertificate = false;
    seal.ZipOnly = true;
    return seal;
}

QString PackSealCode(const TPackSeal& seal)
{
    return seal.UseCertificate ? seal.PKIType : QStringLiteral("0004");
}

bool PackAndSealFiles(const QStringList& files, const QString& packagePath, const TPackSeal& seal,
    QString& message, bool deleteSources)
{
    QStringList list;
    for (const QString& f : files) {
        if (!f.trimmed().isEmpty())
            list << f;
    }
    bool ok = false;
    QString stage;
    try {
        // An older package of the name goes first: a failure must not leave it looking current.
        removeFile(packagePath);
        if (!list.isEmpty())
            stage = stagePath(packagePath);
        if (list.isEmpty() || !ZipFileList(list, stage) || !QFile::setPermissions(stage, kOwnerOnly)) {
            message = GetLastErrMsg(6402003);
        } else {
            zippedHook().Run();
            if (seal.ZipOnly)
                ok = true;
            else if (seal.UseCertificate)
                ok = sealWithCertificate(seal, stage, message);
            else
                ok = sealWithFileKey(stage, message);
            // a package that cannot be written where it belongs fails as the archive did there
            if (ok && !publish(stage, packagePath)) {
                message = GetLastErrMsg(6402003);
                ok = false;
            }
        }
    } catch (...) {
        message = seal.UseCertificate ? QStringLiteral("加密目标文件出错！") : GetLastErrMsg(6402001);
        ok = false;
    }
    if (!stage.isEmpty())
        removeFile(stage);
    if (!ok)
        removeFile(packagePath);
    if (deleteSources)
        deleteFiles(list);
    return ok;
}

bool OpenFileKeyPackage(const QString& packagePath, const QString& zipPath)
{
    return CommonDecryptFile(packagePath, zipPath, SkarnFileKey(), 0);
}

void PackFailNextSealForTest()
{
    gFailNextSeal.fetch_add(1);
}

void PackOnZippedForTest(std::function<void()> hook)
{
    zippedHook().Set(std::move(hook));
}
