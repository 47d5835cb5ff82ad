/*
 * Decides whether a supplementary or self-check wage row would move income already entered for the
 * same person and period to another tax rate. Check validates the row and then runs four checks
 * that share checkKind: it fills a related record with the search key, loads the stored row over
 * it, adds the wage and recomputes in memory, and last looks for a correction row. Loading,
 * recomputing and that last lookup can each end a check with '0'; only passing them all gives '1'
 * and a message. CheckZCGZXJBBZC wraps the class for callers that hold plain values.
 */
#include "c_income_relation.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "Tovrin.h"
#include "c_rules_sql.h"
#include "f_SysUnit.h"

#include <QDate>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// The kinds of the checks (the tax rules' kind numbers).
constexpr int kBackPay = 12;
constexpr int kAnnualBonus = 10;
constexpr int kInternalRetire = 15;
constexpr int kSpecialIndustry = 13;

// The message parts of a kind: middle, end, tail.
struct TRelationText {
    const char* middle;
    const char* end;
    const char* tail;
};

// checkKind puts the period before middle and again before end, and the row type before tail. For
// a bonus with cbbz 1 and period 201103 the message ends in
// [201103]月份全年一次性奖金明细数据可能变动，您需要手工新增[201103]月份的补报全年一次性奖金明细数据! The default case words the period as
// a year, so checkKind must pass a year for it.
TRelationText textOf(int kind)
{
    switch (kind) {
    case kBackPay: return {"]月份补发薪金数据可能变动，您需要手工新增[", "]月份的", "补发薪金数据!"};
    case kInternalRetire: return {"]月份内退补偿明细数据可能变动，您需要手工新增[", "]月份的", "内退补偿明细数据!"};
    case kAnnualBonus:
        return {"]月份全年一次性奖金明细数据可能变动，您需要手工新增[", "]月份的", "全年一次性奖金明细数据!"};
    default: return {"]年度特殊行业工资薪金数据可能变动，您需要手工新增[", "]年度的", "特殊行业工资薪金数据!"};
    }
}

QString ymOf(TDateTime d)
{
    return GetYM(d);
}

// The related row's wage field and its recomputation.
double& wageField(TRec_QNYCXJJ& r) { return r.YFGZ; }
double& wageField(TRec_NTBC& r) { return r.YFGZ; }
double& wageField(TRec_TSHYGZXJ& r) { return r.YFGZZE; }
double& wageField(TRec_BFGZ& r) { return r.YFGZ; }

bool recalc(TIncomeBusiness& b, TRec_QNYCXJJ& r, QString& m, bool& ok) { return b.CalcQNYCXJJ(r, 0, m, ok); }
bool recalc(TIncomeBusiness& b, TRec_NTBC& r, QString& m, bool& ok) { return b.CalcNTBC(r, 0, m, ok); }
bool recalc(TIncomeBusiness& b, TRec_TSHYGZXJ& r, QString& m, bool& ok) { return b.CalcTSHYGZXJ(r, 0, m, ok); }
// Needed so that rateChanges compiles for TRec_BFGZ; for kBackPay that method returns before it
// would get here.
bool recalc(TIncomeBusiness&, TRec_BFGZ&, QString&, bool& ok)
{
    ok = false;   // back pay has no computation of its own
    return false;
}

// The overloads let the templates below work on any of the four records. A further record type
// needs one here, in wageField and in recalc.
void readRow(TIncomeBusiness& b, TADOQuery& q, TRec_QNYCXJJ& r) { b.ReadQNYCXJJRow(q, r); }
void readRow(TIncomeBusiness& b, TADOQuery& q, TRec_NTBC& r) { b.ReadNTBCRow(q, r); }
void readRow(TIncomeBusiness& b, TADOQuery& q, TRec_TSHYGZXJ& r) { b.ReadTSHYGZXJRow(q, r); }
void readRow(TIncomeBusiness& b, TADOQuery& q, TRec_BFGZ& r) { b.ReadBFGZRow(q, r); }

}  // namespace

