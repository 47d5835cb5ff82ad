#pragma once
// Dorneth: the database package. One shared connection per database (SQLite, serialized mode,
// WAL, synchronous=FULL), queries and tables read into memory, keyset paging, nested
// transactions (inner levels are savepoints), configuration documents, operation log.
//
// Threads: a transaction belongs to the thread that began it. Any other thread's statement (and
// its DBBeginTran) waits until that transaction ends, so it sees committed data only. A worker
// must not wait on the interface thread while it holds a transaction.
//
// Failures return false and keep the database's message: DBLastError() (per thread), the
// object's LastError(), or the message argument of the call. Nothing throws.
#include "dorneth_export.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "f_DateUtils.h"
#include <vector>

class TDBConnection;
class TADODataSet;
class TADOQuery;
struct TDataDivPageProp;

// Name of the desktop database's main connection (the host's connection).
inline constexpr const char* kMainConnectionName = "VURAVMainCon";

// ---------------------------------------------------------------------------------------------
// Connections

// Opens (creating when missing) the database file as connection `name`. Opening a name that is
// already open closes the old connection first. False with the reason.
DORNETH_EXPORT bool DBOpenDatabase(const QString& file, QString& err,
                    const QString& name = QString::fromLatin1(kMainConnectionName));
// Opens `Data/Data.db` of a working folder (ends with '/') as the main connection.
DORNETH_EXPORT bool DBOpenDesktopDatabase(const QString& workDir, QString& err);
DORNETH_EXPORT void DBCloseDatabase(const QString& name = QString::fromLatin1(kMainConnectionName));
DORNETH_EXPORT bool DBIsOpen(const QString& name = QString::fromLatin1(kMainConnectionName));
DORNETH_EXPORT QString DBFileName(const QString& name = QString::fromLatin1(kMainConnectionName));
// The connection of that name, nullptr when it is not open.
DORNETH_EXPORT TDBConnection* DBConnection(const QString& name = QString::fromLatin1(kMainConnectionName));
// The message of the last failure on this thread (any connection).
DORNETH_EXPORT QString DBLastError();

// Copies the database file `source` (read only, its -wal content included) into a new file
// `target` (replaced) through the online backup. False with the reason; no target is left then.
DORNETH_EXPORT bool DBBackupFile(const QString& source, const QString& target, QString& err);

// ---------------------------------------------------------------------------------------------
// Replacing a database file by a finished copy beside it
//
// The copy (the stage) is made and finished under DBStageFileName(file); DBSwapInStage keeps the
// file as a backup and puts the stage in its place with one rename, so that at every instant the
// old or the new whole database lies under the file's name. What a run that ended half-way left
// is undone by DBRecoverInterruptedSwap at the next start.

// The stage of `file`: the file's name followed by ".stage". Every temporary file of a swap (the
// stage's log files, a compaction's copy, a backup copy in the making) begins with that name.
DORNETH_EXPORT QString DBStageFileName(const QString& file);

// Held by a process while it works on a database folder's swap: a start's recovery and a second
// swap in another process leave the folder alone while it is held. Released with the object, or
// when the process dies.
class DORNETH_EXPORT TDBSwapLock {
public:
    explicit TDBSwapLock(const QString& folder);
    ~TDBSwapLock();
    TDBSwapLock(const TDBSwapLock&) = delete;
    TDBSwapLock& operator=(const TDBSwapLock&) = delete;
    bool Held() const { return held_; }
private:
    int fd_ = -1;
    bool held_ = false;
};

// Checkpoints connection `name` and closes it. True when its file is whole in itself afterwards:
// no log file lies beside it, so no other connection has it open. False with the reason.
DORNETH_EXPORT bool DBCloseWhole(const QString& name, QString& err);

