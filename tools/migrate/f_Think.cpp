/*
 * Loads the migration script and carries an older database through a stage file into the place of
 * the new one. RunMigration drives the rest in a fixed order: resolve the target path, undo an
 * earlier run, take the folder lock, fill the stage, read the agent, compact a stage copied from
 * this client's format, run the script's statements, then swap. The helpers share newDb_,
 * builtFromAccess_ and three named connections, which are closed before their files are renamed or
 * removed. Helpers return false with a reason, which RunMigration passes on through fail or undo.
 */
#include "f_Think.h"

#include "Cyrrel.h"
#include "Dorneth.h"
#include "Grenwal.h"
#include "f_DateUtils.h"
#include "f_MigrateUtils.h"
#include "f_OldDbReader.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

#include <cstdio>

namespace {

// kNew holds the stage while it is vacuumed and while the script runs on it, kStage serves to fill
// it and to read the agent, and kCompact serves the checks of the vacuumed copy.
const QString kNew = QString::fromLatin1(kHoxmereNewConnection);
const QString kStage = QStringLiteral("HoxmereStage");
const QString kCompact = QStringLiteral("HoxmereCompact");

// A null node gives an empty string, so callers can read through a chain of child() calls without
// testing each step.
QString text(const pugi::xml_node& n) { return QString::fromUtf8(n.text().get()); }

// Finds the first child by name without letter case, where pugixml's own lookup compares exactly.
// A null node has no children, so nested lookups end in a null node when an element is missing.
pugi::xml_node child(const pugi::xml_node& n, const char* name)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (QString::fromUtf8(c.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

// std::rename replaces an existing target in one step on POSIX systems, while QFile::rename
// refuses one. Both names must be on the same file system.
bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The side files go with the database, since a leftover log could be taken as belonging to a new
// file of the same name. The empty suffix is the database itself.
void removeWithLogs(const QString& db)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(db + QLatin1String(suffix));
}

}  // namespace

// Missing elements leave empty texts and are no error; false comes only from a file that cannot be
// opened or does not parse. Alters is emptied before it is filled, so a second Load replaces the
// first.
bool TMigrationScript::Load(const QString& file, QString& err)
{
    pugi::xml_document doc;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("迁移脚本%1不存在。").arg(file);
        return false;
    }
    const QByteArray bytes = f.readAll();
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!r || !doc.document_element()) {
        err = QStringLiteral("迁移脚本%1格式错误：%2").arg(file, QString::fromUtf8(r.description()));
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    // The path is made relative so that it can be appended to work_: "\Data\a.xml" becomes
    // "Data/a.xml".
    ConfigPath = text(child(child(root, "NewDataInfo"), "RelativePath")).trimmed();
    ConfigPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (ConfigPath.startsWith(QLatin1Char('/')))
        ConfigPath.remove(0, 1);
    Welcome = text(child(root, "welcome"));
    Done = text(child(root, "done"));
    Del = text(child(root, "del")).trimmed();
    Alters.clear();
    for (pugi::xml_node a = child(root, "alters").first_child(); a; a = a.next_sibling()) {
        if (QString::fromUtf8(a.name()).compare(QLatin1String("alter"), Qt::CaseInsensitive) != 0)
            continue;
        TAlter alter;
        alter.Desc = text(child(a, "desc"));
        for (pugi::xml_node s = child(a, "sqls").first_child(); s; s = s.next_sibling()) {
            if (s.type() != pugi::node_element)
                continue;
            TAlterSql sql;
            sql.Text = text(s).trimmed();
            sql.Except = bool(s.attribute("except"));
            sql.For = bool(s.attribute("for"));
            alter.Sqls.push_back(sql);
        }
        Alters.push_back(alter);
    }
    return true;
}

int AlterProgress(int i, int N, int j, int n)
{
    if (N <= 0)
        return 100;
    // (i/N + (j+1)/(N·n))·100 = 100·(i·n + j + 1) / (N·n), rounded half to even in whole numbers
    const qint64 num = n > 0 ? qint64(100) * (qint64(i) * n + j + 1) : qint64(100) * (i + 1);
    // An alter without statements counts as one finished step: i = 0 of N = 4 gives 100 / 4 = 25.
    const qint64 den = n > 0 ? qint64(N) * n : qint64(N);
    qint64 q = num / den;
    const qint64 r2 = 2 * (num % den);
    if (r2 > den || (r2 == den && (q % 2) != 0))
        ++q;
    return int(q);
}

