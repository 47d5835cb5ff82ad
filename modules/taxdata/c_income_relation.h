#pragma once
// TIncomeRelation: the related-income checks of a supplementary (cbbz 1) or self-check
// (cbbz 2) wage row. Such a row can change the tax of income rows that were computed from the
// person's wage of the same period: the annual one-off bonus, the internal-retirement
// compensation, the special-industry whole-year wage (and back pay, which has no computation of
// its own and so never reports). For each related kind the check finds whether the row's wage,
// added to the related row, moves it into another bracket while no supplementary or self-check
// row of that kind exists yet, and tells the operator which rows to add by hand.
//
// The recomputed related rows live in memory only; nothing is written.
#include "tovrin_export.h"
#include "IncomeRecords.h"
#include "c_business_mgr.h"
#include "c_rec_bfgz.h"

#include <QString>
#include <memory>

// The wage row as the checks see it (a regular or a foreigners' wage row).
struct TRelationWageRow {
    bool IsForeign = false;
    QString KJYWRBM;
    QString FFYF;
    int ZZLX = 0;
    QString ZZHM;
    TDateTime QSRQ = 0;
    TDateTime ZZRQ = 0;
    double Wage = 0;            // YFGZ of a regular row, GZXJZE of a foreign row
    double DeclaredIncome = 0;  // YSBSRE (not read by the checks)
    int CBBZ = 0;
    static TRelationWageRow From(const TRec_ZCGZXJ& row);
    static TRelationWageRow From(const TRec_WJRYXJ& row);
};

class TOVRIN_EXPORT TIncomeRelation {
public:
    // `run`: the run the checks work in (its declaration flag selects the related rows; a rules
    // object the relation makes works in it). `business` null: the relation creates (and frees)
    // its own.
    TIncomeRelation(const QString& agent, const QString& month, const QString& workMonth, const TRunState& run,
                    TIncomeBusiness* business = nullptr);
    ~TIncomeRelation();
    TIncomeRelation(const TIncomeRelation&) = delete;
    TIncomeRelation& operator=(const TIncomeRelation&) = delete;

    // 0 nothing to add, 1 at least one related row to add (see messages), 2 the row is not valid.
    int Check(const TRelationWageRow& row, QString& flags, QString& messages);
    bool ValidateRow(const TRelationWageRow& row, QString& message);
    // "0" or "1" each; "1" with the message of what to add.
    QChar CheckBackPay(const TRelationWageRow& row, QString& message);
    QChar CheckAnnualBonus(const TRelationWageRow& row, QString& message);
    QChar CheckInternalRetirement(const TRelationWageRow& row, QString& message);
    QChar CheckSpecialIndustry(const TRelationWageRow& row, QString& message);

    // January 1 and December 31 of the date's year.
    static void YearBoundsOf(TDateTime date, TDateTime& first, TDateTime& last);

    const QString& Agent() const { return agent_; }

private:
    template <class R>
    QChar checkKind(int kind, const char* table, const TRelationWageRow& row, R& related, QString& message);
    template <class R>
    bool loadRelatedRow(int kind, const char* table, R& related);
    template <class R>
    bool rateChanges(int kind, R& related, double wage);
    template <class R>
    bool hasAdjustmentRow(const char* table, const R& related);

    QString agent_;
    QString month_;
    QString workMonth_;
    TRunState run_;
    std::unique_ptr<TADOQuery> query_;
    std::unique_ptr<TADOQuery> checkQuery_;
    TIncomeBusiness* business_ = nullptr;
    bool ownsBusiness_ = false;
};
