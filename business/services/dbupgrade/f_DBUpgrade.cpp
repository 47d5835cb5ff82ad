#include "f_DBUpgrade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <pugixml.hpp>

#include "Dorneth.h"
#include "Palvere.h"
#include "f_SysUnit.h"

namespace {

const QString kSchemaFile = QStringLiteral("AppComs/DB/WexoSchema.sql");
const QString kScriptFile = QStringLiteral("AppComs/DB/WexoDBUpScript.ini");
const QString kPzbFolder = QStringLiteral("AppComs/DB/pzb/");

QString withSlash(const QString& dir) {
    if (dir.isEmpty() || dir.endsWith(u'/')) return dir;
    return dir + u'/';
}

// ---------------------------------------------------------------------------------------------
// The desktop schema file, split into the statements of each table.
class Schema {
public:
    bool load(const QString& file, QString& err) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            err = QStringLiteral("数据库结构文件“%1”不存在或无法读取！").arg(file);
            return false;
        }
        text_ = QString::fromUtf8(f.readAll());
        static const QRegularExpression tableRx(
            QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression indexRx(
            QStringLiteral("^\\s*CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?\\w+\\s+ON\\s+(\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        QString cleaned;
        for (const QString& line : text_.split(u'\n'))
            if (!line.trimmed().startsWith(QLatin1String("--"))) cleaned += line + u'\n';
        for (const QString& raw : cleaned.split(u';')) {
            const QString stmt = raw.trimmed();
            if (stmt.isEmpty()) continue;
            QRegularExpressionMatch m = tableRx.match(stmt);
            if (m.hasMatch()) {
                const QString t = m.captured(1).toUpper();
                tables_[t].prepend(stmt);
                order_ << t;
                continue;
            }
            m = indexRx.match(stmt);
            if (m.hasMatch()) tables_[m.captured(1).toUpper()].append(stmt);
        }
        if (tables_.isEmpty()) {
            err = QStringLiteral("数据库结构文件“%1”中没有建表语句！").arg(file);
            return false;
        }
        return true;
    }
    // CREATE TABLE first, then its indexes.
    QStringList statements(const QString& table) const { return tables_.value(table.toUpper()); }
    const QString& text() const { return text_; }

private:
    QString text_;
    QStringList order_;
    QHash<QString, QStringList> tables_;
};

// ---------------------------------------------------------------------------------------------
// One run of the upgrade.
class Upgrade {
public:
    // The current schema is read from `schemaDir`, the upgrade script from `scriptDir`.
    Upgrade(QString& msg, const QString& schemaDir, const QString& scriptDir)
        : msg_(msg), type_(gdtLocalDBType), schemaDir_(schemaDir), scriptDir_(scriptDir) {}

    bool run() {
        using Step = bool (Upgrade::*)();
        const Step steps[] = {&Upgrade::step1,  &Upgrade::step2,  &Upgrade::step3,  &Upgrade::step4,
                              &Upgrade::step5,  &Upgrade::step6,  &Upgrade::step7,  &Upgrade::step8,
                              &Upgrade::step9,  &Upgrade::step10, &Upgrade::step11, &Upgrade::step12,
                              &Upgrade::step13, &Upgrade::step14, &Upgrade::step15, &Upgrade::step16};
        for (Step s : steps) {
            if (!(this->*s)()) {
                if (msg_.isEmpty()) msg_ = QStringLiteral("数据库升级失败：%1").arg(DBLastError());
                return false;
            }
        }
        return true;
    }

private:
    bool desktop() const { return type_ == 0; }
    bool sqlServer() const { return type_ == 1 || type_ == 2; }
    bool oracle() const { return type_ == 3; }

    // A statement that must succeed; on failure the message is `fail` and the database's reason.
    bool exec(const QString& sql, const QString& fail) {
        TADOQuery q;
        QString err;
        if (ExecADOQuery(sql, q, false, false, err)) return true;
        msg_ = fail.isEmpty() ? err : fail + QStringLiteral("\r\n") + err;
        return false;
    }
    bool execAll(const QStringList& sqls, const QString& fail) {
        for (const QString& s : sqls)
            if (!exec(s, fail)) return false;
        return true;
    }

    const Schema* schema() {
        if (!schemaLoaded_) {
            schemaLoaded_ = true;
            QString err;
            if (schema_.load(schemaDir_ + kSchemaFile, err)) schemaOk_ = true;
            else schemaErr_ = err;
        }
        return schemaOk_ ? &schema_ : nullptr;
    }

    // Creates a table in the form of the database type.
    bool createTable(const QString& table, const QString& fail) {
        if (desktop()) {
            const Schema* s = schema();
            if (!s) {
                msg_ = fail + QStringLiteral("\r\n") + schemaErr_;
                return false;
            }
            const QStringList stmts = s->statements(table);
            if (stmts.isEmpty()) {
                msg_ = fail + QStringLiteral("\r\n") +
                       QStringLiteral("数据库结构文件中没有表 %1 的定义！").arg(table);
                return false;
            }
            return execAll(stmts, fail);
        }
        const QString sql = AlertDBCreateTableSql(table, type_);
        if (sql.isEmpty()) return true;  // the type has no form: nothing is built
        return exec(sql, fail);
    }

    // Adds a column when it is missing (one column per statement) and sets existing rows, both
    // in one transaction: a column once there is never set again, so it must not come alone.
    bool addColumn(const QString& table, const QString& column, const QString& type,
                   const QString& setValue, const QString& failAdd, const QString& failSet) {
        if (FieldIsExist(table, column)) return true;
        return inTransaction(
            [&] {
                if (!exec(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, type), failAdd))
                    return false;
                return setValue.isEmpty() ||
                       exec(QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, column, setValue), failSet);
            },
            failAdd);
    }