enum class TDBSwapResult {
    Done,          // the stage is the file now, durably; the old file is `backup`
    TargetInUse,   // the file is open elsewhere, or no backup could be made: nothing changed
    NotSwapped,    // the stage is not whole, or could not be put in place: nothing changed
};
// Puts the closed, whole stage of `file` in the file's place. An existing file is kept first under
// the name `backup` (a second link to it, or a copy written to the disk), then the stage is
// renamed over the file and the folder written to the disk. The stage is left where it is when
// the swap did not happen.
DORNETH_EXPORT TDBSwapResult DBSwapInStage(const QString& file, const QString& backup, QString& err);

// What a swap of `file` that ended half-way left, found at a start (the one recovery of the
// client's start and of the migration tool's): a stage or another temporary file of the swap, or
// of an earlier version's swap (`file`.hoxmere*, `file`.compact*), is removed (with a backup that
// is only a second link to the file, taken for a swap that never happened); a file that holds no
// database (DBHoldsNoDatabase) is replaced by the newest backup beside it ("*.bk") that is a
// database. `note` gets the user's message, naming the files, when something was done or found:
// also backups that are no database (left where they are, a new database is then the caller's
// to make) and what holds the stage's name and is no file of ours (DBStageBlocker). Nothing is
// done while another process holds the folder's TDBSwapLock. False with the reason.
DORNETH_EXPORT bool DBRecoverInterruptedSwap(const QString& file, QString& note, QString& err);
// True when no database lies under the name `file`: it is missing, or an empty file without a
// log of any content beside it.
DORNETH_EXPORT bool DBHoldsNoDatabase(const QString& file);
// The user's message when the stage's name of `file` (or a name beginning with it) is held by a
// folder, which no swap makes and none removes; empty when the names are free. A swap cannot
// be made while it lies there.
DORNETH_EXPORT QString DBStageBlocker(const QString& file);

// Planner statistics. The connection keeps them itself: a table of which a commit (or a statement
// outside a transaction) leaves 200 rows or more written since its last analysis is analysed
// again right after when it has no statistics of a whole analysis yet, or its size has doubled or
// halved since the last one (between those the statistics stay); closing the connection runs
// PRAGMA optimize. Every analysis reads the tables whole, not a sample: a sample of an index whose
// first column holds one value for most rows takes that value for a selective one. DBAnalyze runs
// ANALYZE of the tables named (every table when the list is empty) at once: after a schema change,
// or where a caller wants the statistics before its next statement. False with the reason.
DORNETH_EXPORT bool DBAnalyze(const QStringList& tables = {}, TDBConnection* con = nullptr);
// ANALYZE of the tables that have an index without statistics, the fixed estimates of earlier
// versions in their place, or statistics of a sample only: cheap when nothing is new, done after
// the schema upgrade.
DORNETH_EXPORT void DBRefreshPlannerStats(TDBConnection* con = nullptr);

// Runs a script of several statements (schema files) on the connection; no result rows.
DORNETH_EXPORT bool DBExecScript(const QString& sql, QString& err, TDBConnection* con = nullptr);

// ---------------------------------------------------------------------------------------------
// Bound parameters: names with or without the leading ':' / '@' / '$'.
struct TDBParam {
    QString Name;
    QVariant Value;
};
using TDBParams = QList<TDBParam>;

// Every statement the package prepares from a text (with its bound values) is passed to the
// observer while one is set, on the thread that runs it; an empty observer stops it. For tests
// and diagnostics: the plans of the statements a run really issues.
using TDBStatementObserver = std::function<void(const QString& sql, const TDBParams& params)>;
DORNETH_EXPORT void DBSetStatementObserver(TDBStatementObserver observer);

// ---------------------------------------------------------------------------------------------
// Fields of the current row of a data set.
class DORNETH_EXPORT TField {
public:
    TField() = default;
    TField(TADODataSet* ds, int index) : ds_(ds), index_(index) {}

    bool Exists() const;          // false for a name the data set does not have
    QString FieldName() const;
    int Index() const { return index_; }
    bool IsNull() const;          // also true for a field that does not exist

