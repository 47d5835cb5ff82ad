#include "f_PackFiles.h"

#include "Kestrine.h"
#include "Palvere.h"
#include "Pundle.h"
#include "Skarn.h"
#include "Ulveth.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>

namespace {

std::atomic<int> gFailNextSeal { 0 };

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

TPackSeal CurrentPackSeal()
{
    TPackSeal seal;
    seal.UseCertificate = giMDclrUseExPKI != 0;
    seal.PKIType = gsPKIType.trimmed();
    seal.AgentCode = gsCurrentEnterpriseId.trimmed();
    seal.AppHandle = GetAppHandle();
    return seal;
}

TPackSeal FileKeyPackSeal()
{
    TPackSeal seal = CurrentPackSeal();
    seal.UseCertificate = false;
    return seal;
}

TPackSeal ZipOnlyPackSeal()
{
    TPackSeal seal = CurrentPackSeal();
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
    try {
        // An older package of the name goes first: a failure must not leave it looking current.
        removeFile(packagePath);
        if (list.isEmpty() || !ZipFileList(list, packagePath)) {
            message = GetLastErrMsg(6402003);
        } else if (seal.ZipOnly) {
            ok = true;
        } else if (seal.UseCertificate) {
            ok = sealWithCertificate(seal, packagePath, message);
        } else {
            ok = sealWithFileKey(packagePath, message);
        }
    } catch (...) {
        message = seal.UseCertificate ? QStringLiteral("加密目标文件出错！") : GetLastErrMsg(6402001);
        ok = false;
    }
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