    // The id counter table answers (the first probe of steps 4 and 6).
    bool probeCounterTable() {
        TADOQuery q;
        const QString table = oracle() ? QStringLiteral("gswexo_sys") : QStringLiteral("SYS");
        QString err;
        if (ExecADOQuery(QStringLiteral("SELECT 1 FROM %1 WHERE kjywrbm = '1' ").arg(table), q, true,
                         false, err))
            return true;
        msg_ = QStringLiteral("系统数据库中的编号表 %1 无法读取，数据库可能已损坏：%2").arg(table, err);
        return false;
    }

    bool inTransaction(const std::function<bool()>& work, const QString& fail) {
        if (!DBBeginTran()) {
            msg_ = fail + QStringLiteral("\r\n") + DBLastError();
            return false;
        }
        if (!work()) {
            DBRollback();
            return false;
        }
        if (!DBCommit()) {
            msg_ = fail + QStringLiteral("\r\n") + DBLastError();
            return false;
        }
        return true;
    }

    // ----- the steps

    bool step1() {
        if (!desktop()) return true;
        return addColumn(QStringLiteral("fgzxjb"), QStringLiteral("ZCID"), QStringLiteral("INTEGER DEFAULT 0"),
                         QStringLiteral("0"), QStringLiteral("系统初始化时更改非工资薪金表结构时出错！"),
                         QStringLiteral("系统初始化时更改非工资薪金表ZCID字段时出错！")) &&
               addColumn(QStringLiteral("fgzxjbbg"), QStringLiteral("ZCID"), QStringLiteral("INTEGER DEFAULT 0"),
                         QStringLiteral("0"), QStringLiteral("系统初始化时更改非工资薪金变更表结构时出错！"),
                         QStringLiteral("系统初始化时更改非工资薪金变更表ZCID字段时出错！"));
    }

    bool step2() {
        if (!desktop()) return true;
        return addColumn(QStringLiteral("nsrjcxxzb"), QStringLiteral("Sfgrjd"), QStringLiteral("INTEGER DEFAULT 0"),
                         QStringLiteral("0"), QStringLiteral("系统初始化时更改纳税人基础信息总表结构时出错！"),
                         QStringLiteral("系统初始化时更改纳税人基础信息总表Sfgrjd字段时出错！"));
    }

    bool step3() {
        if (!desktop()) return true;
        return addColumn(QStringLiteral("wjryjcxxb"), QStringLiteral("Sfxz"), QStringLiteral("INTEGER DEFAULT 1"),
                         QStringLiteral("1"), QStringLiteral("系统初始化时更改外籍人员基础信息表结构时出错！"),
                         QStringLiteral("系统初始化时更改外籍人员基础信息表Sfxz字段时出错！"));
    }

    bool step4() {
        if (oracle()) return true;
        if (!probeCounterTable()) return false;
        if (TableIsExist(QStringLiteral("KJSBHZB"))) return true;
        const QString fail = QStringLiteral("更改系统数据库时执行数据库操作出错！");
        // The removal of last month's open declaration that older versions did here is not
        // carried over: it deleted an operator's work without asking and served only the
        // earlier desktop engine.
        return inTransaction([&] { return createTable(QStringLiteral("KJSBHZB"), fail); }, fail);
    }

