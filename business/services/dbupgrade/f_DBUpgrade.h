#pragma once
// The schema upgrade run at every start of the tax module, and the creation of a new desktop
// database from the image of a working folder.
#include <QString>

// Brings the database of the main connection to the current schema. Runs the upgrade script
// gsAppPath + "AppComs/DB/WexoDBUpScript.ini" (section of the database type) when present.
// True when every step succeeded; false with the failing step's message in `msg`.
bool AlertDBProc(QString& msg);

// Creates `Data/Data.db` below the working folder `workDir` (ends with '/') and opens it as the
// main connection: the initial schema, then AlertDBProc, then the default configuration
// documents of agent "999" (one pzb row per file AppComs/DB/pzb/<typeid>.xml). The schema and
// documents are read from `sourceDir` (a working folder or the install image; default workDir).
// An existing database file is left alone and only opened. False with the reason; a failed
// creation leaves no database file behind.
bool CreateDesktopDatabase(const QString& workDir, QString& err,
                           const QString& sourceDir = QString());

// The steps of the creation, for callers that hold an open connection already.
// Runs AppComs/DB/WexoSchema.sql of `sourceDir` on the main connection.
bool CreateDesktopSchema(const QString& sourceDir, QString& err);
// Loads every AppComs/DB/pzb/<typeid>.xml of `sourceDir` as a document of agent "999";
// a type already stored for "999" with the same digest is not added again.
bool LoadDefaultConfigDocs(const QString& sourceDir, QString& err, int* loaded = nullptr);

// ---------------------------------------------------------------------------------------------
// Statement texts of the upgrade for the server database types (1 MSDE, 2 SQL Server,
// 3 Oracle, 4 MySQL); the desktop type 0 takes its statements from the schema file.

// CREATE TABLE of a table the upgrade creates (KJSBHZB, QYNJB, QYNJBBG, XSGZRSDB, XSGZRSDBBG,
// TQTXBTB, TQTXBTBBG, SBMD5B); empty where the type has no form.
QString AlertDBCreateTableSql(const QString& table, int dbType);
// The retyping statements run at every start (ZGSWJG of the agent tables, the rates and days
// abroad of the foreigners' wage tables); none for type 0, whose columns carry no width.
QStringList AlertDBRetypeSql(int dbType);
// Name of the upgrade script's section for a database type; empty when the type has none.
QString AlertDBScriptSection(int dbType);