TThink::TThink(const QString& workDir) : work_(AddTrailingBackslash(workDir))
{
    loaded_ = script_.Load(work_ + QStringLiteral("alters.alt"), scriptErr_);
}

TThink::~TThink() { closeNew(); }

QString TThink::GetWelcomeText() const
{
    return script_.Welcome.trimmed().isEmpty() ? QStringLiteral("欢迎使用！") : script_.Welcome;
}

QString TThink::GetDoneText() const
{
    return script_.Done.trimmed().isEmpty() ? QStringLiteral("升级完毕！") : script_.Done;
}

// Returns false so that a caller can report and leave in one statement; without an OnMessage
// handler the text is dropped.
bool TThink::fail(const QString& text)
{
    if (OnMessage)
        OnMessage(text);
    return false;
}

// Asks the connection itself instead of newOpen_, because compact opens kNew without setting that
// flag. It does no harm when nothing is open.
void TThink::closeNew()
{
    if (DBIsOpen(kNew))
        DBCloseDatabase(kNew);
    newOpen_ = false;
}

bool TThink::ParseDatabaseConfig(const QString& xml, QString& dataSource, QString& err)
{
    pugi::xml_document doc;
    const QByteArray bytes = xml.toUtf8();
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()))) {
        err = QStringLiteral("新数据库配置文件格式错误。");
        return false;
    }
    pugi::xml_node db;
    for (pugi::xml_node n = doc.document_element(); n && !db; n = n.next_sibling()) {
        pugi::xml_node dbs = QString::fromUtf8(n.name()).compare(QLatin1String("DATABASES"), Qt::CaseInsensitive) == 0 ? n : child(n, "DATABASES");
        db = child(dbs, "DATABASE");
    }
    if (!db) {
        err = QStringLiteral("新数据库配置文件中没有数据库。");
        return false;
    }
    // This client's desktop database is written as the type "MSACCESS"; nothing else is a file.
    if (text(child(db, "DBTYPE")) != QLatin1String("MSACCESS")) {
        err = QStringLiteral("新数据库的类型%1不能迁移。").arg(text(child(db, "DBTYPE")));
        return false;
    }
    dataSource = text(child(child(db, "DETAILS"), "DATASOURCE")).trimmed();
    dataSource.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (dataSource.startsWith(QLatin1Char('/')))
        dataSource.remove(0, 1);
    // A ".." segment is refused because the path is appended to the working folder and must not
    // climb out of it: "\Data\Data.db" passes as "Data/Data.db", "Data/../../x.db" does not.
    if (dataSource.isEmpty() || dataSource.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        err = QStringLiteral("新数据库配置文件中的数据库路径无效。");
        return false;
    }
    return true;
}