    bool step5() {
        if (!desktop()) return true;
        // each column on its own, so that a table with one of them gets the other
        return addColumn(QStringLiteral("sbfb"), QStringLiteral("Ynse"), QStringLiteral("NUMERIC DEFAULT 0"),
                         QStringLiteral("0"), QStringLiteral("系统初始化时更改申报表结构时出错！"),
                         QStringLiteral("系统初始化时更改申报表结构字段时出错！")) &&
               addColumn(QStringLiteral("sbfb"), QStringLiteral("Sjse"), QStringLiteral("NUMERIC DEFAULT 0"),
                         QStringLiteral("0"), QStringLiteral("系统初始化时更改申报表结构时出错！"),
                         QStringLiteral("系统初始化时更改申报表结构字段时出错！"));
    }

    bool step6() {
        if (!probeCounterTable()) return false;
        const QString fail = QStringLiteral("更改系统数据库时执行数据库操作出错！");
        for (const char* t : {"JKZHXX", "ZLXQGZTZS", "SWXZCFGZS", "SWXZCFJDS", "YQMXXX", "JKMXXX"}) {
            const QString table = QString::fromLatin1(t);
            if (TableIsExist(table)) continue;
            if (!desktop()) continue;  // the server types ship these tables
            if (!inTransaction([&] { return createTable(table, fail); }, fail)) return false;
        }
        return true;
    }

    bool step7() {
        if (desktop() || type_ == 1 || type_ == 4) return true;
        QStringList sqls = AlertDBRetypeSql(type_).mid(0, 2);
        return inTransaction([&] { return execAll(sqls, QStringLiteral("修改ZGSWJG字段属性时执行数据库操作出错！")); },
                             QStringLiteral("修改ZGSWJG字段属性时执行数据库操作出错！"));
    }

    struct CopyDef {
        const char* table;
        const char* key;
        const char* earlier;   // name of the key before the change columns
    };

    bool step8() {
        if (!(desktop() || sqlServer() || oracle())) return true;
        msg_ = QStringLiteral("给变更表增加XZCS列时出错！");
        static const char* D = "XZCS, XZZCLB, KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF";
        const CopyDef copies[] = {
            {"CZTFYJSEBBG", "XZCS, XZZCLB, KJYWRBM, FFYF", "PK_CZTFYJSEB"},
            {"FKBBG", "XZCS, XZZCLB, WYSBH, KJYWRBM, FKLB", "PrimaryKey"},
            {"FGZXJBBG", "XZCS, XZZCLB, ID, KJYWRBM, CBBZ, ZCYF", "PK_FGZXJB"},
            {"GPQQXQSRMXBBG", D, "PK_GPQQXQSRMXB"},
            {"JCHTBCBBG", D, "PK_JCHTBCB"},
            {"KJSDSBGBBG", "XZCS, XZZCLB, ID, KJYWRBM", "PK_KJSDSBGB"},
            {"KJYWRXXBBG", "XZCS, XZZCLB, KJYWRBM", "PK_KJYWRXXB"},
            {"NTBCBBG", D, "PK_NTBCB"},
            {"QNYCXSRBG", D, "PK_QNYCXSR"},
            {"SBCBBG", "XZCS, XZZCLB, KJYWRBM, WYSBH, LBID", "PK_SBCB"},
            {"SBZBBG", "XZCS, XZZCLB, KJYWRBM, WYSBH", "PK_SBZB"},
            {"TSHYGZXJBBG", D, "PK_TSHYGZXJB"},
            {"WJRYXJMXBBG", D, "PK_WJRYXJMXB"},
            {"WZSGRSYJJBBG", "XZCS, XZZCLB, KJYWRBM, ZZLX, ZZHM, FFYF, QSRQ, ZZRQ, CBBZ, ZCYF", "PK_WZSGRSYJJB"},
            {"ZCGZXJMXBBG", D, "PK_ZCGZXJMXB"},
            {"WJRYBZJEPJBBG", "XZCS, XZZCLB, KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF, ID", "PrimaryKey"},
        };
        const bool ok = inTransaction(
            [&] {
                for (const CopyDef& c : copies)
                    if (!addChangeColumns(QString::fromLatin1(c.table), QString::fromLatin1(c.key)))
                        return false;
                return true;
            },
            msg_);
        if (ok) msg_.clear();
        return ok;
    }

