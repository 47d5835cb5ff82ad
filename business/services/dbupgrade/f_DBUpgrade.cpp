#include "f_DBUpgrade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "Dorneth.h"
#include "Palvere.h"
#include "f_SysUnit.h"

namespace {

const QString kSchemaFile = QStringLiteral("AppComs/DB/WexoSchema.sql");
const QString kScriptFile = QStringLiteral("AppComs/DB/WexoDBUpScript.ini");
const QString kPzbFolder = QStringLiteral("AppComs/DB/pzb/");
// Digests of the upgrade scripts that ran on the database of the working folder, one a line.
const QString kScriptRanFile = QStringLiteral("AppComs/DB/WexoDBUpScript.ran");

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
    // The tables in the order the file creates them.
    const QStringList& tables() const { return order_; }
    const QString& text() const { return text_; }

private:
    QString text_;
    QStringList order_;
    QHash<QString, QStringList> tables_;
};

// ---------------------------------------------------------------------------------------------
// One run of the upgrade.

// Database types as bits of a step's mask.
constexpr unsigned kAccess = 1u << 0;     // 0, the desktop database
constexpr unsigned kMsde = 1u << 1;       // 1
constexpr unsigned kSqlServer = 1u << 2;  // 2
constexpr unsigned kOracle = 1u << 3;     // 3
constexpr unsigned kMySql = 1u << 4;      // 4
constexpr unsigned kAllTypes = kAccess | kMsde | kSqlServer | kOracle | kMySql;

unsigned typeBit(int dbType) { return dbType >= 0 && dbType <= 4 ? 1u << dbType : 0u; }

const QString kProbeFail = QStringLiteral("更改系统数据库时执行数据库操作出错！");
const QString kChangeColumnsFail = QStringLiteral("给变更表增加XZCS列时出错！");

class Upgrade;

// One step of the upgrade: its name, the database types it runs for (for the others it does
// nothing and succeeds) and its action. A step with a preset text reports that text whenever it
// fails: the text stands in the message while the step runs and is emptied when it succeeds.
// The other steps write their own text when a statement fails.
struct UpgradeStep {
    const char* name;
    unsigned types;
    const char* preset;
    bool (Upgrade::*action)();
};

class Upgrade {
public:
    // The current schema is read from `schemaDir`, the upgrade script from `scriptDir`. Without
    // `withScript` the script is left for the run that follows on the database in its place.
    Upgrade(QString& msg, int dbType, const QString& schemaDir, const QString& scriptDir, bool withScript = true)
        : msg_(msg), type_(dbType), schemaDir_(schemaDir), scriptDir_(scriptDir), withScript_(withScript) {}

    static const std::vector<UpgradeStep>& steps();

    bool run() {
        for (const UpgradeStep& s : steps()) {
            if (!(s.types & typeBit(type_))) continue;
            step_ = s.preset ? QString::fromUtf8(s.preset) : QString();
            if (s.preset) msg_ = step_;
            if (!(this->*s.action)()) {
                if (msg_.isEmpty()) msg_ = QStringLiteral("数据库升级失败：%1").arg(DBLastError());
                return false;
            }
            if (s.preset) msg_.clear();
        }
        return true;
    }

    // Creates every table of the current schema the database lacks, in one transaction.
    bool createMissingTables() {
        const Schema* s = schema();
        if (!s) {
            msg_ = QStringLiteral("补全数据库结构失败：") + schemaErr_;
            return false;
        }
        const QString fail = QStringLiteral("补全数据库结构失败！");
        return inTransaction(
            [&] {
                for (const QString& t : s->tables())
                    if (!TableIsExist(t) && !execAll(s->statements(t), fail)) return false;
                return true;
            },
            fail);
    }

    // The statements and actions of the steps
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

    // The statements of a desktop table from the schema file; false with the message.
    bool schemaStatements(const QString& table, const QString& fail, QStringList& stmts) {
        const Schema* s = schema();
        if (!s) {
            msg_ = fail + QStringLiteral("\r\n") + schemaErr_;
            return false;
        }
        stmts = s->statements(table);
        if (stmts.isEmpty()) {
            msg_ = fail + QStringLiteral("\r\n") + QStringLiteral("数据库结构文件中没有表 %1 的定义！").arg(table);
            return false;
        }
        return true;
    }