    QVariant Value() const;
    QString AsString() const;     // null -> ""; whole numbers without decimals
    int AsInteger() const;        // null / not a number -> 0
    qint64 AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const;    // rounded to 4 decimals
    bool AsBoolean() const;       // non-zero number or "1"/"true"
    TDateTime AsDateTime() const; // null or unreadable -> 0
    QDateTime AsQDateTime() const;
    QByteArray AsBytes() const;   // blob bytes, or the UTF-8 of a text

    // Writing: a table in append/edit state, or the current row of a query in memory.
    void SetValue(const QVariant& v);
    void SetAsString(const QString& v) { SetValue(v); }
    void SetAsInteger(qint64 v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsCurrency(double v);
    void SetAsBoolean(bool v) { SetValue(v ? 1 : 0); }
    void SetAsDateTime(TDateTime v);           // stored as "YYYY-MM-DD HH:MM:SS"
    void SetAsQDateTime(const QDateTime& v);
    void SetAsBytes(const QByteArray& v) { SetValue(v); }
    void Clear() { SetValue(QVariant()); }
    bool LoadFromFile(const QString& path);    // blob from a file
    bool SaveToFile(const QString& path) const;

private:
    TADODataSet* ds_ = nullptr;
    int index_ = -1;
};

// ---------------------------------------------------------------------------------------------
// A data set: rows held in memory, a current row, fields by name (case-insensitive) or index.
class DORNETH_EXPORT TADODataSet {
public:
    TADODataSet();
    virtual ~TADODataSet();
    TADODataSet(const TADODataSet&) = delete;
    TADODataSet& operator=(const TADODataSet&) = delete;

    // The connection used (default: the main connection at the time of the call).
    void SetConnection(TDBConnection* con) { con_ = con; }
    TDBConnection* Connection() const;

    bool Active() const { return active_; }
    virtual void Close();

    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    void First();
    void Next();
    void Prior();
    void Last();
    int RecordCount() const;
    int RecNo() const { return cur_ + 1; }      // 1-based; 0 when empty
    void SetRecNo(int recNo);

    int FieldCount() const { return int(names_.size()); }
    QString FieldName(int index) const;
    int FieldIndex(const QString& name) const;  // -1 when absent
    QStringList FieldNames() const { return names_; }
    TField FieldByName(const QString& name);
    TField FindField(const QString& name) { return FieldByName(name); }
    TField Fields(int index);
    // Shorthands for the current row.
    QVariant Value(const QString& name) const;
    QString AsString(const QString& name) const;

    QString LastError() const { return err_; }

protected:
    friend class TField;
    friend bool ExecADODivPageQuery(const QString&, TADOQuery&, TDataDivPageProp&);
    virtual QVariant cell(int index) const;
    virtual void setCell(int index, const QVariant& v);
    virtual void ensureRows() const {}
    void setError(const QString& e) const;
    void resetData();

    TDBConnection* con_ = nullptr;
    bool active_ = false;
    QStringList names_;
    mutable std::vector<std::vector<QVariant>> rows_;
    mutable int cur_ = -1;
    mutable QString err_;
};

// ---------------------------------------------------------------------------------------------
// A query: one statement, bound parameters, rows of a select read at Open().
class DORNETH_EXPORT TADOQuery : public TADODataSet {
public:
    TADOQuery() = default;
    explicit TADOQuery(TDBConnection* con) { SetConnection(con); }

    void SetSQL(const QString& sql);             // clears the parameters
    QString SQL() const { return sql_; }
    void ClearParams() { params_.clear(); }
    void SetParam(const QString& name, const QVariant& value);
    void SetParams(const TDBParams& params);
    QVariant& ParamByName(const QString& name);  // created when missing
    const TDBParams& Params() const { return params_; }
    // With parameter parsing off, every parameter place of the statement is bound to NULL
    // (statements built as text carry no parameters; colons in literals are never parameters).
    void SetParamCheck(bool on) { paramCheck_ = on; }