    // The change columns and the new key of one change copy.
    bool addChangeColumns(const QString& t, const QString& key) {
        const QString fail = QStringLiteral("给变更表增加XZCS列时出错！");
        if (!TableIsExist(t) || FieldIsExist(t, QStringLiteral("XZCS"))) return true;
        if (desktop()) return rebuildWithSchema(t, fail);
        TADOQuery q;
        if (sqlServer()) {
            ExecADOQuery(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT PK_%1").arg(t), q, false);
            return exec(QStringLiteral("ALTER TABLE %1 ADD XZCS INT NOT NULL DEFAULT 1, XZZCLB INT NOT NULL DEFAULT 0").arg(t), fail) &&
                   exec(QStringLiteral("UPDATE %1 SET XZCS = 1, XZZCLB = 0").arg(t), fail) &&
                   exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT PK_%1 PRIMARY KEY(%2)").arg(t, key), fail);
        }
        ExecADOQuery(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT PK_%1").arg(t), q, false);
        return exec(QStringLiteral("ALTER TABLE %1 ADD XZCS NUMBER(2) DEFAULT 1 NOT NULL ADD XZZCLB NUMBER(2) DEFAULT 0 NOT NULL").arg(t), fail) &&
               exec(QStringLiteral("UPDATE %1 SET XZCS = 1, XZZCLB = 0").arg(t), fail) &&
               exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT PK_%1 PRIMARY KEY(%2)").arg(t, key), fail);
    }

    // The desktop database cannot change a table's key in place: the table is made anew in its
    // current form and its rows are copied over (new columns take their defaults).
    bool rebuildWithSchema(const QString& t, const QString& fail) {
        const Schema* s = schema();
        if (!s) {
            msg_ = fail + QStringLiteral("\r\n") + schemaErr_;
            return false;
        }
        const QStringList stmts = s->statements(t);
        if (stmts.isEmpty()) {
            msg_ = fail + QStringLiteral("\r\n") + QStringLiteral("数据库结构文件中没有表 %1 的定义！").arg(t);
            return false;
        }
        const QString old = t + QStringLiteral("_WEXOOLD");
        const QStringList oldCols = TableFields(t);
        TADOQuery q;
        if (!ExecADOQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                         "tbl_name = :t COLLATE NOCASE AND sql IS NOT NULL"),
                          q, true, {TDBParam{QStringLiteral("t"), t}})) {
            msg_ = fail + QStringLiteral("\r\n") + q.LastError();
            return false;
        }
        QStringList drops;
        for (; !q.Eof(); q.Next())
            drops << QStringLiteral("DROP INDEX \"%1\"").arg(q.Fields(0).AsString());
        if (!execAll(drops, fail) ||
            !exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(t, old), fail) || !execAll(stmts, fail))
            return false;
        const QStringList newCols = TableFields(t);
        QStringList common;
        for (const QString& c : oldCols)
            for (const QString& n : newCols)
                if (c.compare(n, Qt::CaseInsensitive) == 0) common << n;
        const QString list = common.join(QStringLiteral(", "));
        return exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(t, list, old), fail) &&
               exec(QStringLiteral("DROP TABLE %1").arg(old), fail);
    }

    bool step9() {
        if (!(desktop() || sqlServer() || oracle())) return true;
        msg_ = QStringLiteral("升级NSRJCXXZB时出错！");
        bool missing;
        if (oracle()) {
            TADOQuery q;
            missing = !ExecADOQuery(QStringLiteral("SELECT SFYSC FROM NSRJCXXZB"), q, true);
        } else {
            missing = !FieldIsExist(QStringLiteral("NSRJCXXZB"), QStringLiteral("SFYSC"));
        }
        if (missing) {
            const QString add = oracle() ? QStringLiteral("ALTER TABLE NSRJCXXZB ADD SFYSC NUMBER(2) DEFAULT 1 NOT NULL")
                                : desktop() ? QStringLiteral("ALTER TABLE NSRJCXXZB ADD SFYSC INTEGER NOT NULL DEFAULT 1")
                                            : QStringLiteral("ALTER TABLE NSRJCXXZB ADD SFYSC INT NOT NULL DEFAULT 1");
            const QString fail = msg_;
            if (!inTransaction(
                    [&] {
                        return exec(add, fail) &&
                               exec(QStringLiteral("UPDATE NSRJCXXZB SET SFYSC = 1 WHERE BDYF = '999999'"), fail);
                    },
                    fail))
                return false;
        }
        msg_.clear();
        return true;
    }

    bool step10() {
        if (desktop() || type_ == 1 || type_ == 4) return true;
        msg_ = QStringLiteral("升级wjryxjmxb时出错！");
        if (!execAll(AlertDBRetypeSql(type_).mid(2), msg_)) return false;
        msg_.clear();
        return true;
    }

    // Creates a table and then its change copy when either is missing. Both are looked at,
    // also when the table itself exists already.
    bool tableAndCopy(const QString& table, const QString& copy, const QString& fail) {
        if (!(desktop() || sqlServer())) return true;
        msg_ = fail;
        // a table is made with its indexes or not at all: once there, it is not looked at again
        auto make = [&](const QString& t) {
            return TableIsExist(t) || inTransaction([&] { return createTable(t, fail); }, fail);
        };
        if (!make(table) || (!copy.isEmpty() && !make(copy))) return false;
        msg_.clear();
        return true;
    }

    bool step11() {
        return tableAndCopy(QStringLiteral("QYNJB"), QStringLiteral("QYNJBBG"), QStringLiteral("创建企业年金表时出错！"));
    }
    bool step12() {
        return tableAndCopy(QStringLiteral("XSGZRSDB"), QStringLiteral("XSGZRSDBBG"),
                            QStringLiteral("创建限售股转让所得表时出错！"));
    }
    bool step13() {
        return tableAndCopy(QStringLiteral("SBMD5B"), QString(), QStringLiteral("创建申报MD5表时出错！"));
    }

    bool step14() {
        const QString file = scriptDir_ + kScriptFile;
        if (!QFileInfo::exists(file)) {
            msg_.clear();
            return true;
        }
        const QString section = AlertDBScriptSection(type_);
        QStringList sections;
        ReadIniSections(file, sections);
        bool hasSection = false;
        for (const QString& s : sections)
            if (s.compare(section, Qt::CaseInsensitive) == 0) hasSection = true;
        // Nothing here for this database type: the script stays for a version that has.
        if (section.isEmpty() || !hasSection) {
            msg_.clear();
            return true;
        }
        msg_ = QStringLiteral("执行数据库升级脚本时出错！");
        QStringList entries;
        if (!ReadIniSectionValue(file, section, entries)) return false;
        if (!DBBeginTran()) {
            msg_ += QStringLiteral("\r\n") + DBLastError();
            return false;
        }
        for (const QString& e : entries) {
            const int eq = e.indexOf(u'=');
            const QString stmt = eq < 0 ? QString() : e.mid(eq + 1);
            if (stmt.trimmed().isEmpty()) continue;
            TADOQuery q;
            if (!ExecADOQuery(stmt, q, false)) {
                msg_ += QStringLiteral("\r\n") + stmt;
                DBRollback();
                return false;
            }
        }
        if (!DBCommit()) {
            msg_ += QStringLiteral("\r\n") + DBLastError();
            return false;
        }
        if (!QFile::remove(file)) {
            msg_ = QStringLiteral("数据库升级脚本已执行，但无法删除脚本文件“%1”！").arg(file);
            return false;
        }
        msg_.clear();
        return true;
    }

    bool step15() {
        return tableAndCopy(QStringLiteral("TQTXBTB"), QStringLiteral("TQTXBTBBG"),
                            QStringLiteral("创建提前退休补贴表时出错！"));
    }

    bool step16() {
        if (!(desktop() || sqlServer())) return true;
        msg_ = QStringLiteral("升级QYNJB时出错！");
        const std::pair<const char*, const char*> cols[] = {
            {"QYNJB", "YFGZ"}, {"QYNJBBG", "YFGZ"}, {"QYNJB", "FYKCBZ"}, {"QYNJBBG", "FYKCBZ"}};
        for (const auto& [t, c] : cols) {
            const QString table = QString::fromLatin1(t), col = QString::fromLatin1(c);
            if (!TableIsExist(table) || FieldIsExist(table, col)) continue;
            const QString sql = desktop()
                                    ? QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 NUMERIC DEFAULT 0.00").arg(table, col)
                                    : QStringLiteral("ALTER TABLE %1 ADD %2 money DEFAULT 0.00").arg(table, col);
            if (!exec(sql, msg_)) return false;
        }
        msg_.clear();
        return true;
    }

    QString& msg_;
    int type_;
    QString schemaDir_;
    QString scriptDir_;
    Schema schema_;
    bool schemaLoaded_ = false;
    bool schemaOk_ = false;
    QString schemaErr_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

