#pragma once
// Special industries' whole-year wages (item 0106, TSHYGZXJB): one row per person and tax year,
// the year that the row's pay month closes (1 January to 31 December of the pay month's year for
// December, of the year before for January to November). Its amounts are the year's: taken from
// the imported file, or summed from the person's regular or foreign wage rows of the year.
#include "corvane_process_export.h"
#include "c_income_ops.h"

class CORVANE_PROCESS_EXPORT TIncomeYearProcess : public TIncomeProcess, public TIncomeYearOps {
public:
    TIncomeYearProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                       const QString& periodMonth, const TRunState& run);
    TIncomeYearOps* YearOps() override { return this; }

    // The tax year's period of PayMonth, FFYF RunMonth, every amount 0 (the standard deduction and
    // the non-taxable amount too), the whole-year flag 0.
    void InitRow(TIncomeRow& row) override;
    // Stored under the tax year of the row's FFYF, with this object's working month as ZCYF.
    TRowResult InsertRow(const TIncomeRow& row, bool recompute = false, QString* error = nullptr) override;
    // Self-check mode: the person's declared row of RunMonth (amounts, allowances, tax) with
    // YSBSRE := its YFGZZE, CBYNSE := its SJYNSE, SJYNSE := NYNSE − CBYNSE − YJSE − JMSE.
    bool LoadDeclaredRow(TIncomeRow& row) override;
    // Asks first, unless the stored wages cover the whole year, whether the file's amounts are the
    // year's (是) or the year's stored wages are summed for every row (否); 取消 imports nothing.
    // Then the family's import, with the tax year of the header's month as every row's period.
    TIncomeImportResult ImportFile(const QString& fileName, TRec_Btxx& header, int mode, const QString& mapping,
                                   QStringList& messages, QString& message, QString& period,
                                   bool showList) override;

    // True with that row's pay month when the person has a row of the same tax year in the
    // current mode.
    bool FindYearWage(const TIncomeRow& row, QString& month) override;
    // True when the employed taxpayer is not a Chinese national with domicile; false when not found.
    bool IsForeignTaxpayer(const QString& zzlx, const QString& zzhm);
    // True (and the whole-year flag 1) when the person's wage rows cover the 12 months of the year.
    bool HasTaxpayerFullWageYear(TIncomeRow& row) override;
    // True when the regular or the foreign wage table holds all 12 periods of the year.
    bool HasFullWageYear();
    // True when the table holds rows of the agent, PayMonth and the current mode.
    bool HasMonthRows() override;
    // The year's sums of the person's wage rows: Taken into the row, Failed (a query failed), or
    // Nothing.
    TYearWageSums LoadYearWageSums(TIncomeRow& row) override;
    // The nine exempt allowances of the stored row of the row's key; the row stays as it was
    // when there is none.
    void ReadExemptItems(TIncomeRow& row);
    static TDateTime YearFirstDay(const QString& month);
    static TDateTime YearLastDay(const QString& month);

    // ---- The import's state (read by the kind's import hook) --------------------------------
    int ImportAnswer = 1;     // 1 the file's amounts, 2 the stored wages summed
    QString ImportMapping;    // the column mapping of a text or workbook import; empty for XML
};
