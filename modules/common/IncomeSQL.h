#pragma once
// The income query executor with its SQL log, the module's transaction wrappers, the
// declaration-state queries and the running of another module's function by its function code.
//
// SQL log: when key SQLLog of section SystemLog of the system configuration file holds a
// non-zero integer (read once, at the first statement or by ReadSQLLogSwitch), every statement
// is appended to Temp/InComeSQL.log of the working folder after it ran: date and time, CR LF,
// the statement, CR LF. Bound parameters are logged by name and value, except parameters whose
// name marks a password, which are logged as "***".
#include "modcommon_export.h"
#include "Dorneth.h"
#include "Palvere.h"

#include <QString>

class QWidget;

// Function codes that the income pages and other modules run or send.
namespace FuncCode {
inline constexpr const char* Taxpayer = "03012-01-05-00-00";
inline constexpr const char* IncomeNormal = "03021-02-01-00-00";
inline constexpr const char* IncomeForeign = "03021-02-02-00-00";
inline constexpr const char* IncomeYearPrize = "03021-02-03-00-00";
inline constexpr const char* IncomeForeignPrize = "03021-02-04-00-00";
inline constexpr const char* IncomeYear = "03021-02-06-00-00";
inline constexpr const char* IncomeLeave = "03021-02-07-00-00";
inline constexpr const char* IncomeFire = "03021-02-08-00-00";
inline constexpr const char* IncomeStock = "03021-02-09-00-00";
inline constexpr const char* IncomeAnnuity = "03021-02-10-00-00";
inline constexpr const char* IncomeEarlyRetire = "03021-02-11-00-00";
inline constexpr const char* BackEntryBuild = "03021-02-15-00-00";
inline constexpr const char* NonWage = "03022-02-11-00-00";
inline constexpr const char* RestrictedShares = "03022-02-11-00-01";
inline constexpr const char* FiscalPaid = "03023-02-13-00-00";
inline constexpr const char* BackEntryMultiFirst = "03031-03-02-00-00";
inline constexpr const char* BackEntryMultiLast = "03031-03-05-00-00";
inline constexpr const char* BackEntrySwitch = "03071-07-03-00-00";
inline constexpr const char* BackEntryClose1 = "03000-08-01-00-00";  // run on close in back-entry mode,
inline constexpr const char* BackEntryClose2 = "03000-08-02-00-00";  // in this order
inline constexpr const char* Refresh3 = "03000-08-03-00-00";
inline constexpr const char* MainFrame5 = "03000-05-00-00-00";
inline constexpr const char* MainFrame7 = "03000-07-00-00-00";
inline constexpr const char* Feedback = "03011-01-02-00-00";
inline constexpr const char* SwitchedOff = "03081-10-01-00-00";
}  // namespace FuncCode

// Capacity of the parameter buffer handed to the host's ExecuteFunc.
inline constexpr int kExecFuncBufferSize = 500;

// Reads the log switch now (normally done once, lazily); returns it.
MODCOMMON_EXPORT bool ReadSQLLogSwitch();
MODCOMMON_EXPORT bool SQLLogEnabled();
// Path of the log: gsAppPath + "Temp/InComeSQL.log".
QString IncomeSQLLogFile();

// Runs the statement through Dorneth on the query (open: a select). The second flag and the text
// are handed on as given (Dorneth accepts them for the callers' form; every caller in the income
// code passes false and an empty text). The statement is logged when the log is on, whatever the result.
MODCOMMON_EXPORT bool ExecIncomeSQL(const QString& sql, TADOQuery& query, bool open, bool secondFlag = false,
                   const QString& text = QString());
bool ExecIncomeSQL(const QString& sql, TADOQuery* query, bool open, bool secondFlag = false,
                   const QString& text = QString());
// The same with bound parameters (the failure's message into *msg when given).
MODCOMMON_EXPORT bool ExecIncomeSQL(const QString& sql, TADOQuery& query, bool open, const TDBParams& params,
                   QString* msg = nullptr);

// Appends one entry and a line end to the log; every failure is swallowed.
MODCOMMON_EXPORT void WriteIncomeSQLLog(const QString& entry);

// True when the agent's month counts as declared (see the declaration rules); every failed
// statement counts as not declared. `flag` is the declaration flag (callers pass 1); `run` the
// run asking (its declaration type, and in self-check mode its accounting month's self-check).
MODCOMMON_EXPORT bool IsMonthDeclared(const QString& agent, const QString& month, const TRunState& run, int flag = 1);

// Taxpayers of the agent valid in the month matching the given values (all four empty:
// false, nothing run). domicileKind 1: Chinese with domicile; 2: without domicile or foreign.
// An ID type that is not a whole number gives false. True when at least one row was found;
// the rows stay in the query.
// Appends " 姓名[" + the taxpayer's name + "]" and then `after` to the text when the agent's
// register holds the ID type and number (the headings of refused import rows); otherwise the
// text stays.
MODCOMMON_EXPORT void AppendTaxpayerName(QString& text, const QString& agent, int zzlx, const QString& zzhm,
                                         const QString& after = QString());

MODCOMMON_EXPORT bool GetMonthTaxpayers(TADOQuery& query, const QString& agent, const QString& month,
                                        const QString& gh, const QString& xm, const QString& zzlx,
                                        const QString& zzhm, int domicileKind, bool allStatuses, bool allTaxpayers);

// The register versions (NSRJCXXZB.CBBZ) whose persons the income rows of a run with the
// declaration flag `runFlag` are entered for: a self-check run (2) takes the self-check versions
// of its month beside the normal ones, every other run the normal versions alone. `alias`, when
// given, qualifies the column ("t" gives "t.cbbz ...").
MODCOMMON_EXPORT QString RegisterVersionCondition(int runFlag, const QString& alias = QString());

// Whether an import of `lines` lines had better read the agent's register rows once than look up
// each line: one look-up costs about what reading eight rows does. `rows`: how many the agent has.
MODCOMMON_EXPORT bool RegisterReadOncePays(const QString& agent, qint64 lines, qint64& rows);
// A register row's ID as a look-up compares it (ZZHM is NOCASE: ASCII letters without case).
MODCOMMON_EXPORT QString RegisterIdKey(int zzlx, const QString& zzhm);
// A column's value as a data set's AsString gives it; false for one it would read otherwise
// (bytes), which a look-up kept in memory leaves to the database.
MODCOMMON_EXPORT bool RegisterValueText(const QVariant& value, QString& text);

// Runs another module's function through the host's ExecuteFunc with a 500-byte parameter
// buffer; the parameter text becomes what the host left in the buffer. A parameter text that
// does not fit is refused (false, an ExecuteMsg entry in the text) instead of being cut.
MODCOMMON_EXPORT bool ExecFuncByCode(QWidget* parentForm, const QString& funcCode, QString& params);
