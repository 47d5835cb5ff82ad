#pragma once
// What the system management pages read and delete in the database, without their widgets. The
// agent and the operator are handed in; nothing here reads the run's globals. Every value is
// bound; each read answers false when its statement could not run.
#include "Dorneth.h"
#include "wendak_export.h"

#include <QList>
#include <QString>
#include <QStringList>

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