    // Creates a table in the form of the database type.
    bool createTable(const QString& table, const QString& fail) {
        if (desktop()) {
            QStringList stmts;
            return schemaStatements(table, fail, stmts) && execAll(stmts, fail);
        }
        const QString sql = AlertDBCreateTableSql(table, type_);
        if (sql.isEmpty()) return true;  // the type has no form: nothing is built
        return exec(sql, fail);
    }

    // A table made with its indexes or not at all: once there, it is not looked at again.
    bool createMissing(const QString& table, const QString& fail) {
        return TableIsExist(table) || inTransaction([&] { return createTable(table, fail); }, fail);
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

    // The id counter table answers (the first probe of the summary and payment tables).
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

    // Runs `work` in one transaction: everything of it is committed, or nothing.
    bool inTransaction(const std::function<bool()>& work, const QString& fail) {
        TDBTransaction tran;
        if (!tran.Started()) {
            msg_ = fail + QStringLiteral("\r\n") + DBLastError();
            return false;
        }
        if (!work()) return false;  // the guard rolls back
        if (!tran.Commit()) {
            msg_ = fail + QStringLiteral("\r\n") + DBLastError();
            return false;
        }
        return true;
    }

    // ----- the steps

    bool nonWageZcid() {
        return addColumn(QStringLiteral("fgzxjb"), QStringLiteral("ZCID"), QStringLiteral("INTEGER DEFAULT 0"),
                         QStringLiteral("0"), QStringLiteral("系统初始化时更改非工资薪金表结构时出错！"),
                         QStringLiteral("系统初始化时更改非工资薪金表ZCID字段时出错！")) &&
               addColumn(QStringLiteral("fgzxjbbg"), QStringLiteral("ZCID"), QStringLiteral("INTEGER DEFAULT 0"),
                         QStringLiteral("0"), QStringLiteral("系统初始化时更改非工资薪金变更表结构时出错！"),
                         QStringLiteral("系统初始化时更改非工资薪金变更表ZCID字段时出错！"));
    }

    bool taxpayerSfgrjd() {
        return addColumn(QStringLiteral("nsrjcxxzb"), QStringLiteral("Sfgrjd"), QStringLiteral("INTEGER DEFAULT 0"),
                         QStringLiteral("0"), QStringLiteral("系统初始化时更改纳税人基础信息总表结构时出错！"),
                         QStringLiteral("系统初始化时更改纳税人基础信息总表Sfgrjd字段时出错！"));
    }

    bool foreignerSfxz() {
        return addColumn(QStringLiteral("wjryjcxxb"), QStringLiteral("Sfxz"), QStringLiteral("INTEGER DEFAULT 1"),
                         QStringLiteral("1"), QStringLiteral("系统初始化时更改外籍人员基础信息表结构时出错！"),
                         QStringLiteral("系统初始化时更改外籍人员基础信息表Sfxz字段时出错！"));
    }

    bool reportSummaryTable() {
        if (!probeCounterTable()) return false;
        // The removal of last month's open declaration that older versions did here is not
        // carried over: it deleted an operator's work without asking and served only the
        // earlier desktop engine.
        return createMissing(QStringLiteral("KJSBHZB"), kProbeFail);
    }

    bool declarationAmounts() {
        // each column on its own, so that a table with one of them gets the other
        return addColumn(QStringLiteral("sbfb"), QStringLiteral("Ynse"), QStringLiteral("NUMERIC DEFAULT 0"),
                         QStringLiteral("0"), QStringLiteral("系统初始化时更改申报表结构时出错！"),
                         QStringLiteral("系统初始化时更改申报表结构字段时出错！")) &&
               addColumn(QStringLiteral("sbfb"), QStringLiteral("Sjse"), QStringLiteral("NUMERIC DEFAULT 0"),
                         QStringLiteral("0"), QStringLiteral("系统初始化时更改申报表结构时出错！"),
                         QStringLiteral("系统初始化时更改申报表结构字段时出错！"));
    }

    bool paymentTables() {
        if (!probeCounterTable()) return false;
        if (!desktop()) return true;  // the server types ship these tables
        for (const char* t : {"JKZHXX", "ZLXQGZTZS", "SWXZCFGZS", "SWXZCFJDS", "YQMXXX", "JKMXXX"})
            if (!createMissing(QString::fromLatin1(t), kProbeFail)) return false;
        return true;
    }

    bool agentTaxOfficeWidth() {
        const QString fail = QStringLiteral("修改ZGSWJG字段属性时执行数据库操作出错！");
        return inTransaction([&] { return execAll(AlertDBRetypeSql(type_).mid(0, 2), fail); }, fail);
    }

    bool changeCopyColumns() {
        static const char* D = "XZCS, XZZCLB, KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF";
        const std::pair<const char*, const char*> copies[] = {
            {"CZTFYJSEBBG", "XZCS, XZZCLB, KJYWRBM, FFYF"},
            {"FKBBG", "XZCS, XZZCLB, WYSBH, KJYWRBM, FKLB"},
            {"FGZXJBBG", "XZCS, XZZCLB, ID, KJYWRBM, CBBZ, ZCYF"},
            {"GPQQXQSRMXBBG", D},
            {"JCHTBCBBG", D},
            {"KJSDSBGBBG", "XZCS, XZZCLB, ID, KJYWRBM"},
            {"KJYWRXXBBG", "XZCS, XZZCLB, KJYWRBM"},
            {"NTBCBBG", D},
            {"QNYCXSRBG", D},
            {"SBCBBG", "XZCS, XZZCLB, KJYWRBM, WYSBH, LBID"},
            {"SBZBBG", "XZCS, XZZCLB, KJYWRBM, WYSBH"},
            {"TSHYGZXJBBG", D},
            {"WJRYXJMXBBG", D},
            {"WZSGRSYJJBBG", "XZCS, XZZCLB, KJYWRBM, ZZLX, ZZHM, FFYF, QSRQ, ZZRQ, CBBZ, ZCYF"},
            {"ZCGZXJMXBBG", D},
            {"WJRYBZJEPJBBG", "XZCS, XZZCLB, KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF, ID"},
        };
        return inTransaction(
            [&] {
                for (const auto& [table, key] : copies)
                    if (!addChangeColumns(QString::fromLatin1(table), QString::fromLatin1(key))) return false;
                return true;
            },
            step_);
    }

    // The change columns and the new key of one change copy.
    bool addChangeColumns(const QString& t, const QString& key) {
        if (!TableIsExist(t) || FieldIsExist(t, QStringLiteral("XZCS"))) return true;
        // The desktop database cannot change a table's key in place: the table is made anew.
        if (desktop()) return rebuildWithSchema(t, step_);
        return execAll(AlertDBChangeColumnsSql(t, key, type_), step_);
    }

    // The desktop table is made anew in its current form and its rows are copied over (new
    // columns take their defaults).
    bool rebuildWithSchema(const QString& t, const QString& fail) {
        QStringList stmts;
        if (!schemaStatements(t, fail, stmts)) return false;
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

    bool taxpayerSfysc() {
        bool missing;
        if (oracle()) {
            TADOQuery q;
            missing = !ExecADOQuery(QStringLiteral("SELECT SFYSC FROM NSRJCXXZB"), q, true);
        } else {
            missing = !FieldIsExist(QStringLiteral("NSRJCXXZB"), QStringLiteral("SFYSC"));
        }
        if (!missing) return true;
        const QString add = oracle()    ? QStringLiteral("ALTER TABLE NSRJCXXZB ADD SFYSC NUMBER(2) DEFAULT 1 NOT NULL")
                            : desktop() ? QStringLiteral("ALTER TABLE NSRJCXXZB ADD SFYSC INTEGER NOT NULL DEFAULT 1")
                                        : QStringLiteral("ALTER TABLE NSRJCXXZB ADD SFYSC INT NOT NULL DEFAULT 1");
        return inTransaction(
            [&] {
                return exec(add, step_) &&
                       exec(QStringLiteral("UPDATE NSRJCXXZB SET SFYSC = 1 WHERE BDYF = '999999'"), step_);
            },
            step_);
    }

    bool foreignWageRetype() { return execAll(AlertDBRetypeSql(type_).mid(2), step_); }

    // The schema's partial indexes (those with a WHERE): an index of that name in another form
    // is made anew in the schema's, and a missing one is made, all in one transaction. A database
    // already in that form is left alone.
    bool partialIndexes() {
        const Schema* s = schema();
        if (!s) {
            msg_ = QStringLiteral("补全数据库结构失败：") + schemaErr_;
            return false;
        }
        static const QRegularExpression nameRx(QStringLiteral("^\\s*CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+(\\w+)\\s+ON\\s"),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression whereRx(QStringLiteral("\\sWHERE\\s"), QRegularExpression::CaseInsensitiveOption);
        auto form = [](const QString& sql) { return sql.simplified().toUpper(); };
        QStringList stmts;
        for (const QString& t : s->tables()) {
            if (!TableIsExist(t)) continue;
            for (const QString& stmt : s->statements(t)) {
                const QRegularExpressionMatch m = nameRx.match(stmt);
                if (!m.hasMatch() || !whereRx.match(stmt).hasMatch()) continue;
                TADOQuery q;
                if (!ExecADOQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = :i "
                                                 "COLLATE NOCASE"),
                                  q, true, {TDBParam{QStringLiteral("i"), m.captured(1)}})) {
                    msg_ = step_ + QStringLiteral("\r\n") + q.LastError();
                    return false;
                }
                if (!q.IsEmpty() && form(q.Fields(0).AsString()) == form(stmt)) continue;
                if (!q.IsEmpty()) stmts << QStringLiteral("DROP INDEX \"%1\"").arg(m.captured(1));
                stmts << stmt;
            }
        }
        return stmts.isEmpty() || inTransaction([&] { return execAll(stmts, step_); }, step_);
    }

    // Creates a table and then its change copy when either is missing. Both are looked at,
    // also when the table itself exists already.
    bool tableAndCopy(const QString& table, const QString& copy) {
        return createMissing(table, step_) && (copy.isEmpty() || createMissing(copy, step_));
    }
    bool annuityTables() { return tableAndCopy(QStringLiteral("QYNJB"), QStringLiteral("QYNJBBG")); }
    bool restrictedShareTables() { return tableAndCopy(QStringLiteral("XSGZRSDB"), QStringLiteral("XSGZRSDBBG")); }
    bool declarationDigestTable() { return tableAndCopy(QStringLiteral("SBMD5B"), QString()); }
    bool earlyRetirementTables() { return tableAndCopy(QStringLiteral("TQTXBTB"), QStringLiteral("TQTXBTBBG")); }

    bool upgradeScript() {
        const QString file = scriptDir_ + kScriptFile;
        if (!withScript_ || !QFileInfo::exists(file)) return true;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            msg_ += QStringLiteral("\r\n") + QStringLiteral("无法读取数据库升级脚本“%1”！").arg(file);
            return false;
        }
        const QByteArray content = f.readAll();
        f.close();
        // A script that ran already (the start ended between its commit and its removal) is
        // not run twice.
        if (UpgradeScriptRan(scriptDir_, content)) return removeScript(file);
        const QString section = AlertDBScriptSection(type_);
        QStringList sections;
        ReadIniSections(file, sections);
        bool hasSection = false;
        for (const QString& s : sections)
            if (s.compare(section, Qt::CaseInsensitive) == 0) hasSection = true;
        // Nothing here for this database type: the script stays for a version that has.
        if (section.isEmpty() || !hasSection) return true;
        QStringList entries;
        if (!ReadIniSectionValue(file, section, entries)) return false;
        TDBTransaction tran;
        if (!tran.Started()) {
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
                return false;  // the guard rolls back
            }
        }
        if (!tran.Commit()) {
            msg_ += QStringLiteral("\r\n") + DBLastError();
            return false;
        }
        if (!noteScriptRan(content)) {
            msg_ = QStringLiteral("数据库升级脚本已执行，但无法记录其执行情况：%1").arg(scriptDir_ + kScriptRanFile);
            return false;
        }
        return removeScript(file);
    }

    bool removeScript(const QString& file) {
        if (QFile::remove(file)) return true;
        msg_ = QStringLiteral("数据库升级脚本已执行，但无法删除脚本文件“%1”！").arg(file);
        return false;
    }

    // Adds the digest of a script that ran to the record beside it.
    bool noteScriptRan(const QByteArray& content) {
        QFile ran(scriptDir_ + kScriptRanFile);
        if (!ran.open(QIODevice::Append)) return false;
        const QByteArray line = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex() + '\n';
        return ran.write(line) == line.size() && ran.flush();
    }

    bool annuityWageColumns() {
        const std::pair<const char*, const char*> cols[] = {
            {"QYNJB", "YFGZ"}, {"QYNJBBG", "YFGZ"}, {"QYNJB", "FYKCBZ"}, {"QYNJBBG", "FYKCBZ"}};
        for (const auto& [t, c] : cols) {
            const QString table = QString::fromLatin1(t), col = QString::fromLatin1(c);
            if (!TableIsExist(table) || FieldIsExist(table, col)) continue;
            const QString sql = desktop()
                                    ? QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 NUMERIC DEFAULT 0.00").arg(table, col)
                                    : QStringLiteral("ALTER TABLE %1 ADD %2 money DEFAULT 0.00").arg(table, col);
            if (!exec(sql, step_)) return false;
        }
        return true;
    }

    QString& msg_;
    int type_;
    QString schemaDir_;
    QString scriptDir_;
    bool withScript_;
    QString step_;  // the preset text of the step that runs
    Schema schema_;
    bool schemaLoaded_ = false;
    bool schemaOk_ = false;
    QString schemaErr_;
};

