// Run settings.
#include "f_BusinFunc.h"

#include "Dorneth.h"
#include "Kestrine.h"
#include "Palvere.h"
#include "Skarn.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QSysInfo>

// Prepares the run-wide settings at start-up and names the operating system. InitGlobalVar sets
// the paths first, since the later reads build on them, then makes the Modules folder and the
// encrypted settings file, and then reads client, database, paging and version values. A missing
// settings file or a Modules folder that cannot be made ends it early with an error code.
// GetOSVersion and OSVersionName turn version numbers into the name stored last.
TOSVersion GetOSVersion(bool ntPlatform, int major, int minor, const QString& csdVersion)
{
    const QString csd = csdVersion.trimmed();
    if (ntPlatform) {
        // Rows tried in order; a later match wins.
        TOSVersion v = osUnknown;
        if (major == 3)
            v = osNT3;
        if (major == 4)
            v = osNT4;
        // Major version 5 first gives os2K, and the minor version then refines it: 5.0 stays os2K,
        // 5.1 becomes osXP and 5.2 os2003. The order of these tests matters. A major version above
        // 5 matches none and stays osUnknown.
        if (major == 5)
            v = os2K;
        if (major == 5 && minor == 1)
            v = osXP;
        if (major == 5 && minor == 2)
            v = os2003;
        return v;
    }
    // Off the NT platform the minor version tells the systems apart and the service-pack letter
    // the edition: 4.10 with "A" is os98SE, without it os98.
    if (major == 4 && minor == 0)
        return csd == QLatin1String("B") ? os95OSR2 : os95;
    if (major == 4 && minor == 10)
        return csd == QLatin1String("A") ? os98SE : os98;
    if (major == 4 && minor == 90)
        return osME;
    return osUnknown;
}

QString OSVersionName(TOSVersion v)
{
    switch (v) {
    case osNT3:
    case osNT4: return QStringLiteral("WindowsNT");
    case os2K: return QStringLiteral("Windows2000");
    case osXP: return QStringLiteral("WindowsXP");
    case os2003: return QStringLiteral("Windows2003");
    case os95:
    case os95OSR2: return QStringLiteral("Windows95");
    case os98: return QStringLiteral("Windows98");
    case os98SE: return QStringLiteral("Windows98 SE");
    case osME: return QStringLiteral("WindowsME");
    case osUnknown: break;
    }
    return QStringLiteral("未知版本");
}

namespace {

TOSVersion currentOSVersion()
{
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    if (os.type() != QOperatingSystemVersion::Windows)
        return osUnknown;
    // No service-pack text is passed, as the NT branch does not look at it. Windows 10 reports
    // major version 10 and so ends as osUnknown.
    return GetOSVersion(true, os.majorVersion(), os.minorVersion(), QString());
}

// The database type number of a type text, -1 for a text that is none of the five.
int dbTypeNumber(const QString& text)
{
    static const char* const names[] = {"MSACCESS", "MSDE", "MSSQLSERVER", "ORACLE", "MYSQL"};
    // The position in the list is the number returned, so the order of the names must not change:
    // " Oracle " gives 3.
    const QString up = text.trimmed().toUpper();
    for (int i = 0; i < 5; ++i)
        if (up == QLatin1String(names[i]))
            return i;
    return -1;
}

}  // namespace

bool CreateSysConfigDat(const QString& folder)
{
    const QString dat = folder + QStringLiteral("SysConfig.dat");
    // An existing file is left untouched, so settings written into it survive later starts.
    // `folder` must end with a separator because the file name is simply appended.
    if (QFileInfo::exists(dat))
        return true;
    const QString tpl = folder + QStringLiteral("SysConfig.ini.template");
    QFile f(tpl);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return CommonEncryptBytesToFile(f.readAll(), dat, SkarnFileKey());
}

void InitGlobalVar()
{
    // Stays false through both early returns, so the caller can tell an unfinished start from a
    // finished one.
    gbSysInitResult = false;
    gsAppPath = AppPath();
    gsSysConfigFile = gsAppPath + QStringLiteral("RarAzuzoziz.Ini");
    if (!IniFileIsExist(gsSysConfigFile)) {
        glLastErrorCode = 1004001;
        return;
    }
    // setPermissions replaces the whole set, so the present permissions are read and the write
    // bits added to them.
    QFile::setPermissions(gsSysConfigFile, QFile::permissions(gsSysConfigFile) | QFileDevice::WriteOwner
                                               | QFileDevice::WriteUser);
    gsBusinModulePath = gsAppPath + QStringLiteral("Modules/");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(gsBusinModulePath)) {
        glLastErrorCode = 1004002;
        return;
    }
    // The result is not checked: a missing template does not stop the start.
    CreateSysConfigDat(gsAppPath);

    const QString sec = QStringLiteral("SysConfig");
    ReadIniValueStr(gsSysConfigFile, sec, QStringLiteral("ClientType"), QStringLiteral("0"), gsCurrentClientType);

    QString msg, dbType;
    GetDBType(QString::fromLatin1(kMainConnectionName), msg, dbType);
    gsCurrentDBType = dbType;
    // An unknown type text leaves gdtLocalDBType as it was, while gsCurrentDBType still holds the
    // text. Without the test, -1 would be stored as 255.
    const int n = dbTypeNumber(dbType);
    if (n >= 0)
        gdtLocalDBType = quint8(n);

    ReadIniValueInt(gsSysConfigFile, sec, QStringLiteral("PageSize"), 500, giPageSize);
    ReadIniValueInt(gsSysConfigFile, sec, QStringLiteral("MaxRec"), 10000, giMaxRec);
    ReadIniValueInt(gsSysConfigFile, sec, QStringLiteral("MaxPrompt"), 10000, giPrompt);
    ReadIniValueInt(gsSysConfigFile, sec, QStringLiteral("Block"), 5000, giBlock);

    // A null entry and an entry with an empty version both lead to the fallback version below.
    const TSubAppInfo* info = GetpSubAppInfo(GetCurSubAppCode());
    gsAppVersion = info ? info->Version.left(255) : QString();
    if (gsAppVersion.isEmpty())
        gsAppVersion = QStringLiteral("v1.2.000");

    ReadIniValueStr(gsAppPath + QStringLiteral("netauth.ini"), QStringLiteral("info"), QStringLiteral("updatetime"),
                    QStringLiteral("2007-12-01"), gsAppUpdateDate);
    if (gsAppUpdateDate.isEmpty())
        gsAppUpdateDate = QStringLiteral("2007-12-01");

    // The success flag is set after the name, so an exception while finding the system leaves it
    // false and only the fallback name is stored.
    try {
        gsLocalOSType = OSVersionName(currentOSVersion());
        gbSysInitResult = true;
    } catch (...) {
        gsLocalOSType = QStringLiteral("未知版本");
    }
}