namespace {

// The fields a wage row of either kind gives the relation checks; only the wage's column differs.
template <class Row> TRelationWageRow wageRow(const Row& row, bool foreign, double wage)
{
    TRelationWageRow w;
    w.IsForeign = foreign;
    w.KJYWRBM = row.KJYWRBM;
    w.FFYF = row.FFYF;
    w.ZZLX = row.ZZLX;
    w.ZZHM = row.ZZHM;
    w.QSRQ = row.QSRQ;
    w.ZZRQ = row.ZZRQ;
    w.Wage = wage;
    w.DeclaredIncome = row.YSBSRE;
    w.CBBZ = row.CBBZ;
    return w;
}

}  // namespace

TRelationWageRow TRelationWageRow::From(const TRec_ZCGZXJ& row) { return wageRow(row, false, row.YFGZ); }

TRelationWageRow TRelationWageRow::From(const TRec_WJRYXJ& row) { return wageRow(row, true, row.GZXJZE); }

TIncomeRelation::TIncomeRelation(const QString& agent, const QString& month, const QString& workMonth,
                                 const TRunState& run, TIncomeBusiness* business)
    : agent_(agent.trimmed()),
      month_(month.trimmed()),
      workMonth_(workMonth.trimmed()),
      run_(run),
      query_(std::make_unique<TADOQuery>()),
      checkQuery_(std::make_unique<TADOQuery>()),
      business_(business)
{
    // Uses the trimmed members, not the raw arguments. A business passed in stays the caller's and
    // must outlive this object; ownsBusiness_ tells the destructor which case holds.
    if (!business_) {
        business_ = new TIncomeBusiness(agent_, month_, workMonth_, run_);
        ownsBusiness_ = true;
    }
}

TIncomeRelation::~TIncomeRelation()
{
    if (ownsBusiness_) delete business_;
}

// A date of 2011-05-20 gives 2011-01-01 and 2011-12-31.
void TIncomeRelation::YearBoundsOf(TDateTime date, TDateTime& first, TDateTime& last)
{
    const int year = ymOf(date).left(4).toInt();
    first = DateFromQt(QDate(year, 1, 1));
    last = DateFromQt(QDate(year, 12, 31));
}

// Months are compared by their first days, so the day within a month does not count. Type 1 must
// start in a month before the pay month: paid in March and started on 5 March compares 1 March
// with 1 March and is refused, while type 2 may start in the pay month. For both types the end
// month may not be later than the pay month.
bool TIncomeRelation::ValidateRow(const TRelationWageRow& row, QString& message)
{
    const TDateTime pay = YMFirstDate(row.FFYF);
    if (row.CBBZ == 1) {
        message = QStringLiteral("补报正常薪金数据");
        if (!(pay > YMFirstDate(ymOf(row.QSRQ)))) {
            message += QStringLiteral("所得起始日期只能小于发放月份，请检查!");
            return false;
        }
    } else if (row.CBBZ == 2) {
        message = QStringLiteral("自查正常薪金数据");
    } else {
        message = QStringLiteral("当前数据类型不是补报或自查类型，请检查!");
        return false;
    }
    if (pay < YMFirstDate(ymOf(row.ZZRQ))) {
        message += QStringLiteral("所得起始日期不能大于发放月份!");
        return false;
    }
    message.clear();
    return true;
}

// Position 0 of flags sums up positions 1 to 4: back pay, bonus, internal retirement, special
// industry. If only the bonus is affected, flags is "10100" and the result 1. An invalid row
// leaves "11111" with result 2, so read the result before the flags.
int TIncomeRelation::Check(const TRelationWageRow& row, QString& flags, QString& messages)
{
    flags = QStringLiteral("11111");
    messages.clear();
    QString m;
    if (!ValidateRow(row, m)) {
        messages = AppendWithSep(messages, kCRLF, m);
        return 2;
    }
    auto run = [&](int index, QChar (TIncomeRelation::*check)(const TRelationWageRow&, QString&)) {
        QString msg;
        const QChar c = (this->*check)(row, msg);
        flags[index] = c;
        if (c == QLatin1Char('1')) messages = AppendWithSep(messages, kCRLF, msg);
    };
    run(1, &TIncomeRelation::CheckBackPay);
    run(2, &TIncomeRelation::CheckAnnualBonus);
    run(3, &TIncomeRelation::CheckInternalRetirement);
    run(4, &TIncomeRelation::CheckSpecialIndustry);
    // Position 0 still holds the '1' it was initialised with, so it has to be left out of the
    // search.
    const bool any = flags.mid(1).contains(QLatin1Char('1'));
    flags[0] = any ? QLatin1Char('1') : QLatin1Char('0');
    return any ? 1 : 0;
}