    bool Open();          // runs the select and holds its rows; an empty result is still true
    bool ExecSQL();       // runs a command
    int RowsAffected() const { return rowsAffected_; }
    qint64 LastInsertId() const { return lastInsertId_; }
    void Close() override;

private:
    friend bool ExecADODivPageQuery(const QString&, TADOQuery&, TDataDivPageProp&);
    bool run(bool open);
    QString sql_;
    TDBParams params_;
    bool paramCheck_ = true;
    int rowsAffected_ = 0;
    qint64 lastInsertId_ = 0;
};

// ---------------------------------------------------------------------------------------------
// A table: rows of one table for browsing, appending, editing and deleting (blobs included).
// Rows are read on the first browse after Open(); appending alone reads nothing.
class DORNETH_EXPORT TADOTable : public TADODataSet {
public:
    enum class State { Inactive, Browse, Insert, Edit };

    TADOTable() = default;
    explicit TADOTable(TDBConnection* con) { SetConnection(con); }

    void SetTableName(const QString& name) { table_ = name; }
    QString TableName() const { return table_; }
    // Optional row filter for browsing: a condition with bound parameters.
    void SetFilter(const QString& where, const TDBParams& params = {});

    bool Open();
    void Close() override;
    State GetState() const { return state_; }

    void Append();        // new empty row buffer; fields are set, then Post()
    void Insert() { Append(); }
    bool Edit();          // the current row
    bool Post();          // inserts or updates; false keeps the buffer
    void Cancel();
    bool Delete();        // the current row

protected:
    QVariant cell(int index) const override;
    void setCell(int index, const QVariant& v) override;
    void ensureRows() const override;

private:
    bool loadRows() const;
    QString table_;
    QString filter_;
    TDBParams filterParams_;
    State state_ = State::Inactive;
    mutable bool rowsLoaded_ = false;
    std::vector<QVariant> buffer_;
    std::vector<bool> touched_;
    mutable std::vector<qint64> rowids_;
};

// ---------------------------------------------------------------------------------------------
// Statements

// Runs `sql` through the caller's query. open: a select whose rows the query then holds;
// otherwise a command. The second flag and the text are accepted for the callers' form.
DORNETH_EXPORT bool ExecADOQuery(const QString& sql, TADOQuery& query, bool open, bool secondFlag = false,
                  const QString& text = QString());
DORNETH_EXPORT bool ExecADOQuery(const QString& sql, TADOQuery* query, bool open, bool secondFlag = false,
                  const QString& text = QString());
// Same, the failure's message into `msg`.
DORNETH_EXPORT bool ExecADOQuery(const QString& sql, TADOQuery& query, bool open, bool secondFlag, QString& msg);
// Same with bound parameters.
DORNETH_EXPORT bool ExecADOQuery(const QString& sql, TADOQuery& query, bool open, const TDBParams& params,
                  QString* msg = nullptr);

// Opens the caller's table object on the named table. False with a message text.
DORNETH_EXPORT bool ExecADOTable(const QString& table, TADOTable& t, QString& msg);
DORNETH_EXPORT bool ExecADOTable(const QString& table, TADOTable* t, QString& msg);
DORNETH_EXPORT bool ExecADOTable(const QString& table, TADOTable& t, const QString& text = QString());

// The host's form: runs the statement on the named connection and opens the caller's query
// (a statement that gives no rows is executed). False with a message.
DORNETH_EXPORT bool ExecADOQueryMsg(const QString& connectionName, const QString& sql, TADOQuery& query,
                     QString& msg, int a = 1, int b = 0);

// ---------------------------------------------------------------------------------------------
// A forward-only read of one select: the rows come one at a time straight from the database, so
// that a file of many thousand rows never holds them all in memory. Parameters are bound as every
// statement of the package binds them (dates as "yyyy-MM-dd HH:mm:ss", byte arrays as blobs).
// The connection is held by the calling thread from Open() to Close() (other threads wait, as
// for any statement); run no other thread's work on it in between.
//
// Values keep the forms of the data sets: Text(i) is the UTF-8 of TField::AsString() (a number
// in its general form, whole numbers without decimals, NULL empty), Number(i) is AsFloat().
class DORNETH_EXPORT TForwardQuery {
public:
    TForwardQuery();
    explicit TForwardQuery(TDBConnection* con);   // nullptr: the main connection at Open()
    ~TForwardQuery();
    TForwardQuery(const TForwardQuery&) = delete;
    TForwardQuery& operator=(const TForwardQuery&) = delete;