// The steps in the order they run. The column retypings run on every start; every other change
// is guarded so that a database in the new state is left alone. The desktop database's columns
// carry no width, so the retypings have no desktop form; MSDE and MySQL have none either.
const std::vector<UpgradeStep>& Upgrade::steps() {
    static const std::vector<UpgradeStep> table{
        {"nonWageZcid", kAccess, nullptr, &Upgrade::nonWageZcid},
        {"taxpayerSfgrjd", kAccess, nullptr, &Upgrade::taxpayerSfgrjd},
        {"foreignerSfxz", kAccess, nullptr, &Upgrade::foreignerSfxz},
        {"reportSummaryTable", kAllTypes & ~kOracle, nullptr, &Upgrade::reportSummaryTable},
        {"declarationAmounts", kAccess, nullptr, &Upgrade::declarationAmounts},
        {"paymentTables", kAllTypes, nullptr, &Upgrade::paymentTables},
        {"agentTaxOfficeWidth", kSqlServer | kOracle, nullptr, &Upgrade::agentTaxOfficeWidth},
        {"changeCopyColumns", kAccess | kMsde | kSqlServer | kOracle, "给变更表增加XZCS列时出错！",
         &Upgrade::changeCopyColumns},
        {"taxpayerSfysc", kAccess | kMsde | kSqlServer | kOracle, "升级NSRJCXXZB时出错！", &Upgrade::taxpayerSfysc},
        {"foreignWageRetype", kSqlServer | kOracle, "升级wjryxjmxb时出错！", &Upgrade::foreignWageRetype},
        {"annuityTables", kAccess | kMsde | kSqlServer, "创建企业年金表时出错！", &Upgrade::annuityTables},
        {"restrictedShareTables", kAccess | kMsde | kSqlServer, "创建限售股转让所得表时出错！",
         &Upgrade::restrictedShareTables},
        {"declarationDigestTable", kAccess | kMsde | kSqlServer, "创建申报MD5表时出错！",
         &Upgrade::declarationDigestTable},
        {"upgradeScript", kAllTypes, "执行数据库升级脚本时出错！", &Upgrade::upgradeScript},
        {"earlyRetirementTables", kAccess | kMsde | kSqlServer, "创建提前退休补贴表时出错！",
         &Upgrade::earlyRetirementTables},
        {"annuityWageColumns", kAccess | kMsde | kSqlServer, "升级QYNJB时出错！", &Upgrade::annuityWageColumns},
        {"partialIndexes", kAccess, "更新数据库索引时出错！", &Upgrade::partialIndexes},
    };
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool AlertDBProc(QString& msg) {
    msg.clear();
    if (!DBIsOpen()) {
        msg = QStringLiteral("数据库没有打开，不能进行数据库升级！");
        return false;
    }
    Upgrade up(msg, gdtLocalDBType, withSlash(gsAppPath), withSlash(gsAppPath));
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

QStringList AlertDBChangeColumnsSql(const QString& table, const QString& key, int dbType)
{
    const QString t = table;
    QStringList out;
    // The earlier key is dropped only where it exists under that name, so that the drop's result
    // can be checked like every other statement. A key of another name stays, and adding the
    // new key then fails with the database's reason.
    if (dbType == 1 || dbType == 2) {
        out << QStringLiteral("IF EXISTS (SELECT 1 FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE TABLE_NAME = '%1' "
                              "AND CONSTRAINT_NAME = 'PK_%1') ALTER TABLE %1 DROP CONSTRAINT PK_%1")
                   .arg(t)
            << QStringLiteral("ALTER TABLE %1 ADD XZCS INT NOT NULL DEFAULT 1, XZZCLB INT NOT NULL DEFAULT 0").arg(t);
    } else if (dbType == 3) {
        // ORA-02443: the constraint does not exist; any other failure of the drop is raised
        out << QStringLiteral("BEGIN EXECUTE IMMEDIATE 'ALTER TABLE %1 DROP CONSTRAINT PK_%1'; EXCEPTION WHEN OTHERS "
                              "THEN IF SQLCODE != -2443 THEN RAISE; END IF; END;")
                   .arg(t)
            << QStringLiteral("ALTER TABLE %1 ADD XZCS NUMBER(2) DEFAULT 1 NOT NULL ADD XZZCLB NUMBER(2) DEFAULT 0 NOT NULL")
                   .arg(t);
    } else {
        return out;
    }
    out << QStringLiteral("UPDATE %1 SET XZCS = 1, XZZCLB = 0").arg(t)
        << QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT PK_%1 PRIMARY KEY(%2)").arg(t, key);
    return out;
}

QStringList AlertDBStepNames(int dbType)
{
    QStringList out;
    for (const UpgradeStep& s : Upgrade::steps())
        if (s.types & typeBit(dbType)) out << QString::fromLatin1(s.name);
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
// The desktop database

bool UpgradeScriptRan(const QString& workDir, const QByteArray& script)
{
    QFile ran(withSlash(workDir) + kScriptRanFile);
    if (!ran.open(QIODevice::ReadOnly)) return false;
    const QByteArray digest = QCryptographicHash::hash(script, QCryptographicHash::Md5).toHex();
    for (const QByteArray& line : ran.readAll().split('\n'))
        if (line.trimmed() == digest) return true;
    return false;
}

bool CreateDesktopSchema(const QString& sourceDir, QString& err)
{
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

namespace {

// Loads the default documents; with `missingTypesOnly` only the types agent "999" has no
// document of, else every document whose digest is not stored for "999" yet.
bool loadDefaultDocs(const QString& sourceDir, QString& err, int* loaded, bool missingTypesOnly)
{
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
        const bool found =
            missingTypesOnly
                ? ExecADOQuery(QStringLiteral("SELECT 1 FROM pzb WHERE LXID = :lx AND KJYWRBM = '999'"), q, true,
                               {TDBParam{QStringLiteral("lx"), typeId}})
                : ExecADOQuery(QStringLiteral("SELECT 1 FROM pzb WHERE LXID = :lx AND KJYWRBM = '999' AND MD5BM = :md5"),
                               q, true, {TDBParam{QStringLiteral("lx"), typeId}, TDBParam{QStringLiteral("md5"), md5}});
        if (!found) {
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

const QString kDataFile = QStringLiteral("Data/Data.db");
// The new database is built under this name beside its place and renamed in when complete.
const QString kBuildSuffix = QStringLiteral(".part");

constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kPrivateDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

const QStringList& databaseSideFiles()
{
    static const QStringList s{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return s;
}

// Writes the folder's entries to the disk, so that a rename in it survives a power failure.
void syncFolder(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;  // the rename stands; only its survival of a power failure is less sure
    ::fsync(fd);
    ::close(fd);
}

void removeDatabaseFiles(const QString& file)
{
    for (const QString& suffix : databaseSideFiles()) QFile::remove(file + suffix);
}

// The taxpayers' data is the user's alone: the database and its log files are private. SQLite
// gives the log files it creates the mode of the database file.
bool makeDatabasePrivate(const QString& file, QString& err)
{
    for (const QString& suffix : databaseSideFiles()) {
        const QString f = file + suffix;
        if (QFileInfo::exists(f) && QFile::permissions(f) != kPrivateFile && !QFile::setPermissions(f, kPrivateFile)) {
            err = QStringLiteral("无法设置数据库文件“%1”的访问权限！").arg(f);
            return false;
        }
    }
    return true;
}

bool makeDataFolder(const QString& dir, QString& err)
{
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) {
        err = QStringLiteral("无法创建数据库目录“%1”！").arg(dir);
        return false;
    }
    if (!QFile::setPermissions(dir, kPrivateDir)) {
        err = QStringLiteral("无法设置数据库目录“%1”的访问权限！").arg(dir);
        return false;
    }
    return true;
}

// Makes the new database file complete under `part`: the schema, the upgrade (its script is
// left for the start that follows) and the default documents, everything checkpointed into
// the file itself. The main connection is closed afterwards.
bool buildNewDatabase(const QString& work, const QString& source, const QString& part, QString& err)
{
    removeDatabaseFiles(part);  // what an interrupted earlier start left
    {
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile)) {
            err = QStringLiteral("无法创建数据库文件“%1”：%2").arg(part, f.errorString());
            return false;
        }
    }
    auto fail = [&] {
        DBCloseDatabase();
        removeDatabaseFiles(part);
        return false;
    };
    if (!DBOpenDatabase(part, err) || !CreateDesktopSchema(source, err)) return fail();
    QString msg;
    Upgrade up(msg, 0, source, work, false);
    if (!up.run()) {
        err = msg;
        return fail();
    }
    if (!loadDefaultDocs(source, err, nullptr, false)) return fail();
    QString e;
    if (!DBExecScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), e)) {
        err = QStringLiteral("创建数据库失败：%1").arg(e);
        return fail();
    }
    DBCloseDatabase();
    return true;
}

// A database made by an earlier start that ended half-way lacks the operator table or the
// default documents: both are completed, then the schema is brought up to date.
bool completeAndUpgrade(const QString& work, const QString& source, QString& err)
{
    QString msg;
    Upgrade up(msg, 0, source, work);
    if (!TableIsExist(QStringLiteral("yhb")) && !up.createMissingTables()) {
        err = msg;
        return false;
    }
    if (!up.run()) {
        err = msg;
        return false;
    }
    DBRefreshPlannerStats();
    return loadDefaultDocs(source, err, nullptr, true);
}

}  // namespace

bool LoadDefaultConfigDocs(const QString& sourceDir, QString& err, int* loaded)
{
    return loadDefaultDocs(sourceDir, err, loaded, false);
}

bool CreateDesktopDatabase(const QString& workDir, QString& err, const QString& sourceDir, QString* note)
{
    const QString work = withSlash(workDir);
    const QString source = sourceDir.isEmpty() ? work : withSlash(sourceDir);
    const QString file = work + kDataFile;
    if (!makeDataFolder(QFileInfo(file).absolutePath(), err)) return false;
    QString recovered;
    if (!DBRecoverInterruptedSwap(file, recovered, err)) return false;
    // the user told of what lies in the folder is told as well that a new database is made
    if (!recovered.isEmpty() && DBHoldsNoDatabase(file)) recovered += QStringLiteral("\n已新建数据库。");
    if (note) *note = recovered;
    if (!QFileInfo::exists(file)) {
        const QString part = file + kBuildSuffix;
        if (!buildNewDatabase(work, source, part, err)) return false;
        // The rename never replaces a database another start made in the meantime.
        if (!QFile::rename(part, file)) {
            removeDatabaseFiles(part);
            if (!QFileInfo::exists(file)) {
                err = QStringLiteral("无法将新建的数据库移入“%1”！").arg(file);
                return false;
            }
        }
        removeDatabaseFiles(part);
        syncFolder(QFileInfo(file).absolutePath());
    }
    if (!makeDatabasePrivate(file, err) || !DBOpenDesktopDatabase(work, err)) return false;
    if (!makeDatabasePrivate(file, err) || !completeAndUpgrade(work, source, err)) {
        DBCloseDatabase();
        return false;
    }
    return true;
}