bool AlertDBProc(QString& msg) {
    msg.clear();
    if (!DBIsOpen()) {
        msg = QStringLiteral("数据库没有打开，不能进行数据库升级！");
        return false;
    }
    Upgrade up(msg, withSlash(gsAppPath), withSlash(gsAppPath));
    const bool ok = up.run();
    DBRefreshPlannerStats();
    return ok;
}

QString AlertDBScriptSection(int dbType) {
    switch (dbType) {
    case 0: return QStringLiteral("SQLite");
    case 2: return QStringLiteral("MsSQLServer");
    default: return QString();
    }
}

QStringList AlertDBRetypeSql(int dbType) {
    QStringList out;
    const QStringList agent{QStringLiteral("KJYWRXXB"), QStringLiteral("KJYWRXXBBG")};
    const QStringList wage{QStringLiteral("WJRYXJMXB"), QStringLiteral("WJRYXJMXBBG")};
    if (dbType == 2 || dbType == 1) {
        for (const QString& t : agent) out << QStringLiteral("ALTER TABLE %1 ALTER COLUMN ZGSWJG VARCHAR(11) NULL").arg(t);
        for (const QString& t : wage) out << QStringLiteral("ALTER TABLE %1 ALTER COLUMN JWTS DOUBLE PRECISION NULL").arg(t);
    } else if (dbType == 3) {
        for (const QString& t : agent) out << QStringLiteral("ALTER TABLE %1 MODIFY ZGSWJG VARCHAR2(11)").arg(t);
        for (const QString& t : wage) out << QStringLiteral("ALTER TABLE %1 MODIFY JWTS NUMBER(16,4)").arg(t);
    }
    return out;
}

