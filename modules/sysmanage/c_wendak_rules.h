#pragma once
// What the system management pages read and delete in the database, without their widgets. The
// agent and the operator are handed in; nothing here reads the run's globals. Every value is
// bound; each read answers false when its statement could not run.
#include "Dorneth.h"
#include "wendak_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct TEnInfo;

// The newest row of each configuration type of the agent (reads only; any thread).
struct TConfigListRow {
    QString Id, Name, Time;
};

// A code and its name, as the pick lists show them ("[code]name").
struct TCodeName {
    QString Code, Name;
};

// ---- Configuration documents (pzb) ----------------------------------------------------------

// The newest row (greatest gxsj) of the type `id` of the agent; found false when it has none.
// The time is shown in the system's date-time form.
WENDAK_EXPORT bool NewestConfigRow(const QString& agent, const QString& id, bool& found, TConfigListRow& row);
// The type ids the agent holds, in order, leaving out `except` when given.
WENDAK_EXPORT bool ConfigTypeIds(const QString& agent, QStringList& ids, const QString& except = QString());

// ---- Operation log (rzb) ----------------------------------------------------------------------

// The operators a log may be filtered by: the administrator and those with rights on the agent.
WENDAK_EXPORT bool LogOperators(const QString& agent, QList<TCodeName>& operators);

struct TLogRow {
    qint64 Id = 0;
    QString Time;       // shown form
    QString Operator;
    QString Text;
};
// The agent's log rows that meet `condition` (an SQL condition of bound names in `params`), in
// time order.
WENDAK_EXPORT bool ReadLogRows(const QString& agent, const QString& condition, const TDBParams& params, QList<TLogRow>& rows);
// Deletes the agent's log rows of the ids and writes `logText` to the log, in one transaction.
WENDAK_EXPORT bool DeleteLogRows(const QString& agent, const QList<qint64>& ids, const QString& logText);

// ---- Operators (yhb, qxfwb) -------------------------------------------------------------------

// The agents an operator may grant rights on: every agent for the administrator, else those of
// the operator's own rights.
WENDAK_EXPORT bool GrantableAgents(const QString& operatorId, QList<TCodeName>& agents);
// The operators in use but the administrator, by name; with `search`, those whose code and name
// contain the texts.
WENDAK_EXPORT bool ListOperators(const QString& codeLike, const QString& nameLike, bool search,
                   QList<TCodeName>& operators);

// The operator row as stored.
struct TOperatorRow {
    QString Code, PasswordHash, Name;
    int State = 0;
};
// True when the code names an operator in use (its row found with state 0); false also when the
// row could not be read.
bool OperatorInUse(const QString& code);
// The agent codes in order: every agent with `all`, else those of the operator's rights.
bool ReadOperatorAgentCodes(const QString& code, bool all, QStringList& codes);
// The operator's row (found false when it has none) and its rights.
bool ReadOperatorRow(const QString& code, bool& found, TOperatorRow& row);
bool ReadOperatorRights(const QString& code, QStringList& rights);
// The operator's row added or updated; its rights rewritten (inside the caller's transaction).
bool WriteOperatorRow(bool insert, const TOperatorRow& row);
bool WriteOperatorRights(const QString& code, const QStringList& rights);

// ---- Configuration package (kjywrxxb, jkzhxx, pzb) --------------------------------------------

// Which statement of a store failed. For a configuration document, Touch is the renewal of a
// stored copy's time or the look-up of a row of the same time, Insert and Update its writing.
enum class TStoreFailure { None, Lookup, Insert, Update, Touch };

// The agent's row written from `e`: added when the agent has none, else updated.
TStoreFailure StoreAgentRow(const QString& agentCode, const TEnInfo& e);

// A payment account as a package delivers it.
struct TPaymentAccount {
    QString Agent, MethodCode, MethodName, BankCode, BankName, AccountCode, AccountName, IsDefault;
    int State = 1;
};
// The account added, or updated when the agent holds one of its method, account and bank.
TStoreFailure StorePaymentAccount(const TPaymentAccount& a);

// A configuration document of the update list: a stored copy of the same digest only gets the
// new time; else it replaces the row of the same time, or is added. `content` reads the file's
// bytes, only when they are written.
TStoreFailure StoreConfigDocument(const QString& agentCode, const QString& typeId, const QString& description,
                                  const QString& md5, const QString& time, const std::function<QByteArray()>& content);
