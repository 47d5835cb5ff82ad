#pragma once
// The one-off kinds of the wage-type family: internal-retirement compensation (0107, NTBCB),
// contract-termination compensation (0108, JCHTBCB), stock-option exercise (0109, GPQQXQSRMXB),
// enterprise annuity (0110, QYNJB) and early-retirement subsidy (0111, TQTXBTB).
//
// The five are alike: they share TIncomeOtherProcess, which adds to the family the kind's row
// defaults, its own message for a row that exists already, the working month as ZCYF of every
// new row, the declared-row loading of self-check mode and the wage look-up of the kinds
// computed with the month's wage. Each named class holds only what its kind adds beyond that.
//
// Imports go through the family's ImportFile; what a kind checks or takes in before a row is
// computed (its period inside the payment month, the month's wage, the year-to-date sums of the
// stock options) each named class sets as its PrepareRow import hook (c_income_others.cpp).
#include "corvane_process_export.h"
#include "c_income_process.h"

#include <QStringList>

class CORVANE_PROCESS_EXPORT TIncomeOtherProcess : public TIncomeProcess {
public:
    TIncomeOtherProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                        const QString& periodMonth, const TRunState& run);

    // The family's defaults, then the kind's: months or years 1 where the kind divides by them,
    // the standard deduction and the non-taxable amount where the kind has them.
    void InitRow(TIncomeRow& row) override;
    // ZCYF is always the working month of this object; the kind's stored form (StoredForm).
    TRowResult InsertRow(const TIncomeRow& row, bool recompute = false, QString* error = nullptr) override;
    TRowResult UpdateRow(const TIncomeRow& row, bool recompute = false, QString* error = nullptr) override;
    // As the family, with the kind's own numbered message.
    bool CheckRowExists(const TIncomeRow& row, QString& message) override;
    // Self-check mode: the person's declared row of RunMonth copied as the kind says (the identity,
    // the period and the declared amounts), YSBSRE := its income, CBYNSE := its SJYNSE and the
    // row's SJYNSE derived. True when a declared row was found and copied; a failed query is a
    // row not found and leaves the row as it was.
    bool LoadDeclaredRow(TIncomeRow& row) override;

protected:
    // The row as the kind stores it (called on a copy before every insert and update).
    virtual void StoredForm(TIncomeRow& row) const { (void)row; }
    // The declared row taken in; `ran` false when its query failed.
    bool takeDeclaredRow(TIncomeRow& row, bool& ran);
};

// 0107: the compensation is spread over FTYFS months and taxed with the month's regular wage.
class TIncomeLeaveProcess : public TIncomeOtherProcess {
public:
    TIncomeLeaveProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                        const QString& periodMonth, const TRunState& run);
    // The declared row, or for a past month never declared the month's regular wage.
    bool LoadDeclaredRow(TIncomeRow& row) override;

protected:
    // The wage's insurance, other exempt income, exempt total and non-taxable amount serve the
    // computation only: they are stored as 0.
    void StoredForm(TIncomeRow& row) const override;
};

// 0108: the compensation above the exempt amount divided over the years of service.
class TIncomeFireProcess : public TIncomeOtherProcess {
public:
    TIncomeFireProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                       const QString& periodMonth, const TRunState& run);
};

// 0111: the subsidy spread evenly over FTYFS months.
class TIncomeEarlyRetireProcess : public TIncomeOtherProcess {
public:
    TIncomeEarlyRetireProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                              const QString& periodMonth, const TRunState& run);
};

// 0109: taxed with the person's exercises earlier in the same calendar year.
class CORVANE_PROCESS_EXPORT TIncomeStockProcess : public TIncomeOtherProcess {
public:
    TIncomeStockProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                        const QString& periodMonth, const TRunState& run);
    ~TIncomeStockProcess() override;
    // The person's exercise income (XQSR) and actual tax (SJYNSE) from January of the month's
    // year up to the month before, whatever their CBBZ; 0 for January. A failed query gives 0
    // with *ok false: the caller must not compute the tax without the earlier exercises.
    double GetYearIncomeSum(const QString& agentCode, int zzlx, const QString& zzhm, const QString& month,
                            bool* ok = nullptr);
    double GetYearTaxSum(const QString& agentCode, int zzlx, const QString& zzhm, const QString& month,
                         bool* ok = nullptr);
    // LJXQSR and LJYNSE of the row from the two sums of its person and pay month; false with the
    // message when a sum cannot be read (the row is then left as it was).
    bool FillYearSums(TIncomeRow& row, QString& message) override;
};

// 0110: the employer's contribution, taxed with the pay month's wages; the list covers every
// period of the pay month.
class TIncomeAnnuityProcess : public TIncomeOtherProcess {
public:
    TIncomeAnnuityProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                          const QString& periodMonth, const TRunState& run);
    // The list of every annuity row of the pay month (no period condition); both months must
    // have six characters.
    bool QueryList(const QString& month, const QString& period, const QString& condition = {},
                   TADOQuery* target = nullptr, const QString& sql = {}, const TDBParams& params = {}) override;
    // Rewrites the stored row of the row's own key, its standard deduction as stored (it came with
    // the wage look-up when the row was made).
    TRowResult UpdateRow(const TIncomeRow& row, bool recompute = false, QString* error = nullptr) override;
};

// ---- Shared with the special industry ---------------------------------------------------------

// The person's (row's KJYWRBM, ZZLX, ZZHM) normal row of the process's RunMonth that belongs to a declared
// declaration, read into `declared` (a row of the process's kind). `ran` false when the query failed.
bool ReadDeclaredIncomeRow(TIncomeProcess& process, const TIncomeRow& row, TIncomeRow& declared, bool& ran);
// Copies the columns from the declared row, sets YSBSRE (the declared income) and CBYNSE (the
// declared SJYNSE), and SJYNSE := tax − CBYNSE − the `less` columns of the row.
void TakeDeclaredIncomeRow(TIncomeRow& row, const TIncomeRow& declared, const QStringList& columns,
                           const QString& tax, const QStringList& less);
