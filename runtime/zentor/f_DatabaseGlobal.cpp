/*
 * Configuration files go through here in both directions, and connection strings are built from
 * their XML and handed to an opener. On the way in, FileDecrypt loads and decrypts a file, then
 * AnalyzeADODETAILS turns one DATABASE element into a connection string and AssignADOCon opens it
 * through the replaceable opener or the default one. The lookups share three global lists and
 * match names without regard to case. Failures come back as a false, null or empty result, in most
 * paths with a message in msg.
 */
#include "f_DatabaseGlobal.h"

#include "Dorneth.h"
#include "Grenwal.h"
#include "Skarn.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>

// Position i means the same connection in all three lists: the lookups find i in the name list and
// use it to index this one. A change to one list must be made to the others at the same position.
std::vector<std::unique_ptr<TCon>>* gADOConList = nullptr;
QStringList* gADONameStrList = nullptr;
QStringList* gADODisplayStrList = nullptr;

namespace {

TConnectionOpener gOpener;

int indexOfName(const QString& name)
{
    if (!gADONameStrList)
        return -1;
    for (int i = 0; i < gADONameStrList->size(); ++i)
        if (gADONameStrList->at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Serves while gOpener is empty. DBOpenDatabase registers the database under con.Name, the same
// name closeConnection later passes to DBCloseDatabase, and Connected is set only once the opening
// has succeeded.
bool defaultOpener(const TCon& con, TADOConnection& c, QString& err)
{
    if (con.DBType.toUpper() != QLatin1String("MSACCESS")) {
        err = QStringLiteral("数据库类型%1没有可用的驱动程序").arg(con.DBType);
        return false;
    }
    if (!DBOpenDatabase(c.DataSource, err, con.Name))
        return false;
    c.Connected = true;
    return true;
}

QString missing(const QString& file, const char* element)
{
    return QStringLiteral("子系统配置文件%1中缺少%2结点，请检查！").arg(file, QString::fromLatin1(element));
}

// Fills the format's "%s" places in order with the texts of the named DETAILS children; the
// elements in `requiredOnly` must exist but are not put in. False with the missing element.
bool build(const QString& file, const pugi::xml_node& details, const char* format,
           std::initializer_list<const char*> fill, std::initializer_list<const char*> requiredOnly, QString& out,
           QString& msg, const QString* dataSource = nullptr)
{
    // For MYSQL with the texts p, d and x the result is "Provider=p;Data Source=d;Persist Security
    // Info=x;". An element that is present but empty fills its place with nothing; only an absent
    // one fails.
    QString s = QString::fromLatin1(format);
    for (const char* name : fill) {
        pugi::xml_node n = details.child(name);
        if (!n) {
            msg = missing(file, name);
            return false;
        }
        // The first place still open is taken each time, so the order of the names in fill must
        // follow the order of the places in the format, one name for each place.
        const qsizetype at = s.indexOf(QStringLiteral("%s"));
        const bool isSource = dataSource && qstrcmp(name, "DATASOURCE") == 0;
        s.replace(at, 2, isSource ? *dataSource : QString::fromUtf8(n.text().as_string()));
    }
    for (const char* name : requiredOnly)
        if (!details.child(name)) {
            msg = missing(file, name);
            return false;
        }
    // Assigned only after both loops have passed, so a failed call leaves out untouched.
    out = s;
    return true;
}

// The two parts are joined without a separator, so base has to end with one: "C:/app/" and
// "Data/Data.db" give "C:/app/Data/Data.db".
QString accessDataSource(const QString& d, const QString& base)
{
    // A relative data source lies below the base path; an existing absolute one is taken as it
    // stands; anything else is put below the base path.
    if (!QFileInfo(d).isAbsolute() && QFileInfo::exists(base + d))
        return base + d;
    if (QFileInfo::exists(d))
        return d;
    // Reached when nothing exists yet at either place, which lets the opener create a new database
    // below the base path.
    return base + d;
}

}  // namespace

void SetConnectionOpener(TConnectionOpener opener)
{
    gOpener = std::move(opener);
}

std::unique_ptr<TADOConnection> AssignADOCon(const TCon& con, const QString& connectionString,
                                             const QString& dataSource, QString& msg)
{
    // An empty string arrives here when AnalyzeADODETAILS knows no format for the database kind,
    // so such kinds are refused before any opener runs.
    if (connectionString.isEmpty()) {
        msg = QStringLiteral("创建连接实例时出错，请检查！");
        return nullptr;
    }
    auto c = std::make_unique<TADOConnection>();
    // The fields are filled before the opener is called because it reads its input from them; the
    // default one takes DataSource, not the connection string.
    c->Name = con.Name;
    c->ConnectionString = connectionString;
    c->DataSource = dataSource;
    QString why;
    const bool ok = gOpener ? gOpener(con, *c, why) : defaultOpener(con, *c, why);
    if (!ok) {
        // The opener's own reason stays in why; callers get this general message, and the
        // half-made connection is destroyed on return.
        msg = QStringLiteral("创建连接实例时出错，请检查！");
        return nullptr;
    }
    return c;
}

bool AnalyzeADODETAILS(const QString& file, const pugi::xml_node& database, TCon& con, const QString& basePath,
                       QString& msg)
{
    // DETAILS is demanded before the connection kind is looked at, so an entry that is not ADO
    // needs the element too, though it may be empty. Such an entry succeeds with Connection left
    // null.
    pugi::xml_node details = database.child("DETAILS");
    if (!details) {
        msg = missing(file, "DETAILS");
        return false;
    }
    if (con.ConType.toUpper() != QLatin1String("ADO"))
        return true;
    const QString kind = con.DBType.toUpper();
    QString str, source;
    bool ok = true;
    if (kind == QLatin1String("MSACCESS")) {
        pugi::xml_node ds = details.child("DATASOURCE");
        // With DATASOURCE absent, source stays empty and build reports the missing element.
        if (ds)
            source = accessDataSource(QString::fromUtf8(ds.text().as_string()), basePath);
        ok = build(file, details,
                   "Provider=%s;Data Source=%s;Persist Security Info=%s;User ID=%s;JET OLEDB:Database Password=%s;"
                   "mode=%s;Password=;",
                   {"PROVIDER", "DATASOURCE", "PERSIST_SECURITY_INFO", "USERID", "JET_OLEDB_PASSWORD", "MODE"},
                   {"PASSWORD"}, str, msg, &source);
        // Adds read and write for the owner to an existing file before it is opened. A file that
        // does not exist yet is passed on to the opener as it is.
        if (ok && QFileInfo::exists(source)
            && !QFile::setPermissions(source, QFile::permissions(source) | QFile::WriteOwner | QFile::ReadOwner)) {
            msg = QStringLiteral("将%1文件属性设置为正常时出错，请检查！").arg(source);
            return false;
        }
    } else if (kind == QLatin1String("MYSQL")) {
        ok = build(file, details, "Provider=%s;Data Source=%s;Persist Security Info=%s;",
                   {"PROVIDER", "DATASOURCE", "PERSIST_SECURITY_INFO"}, {}, str, msg);
    } else if (kind == QLatin1String("MSSQLSERVER")) {
        ok = build(file, details,
                   "Provider=%s;Data Source=%s;Persist Security Info=%s;Initial Catalog=%s;User ID=%s;Password=%s;",
                   {"PROVIDER", "DATASOURCE", "PERSIST_SECURITY_INFO", "INITIAL_CATALOG", "USERID", "PASSWORD"}, {}, str,
                   msg);
    } else if (kind == QLatin1String("ORACLE")) {
        ok = build(file, details, "Provider=%s;Data Source=%s;Persist Security Info=%s;User ID=%s;Password=%s;",
                   {"PROVIDER", "DATASOURCE", "PERSIST_SECURITY_INFO", "USERID", "PASSWORD"}, {}, str, msg);
    }
    if (!ok)
        return false;
    // The source is filled for MSACCESS alone; the other kinds pass it empty and carry their data
    // source inside the string.
    con.Connection = AssignADOCon(con, str, source, msg);
    return con.Connection != nullptr;
}

TADOConnection* GetADOCon(const QString& name, QString& msg)
{
    const int i = indexOfName(name);
    if (i < 0 || !gADOConList || i >= int(gADOConList->size())) {
        msg = QStringLiteral("连接%1不存在或没有初始化，请检查！").arg(name);
        return nullptr;
    }
    // The list keeps ownership, so the pointer is valid only until the entry is freed. For an
    // entry that is not ADO this is null with msg unchanged, unlike an unknown name, which sets
    // msg.
    return (*gADOConList)[size_t(i)]->Connection.get();
}

QString GetDBType(const QString& name, QString& msg)
{
    const int i = indexOfName(name);
    if (i < 0 || !gADOConList || i >= int(gADOConList->size())) {
        msg = QStringLiteral("连接%1不存在或没有初始化，请检查！").arg(name);
        return QString();
    }
    return (*gADOConList)[size_t(i)]->DBType;
}

bool LoadFileToStr(const QString& file, QByteArray& text)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // An empty file counts as loaded; on a failed open the caller's text keeps its former content.
    text = f.readAll();
    return true;
}

bool SaveStrToFile(const QString& file, const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    QSaveFile f(file);
    // QSaveFile writes to a temporary file and replaces the target at commit. A failed or short
    // write skips the commit, so the former file stays.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
}

bool FileDecrypt(const QString& file, QString& text, QString& msg)
{
    QByteArray cipher;
    if (!LoadFileToStr(file, cipher)) {
        msg = QStringLiteral("装载子系统配置文件%1时出错，请检查！").arg(file);
        return false;
    }
    QByteArray plain;
    const int rc = GetDecryptCfgData(cipher, GrenwalKey(), plain);
    if (rc != 0) {
        msg = GetEncryptDecryptRetMsg(rc);
        return false;
    }
    text = QString::fromUtf8(plain);
    // The text is a separate UTF-16 copy, so zeroing the decrypted bytes does not change it.
    plain.fill('\0');
    return true;
}

bool FileEncrypt(const QString& file, const QString& text, QString& msg)
{
    QByteArray cipher;
    const QString key = GrenwalKey();
    const int rc = GetEncryptCfgData(text.toUtf8(), key, cipher);
    if (rc != 0) {
        // Without a key, the reason the key could not be obtained is more useful than the general
        // code, so it is preferred when there is one.
        msg = key.isEmpty() && !SkarnKeyError().isEmpty() ? SkarnKeyError() : GetEncryptDecryptRetMsg(rc);
        return false;
    }
    if (!SaveStrToFile(file, cipher)) {
        msg = GetEncryptDecryptRetMsg(-11);
        return false;
    }
    return true;
}

// Codes 1 to 5 and -1 concern decryption, 11 to 15 and -11 encryption. FileEncrypt also uses -11
// for a failed save. Other codes, 0 included, give an empty string.
QString GetEncryptDecryptRetMsg(int code)
{
    switch (code) {
    case 1: return QStringLiteral("没有传入解密源文件数据。");
    case 2: return QStringLiteral("解密源文件时校验码检查不一致。");
    case 3: return QStringLiteral("解密源文件时失败。");
    case 4: return QStringLiteral("解密源文件时失败，解密输出数据为空。");
    case 5: return QStringLiteral("解密源文件时出现错误。");
    case -1: return QStringLiteral("解密源文件失败。");
    case 11: return QStringLiteral("没有传入加密源文件数据。");
    case 12: return QStringLiteral("加密源文件时失败。");
    case 13: return QStringLiteral("加密源文件时失败，加密输出数据为空。");
    case 14: return QStringLiteral("加密源文件时失败，加密输出数据读取错误。");
    case 15: return QStringLiteral("加密源文件时出现错误。");
    case -11: return QStringLiteral("加密源文件过程中出现错误。");
    default: return QString();
    }
}