// related is the search key on entry and holds the stored row on success. The pay month is not
// part of the condition, so the row found may carry another FFYF, and cbbz comes from the run, not
// from the checked row.
template <class R>
bool TIncomeRelation::loadRelatedRow(int kind, const char* table, R& related)
{
    const QString t = QString::fromLatin1(table);
    QString sql = rules::SelectAll(t)
                  + QStringLiteral(" where kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm and %1 = :qsrq and %2 = :zzrq "
                                   "and cbbz = :cbbz")
                        .arg(rules::DateCol(QStringLiteral("qsrq")), rules::DateCol(QStringLiteral("zzrq")));
    // Several back pay rows can match; this order makes First take the one with the latest pay
    // month.
    if (kind == kBackPay) sql += QStringLiteral(" order by ffyf desc");
    const TDBParams p{{QStringLiteral("agent"), related.KJYWRBM},
                      {QStringLiteral("zzlx"), related.ZZLX},
                      {QStringLiteral("zzhm"), related.ZZHM},
                      {QStringLiteral("qsrq"), rules::DateValue(related.QSRQ)},
                      {QStringLiteral("zzrq"), rules::DateValue(related.ZZRQ)},
                      {QStringLiteral("cbbz"), run_.CBBZ}};
    if (!rules::Exists(*query_, sql, p)) return false;
    query_->First();
    readRow(*business_, *query_, related);
    return true;
}

// Only the rate decides, not the tax amount. A stored SL of 0.10 that becomes 0.15 once the wage
// is added compares 10 with 15 and counts as a change; a higher tax at the same rate does not.
template <class R>
bool TIncomeRelation::rateChanges(int kind, R& related, double wage)
{
    if (kind == kBackPay) return false;
    // Has to be saved first, because the recomputation works on the same record.
    const double rate = related.SL;
    wageField(related) += wage;
    QString m;
    bool ok = true;
    recalc(*business_, related, m, ok);
    return rules::Cents(related.SL * 100) != rules::Cents(rate * 100);
}

// Asks through checkQuery_, apart from the query that loaded the related row. The pay month is
// part of the condition, so a correction row paid in another month does not count.
template <class R>
bool TIncomeRelation::hasAdjustmentRow(const char* table, const R& related)
{
    const QString sql = QStringLiteral("select 1 from %1 where kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm and "
                                       "%2 = :qsrq and %3 = :zzrq and ffyf = :ffyf and cbbz <> 0")
                            .arg(QString::fromLatin1(table), rules::DateCol(QStringLiteral("qsrq")),
                                 rules::DateCol(QStringLiteral("zzrq")));
    const TDBParams p{{QStringLiteral("agent"), related.KJYWRBM},
                      {QStringLiteral("zzlx"), related.ZZLX},
                      {QStringLiteral("zzhm"), related.ZZHM},
                      {QStringLiteral("qsrq"), rules::DateValue(related.QSRQ)},
                      {QStringLiteral("zzrq"), rules::DateValue(related.ZZRQ)},
                      {QStringLiteral("ffyf"), related.FFYF}};
    // A failed question counts as "a row exists": nothing is asked of the operator then.
    if (!rules::Select(*checkQuery_, sql, p)) return true;
    return !checkQuery_->Eof();
}