namespace {

struct Col {
    const char* name;
    const char* type;   // Access notation: T20, INT, CUR, DATE, CNT
    bool notNull;
    const char* def;
};

QString serverType(const QString& t, int dbType) {
    if (t.startsWith(u'T')) return (dbType == 3 ? QStringLiteral("VARCHAR2(") : QStringLiteral("VARCHAR(")) + t.mid(1) + u')';
    if (t == QLatin1String("INT")) return QStringLiteral("INT");
    if (t == QLatin1String("CUR")) return dbType == 4 ? QStringLiteral("DECIMAL(16,4)") : QStringLiteral("MONEY");
    if (t == QLatin1String("DATE")) return QStringLiteral("DATETIME");
    if (t == QLatin1String("CNT")) return QStringLiteral("NUMERIC IDENTITY");
    return t;
}

QString buildCreate(const QString& table, const std::vector<Col>& cols, const QString& pkName,
                    const QString& key, int dbType, bool explicitNull, bool nonClustered) {
    QStringList parts;
    for (const Col& c : cols) {
        QString p = QString::fromLatin1(c.name) + u' ' + serverType(QString::fromLatin1(c.type), dbType);
        if (c.def) p += QStringLiteral(" DEFAULT ") + QString::fromLatin1(c.def);
        if (c.notNull) p += QStringLiteral(" NOT NULL");
        else if (explicitNull) p += QStringLiteral(" NULL");
        parts << p;
    }
    parts << QStringLiteral("CONSTRAINT %1 PRIMARY KEY%2 (%3)")
                 .arg(pkName, nonClustered ? QStringLiteral(" NONCLUSTERED") : QString(), key);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, parts.join(QStringLiteral(", ")));
}

}  // namespace

