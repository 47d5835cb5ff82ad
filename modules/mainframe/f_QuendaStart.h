#pragma once
// Start and stop of the tax module inside the host, and the agent context of the start.
//
// InitSubApp refuses a host that is too old, creates the run-wide records (declaration-update
// record, numbered-message list) and runs the start-up sequence, in this order, the first failing
// step ending it: regional difference files, session settings and the global initialisation, the
// switches of SysConfig.dat, the schema upgrade, the agent context (agent and operator, agent
// set-up of a new agent, run-parameter check, months, start-up exchange, documents, tax
// formulas, update record, dictionaries, write-back of downloaded agent data, shareholder
// group, back-entry months) and the clean-up of the previous month's unfinished correction or
// self-check. Start-up never deletes declared data. FreeDLLProc releases what the start made.
#include "quenda_export.h"
#include "Palvere.h"
#include "c_company_context.h"
#include "f_Zcxz.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

struct TEnInfo;

namespace Quenda {

// ---- Host version ----------------------------------------------------------------------------
// The version a host must have: "V1.1.021" for a version text of the 1.1 line, else "V1.2.011".
QString RequiredHostVersion(const QString& version);
// True when the host version (trimmed, upper-cased, byte-wise) is not older than required;
// otherwise false with the refusal text.
QUENDA_EXPORT bool HostVersionAccepted(const QString& version, QString& message);

// Writes a zero-ended UTF-8 text into a host buffer of unknown size: at most 499 bytes and the
// zero, never splitting a character.
constexpr std::size_t kHostBufferTextLimit = 499;
QUENDA_EXPORT void WriteHostBuffer(char* buffer, const QString& text);

// ---- Start and stop --------------------------------------------------------------------------
uint8_t InitSubAppImpl(intptr_t appHandle, char* params);
uint8_t FreeDLLProcImpl(intptr_t appHandle);

bool RunStartupSequence();
bool InitSessionSettings();
bool UpgradeDatabase();

// The start-up exchange runs while the module is loaded and the main page does not exist yet.
bool StartupExchangeFlag();
void SetStartupExchangeFlag(bool on);

// ---- Agent context ---------------------------------------------------------------------------
QUENDA_EXPORT bool ReadSysConfigSwitches();
// Sets the run up for the host's company and agent; the run it leaves, nothing when it failed.
std::optional<TRunState> InitCompanyContext();
// The clean-up of the run's agent's previous month (before the run's accounting month).
QUENDA_EXPORT bool ClearUndeclaredHistory(const TRunState& run);
// "YYYYMM" of the month before (January to December of the year before).
QUENDA_EXPORT QString PreviousMonth(const QString& month);

// The operations of the clean-up that belong to the correction bookkeeping (the business
// package's; tests put their own in). One that is not set leaves the month as it is (and says so
// in the diagnostic log).
struct TCleanupOps {
    // agent, income month, declaration month, correction flag (1/0), self-check flag (2/0), message
    std::function<bool(const QString&, const QString&, const QString&, int, int, QString&)> CancelXZZC = ::CancelXZZC;
    std::function<bool(const QString&, const QString&)> HBZCMXData = ::HBZCMXData;   // agent, declaration number
    std::function<bool(const QString&)> ClearBakData = ::ClearBakData;   // agent
};
QUENDA_EXPORT TCleanupOps& CleanupOps();

}  // namespace Quenda