// Fills a new stage from OldDatabasePath and notes in builtFromAccess_ which way it went, which
// later decides whether compact runs. A failure leaves no stage behind, so the caller only has to
// report it.
bool TThink::stageOldDatabase(const QString& stage, QString& err)
{
    dropStage(stage);
    builtFromAccess_ = false;
    // The kind of file is told by its first bytes: a database of this client, or an Access file.
    QFile probe(OldDatabasePath);
    const QByteArray head = probe.open(QIODevice::ReadOnly) ? probe.read(16) : QByteArray();
    probe.close();
    // The signature is 16 bytes long with its closing zero, which the literal spells out so that
    // both sides have the same length.
    if (head == QByteArrayLiteral("SQLite format 3\0")) {
        if (DBBackupFile(OldDatabasePath, stage, err))
            return true;
        dropStage(stage);
        return false;
    }
    builtFromAccess_ = true;
    std::unique_ptr<TOldDbReader> reader = NewMdbReader();
    if (!reader->Open(OldDatabasePath, err))
        return false;
    // Only a database of this client is taken over: a file without the agent table is another
    // program's, and copying what matches of it would leave an installation without its agent.
    bool agents = false;
    for (const QString& t : reader->Tables())
        agents = agents || t.compare(QLatin1String("KJYWRXXB"), Qt::CaseInsensitive) == 0;
    if (!agents) {
        err = QStringLiteral("%1不是本系统的数据库（没有扣缴义务人信息表KJYWRXXB）。").arg(OldDatabasePath);
        return false;
    }
    QFile schema(work_ + QStringLiteral("AppComs/DB/WexoSchema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("数据库结构文件%1不存在。").arg(schema.fileName());
        return false;
    }
    const QString sql = QString::fromUtf8(schema.readAll());
    // The stage is built in one go and thrown away whole when anything stops the run, so it keeps
    // no log of its own while it is built: schema and rows are one write of the file.
    bool ok = DBOpenDatabase(stage, err, kStage)
        && DBExecScript(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"), err, DBConnection(kStage));
    if (ok) {
        TDBTransaction tran(DBConnection(kStage));
        ok = tran.Started() && DBExecScript(sql, err, DBConnection(kStage))
            && CopyByColumnName(*reader, DBConnection(kStage), err);
        if (ok && !tran.Commit()) {
            err = DBLastError();
            ok = false;
        }
    }
    // The plain close that follows also covers the failed steps, so that the file is no longer
    // open when dropStage removes it.
    if (ok)
        ok = DBCloseWhole(kStage, err);
    DBCloseDatabase(kStage);
    if (!ok)
        dropStage(stage);
    return ok;
}

// Takes the first row of the table. An empty table gives three empty strings and then fails on the
// missing code; name and taxNo may be empty.
bool TThink::readAgentIdentity(const QString& file, QString& code, QString& name, QString& taxNo, QString& err)
{
    if (!DBOpenDatabase(file, err, kStage))
        return false;
    TADOQuery q(DBConnection(kStage));
    const bool ok = ExecADOQuery(QStringLiteral("SELECT * FROM kjywrxxb"), q, true, false, err);
    if (ok) {
        q.First();
        code = q.Eof() ? QString() : q.AsString(QStringLiteral("kjywrbm"));
        name = q.Eof() ? QString() : q.AsString(QStringLiteral("kjywrmc"));
        taxNo = q.Eof() ? QString() : q.AsString(QStringLiteral("nsrsbh"));
    }
    q.Close();
    DBCloseDatabase(kStage);
    // Without an agent the new installation would lose its own for nothing.
    if (ok && code.trimmed().isEmpty()) {
        err = QStringLiteral("原数据库中没有扣缴义务人信息。");
        return false;
    }
    return ok;
}

// The stage is vacuumed into a second file, and only a copy that passed CopyChecks is renamed over
// it. The early returns may leave that copy behind; the caller's dropStage then removes it, since
// its name starts with the stage's name.
bool TThink::compact(const QString& stage, QString& failure, QString& err)
{
    failure = CompactionFailedText();
    const QString tmp = stage + QStringLiteral(".compact");
    // NewOnly below refuses an existing file, so a leftover copy has to go first.
    removeWithLogs(tmp);
    {
        // the copy becomes the database: the user's alone from its first byte (VACUUM INTO
        // would make it with the process's umask, and it fills an empty file)
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
            err = QStringLiteral("无法创建%1：%2").arg(tmp, f.errorString());
            return false;
        }
    }
    if (!DBOpenDatabase(stage, err, kNew))
        return false;
    const bool vacuumed = DBExecScript(QStringLiteral("VACUUM INTO %1").arg(DBQuoted(tmp)), err, DBConnection(kNew));
    // The close stands first in the condition so that it also happens after a failed VACUUM;
    // swapped, the operands would leave kNew open.
    if (!DBCloseWhole(kNew, err) || !vacuumed)
        return false;
    bool ok = DBOpenDatabase(tmp, err, kCompact) && RunMigrationChecks(CopyChecks, DBConnection(kCompact), failure, err);
    if (DBIsOpen(kCompact) && !DBCloseWhole(kCompact, err))
        ok = false;
    if (ok && !renameOver(tmp, stage)) {
        err = QStringLiteral("无法替换%1").arg(stage);
        ok = false;
    }
    if (!ok)
        removeWithLogs(tmp);
    return ok;
}

// Only rows of the month that GetAccountantYM gives for now count, and one is enough for the
// answer. When the query fails, `none` keeps the caller's value.
bool TThink::noPendingFeedback(bool& none, QString& err)
{
    QString v;
    const QString month = GetAccountantYM(Now());
    TADOQuery q(DBConnection(kNew));
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM sbzb WHERE sbbz = 1 AND sbfk = 0 AND sbyf = ? LIMIT 1"), q, true,
                      TDBParams{{QString(), month}}, &err))
        return false;
    none = q.IsEmpty();
    return true;
}