QString AlertDBCreateTableSql(const QString& table, int dbType) {
    const QString t = table.toUpper();
    if (t == QLatin1String("KJSBHZB")) {
        if (dbType != 1 && dbType != 2 && dbType != 4) return QString();
        return buildCreate(QStringLiteral("KJSBHZB"),
                           {{"KJYWRBM", "T20", true, nullptr}, {"WYSBH", "T40", true, nullptr},
                            {"HZXMBM", "T6", true, nullptr}, {"FFYF", "T6", false, nullptr},
                            {"NSRS", "INT", false, nullptr}, {"JSJE", "CUR", false, nullptr},
                            {"SK", "CUR", false, nullptr}, {"BS", "INT", true, nullptr}},
                           QStringLiteral("PK_KJSBHZB"), QStringLiteral("KJYWRBM, WYSBH, HZXMBM, BS"), dbType,
                           false, false);
    }
    if (dbType != 1 && dbType != 2) return QString();
    static const char* D = "KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF";
    const std::vector<Col> xzcs{{"XZCS", "INT", true, "1"}, {"XZZCLB", "INT", true, "0"}};
    auto plus = [](std::vector<Col> a, const std::vector<Col>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    if (t == QLatin1String("QYNJB") || t == QLatin1String("QYNJBBG")) {
        const std::vector<Col> cols{
            {"KJYWRBM", "T20", true, nullptr}, {"GH", "T20", false, nullptr}, {"XM", "T40", false, nullptr},
            {"ZZLX", "INT", true, nullptr}, {"ZZHM", "T32", true, nullptr}, {"SDXM", "T4", false, nullptr},
            {"QSRQ", "DATE", true, nullptr}, {"ZZRQ", "DATE", true, nullptr}, {"FFYF", "T6", false, nullptr},
            {"QYJFE", "CUR", false, nullptr}, {"YNSSDE", "CUR", false, nullptr}, {"SL", "CUR", false, nullptr},
            {"SSKCS", "CUR", false, nullptr}, {"YNSE", "CUR", false, nullptr}, {"JMSE", "CUR", false, nullptr},
            {"YSBSRE", "CUR", false, nullptr}, {"CBYNSE", "CUR", false, nullptr}, {"CBBZ", "INT", true, nullptr},
            {"SJYNSE", "CUR", false, nullptr}, {"WYSBH", "T40", false, nullptr}, {"GXBZ", "INT", false, nullptr},
            {"ZCYF", "T6", true, nullptr}};
        const bool bg = t.endsWith(QLatin1String("BG"));
        return buildCreate(t, bg ? plus(cols, xzcs) : cols, QStringLiteral("PK_") + t,
                           QString::fromLatin1(D) + (bg ? QStringLiteral(", XZCS, XZZCLB") : QString()), dbType,
                           true, true);
    }
    if (t == QLatin1String("XSGZRSDB") || t == QLatin1String("XSGZRSDBBG")) {
        const std::vector<Col> cols{
            {"KJYWRBM", "T20", true, nullptr}, {"XM", "T40", false, nullptr}, {"ZZLX", "INT", false, nullptr},
            {"ZZHM", "T32", false, nullptr}, {"GZDW", "T80", false, nullptr}, {"SDXM", "T4", false, nullptr},
            {"QSRQ", "DATE", true, nullptr}, {"ZZRQ", "DATE", true, nullptr}, {"FFYF", "T6", false, nullptr},
            {"ZQZH", "T20", false, nullptr}, {"GPMC", "T20", false, nullptr}, {"GPDM", "T6", false, nullptr},
            {"MGJSJG", "CUR", false, nullptr}, {"ZRGS", "INT", false, nullptr}, {"SJZRSRE", "CUR", false, nullptr},
            {"XSGYZ", "CUR", false, nullptr}, {"HLSF", "CUR", false, nullptr}, {"YZSFHJ", "CUR", false, nullptr},
            {"YNSSDE", "CUR", false, nullptr}, {"SL", "CUR", false, nullptr}, {"SSKCS", "CUR", false, nullptr},
            {"YNSE", "CUR", false, nullptr}, {"JMSE", "CUR", false, nullptr}, {"YSBSRE", "CUR", false, nullptr},
            {"CBYNSE", "CUR", false, nullptr}, {"CBBZ", "INT", true, nullptr}, {"SJYNSE", "CUR", false, nullptr},
            {"WYSBH", "T40", false, nullptr}, {"GXBZ", "INT", false, nullptr}, {"ZCYF", "T6", false, nullptr},
            {"ID", "CNT", true, nullptr}, {"ZCID", "INT", false, nullptr}};
        const bool bg = t.endsWith(QLatin1String("BG"));
        return buildCreate(t, bg ? plus(cols, xzcs) : cols, QStringLiteral("PK_") + t,
                           bg ? QStringLiteral("KJYWRBM, CBBZ, ID, XZCS, XZZCLB") : QStringLiteral("KJYWRBM, CBBZ, ID"),
                           dbType, false, false);
    }
    if (t == QLatin1String("TQTXBTB") || t == QLatin1String("TQTXBTBBG")) {
        const std::vector<Col> cols{
            {"KJYWRBM", "T20", true, nullptr}, {"XM", "T40", false, nullptr}, {"ZZLX", "INT", false, nullptr},
            {"ZZHM", "T32", false, nullptr}, {"GH", "T20", false, nullptr}, {"SDXM", "T4", false, nullptr},
            {"QSRQ", "DATE", true, nullptr}, {"ZZRQ", "DATE", true, nullptr}, {"FFYF", "T6", false, nullptr},
            {"YCXBTSRE", "CUR", false, nullptr}, {"FYKCBZ", "CUR", false, nullptr}, {"FTYFS", "INT", false, nullptr},
            {"YJBTE", "CUR", false, nullptr}, {"YJYNSSDE", "CUR", false, nullptr}, {"SL", "CUR", false, nullptr},
            {"SSKCS", "CUR", false, nullptr}, {"YNSE", "CUR", false, nullptr}, {"YSBSRE", "CUR", false, nullptr},
            {"CBYNSE", "CUR", false, nullptr}, {"CBBZ", "INT", true, nullptr}, {"SJYNSE", "CUR", false, nullptr},
            {"WYSBH", "T40", false, nullptr}, {"GXBZ", "INT", false, nullptr}, {"ZCYF", "T6", false, nullptr}};
        const bool bg = t.endsWith(QLatin1String("BG"));
        return buildCreate(t, bg ? plus(cols, xzcs) : cols, QStringLiteral("PK_") + t,
                           QString::fromLatin1(D) + (bg ? QStringLiteral(", XZCS, XZZCLB") : QString()), dbType,
                           false, false);
    }
    if (t == QLatin1String("SBMD5B")) {
        return buildCreate(QStringLiteral("SBMD5B"),
                           {{"KJYWRBM", "T20", true, nullptr}, {"WYSBH", "T40", true, nullptr},
                            {"MD5BM", "T32", false, nullptr}},
                           QStringLiteral("PK_SBMD5B"), QStringLiteral("KJYWRBM, WYSBH"), dbType, false, false);
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// A new desktop database

bool CreateDesktopSchema(const QString& sourceDir, QString& err) {
    Schema s;
    if (!s.load(withSlash(sourceDir) + kSchemaFile, err)) return false;
    TDBTransaction tran;
    if (!tran.Started()) {
        err = QStringLiteral("创建数据库结构失败：%1").arg(DBLastError());
        return false;
    }
    QString e;
    if (!DBExecScript(s.text(), e)) {
        err = QStringLiteral("创建数据库结构失败：%1").arg(e);
        return false;
    }
    if (!tran.Commit()) {
        err = QStringLiteral("创建数据库结构失败：%1").arg(DBLastError());
        return false;
    }
    return true;
}

bool LoadDefaultConfigDocs(const QString& sourceDir, QString& err, int* loaded) {
    if (loaded) *loaded = 0;
    const QDir dir(withSlash(sourceDir) + kPzbFolder);
    const QStringList files = dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDir::Name);
    TDBTransaction tran;
    if (!tran.Started()) {
        err = QStringLiteral("导入默认配置文件失败：%1").arg(DBLastError());
        return false;
    }
    const QString now = DateTimeToFormatStr(Now());
    int count = 0;
    for (const QString& name : files) {
        const QString typeId = QFileInfo(name).completeBaseName();
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            err = QStringLiteral("默认配置文件“%1”无法读取！").arg(f.fileName());
            return false;
        }
        const QByteArray bytes = f.readAll();
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()))) {
            err = QStringLiteral("默认配置文件“%1”不是有效的XML文件！").arg(f.fileName());
            return false;
        }
        const pugi::xml_node head = doc.document_element().child("HEAD");
        const QString lxsm = QString::fromUtf8(head.child_value("Wjsm")).trimmed();
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        TADOQuery q;
        if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM pzb WHERE LXID = :lx AND KJYWRBM = '999' AND MD5BM = :md5"),
                          q, true, {TDBParam{QStringLiteral("lx"), typeId}, TDBParam{QStringLiteral("md5"), md5}})) {
            err = QStringLiteral("导入默认配置文件失败：%1").arg(q.LastError());
            return false;
        }
        if (!q.Eof()) continue;
        TADOTable t;
        QString msg;
        if (!ExecADOTable(QStringLiteral("pzb"), t, msg)) {
            err = QStringLiteral("导入默认配置文件失败：%1").arg(msg);
            return false;
        }
        t.Append();
        t.FieldByName(QStringLiteral("LXID")).SetAsString(typeId);
        t.FieldByName(QStringLiteral("LXSM")).SetAsString(lxsm);
        t.FieldByName(QStringLiteral("KJYWRBM")).SetAsString(QStringLiteral("999"));
        t.FieldByName(QStringLiteral("GXSJ")).SetAsString(now);
        t.FieldByName(QStringLiteral("XMLWJ")).SetAsBytes(bytes);
        t.FieldByName(QStringLiteral("sylx")).SetAsInteger(1);
        t.FieldByName(QStringLiteral("MD5BM")).SetAsString(md5);
        if (!t.Post()) {
            err = QStringLiteral("导入默认配置文件“%1”失败：%2").arg(name, t.LastError());
            return false;
        }
        ++count;
    }
    if (!tran.Commit()) {
        err = QStringLiteral("导入默认配置文件失败：%1").arg(DBLastError());
        return false;
    }
    if (loaded) *loaded = count;
    return true;
}

bool CreateDesktopDatabase(const QString& workDir, QString& err, const QString& sourceDir) {
    const QString work = withSlash(workDir);
    const QString source = sourceDir.isEmpty() ? work : withSlash(sourceDir);
    const QString file = work + QStringLiteral("Data/Data.db");
    if (QFileInfo::exists(file)) return DBOpenDesktopDatabase(work, err);

    auto discard = [&] {
        DBCloseDatabase();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(file + suffix);
    };
    if (!DBOpenDesktopDatabase(work, err)) return false;
    if (!CreateDesktopSchema(source, err)) {
        discard();
        return false;
    }
    // the upgrade script, when there is one, belongs to the working folder
    QString msg;
    Upgrade up(msg, source, work);
    if (!up.run()) {
        err = msg;
        discard();
        return false;
    }
    DBRefreshPlannerStats();
    if (!LoadDefaultConfigDocs(source, err)) {
        discard();
        return false;
    }
    return true;
}
