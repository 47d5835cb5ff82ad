/*
 * Gives the patch its installation folder, database connection, statements and unpacked files.
 * ReadInstallPath finds the folder, BuildAccessConnection makes a settings list from it and passes
 * that through ExpandSettingValues, and OpenPatchDatabase takes the Data Source entry out of the
 * resulting text. The connection is shared by its name kTamselConnection, not by a pointer that is
 * kept, so RunQuery looks it up on each call and fails with a message while it is not open.
 */
#include "f_PatchDb.h"

#include "Pundle.h"
#include "f_Crypt.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

QString ReadInstallPath(const QString& programFolder, const QString& settingsFile)
{
    QString own = programFolder;
    if (!own.isEmpty() && !own.endsWith(QLatin1Char('/')))
        own += QLatin1Char('/');
    // The program's own folder wins over the settings whenever it holds a database.
    if (!own.isEmpty() && QFileInfo::exists(own + QStringLiteral("Data/Data.db")))
        return own;
    std::unique_ptr<QSettings> s = settingsFile.isEmpty()
        ? std::make_unique<QSettings>(QStringLiteral("Rurodere"), QStringLiteral("VURAV"))
        : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    const QString v = s->value(QStringLiteral("InstalledPath")).toString().trimmed();
    if (v.isEmpty())
        return {};
    return v.endsWith(QLatin1Char('/')) ? v : v + QLatin1Char('/');
}

QStringList ExpandSettingValues(const QStringList& list, const QString& base, const QString& programFolder)
{
    // Names are stored trimmed and in lower case, and the key of an "(r)" value is treated
    // likewise, so "(r)<User>" finds the line "user=admin".
    QHash<QString, QString> baseValues;
    for (const QString& line : base.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            baseValues.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    QStringList out;
    for (const QString& line : list) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            out << line;
            continue;
        }
        // The line is cut at its first "=", so later ones stay in the value. "Dir=(f)Data/x.db"
        // gives the tag "(f)" and the rest "Data/x.db"; with the folder "/prog/" the result is
        // "Dir=/prog/Data/x.db".
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        const QString tag = value.left(3);
        const QString rest = value.mid(3);
        if (tag == QLatin1String("(*)")) {
            out << name + QLatin1Char('=') + DecryptSettingValue(rest);
        } else if (tag == QLatin1String("(f)")) {
            out << name + QLatin1Char('=') + programFolder + rest;
        } else if (tag == QLatin1String("(r)")) {
            const int a = rest.indexOf(QLatin1Char('<'));
            // The closing bracket is looked for after the opening one; if either is missing the
            // key is empty.
            const int b = a < 0 ? -1 : rest.indexOf(QLatin1Char('>'), a + 1);
            const QString key = a < 0 || b < 0 ? QString() : rest.mid(a + 1, b - a - 1).trimmed().toLower();
            out << name + QLatin1Char('=') + baseValues.value(key);
        } else {
            out << line;
        }
    }
    return out;
}

QString BuildAccessConnection(const QString& installFolder, const QString& base, const QString& programFolder,
                              const QString& password)
{
    const QString db = installFolder + QStringLiteral("Data/Data.db");
    // isFile also turns away a folder that happens to bear the database's name.
    if (installFolder.isEmpty() || !QFileInfo(db).isFile())
        return {};
    const QStringList list{QStringLiteral("Provider=SQLite"), QStringLiteral("User ID=admin"),
                           QStringLiteral("JET OLEDB:Database Password=") + password,
                           QStringLiteral("Data Source=") + db, QStringLiteral("Persist Security Info=True"),
                           QStringLiteral("mode=share deny none"), QStringLiteral("Password=")};
    QString out;
    for (const QString& e : ExpandSettingValues(list, base, programFolder))
        out += e + QLatin1Char(';');
    return out;
}

bool OpenPatchDatabase(const QString& connectionText, QString& err)
{
    QString source;
    // Of all entries this one alone decides what is opened; 12 is the length of "Data Source=".
    // Without it the source stays empty and the check below refuses.
    for (const QString& e : connectionText.split(QLatin1Char(';')))
        if (e.startsWith(QStringLiteral("Data Source="), Qt::CaseInsensitive))
            source = e.mid(12);
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        err = QStringLiteral("数据库文件不存在");
        return false;
    }
    return DBOpenDatabase(source, err, QString::fromLatin1(kTamselConnection));
}

void ClosePatchDatabase()
{
    // The check makes repeated calls harmless, which matters because both the window and the
    // destructor of TTamsel close the database.
    if (DBIsOpen(QString::fromLatin1(kTamselConnection)))
        DBCloseDatabase(QString::fromLatin1(kTamselConnection));
}

TDBConnection* PatchConnection() { return DBConnection(QString::fromLatin1(kTamselConnection)); }

QString QuoteForDbType(const QString& type, const QString& sql, const QString& hashTypes)
{
    bool hash = false;
    // Case and surrounding blanks are ignored on both sides, so " MSAccess " matches "msaccess".
    for (const QString& t : hashTypes.split(QLatin1Char('|')))
        if (t.trimmed().toUpper() == type.trimmed().toUpper())
            hash = true;
    return QString(sql).replace(QStringLiteral("&$@!~"), hash ? QStringLiteral("#") : QStringLiteral("'"));
}

bool RunQuery(const QString& sql, TADOQuery& query, bool open, const TDBParams& params, QString* err)
{
    query.Close();
    query.SetConnection(PatchConnection());
    if (!PatchConnection()) {
        if (err)
            *err = QStringLiteral("数据库未打开");
        return false;
    }
    // "sqlite" is not in the default list of "#" types, so placeholders become single quotes here.
    return ExecADOQuery(QuoteForDbType(QStringLiteral("sqlite"), sql), query, open, params, err);
}

bool ExtractResourceFile(const QString& resource, const QString& file)
{
    // Any earlier copy goes first, so a file found at the end was written by this call.
    QFile::remove(file);
    QFile in(QStringLiteral(":/") + resource);
    QFile out(file);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as failure, and the partial file is deleted below after closing.
    const bool ok = out.write(in.readAll()) == in.size();
    out.close();
    if (!ok)
        QFile::remove(file);
    return ok && QFileInfo::exists(file);
}

bool UnzipArchive(const QString& archive, const QString& folder)
{
    return UnZipFile(archive, folder);
}