// kNew may have the stage open, so it is closed first. The pattern is a prefix: for a stage "x" it
// takes "x-wal" and "x.compact" too, so nothing to be kept may have a name starting with the
// stage's.
void TThink::dropStage(const QString& stage)
{
    closeNew();
    // the stage, its log files and the compaction's copy
    const QFileInfo fi(stage);
    const QDir dir = fi.absoluteDir();
    for (const QString& f : dir.entryList({fi.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(f));
}

// newDb_ is assigned only after the configuration was found, decrypted and parsed; a failure
// leaves its former value.
bool TThink::resolveNewDatabase(QString& err)
{
    const QString config = work_ + script_.ConfigPath;
    if (script_.ConfigPath.isEmpty() || !QFileInfo(config).isFile()) {
        err = QStringLiteral("新数据库配置文件不存在。");
        return false;
    }
    QFile cf(config);
    QByteArray contents;
    if (cf.open(QIODevice::ReadOnly))
        contents = cf.readAll();
    QString decrypted, second;
    if (contents.isEmpty() || GetDecryptCfg(contents, GrenwalKey(), decrypted, second) != 1) {
        err = QStringLiteral("新数据库配置文件无法解密。") + second;
        return false;
    }
    QString source;
    if (!ParseDatabaseConfig(decrypted, source, err))
        return false;
    newDb_ = work_ + source;
    return true;
}

// A path that cannot be resolved counts as success here, whereas RunMigration ends with the
// reason.
bool TThink::RecoverInterruptedRun(QString& note, QString& err)
{
    note.clear();
    err.clear();
    if (!loaded_ || !resolveNewDatabase(err)) {
        err.clear();   // no configuration: no database of this installation to look after
        return true;
    }
    return recover(note, err);
}

bool TThink::recover(QString& note, QString& err)
{
    return DBRecoverInterruptedSwap(newDb_, note, err);
}

// The names are collected before the first UPDATE, so the table is not changed while it is being
// read. Empty passwords and those IsPasswordHash accepts stay. The count is set only after the
// commit, so it is 0 after a failure.
bool TThink::emptyForeignPasswords(QString& err)
{
    emptiedPasswords_ = 0;
    TDBConnection* con = DBConnection(kNew);
    TADOQuery q(con);
    if (!ExecADOQuery(QStringLiteral("SELECT yhm, mm FROM yhb"), q, true, false, err))
        return false;
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        if (!q.AsString(QStringLiteral("mm")).isEmpty() && !IsPasswordHash(q.AsString(QStringLiteral("mm"))))
            names << q.AsString(QStringLiteral("yhm"));
    if (names.isEmpty())
        return true;
    TDBTransaction tran(con);
    TADOQuery u(con);
    for (const QString& n : names)
        if (!ExecADOQuery(QStringLiteral("UPDATE yhb SET mm = '' WHERE yhm = ?"), u, false, TDBParams{{QString(), n}}, &err))
            return false;
    if (!tran.Commit()) {
        err = DBLastError();
        return false;
    }
    emptiedPasswords_ = int(names.size());
    return true;
}

bool TThink::RunMigration()
{
    declined_ = false;
    emptiedPasswords_ = 0;
    backup_.clear();
    lastSql_.clear();
    recovered_.clear();
    if (!loaded_)
        return fail(scriptErr_);
    // the run works in the program's folder; the caller's folder is back afterwards
    struct CurrentFolder {
        // The destructor puts the folder back on every return below. Until then a relative
        // OldDatabasePath is looked up under work_.
        QString before = QDir::currentPath();
        ~CurrentFolder() { QDir::setCurrent(before); }
    } current;
    QDir::setCurrent(work_);
    if (!QFileInfo(OldDatabasePath).isFile())
        return fail(QStringLiteral("原数据库文件不存在。"));

    // The new database's configuration.
    QString err;
    if (!resolveNewDatabase(err))
        return fail(err);
    const QString folder = QFileInfo(newDb_).absolutePath() + QLatin1Char('/');
    // Canonical paths see through links and "..", so another spelling of the same file is caught.
    // A new database that does not exist yet has an empty canonical path and so differs from the
    // old file, which was found above.
    if (OldDatabasePath.isEmpty()
        || QFileInfo(OldDatabasePath).canonicalFilePath() == QFileInfo(newDb_).canonicalFilePath())
        return fail(QStringLiteral("原数据库与新数据库是同一个文件。"));
    QDir().mkpath(folder);

    // A run that ended half-way before is undone first; this run then holds the folder. Every
    // change is made on the stage beside the new database, which is swapped in whole at the end.
    if (!recover(recovered_, err))
        return fail(err);
    const QString blocker = DBStageBlocker(newDb_);
    if (!blocker.isEmpty())
        return fail(blocker);
    // The lock object lives until the function returns, so it spans the staging, the script, the
    // swap and the removal of the backup.
    TDBSwapLock lock(folder);
    if (!lock.Held())
        return fail(QStringLiteral("另一个数据迁移正在进行，请等它结束后再试。"));
    const QString stage = DBStageFileName(newDb_);
    if (!stageOldDatabase(stage, err))
        return fail(QStringLiteral("原数据库无法读取：") + err);
    QString code, name, taxNo;
    if (!readAgentIdentity(stage, code, name, taxNo, err)) {
        dropStage(stage);
        return fail(QStringLiteral("原数据库无法读取：") + err);
    }
    // No failure: fail is used here only to send the agent's number and name to OnMessage, and its
    // result is ignored.
    fail(QStringLiteral("纳税人识别号：") + taxNo + QStringLiteral("\r\n") + QStringLiteral("单位名称：") + name);

    // Whatever fails from here on leaves the new database as it was: only the stage goes.
    auto undo = [&](const QString& text) {
        dropStage(stage);
        return fail(text);
    };
    // a copy of an older database of this client is compacted and checked; a stage built from an
    // Access file was just written whole in one go
    QString failure;
    if (!builtFromAccess_ && !compact(stage, failure, err))
        return undo(failure);

    if (!DBOpenDatabase(stage, err, kNew))
        return undo(err);
    newOpen_ = true;
    if (OnStart)
        OnStart();

    bool none = true;
    if (!noPendingFeedback(none, err))
        return undo(err + QStringLiteral("\n\r") + QStringLiteral("sbzb"));
    // Without an OnAskPending handler the pending data end the run, just as a refusal does.
    if (!none && !(OnAskPending && OnAskPending())) {
        declined_ = true;
        return undo(QStringLiteral("升级数据库中存在已申报未反馈数据。"));
    }

    const int N = int(script_.Alters.size());
    // F is true when the last statement not skipped was marked `except` and did not succeed; an
    // empty one counts as such. It carries over into the next alter. With A `except` and B `for`,
    // a failing A is forgiven and B runs; when A succeeds, F turns false and B is skipped. A
    // failure without `except` undoes the run.
    bool F = false;
    for (int i = 0; i < N; ++i) {
        const TAlter& alter = script_.Alters[size_t(i)];
        if (OnStep)
            OnStep(alter.Desc);
        const int n = int(alter.Sqls.size());
        for (int j = 0; j < n; ++j) {
            const TAlterSql& s = alter.Sqls[size_t(j)];
            if (s.For && !F)
                continue;
            F = s.Except;
            if (!s.Text.isEmpty()) {
                if (OnStep)
                    OnStep(alter.Desc);
                lastSql_ = s.Text;
                TADOQuery q(DBConnection(kNew));
                q.SetParamCheck(false);
                QString why;
                if (ExecADOQuery(s.Text, q, false, false, why))
                    F = false;
                else if (!F)
                    return undo(why + QStringLiteral("\n\r") + lastSql_);
            }
            if (OnProgress)
                OnProgress(alter.Desc, AlterProgress(i, N, j, n));
        }
        // Skipped statements report nothing, so this call brings the alter to its full share even
        // when its last ones were passed over. With n = 0 the j of -1 is not used.
        if (OnProgress)
            OnProgress(alter.Desc, AlterProgress(i, N, n - 1, n));
    }

    // Comes after the script so that passwords its statements wrote are looked at too.
    if (!emptyForeignPasswords(err))
        return undo(err);
    if (OnAfterMigration && !OnAfterMigration(DBConnection(kNew), err))
        return undo(err);
    newOpen_ = false;
    if (!DBCloseWhole(kNew, err))
        return undo(err);

    // The stage, whole and on the disk, takes the new database's place; the new database is
    // kept as the backup first.
    const QString bk = QFileInfo::exists(newDb_) ? NextBackupFileName(folder) : QString();
    switch (DBSwapInStage(newDb_, bk, err)) {
    case TDBSwapResult::Done:
        break;
    case TDBSwapResult::TargetInUse:
        return undo(QStringLiteral("目标数据库正在使用中。"));
    case TDBSwapResult::NotSwapped:
        return undo(QStringLiteral("数据库文件不存在，或磁盘空间不足。"));
    }
    // Set only after the swap, so BackupFile is empty after a failed run.
    backup_ = bk;
    // OnFinish is called while the backup still exists. Afterwards `del` decides: "success" and
    // "anyway" both remove it, other values keep it.
    if (OnFinish)
        OnFinish();
    // the backup goes only once the new database is in place for good
    if (!backup_.isEmpty() && (script_.Del == QLatin1String("success") || script_.Del == QLatin1String("anyway")))
        QFile::remove(backup_);
    return true;
}