    // Prepares and binds one statement. False with the database's message (also in Error()).
    bool Open(const QString& sql, const TDBParams& params, QString& err);
    // Steps to the next row: false at the end, and false with Error() set when the read failed.
    bool Next();
    void Close();
    bool Active() const;
    const QString& Error() const;

    int FieldCount() const;
    // The column of that name (letter case ignored), -1 when the select has none.
    int Index(const char* name) const;
    // The current row's value of column i as UTF-8 text, valid until the next call.
    QByteArrayView Text(int i);
    // The value as a number: numbers as they are, a text read as a number (0 when it is none).
    double Number(int i);
    bool IsNull(int i) const;
    // The value as a data set holds it (integer, double, text, bytes or null).
    QVariant Value(int i) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// ---------------------------------------------------------------------------------------------
// Paging by key column: each page is `pageSize` rows in ascending key order.
enum TdataDirection {
    ddNew = 0,     // new query: count, first page
    ddPrior = 1,
    ddNext = 2,
    ddGoto = 3,    // the page number of the state
    ddFirst = 4,
    ddLast = 5
};

inline constexpr qint64 kNoEarlierPageMark = -1;
inline constexpr qint64 kNoLaterPageMark = 2147483647;

struct TDataDivPageProp {
    // Asked for (SetDataDivPageProp)
    int Direction = ddNew;
    int PageNo = 1;
    int PageSize = 100;
    QString KeyField = QStringLiteral("id");
    // After an open
    int CurrentPage = 0;
    int PageCount = 0;
    int RecordCount = 0;
    qint64 FirstKey = kNoEarlierPageMark;   // first key of the page, -1 when no earlier page
    qint64 LastKey = kNoLaterPageMark;      // last key of the page, 2147483647 when no later page
    // The page's real first and last keys (also when the marks say "none").
    qint64 PageFirstKey = 0;
    qint64 PageLastKey = 0;
    // What RecordCount counted: the statement with its values, and the state of the database
    // then. A move to the first or the last page or to a page by number counts again only when
    // the statement or a value differs or the database has changed since (a write through the
    // connection, a commit through another): over a long list the count costs what every row does.
    QString CountedStatement;
    qint64 CountedWrites = -1;
    qint64 CountedVersion = -1;
};

DORNETH_EXPORT void SetDataDivPageProp(TDataDivPageProp& p, int direction, int pageNo, int pageSize,
                        const QString& keyField);
DORNETH_EXPORT void SetDataDivPageProp(TDataDivPageProp& p, int direction, int pageNo, const QString& keyField,
                        int pageSize);
// Opens the page that the state asks for into the query and updates the state. The statement
// is a select that yields the key column; it may carry bound parameters of the query.
DORNETH_EXPORT bool ExecADODivPageQuery(const QString& sql, TADOQuery& query, TDataDivPageProp& p);
DORNETH_EXPORT bool ExecADODivPageQuery(const QString& sql, TADOQuery* query, TDataDivPageProp& p);

// ---------------------------------------------------------------------------------------------
// Transactions on the main connection (or the one given). Nested begins are savepoints. These
// are the guard's primitives; a change of several statements holds a TDBTransaction.
DORNETH_EXPORT bool DBBeginTran(TDBConnection* con = nullptr);
DORNETH_EXPORT bool DBCommit(TDBConnection* con = nullptr);
DORNETH_EXPORT bool DBRollback(TDBConnection* con = nullptr);
DORNETH_EXPORT int DBTranLevel(TDBConnection* con = nullptr);   // this thread's nesting depth, 0 = none

// The one guard of a change of several statements: begins on construction (a savepoint inside a
// transaction this thread holds open), rolls back on destruction unless Commit() succeeded, so
// an early return or an exception undoes what was written.
//   TDBTransaction tran;
//   if (!tran.Started()) return fail(DBLastError());
//   ... statements ...
//   if (!tran.Commit()) return fail(DBLastError());
class DORNETH_EXPORT TDBTransaction {
public:
    explicit TDBTransaction(TDBConnection* con = nullptr);
    ~TDBTransaction();
    TDBTransaction(const TDBTransaction&) = delete;
    TDBTransaction& operator=(const TDBTransaction&) = delete;
    bool Started() const { return started_; }
    bool Commit();
    bool Rollback();
private:
    TDBConnection* con_;
    bool started_ = false;
    bool done_ = false;
};

// Runs `block` (callable as bool()) as one unit inside the transaction open on this thread: a
// savepoint there, a transaction of its own when none is open. What it wrote is kept when it
// returns true and undone when it returns false or throws (the exception goes on to the
// caller); the outer transaction keeps what it wrote before. False also when the unit could not
// begin or end.
template <class Block>
bool DBSavepoint(Block&& block, TDBConnection* con = nullptr) {
    TDBTransaction unit(con);
    if (!unit.Started() || !block()) return false;
    return unit.Commit();
}

// ---------------------------------------------------------------------------------------------
// Catalog
DORNETH_EXPORT bool TableIsExist(const QString& table, TDBConnection* con = nullptr);
DORNETH_EXPORT bool FieldIsExist(const QString& table, const QString& field, TDBConnection* con = nullptr);
DORNETH_EXPORT QStringList TableFields(const QString& table, TDBConnection* con = nullptr);

// ---------------------------------------------------------------------------------------------
// Id counter (table SYS): the next id of a table and agent, incremented and read in one
// transaction; the first is 1. -1 with `err` on failure.
DORNETH_EXPORT int DBNextTableId(const QString& table, const QString& agent, QString* err = nullptr,
                  TDBConnection* con = nullptr);
// The key for a new row of the table and agent (the id counter); -1 when it cannot tell.
DORNETH_EXPORT int GetTableMaxKeyID(const QString& table, const QString& agent);

// ---------------------------------------------------------------------------------------------
// Configuration documents (table pzb): the agent's latest document of the type (greatest GXSJ),
// else that of agent "999"; empty when neither has one.
DORNETH_EXPORT QString GetConfigXML(const QString& typeId, const QString& agent);
DORNETH_EXPORT bool GetConfigXML(const QString& typeId, const QString& agent, QString& xml);

// Operation log: one RZB row for the current agent and operator at the current time.
// False (nothing written) when no id could be had.
DORNETH_EXPORT bool WriteSysLog(const QString& text);

// ---------------------------------------------------------------------------------------------
// Quoting of values built into statement texts.
DORNETH_EXPORT QString DBQuoted(const QString& text);           // 'text' with quotes doubled
DORNETH_EXPORT QString DBLikeEscape(const QString& text);       // % _ and \ escaped; use with ESCAPE '\'
// The pair through which operator names are stored and read back: SQLQuoteToStr gives the
// stored form (no single quote in it, so it can stand between quotes in a statement),
// StrToSQLQuote gives the name back from the stored form. StrToSQLQuote(SQLQuoteToStr(s)) == s.
DORNETH_EXPORT QString SQLQuoteToStr(const QString& text);
DORNETH_EXPORT QString StrToSQLQuote(const QString& text);