// An exception in any step ends as '0', so to the caller a check that broke off looks like one
// with nothing to add.
template <class R>
QChar TIncomeRelation::checkKind(int kind, const char* table, const TRelationWageRow& row, R& related,
                                 QString& message)
{
    try {
        related.KJYWRBM = row.KJYWRBM;
        related.ZZLX = row.ZZLX;
        related.ZZHM = row.ZZHM;
        related.FFYF = row.FFYF;
        related.CBBZ = row.CBBZ;
        // The special-industry row is searched by whole year: a wage row starting 2011-03-01 looks
        // for one from 2011-01-01 to 2011-12-31.
        if (kind == kSpecialIndustry) {
            YearBoundsOf(row.QSRQ, related.QSRQ, related.ZZRQ);
        } else {
            related.QSRQ = row.QSRQ;
            related.ZZRQ = row.ZZRQ;
        }
        const QString payMonth = row.FFYF;
        if (!loadRelatedRow(kind, table, related)) return QLatin1Char('0');
        if (!rateChanges(kind, related, row.Wage)) return QLatin1Char('0');
        // Loading may have replaced FFYF with the stored row's month, but the correction row is
        // sought in the checked row's pay month.
        related.FFYF = payMonth;
        if (hasAdjustmentRow(table, related)) return QLatin1Char('0');
        const QString p = row.CBBZ == 1 ? QStringLiteral("补报") : QStringLiteral("自查");
        QString x = ymOf(related.QSRQ);
        if (kind == kSpecialIndustry) x = x.left(4);
        const TRelationText t = textOf(kind);
        message = p + QStringLiteral("正常薪金数据时，系统检查到您以前录入的[") + x + QString::fromUtf8(t.middle) + x
                  + QString::fromUtf8(t.end) + p + QString::fromUtf8(t.tail);
        return QLatin1Char('1');
    } catch (...) {
        return QLatin1Char('0');
    }
}

QChar TIncomeRelation::CheckBackPay(const TRelationWageRow& row, QString& message)
{
    if (row.IsForeign) return QLatin1Char('0');
    TRec_BFGZ r;
    return checkKind(kBackPay, "BFGZB", row, r, message);
}

QChar TIncomeRelation::CheckAnnualBonus(const TRelationWageRow& row, QString& message)
{
    TRec_QNYCXJJ r;
    return checkKind(kAnnualBonus, "QNYCXSR", row, r, message);
}

// Foreigners' rows skip this check and the back pay check; the other two run for both kinds of
// wage row.
QChar TIncomeRelation::CheckInternalRetirement(const TRelationWageRow& row, QString& message)
{
    if (row.IsForeign) return QLatin1Char('0');
    TRec_NTBC r;
    return checkKind(kInternalRetire, "NTBCB", row, r, message);
}

QChar TIncomeRelation::CheckSpecialIndustry(const TRelationWageRow& row, QString& message)
{
    TRec_TSHYGZXJ r;
    return checkKind(kSpecialIndustry, "TSHYGZXJB", row, r, message);
}

// The pay month also serves as the work month. An exception gives the same "11111" and 2 as an
// invalid row, so only the text in messages tells them apart.
int CheckZCGZXJBBZC(bool isForeign, const QString& agent, const QString& payMonth, int zzlx, const QString& zzhm,
                    double qsrq, double zzrq, double wage, double declaredIncome, int cbbz, QString& flags,
                    QString& messages)
{
    try {
        TIncomeRelation relation(agent, payMonth, payMonth, TRunState::Current());   // the entry's run
        TRelationWageRow row;
        row.IsForeign = isForeign;
        row.KJYWRBM = agent;
        row.FFYF = payMonth;
        row.ZZLX = zzlx;
        row.ZZHM = zzhm;
        row.QSRQ = qsrq;
        row.ZZRQ = zzrq;
        row.Wage = wage;
        row.DeclaredIncome = declaredIncome;
        row.CBBZ = cbbz;
        return relation.Check(row, flags, messages);
    } catch (...) {
        flags = QStringLiteral("11111");
        messages = QStringLiteral("检查相关所得时发生未知错误！");
        return 2;
    }
}
