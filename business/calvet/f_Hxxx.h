#pragma once
// The agent's registration data written back to the host's company records, and the check
// that the host and the desktop database name the same agent.

#include "calvet_export.h"
#include <QString>

class TDataVO;
struct TRunState;

// The agent's row of KJYWRXXB.
struct TEnInfo {
    QString KJYWRBM, KJYWRMC, DZ, YZBM, DH, DZXX, CWFZR, FRDB, ZGSWJG, NSRSBH, HY, DJZCLX;
    double GSGBZE = 0;   // four decimals
    QString ZGSWJGMC, SFSS;
};

// Clears every text and the share capital; a null pointer does nothing.
CALVET_EXPORT void InitPEnInfo(TEnInfo* info);
// The record as the host's tax-registration bag ("QYDSXX") holds it (SFSS as it stands, empty
// when the bag has none); a null bag gives the cleared record.
CALVET_EXPORT void ReadEnInfoFromBag(TEnInfo& info, TDataVO* bag);
// Fills the record from the agent's row. False when the agent is empty, the query fails or the
// agent table holds no row for the agent.
CALVET_EXPORT bool BuildKjywrxx(const QString& agent, TEnInfo* info);

// The two bags as they are handed to the company records (the caller owns them). Names of codes
// come from the dictionaries of the run's agent (of `agent`); the tax-registration bag carries
// the run's accounting month.
TDataVO* CreateQydsxxVO(const TRunState& run, const TEnInfo& info);
TDataVO* CreateQyjcxxVO(const QString& agent, const TEnInfo& info);

// Write-back of the tax-registration bag ("QYDSXX") and of the basic-information bag.
CALVET_EXPORT bool BuildQydsxxVO(const TRunState& run, const TEnInfo& info, QString& msg);
CALVET_EXPORT bool BuildQyjcxxVO(const QString& agent, const TEnInfo& info, QString& msg);

// Writes the run's agent's data back when the host holds no agent code yet, then checks that
// the host's code is the one of KJYWRXXB.
CALVET_EXPORT bool DealwithDsxxKjywrbm(const TRunState& run, QString& msg);

// The company records' two write-back calls. They default to the company library's; a host
// that keeps its records elsewhere (or a test) may bind others. A null call fails the write-back.
using TCompanyWriteBack = bool (*)(const char* companyId, const TDataVO* bag);
CALVET_EXPORT void SetCompanyWriteBack(TCompanyWriteBack qydsxx, TCompanyWriteBack qyjcxx);
CALVET_EXPORT void ResetCompanyWriteBack();
