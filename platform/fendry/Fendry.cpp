/*
 * Appends time-stamped lines to one log file, which is opened and closed again for each line. The
 * overloads of Error end in the QString one, which builds the line first and takes gLock only for
 * the path, the rotation and the write.
 */
#include "Fendry.h"

#include "f_SysUnit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex gLock;
QString gFile;
constexpr qint64 kRotateBytes = 4 * 1024 * 1024;

// Call it with gLock held: it reads gFile, and it cannot lock for itself because QMutex is not
// recursive.
QString currentFile()
{
    return gFile.isEmpty() ? AppPath() + QStringLiteral("Log/Fendry.log") : gFile;
}
}  // namespace

void SetFendryLogFile(const QString& file)
{
    QMutexLocker lock(&gLock);
    gFile = file;
}

QString FendryLogFile()
{
    QMutexLocker lock(&gLock);
    return currentFile();
}

void Error(const QString& level, const QString& text)
{
    try {
        QString body = text;
        // Backslashes go first, or those added for line breaks would be doubled too. "\r\n" goes
        // before the single characters, so that it gives one escape and not two.
        body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
        body.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        body.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
        const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                             + QStringLiteral(" [") + level + QStringLiteral("] ") + body + QLatin1Char('\n');
        QMutexLocker lock(&gLock);
        const QString path = currentFile();
        QFileInfo fi(path);
        QDir().mkpath(fi.absolutePath());
        if (fi.exists() && fi.size() > kRotateBytes) {
            // QFile::rename does not overwrite, so the older ".1" has to go first.
            QFile::remove(path + QStringLiteral(".1"));
            QFile::rename(path, path + QStringLiteral(".1"));
        }
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(line.toUtf8());
    } catch (...) {
        // The log never disturbs its caller.
    }
}

void Error(const char* level, const char* text)
{
    Error(QString::fromUtf8(level ? level : ""), QString::fromUtf8(text ? text : ""));
}

void Error(int level, const QString& text)
{
    Error(QString::number(level), text);
}
