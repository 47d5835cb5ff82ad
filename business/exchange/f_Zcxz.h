#pragma once
// Corrections (修正申报) and self-check declarations (自查申报) of the business package: the
// readers of a month's declaration state, starting a correction or a self-check, cancelling
// them, restoring the tables after the authority voided a declaration, and merging an accepted
// self-check into the month's tables (with its undo). Every operation runs on its caller's thread
// and uses the current database connection; only one correction operation runs at a time (a
// second one while another runs is refused with "另一个修正或自查操作正在进行，请稍后再试！").
#include "morvid_export.h"
#include "Palvere.h"
#include <QDate>
#include <QString>
#include <optional>

// ---- State of a month's declarations (agent code, month "YYYYMM") -----------------------------

// SBLX of the month's latest declaration (highest WYSBH): 0 normal, 1 correction, 2 separate
// self-check; 0 when there is none or the query fails.
MORVID_EXPORT int GetSBLX(const QString& agent, const QString& month);
// SBBZ and SBLX of the month's first declaration (lowest WYSBH); both left unchanged when there is
// none or the query fails.
MORVID_EXPORT void GetSBBZ_SBLX(const QString& agent, const QString& month, int& sbbz, int& sblx);
// SBFK of the month's first declaration (lowest WYSBH); 0 when none or on failure.
MORVID_EXPORT int GetSBFK(const QString& agent, const QString& month);
// Number of the agent's SBFB rows whose WYSBH is the declaration number or empty; 0 on failure.
MORVID_EXPORT int CountZCYF(const QString& agent, const QString& wysbh);
// "YYYYMM" -> "YYYY年MM月".
MORVID_EXPORT QString GetCNYM(const QString& month);
namespace f_Zcxz {
// "YYYY年MM月" -> "YYYYMM".
MORVID_EXPORT QString GetYM(const QString& text);
}
// Highest correction level (XZCS of the SBZBBG copies of kind 0) of a declaration, 0 when none;
// a failed query sets `failed` and the message "获取最大修正次数。查询数据库失败！".
MORVID_EXPORT int GetMaxXzcs(const QString& wysbh, bool& failed, QString& message);
// Last day of the month "YYYYMM".
MORVID_EXPORT QDate GetZzrq(const QString& month);

// ---- Starting ------------------------------------------------------------------------------------

// Reopens the month's accepted declaration as a correction: every declaration table of the month
// is copied into its change copy at the next correction level, the declaration's counter SBCS is
// raised, SBBZ/SBFK/KKFK become 0 and SBLX 1, all in one transaction; on success the run's
// declaration type becomes 1 and the run it leaves is handed back, for the caller to go on in.
// Nothing with the reason, among them "本月已进行了单独的自查申报，不能进行修正申报！" and
// "申报反馈失败或未获取反馈，不能进行修正申报！"; the database and the run are then as before.
MORVID_EXPORT std::optional<TRunState> StartXZ(const QString& agent, const QString& month, QString& message);
// Stores the self-check month row of SBFB (empty WYSBH, the declaration month and the income month
// it covers, sbzt 0, no tax). True when stored. The caller decides whether a self-check may start.
MORVID_EXPORT bool StartZC(const QString& agent, const QString& declarationMonth, const QString& incomeMonth);

// ---- Cancelling and restoring ------------------------------------------------------------------------

// Cancels the month's open correction (sblx 1) or self-check (cbbz 2) of the declaration month in
// one transaction: a correction comes back as it was at its level, a self-check loses its rows.
// A self-check of an income month not yet built into a declaration loses them as well: its
// detail rows, its register versions and its month row, so that the folder is as before it was
// started; one whose month row names a declaration no longer open is refused with the reason.
// True also when there is nothing to cancel; false with the failing step's text after a roll-back.
// The caller passes its own flags (never stale globals): exactly one of sblx 1 / cbbz 2 is usual.
MORVID_EXPORT bool CancelXZZC(const QString& agent, const QString& incomeMonth, const QString& declarationMonth, int sblx,
    int cbbz, QString& message);
// Cleans up an open normal declaration of an earlier month in one transaction (after telling the
// operator "如果上月数据未申报，系统将自动清理！"); true when cleaned up or nothing was open.
MORVID_EXPORT bool CancelZCWSB(const QString& agent, const QString& incomeMonth, const QString& declarationMonth, int sblx,
    int cbbz, QString& message);
// After the authority voided declaration `wysbh` (sblx 1 correction, 0 normal, 2 self-check removal)
// whose declaration count was `count`: restores the tables of the previous correction level from
// the change copies. Opens no transaction (the feedback's own). When no copy exists for the voided
// declaration nothing is restored: the declaration is recorded void (SBBZ 0, SBFK 6) and the message
// says that the local data stay as they are. False with a message when a statement fails.
MORVID_EXPORT bool DealXzZcSBZF(const QString& agent, const QString& incomeMonth, const QString& declarationMonth,
    const QString& wysbh, int sblx, int cbbz, QString& message, int count);

// ---- Self-check merge (of the agent given; no transaction of their own, false on any failed statement) --

// Merges the accepted self-check declaration's rows (CBBZ 2) into the normal rows of their income
// months, keeping merge copies for the undo.
MORVID_EXPORT bool HBZCMXData(const QString& agent, const QString& wysbh);
// Deletes the taxpayer and foreigner versions held back for the correction or self-check and makes
// the current ones final.
MORVID_EXPORT bool ClearBakData(const QString& agent);
// Merges the correction's or self-check's summary rows (BS 1) into the declaration's (BS 0).
MORVID_EXPORT bool HBXZHZBData(const QString& agent, const QString& wysbh);
// Undoes the newest merge of each of the declaration's months and removes the self-check; false with
// "撤销自查合并数据时失败！" (and the restore's message).
MORVID_EXPORT bool CancleZcHb(const QString& agent, const QString& wysbh, QString& message);
// Deletes the detail copies that a finished declaration (deducted, or accepted with nothing to
// deduct) leaves behind: the correction copies of its declaration month and the merge copies of
// its own merges with the levels beneath them. The copies of other months stay, for the
// correction still open there or the self-check merged there and not finished yet.
bool ClearZcBackupData(const QString& agent, const QString& wysbh);

// ---- Main page -------------------------------------------------------------------------------------

// Posts plain message 1361 (reload both declaration lists) to the main page registered in the
// sub-application bag under GswexoMainHandle; call it after the commit. 1 when posted, 0 when no
// main page is registered.
MORVID_EXPORT int SendRefreshMainFormMsg();

// ---- Foreign-personnel change file ------------------------------------------------------------------

// Imports the tax office's foreigners' change file (file type "23" of the run's agent): each
// person renumbered in one transaction of its own. True with the count text (and each failed
// person's reason); false with the reason when the file is refused (nothing written).
MORVID_EXPORT bool ImportWJNSR(const TRunState& run, const QString& filePath, QString& message);
