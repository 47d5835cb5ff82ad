#pragma once
// The statements of the agent context of the start: the agent's row of the agent table, its
// back-entry range, the shareholder group, and what the clean-up of the previous month reads.
#include "quenda_export.h"
#include "Palvere.h"

#include <QString>

struct TEnInfo;

namespace Quenda {

// The agent code of a taxpayer number (empty when the agent table has none); false when the query
// fails.
bool FindAgentCode(const QString& taxNumber, QString& code);
// Whether the agent table holds the agent; false when the query fails.
bool AgentRowExists(const QString& agent, bool& exists);
// The new agent's row from the host's data, with `month` as its declaration month.
bool InsertAgentRow(const TEnInfo& info, const QString& month, QString& message);
// The agent's row takes the host's data and `month` as its declaration month, and is marked
// written back.
bool UpdateAgentRow(const TEnInfo& info, const QString& month, QString& message);
// The self-check declarations (sblx 2) of the agent in the month; 0 when the query fails.
int SelfCheckDeclarationCount(const QString& agent, const QString& month);

// The agent's latest declaration of a month.
struct TLatestDeclaration {
    int sbbz = 0, sbfk = 0, sblx = 0;
    QString wysbh, sbyf;
};
// `found` tells whether the month has one; false when the query fails.
bool ReadLatestDeclaration(const QString& agent, const QString& month, TLatestDeclaration& declaration, bool& found);

// The shareholder-group pseudo taxpayer of the run's agent follows the host's listed flag (the
// raw SFSS text): kept up to date while wanted, removed with its undeclared non-wage rows when
// not; declared rows always stay. A new one begins in the run's income month.
QUENDA_EXPORT void SyncShareholderGroup(const TRunState& run, const TEnInfo& info, const QString& rawSfss);
bool HasSelfCheckRows(const QString& agent, const QString& month);
// BLQSYF and BLZZYF of the agent's back-entry range in force (both empty without one); the
// months stay unchanged and the result is false when the query fails.
bool ReadBackEntryMonths(const QString& agent, QString& startMonth, QString& endMonth);

}  // namespace Quenda
