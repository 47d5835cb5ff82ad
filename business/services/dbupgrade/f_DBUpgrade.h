#pragma once
// The schema upgrade run at every start of the tax module, and the creation of a new desktop
// database from the image of a working folder.
#include "morvid_export.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

// Brings the database of the main connection to the current schema (of gsAppPath). Runs the
// upgrade script gsAppPath + "AppComs/DB/WexoDBUpScript.ini" (section of the database type) when
// present, once: a script that ran is removed and its digest noted in WexoDBUpScript.ran beside
// it. True when every step succeeded; false with the failing step's message in `msg`.
MORVID_EXPORT bool AlertDBProc(QString& msg);

// The desktop database at every start: opens `Data/Data.db` below the working folder `workDir`
// (ends with '/') as the main connection and brings it up to date. The schema and the default
// documents are read from `sourceDir` (the install image or a working folder; default workDir),
// the upgrade script from the working folder.
// - A missing database is built beside its place (Data/Data.db.part): the initial schema, the
//   upgrade, the default configuration documents of agent "999" (one pzb row per file
//   AppComs/DB/pzb/<typeid>.xml); it is renamed in only when complete, so a start that ends
//   half-way never leaves a database that later starts would take as made.
// - An existing database lacking the operator table gets the missing tables of the schema; the
//   upgrade runs on it; the document types agent "999" lacks are loaded.
// - What a database migration killed half-way left is undone first (DBRecoverInterruptedSwap):
//   its stage is removed, a database missing or emptied is put back from its backup (never a
//   new empty one made in its place); `note` gets the user's message then, and says so when a
//   new database is made all the same (no backup beside it is a database).
// The Data folder is made private to the user (0700), the database and its log files too
// (0600). False with the reason, and then no database is open; a failed creation leaves no
// database file behind.
MORVID_EXPORT bool CreateDesktopDatabase(const QString& workDir, QString& err,
                           const QString& sourceDir = QString(), QString* note = nullptr);

// True when the script text `script` ran on the database of the working folder already.
MORVID_EXPORT bool UpgradeScriptRan(const QString& workDir, const QByteArray& script);

// The steps of the creation, for callers that hold an open connection already.
// Runs AppComs/DB/WexoSchema.sql of `sourceDir` on the main connection.
MORVID_EXPORT bool CreateDesktopSchema(const QString& sourceDir, QString& err);
// Loads every AppComs/DB/pzb/<typeid>.xml of `sourceDir` as a document of agent "999";
// a type already stored for "999" with the same digest is not added again.
MORVID_EXPORT bool LoadDefaultConfigDocs(const QString& sourceDir, QString& err, int* loaded = nullptr);

// ---------------------------------------------------------------------------------------------
// Statement texts of the upgrade for the server database types (1 MSDE, 2 SQL Server,
// 3 Oracle, 4 MySQL); the desktop type 0 takes its statements from the schema file.

// CREATE TABLE of a table the upgrade creates (KJSBHZB, QYNJB, QYNJBBG, XSGZRSDB, XSGZRSDBBG,
// TQTXBTB, TQTXBTBBG, SBMD5B); empty where the type has no form.
MORVID_EXPORT QString AlertDBCreateTableSql(const QString& table, int dbType);
// The retyping statements run at every start (ZGSWJG of the agent tables, the rates and days
// abroad of the foreigners' wage tables); none for type 0, whose columns carry no width.
MORVID_EXPORT QStringList AlertDBRetypeSql(int dbType);
// Name of the upgrade script's section for a database type; empty when the type has none.
MORVID_EXPORT QString AlertDBScriptSection(int dbType);
// The statements that give a change copy of a server database its change columns and the key
// `key` (SQL Server, MSDE and Oracle; none for the others).
MORVID_EXPORT QStringList AlertDBChangeColumnsSql(const QString& table, const QString& key, int dbType);
// The names of the upgrade's steps that run for a database type, in their order.
MORVID_EXPORT QStringList AlertDBStepNames(int dbType);
