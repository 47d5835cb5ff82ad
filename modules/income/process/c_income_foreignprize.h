#pragma once
// Several-months bonus of persons without domicile (item 0104, WZSGRSYJJB): a bonus for several
// months received in one month, with the days worked in China. Its rows are keyed by the pay
// month too (agent, ZZLX, ZZHM, QSRQ, ZZRQ, FFYF, CBBZ); the family does the rest.
#include "corvane_process_export.h"
#include "c_income_process.h"

class CORVANE_PROCESS_EXPORT TIncomeForeignPrizeProcess : public TIncomeProcess {
public:
    TIncomeForeignPrizeProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                               const QString& periodMonth, const TRunState& run);

    // A new row: the family's defaults with GH, XM and ZZHM empty, ZZLX the ID type of foreigners
    // (the ID-type dictionary's ForeignBM), JNTS 1 and the period of PeriodMonth; GJ stays.
    void InitRow(TIncomeRow& row) override;
    // The family's import; the import's own checks (the file's pay month is the rows' period,
    // an XML row names its country) read the mode through ImportMode.
    TIncomeImportResult ImportFile(const QString& fileName, TRec_Btxx& header, int mode, const QString& mapping,
                                   QStringList& messages, QString& message, QString& period,
                                   bool showList) override;
    int ImportMode() const { return importMode_; }

private:
    int importMode_ = -1;
};
