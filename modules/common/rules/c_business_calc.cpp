// Computations of the wage-type items 0101 to 0111.
#include "c_business_mgr.h"

#include "IncomeHelpers.h"
#include "Vashel.h"
#include "c_rules_sql.h"
#include "f_MathUtils.h"
#include "f_SysUnit.h"

#include <cmath>

using namespace rules;

namespace {

// The level handed to taxLookup: items 0106 and 0108 ask with 19, the other look-ups here with 1.
const QString kLevel1 = QStringLiteral("1");
const QString kLevel19 = QStringLiteral("19");

double max0(double v)
{
    return v < 0 ? 0.0 : v;
}

// The amount as the tax engine is handed it: two decimals (after the small addend), or the
// shortest general decimal form.
double amountKind2(double v)
{
    return RoundByKind(2, v);
}
double amountGeneral(double v)
{
    // The way through text drops the binary tail of a division by months, as in items 0103 and
    // 0109. If the text does not parse, the number itself is used.
    return StrToFloatDef(FloatToStr(v), v);
}

// ok and message of a computation: a failure of the computation itself comes first, then the
// lines of the check (when the column asks for one).
template <class CheckFn>
bool finish(bool computed, const QString& failure, int column, CheckFn check, QString& message, bool& ok)
{
    message.clear();
    ok = true;
    // Column 0 means compute only. Otherwise the check runs even after a failed computation, so
    // the operator sees both, and the failure stays on top.
    if (column != 0) ok = check(message);
    if (!computed) {
        QString m = failure;
        if (!message.isEmpty()) AppendLine(m, message);
        message = m;
        ok = false;
    }
    return ok;
}

// Deductible donation of items 0101 and 0102: at most 30 % of the base.
void donationRule(int column, int deductibleItem, int actualItem, double base, double sjjze, double& zykcjze)
{
    // The operator has just typed the deductible amount itself, so it is not overwritten.
    if (column == deductibleItem) return;
    const double limit = base * 0.3;
    // With a base of 5000 the limit is 1500. A donation of 1000 pulls a deduction of 1200 down to
    // 1000 but leaves a smaller one of 800 alone, unless the donation column itself was edited;
    // then the deduction follows the donation. A donation of 2000 gives 1500.
    if (!MoneyGreater(sjjze, limit)) {
        if (MoneyGreater(zykcjze, sjjze) || column == actualItem) zykcjze = sjjze;
    } else if (limit > 0) {
        // With a limit of zero or less, a donation above it leaves the deduction as it was.
        zykcjze = limit;
    }
}

double currencyEntry(const QString& bz, double je, double pj)
{
    // "-1" marks a slot without a currency; CalcWJRYXJ writes the same mark when it clears slots.
    // Its amount and rate are then ignored.
    return bz == QLatin1String("-1") ? 0.0 : je * pj;
}

double currencySide(const TRec_WJRYXJ& r, int side)
{
    double s = 0;
    switch (side) {
    case 1: s = currencyEntry(r.BZ1, r.JE1, r.PJ1); break;
    case 2: s = currencyEntry(r.BZ2, r.JE2, r.PJ2); break;
    case 3: s = currencyEntry(r.BZ3, r.JE3, r.PJ3); break;
    case 4: s = currencyEntry(r.BZ4, r.JE4, r.PJ4); break;
    }
    // The slot in the row itself holds one currency of the side; further ones come from the list
    // and add to the same sum.
    for (const TRec_BZJEPJ& e : r.currencyList(side)) s += currencyEntry(e.BZ, e.JE, e.PJ);
    return s;
}

QString pair(const char* name, double v)
{
    // Gives "jnts,20/" for 20. Each pair ends with its own slash, so the callers can simply join
    // them.
    return QLatin1String(name) + QLatin1Char(',') + FloatToStr(v) + QLatin1Char('/');
}

const QString kGDYFSZero = QStringLiteral("项目[规定月份数]不能为零，请检查！");

}  // namespace

bool TIncomeBusiness::taxLookup(const QString& item, const QString& level, double amount, const QString& params,
                                const QString& month, TaxAnswer& out, QString& err)
{
    // Cleared first, because the callers copy rate, deduction and tax into the row even after a
    // refusal and must then get zeros.
    out = {};
    VashelResult r;
    QString reason;
    if (!Vashel_Compute(month, item, level, amount, params, r, reason)) {
        err = QStringLiteral("所得项目[%1]计算应纳税额失败：%2").arg(item, reason);
        return false;
    }
    // The engine's rate is a fraction: 0.25 becomes 25. The rounding matters to QuickDeduction,
    // which compares rates for exact equality.
    out.SL = std::round(r.rate * 100.0 * 1e6) / 1e6;   // percent, free of binary noise
    out.SSKCS = r.quickDeduction;
    out.YNSE = r.tax;
    return true;
}

double TIncomeBusiness::HousingFundCap(const QString& month)
{
    // Remembers the average wage of the last month asked for, so a run of rows from one month
    // reads the parameter once. Only the wage is kept; the cap is multiplied out on each call.
    if (capMonth_.isNull() || capMonth_ != month) {
        capWage_ = Params->GetDDZGPJGZ(month);
        capMonth_ = month;
    }
    return capWage_ * 3 * ZFGJJSXCS;
}

namespace {
// The housing fund counted as exempt; false when the cap cannot be had (no average wage).
bool housingFundCounted(TIncomeBusiness& b, const QString& month, double zfgjj, double& counted, QString& err)
{
    counted = zfgjj;
    // Without a contribution no cap is needed, so a missing average wage is no error for such a
    // row.
    if (zfgjj <= 0) return true;
    const double cap = b.HousingFundCap(month);
    // On failure `counted` keeps the full contribution, so the caller can still fill its totals
    // while the tax is refused.
    if (!(cap > 0)) {
        err = QStringLiteral("缺少%1月份的当地职工平均工资参数，无法计算住房公积金的扣除限额！").arg(month);
        return false;
    }
    if (MoneyGreater(zfgjj, cap)) counted = cap;
    return true;
}
}  // namespace

// ---- 0101 regular wages --------------------------------------------------------------------

bool TIncomeBusiness::CalcZCGZXJ(TRec_ZCGZXJ& r, int column, QString& message, bool& ok)
{
    QString err;
    double hf = r.ZFGJJ;
    bool good = housingFundCounted(*this, r.FFYF, r.ZFGJJ, hf, err);
    // The capped contribution goes into the total only; ZFGJJ keeps what was entered.
    r.MSXMHJ = r.YLBX + r.YLOBX + r.SYBX + hf + r.QTMSSD;
    // The donation limit is taken from the income before the donation, so this must run ahead of
    // YNSSDE. With wage 8000, exempt items 1000, FYKCBZ 3500 and no BZSSD the base is 3500 and the
    // limit 1050; a donation of 2000 leaves 3500 - 1050 = 2450 taxable.
    donationRule(column, 11, 10, r.YFGZ - r.MSXMHJ - r.BZSSD - r.FYKCBZ, r.SJJZE, r.ZYKCJZE);
    r.YNSSDE = max0(r.YFGZ - r.MSXMHJ - r.BZSSD - r.FYKCBZ - r.ZYKCJZE);
    static const QString item = QStringLiteral("0101");
    TaxAnswer t;
    // Skipped when the housing fund cap failed: the earlier message survives, and the untouched
    // answer puts zeros into rate and tax.
    if (good) good = taxLookup(item, kLevel1, amountKind2(r.YNSSDE), QString(), TaxMonth(r.FFYF), t, err);
    r.SL = t.SL;
    r.SSKCS = t.SSKCS;
    r.YNSE = t.YNSE;
    r.SJYNSE = r.YNSE - r.JMSE - r.CBYNSE;
    return finish(good, err, column, [&](QString& m) { return CheckZCGZXJ(r, 0, m); }, message, ok);
}

// ---- 0102 foreigners' wages ----------------------------------------------------------------

bool TIncomeBusiness::CalcWJRYXJ(TRec_WJRYXJ& r, int column, QString& message, bool& ok)
{
    // Both end days count: the 1st to the 31st gives 30 + 1 = 31 days.
    r.DYTS = int(Trunc(r.ZZRQ - r.QSRQ)) + 1;
    r.MSXMHJ = r.ZFBT + r.HSBT + r.XYF + r.BQF + r.CCBT + r.TQF + r.YYPXF + r.ZNJYF + r.QTFY;
    const double s1 = currencySide(r, 1), s2 = currencySide(r, 2), s3 = currencySide(r, 3), s4 = currencySide(r, 4);
    const double g1 = r.RMB1 + s1, g3 = r.RMB2 + s3;

    QString code, params;
    // Reads GZXJZE at the moment of the call, so each case must set the total before it builds its
    // parameters. A total or a day count of zero or less is passed to the engine as 1.
    auto gzxjze = [&] { return r.GZXJZE > 0 ? r.GZXJZE : 1.0; };
    const double dyts = r.DYTS > 0 ? double(r.DYTS) : 1.0;
    // SYGS picks the formula, and with it the sides that make up the total and the parameters sent
    // along. An unknown value leaves the code empty and GZXJZE as it came in.
    switch (r.SYGS) {
    case 0:
        code = QStringLiteral("010201");
        r.GZXJZE = g1 + s2;
        params = pair("jnzfgzze", g1) + pair("gzxjze", gzxjze()) + pair("jnts", r.JNTS) + pair("dyts", dyts);
        break;
    case 1:
        code = QStringLiteral("010202");
        r.GZXJZE = g1 + s2;
        params = pair("jnts", r.JNTS) + pair("dyts", dyts);
        break;
    case 2:
        code = QStringLiteral("010203");
        r.GZXJZE = g1 + s2 + g3 + s4;
        params = pair("jwzfgzze", s4) + pair("gzxjze", gzxjze()) + pair("jwts", r.JWTS) + pair("dyts", dyts);
        break;
    case 3:
        code = QStringLiteral("010204");
        r.GZXJZE = g1 + s2 + g3 + s4;
        break;
    case 4:
        code = QStringLiteral("010205");
        r.GZXJZE = g1 + s2;
        params = pair("jnzfgzze", g1) + pair("gzxjze", gzxjze());
        break;
    default: break;
    }
    if (r.SYGS == 0 || r.SYGS == 1 || r.SYGS == 4) {
        // Formulas that know no work abroad: its half of the row is cleared.
        r.JWTS = 0;
        r.RMB2 = 0;
        r.BZ3 = QStringLiteral("-1");
        r.JE3 = 0;
        r.PJ3 = 0;
        r.BZ4 = QStringLiteral("-1");
        r.JE4 = 0;
        r.PJ4 = 0;
    }
    donationRule(column, 32, 31, r.GZXJZE - r.MSXMHJ - r.FYKCBZ, r.SJJZE, r.ZYKCJZE);
    r.YNSSDE = max0(r.GZXJZE - r.MSXMHJ - r.FYKCBZ - r.ZYKCJZE);

    QString err;
    bool good = true;
    TaxAnswer t;
    // Without a formula the row fails only if there is something to tax; a taxable amount of zero
    // simply gives no tax.
    if (!code.isEmpty())
        good = taxLookup(code, kLevel1, amountKind2(r.YNSSDE), params, TaxMonth(r.FFYF), t, err);
    else if (r.YNSSDE > 0) {
        good = false;
        err = QStringLiteral("未选择正确的适用公式，无法计算应纳税额！");
    }
    r.SL = t.SL;
    r.SSKCS = t.SSKCS;
    r.YNSE = t.YNSE;
    r.SJYNSE = r.YNSE - r.JMSE - r.CBYNSE;
    return finish(good, err, column, [&](QString& m) { return CheckWJRYXJ(r, 0, m); }, message, ok);
}

// ---- 0103 annual one-off bonus -------------------------------------------------------------

bool TIncomeBusiness::CalcQNYCXJJ(TRec_QNYCXJJ& r, int column, QString& message, bool& ok)
{
    QString err;
    double hf = r.ZFGJJ;
    bool good = housingFundCounted(*this, r.FFYF, r.ZFGJJ, hf, err);
    r.MSXMHJ = r.YLBX + r.YLOBX + r.SYBX + hf + r.QTMSSD;
    // A wage that covers the deduction leaves the whole bonus taxable. Otherwise the bonus first
    // fills the gap: with bonus 12000, wage 3000, no exempt items and FYKCBZ 3500, 11500 remain.
    if (MoneyGreater(r.YFGZ - r.MSXMHJ, r.FYKCBZ))
        r.YNSSDE = r.JJE;
    else
        r.YNSSDE = r.JJE + r.YFGZ - r.MSXMHJ - r.FYKCBZ;   // the wage's shortfall under the deduction
    r.YNSSDE = max0(r.YNSSDE);
    TaxAnswer t;
    if (good)
        good = taxLookup(QStringLiteral("0103"), kLevel1, amountGeneral(r.YNSSDE / 12), QString(), TaxMonth(r.FFYF),
                         t, err);
    r.SL = t.SL;
    r.SSKCS = t.SSKCS;
    // The rate was looked up for a twelfth of the bonus but applies to all of it, with the quick
    // deduction taken once; the engine's own tax figure is for the twelfth and is not used. For
    // 24000 the look-up sees 2000, and a rate of 10 with deduction 25 gives 2400 - 25 = 2375.
    r.YNSE = good ? RoundTo(max0(r.SL / 100 * r.YNSSDE - r.SSKCS), -2) : 0.0;
    r.SJYNSE = r.YNSE - r.JMSE - r.CBYNSE;
    return finish(good, err, column, [&](QString& m) { return CheckQNYCXJJ(r, 0, m); }, message, ok);
}

// ---- 0104 several-months bonus -------------------------------------------------------------

bool TIncomeBusiness::CalcWZSGRSYJJ(TRec_WZSGRSYJJ& r, int column, QString& message, bool& ok)
{
    // No deduction is taken off here: the bonus is taxed in full, and a negative one counts as
    // zero.
    r.YNSSDE = max0(r.JJE);
    QString err;
    TaxAnswer t;
    const bool good =
        taxLookup(QStringLiteral("0104"), kLevel1, amountKind2(r.YNSSDE), QString(), TaxMonth(r.FFYF), t, err);
    r.SL = t.SL;
    r.SSKCS = t.SSKCS;
    r.YNSE = t.YNSE;
    r.SJYNSE = r.YNSE - r.CBYNSE;
    return finish(good, err, column, [&](QString& m) { return CheckWZSGRSYJJ(r, 0, m); }, message, ok);
}

// ---- Supporting operations -----------------------------------------------------------------

void TIncomeBusiness::FindRateTableChange(const QString& month, int n, QString& first, QString& last, bool& changed)
{
    // Steps back from `month` by at most n months while the rate table stays the same. For 201112
    // and a table that changed in 201109, `first` ends as 201109 and `last` as 201108. A month
    // whose table cannot be read counts as unchanged.
    static const QString item = QStringLiteral("0101");
    first = month;
    QString v;
    get_jsgs_sl(month, item, v);
    for (int i = 0; i < n; ++i) {
        last = YMAdd(first, -1);
        QString w;
        if (get_jsgs_sl(last, item, w) && w != v) break;
        first = last;
    }
    // Without a change both names hold the month n steps back, so the callers look up the same
    // table twice. n must be at least 1, or `last` is not set here.
    changed = last != first;
}

double TIncomeBusiness::YearHousingFundCap(const QString& year)
{
    double s = 0;
    for (int m = 1; m <= 12; ++m)
        s += Params->GetDDZGPJGZ(year + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))) * 3 * ZFGJJSXCS;
    return s;
}

double TIncomeBusiness::YearDeductionStandard(const QString& year)
{
    // Summed month by month, so a standard that changes within the year is counted for just the
    // months it applied to.
    double s = 0;
    for (int m = 1; m <= 12; ++m) {
        const QString ym = year + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
        s += Params->GetYZSFYKCS(ym);
        if (gbYyyshy) s += Params->GetYYCYFYFJJCS(ym);
    }
    return s;
}

double TIncomeBusiness::AvgYearTaxableWage(const TRec_QYNJ& row)
{
    bool found = false;
    return avgYearTaxableWage(row, found);
}

double TIncomeBusiness::avgYearTaxableWage(const TRec_QYNJ& row, bool& found)
{
    // `found` separates a year without wage rows from one whose average is really 0; both return
    // 0, as does a failed query. AvgYearTaxableWage drops the distinction.
    found = false;
    TADOQuery q;
    const QString year = QString::number(DateToQt(row.ZZRQ).year());
    if (!Select(q,
                QStringLiteral("select count(*) as N, avg(YNSSDE) as PJ from ZCGZXJMXB where ZZLX = :zzlx and "
                               "ZZHM = :zzhm and KJYWRBM = :agent and CBBZ = 0 and substr(FFYF, 1, 4) = :year"),
                {{QStringLiteral("zzlx"), row.ZZLX}, {QStringLiteral("zzhm"), row.ZZHM},
                 {QStringLiteral("agent"), row.KJYWRBM}, {QStringLiteral("year"), year}}) ||
        q.Eof())
        return 0;
    found = q.FieldByName(QStringLiteral("N")).AsInteger() > 0;
    return found ? q.FieldByName(QStringLiteral("PJ")).AsFloat() : 0.0;
}

double TIncomeBusiness::QuickDeduction(double rate)
{
    static const double table[][2] = {{10, 25},    {15, 125},   {20, 375},    {25, 1375},
                                      {30, 3375},  {35, 6375},  {40, 10375},  {45, 15375}};
    // Rates are percentages and must match exactly: 20 gives 375, while 5 or a rate missing from
    // the table gives 0.
    for (const auto& e : table)
        if (rate == e[0]) return e[1];
    return 0;
}

int TIncomeBusiness::YMMonthSpan(const QString& a, const QString& b)
{
    // Divides by the mean month length, 365.25 / 12. From 201109 to 201112 there are 91 days, 2.99
    // months, rounded to 3. The order of the two months does not matter.
    const double days = std::fabs(YMFirstDate(b) - YMFirstDate(a));
    return int(DelphiRound(days / 30.4375));
}

// ---- 0106 special industries' whole-year wages ---------------------------------------------

bool TIncomeBusiness::CalcTSHYGZXJ(TRec_TSHYGZXJ& r, int column, QString& message, bool& ok)
{
    const QString year = QString::number(DateToQt(r.QSRQ).year());
    const double cap = YearHousingFundCap(year);
    QString err;
    bool good = true;
    double hf = r.ZFGJJ;
    // The cap here is the sum over twelve months, since the row holds a whole year's contribution.
    // It is demanded only when there is a contribution to limit.
    if (r.ZFGJJ > 0 && !(cap > 0)) {
        good = false;
        err = QStringLiteral("缺少%1年度的当地职工平均工资参数，无法计算住房公积金的扣除限额！").arg(year);
    } else if (MoneyGreater(r.ZFGJJ, cap) && r.ZFGJJ > 0) {
        hf = cap;
    }
    r.MSXMHJ = r.YLBX + r.YLOBX + r.SYBX + hf + r.QTMSSD;

    QString first, last;
    bool changed = false;
    FindRateTableChange(GetYM(r.ZZRQ), 12, first, last, changed);
    // A table that begins in 201109 gives b = 8 months under the earlier one and a = 4 under the
    // later one. Together they always make 12.
    const int b = changed ? first.mid(4, 2).toInt() - 1 : 0;   // months under the earlier table
    const int a = 12 - b;
    double dedOld = Params->GetYZSFYKCS(last), dedNew = Params->GetYZSFYKCS(first);
    if (gbYyyshy) {
        dedOld += Params->GetYYCYFYFJJCS(last);
        dedNew += Params->GetYYCYFYFJJCS(first);
    }
    // The earlier standard is demanded only if some months fall under it. The message names the
    // month that lacks its value, the later one first.
    if (good && (!(dedNew > 0) || (b > 0 && !(dedOld > 0)))) {
        // Without the deduction standard the whole year's wage would be taxed.
        good = false;
        err = QStringLiteral("缺少%1月份的费用扣除标准参数，无法计算特定行业工资薪金所得的应纳税额！")
                  .arg(dedNew > 0 ? last : first);
    }
    // An average month of the year before the monthly deduction; each period then takes off its
    // own standard.
    const double avg = (r.YFGZZE - r.MSXMHJ - r.BZSSD - r.ZYKCJZE) / 12;
    static const QString item = QStringLiteral("0106");
    TaxAnswer told, tnew;
    if (good) good = taxLookup(item, kLevel19, amountKind2(avg - dedOld), QString(), last, told, err);
    if (good) good = taxLookup(item, kLevel19, amountKind2(avg - dedNew), QString(), first, tnew, err);
    if (good) {
        // Each period's monthly tax is weighted by its months. With avg 5000, an earlier deduction
        // of 2000 at 15 % less 125 and a later one of 3500 at 3 %, this is 325 * 8 + 45 * 4 =
        // 2780. The floor applies to the sum, so a negative part of one period reduces the
        // other's.
        r.NYNSE = max0(((avg - dedOld) * told.SL / 100 - told.SSKCS) * b + ((avg - dedNew) * tnew.SL / 100 - tnew.SSKCS) * a);
        r.SL = tnew.SL;
        r.SSKCS = tnew.SSKCS;
    } else {
        r.NYNSE = 0;
        r.SL = 0;
        r.SSKCS = 0;
    }
    // The row shows the later period's figures for taxable amount, rate and quick deduction, even
    // when two periods went into the tax.
    r.YYNSSDE = max0(avg - dedNew);
    r.FYKCBZ = YearDeductionStandard(year);
    r.SJYNSE = r.NYNSE - r.JMSE - r.YJSE - r.CBYNSE;
    return finish(good, err, column, [&](QString& m) { return CheckTSHYGZXJ(r, 0, m); }, message, ok);
}

// ---- 0107 internal-retirement compensation -------------------------------------------------

bool TIncomeBusiness::CalcNTBC(TRec_NTBC& r, int column, QString& message, bool& ok)
{
    const int months = r.FTYFS > 0 ? r.FTYFS : 1;
    // A compensation of 24000 over 12 months adds 2000 to the month's wage. With wage 3000 and
    // FYKCBZ 3500 the rate is looked up for 1500, while the taxable amount below is 3000 + 24000 -
    // 3500 = 23500.
    r.YJBCE = r.BCE / months;
    QString err;
    TaxAnswer t;
    const bool good = taxLookup(QStringLiteral("0107"), kLevel1, amountKind2(r.YFGZ + r.YJBCE - r.FYKCBZ), QString(),
                                TaxMonth(r.FFYF), t, err);
    r.SL = t.SL;
    r.SSKCS = t.SSKCS;
    r.YNSSDE = max0(r.YFGZ + r.BCE - r.FYKCBZ);
    // The rate is chosen on the month's share, the tax taken on the whole compensation.
    r.YNSE = good ? max0(r.SL / 100 * r.YNSSDE - r.SSKCS) : 0.0;
    r.SJYNSE = r.YNSE - r.YJSE - r.CBYNSE;
    // This check is given the edited column, unlike those that receive 0.
    return finish(good, err, column, [&](QString& m) { return CheckNTBC(r, column, m); }, message, ok);
}

// ---- 0108 contract-termination compensation ------------------------------------------------

bool TIncomeBusiness::CalcJCHTBC(TRec_JCHTBC& r, int column, QString& message, bool& ok)
{
    r.MSXMHJ = r.YLBX + r.YLOBX + r.SYBX + r.ZFGJJ + r.QTMSSD;
    QString note;
    // The cut is written back to the row, so the operator sees 12 afterwards. It yields a note and
    // does not make the row fail.
    if (r.GZNX > 12) {
        r.GZNX = 12;
        note = Msg(6310029);
    }
    const int years = r.GZNX > 0 ? r.GZNX : 1;
    const double rest = r.BCE - r.MZE - r.MSXMHJ;
    // The taxable amount is that of one year's share: 130000 less 10000 exempt over 12 years is
    // 10000, and FYKCBZ 3500 leaves 6500 if BZSSD is 0. The tax on that share is then multiplied
    // by the years.
    r.YNSSDE = rest > 0 ? max0(rest / years - r.BZSSD - r.FYKCBZ) : 0.0;
    QString err;
    TaxAnswer t;
    const bool good = taxLookup(QStringLiteral("0108"), kLevel19, amountKind2(r.YNSSDE), QString(), TaxMonth(r.FFYF),
                                t, err);
    r.SL = t.SL;
    r.SSKCS = t.SSKCS;
    r.YNSE = RoundTo(years * t.YNSE, -2);
    r.SJYNSE = r.YNSE - r.CBYNSE;
    finish(good, err, column, [&](QString& m) { return CheckJCHTBC(r, 0, m); }, message, ok);
    // Added last because finish() clears the message.
    message += note;
    return ok;
}

// ---- 0109 stock-option exercise income -----------------------------------------------------

bool TIncomeBusiness::CalcGPQQXQ(TRec_GPQQXQ& r, int column, QString& message, bool& ok)
{
    // The early returns below bypass finish(), so message and ok are set up here.
    message.clear();
    ok = true;
    r.YNSSDE = r.LJXQSR + r.XQSR;
    if (r.GDYFS <= 0) {
        // The income is spread over the prescribed months: without them there is no tax.
        r.SL = 0;
        r.SSKCS = 0;
        r.YNSE = 0;
        r.SJYNSE = r.YNSE - r.CBYNSE;
        message = r.GDYFS == 0 ? kGDYFSZero : Msg(6303040, QStringLiteral("规定月份数"));
        ok = false;
        return false;
    }
    QString first, last;
    bool changed = false;
    FindRateTableChange(r.FFYF, r.GDYFS, first, last, changed);
    // Without a table change the split does not matter, as both look-ups use the same month; the
    // two counts only have to add up to GDYFS.
    int nOld = r.GDYFS - 1, nNew = 1;
    if (changed) {
        // For FFYF 201112, GDYFS 6 and a table from 201109, k is 3: four months fall under the
        // later table and two under the earlier. FindRateTableChange goes back at most GDYFS
        // months, so nOld does not drop below 0.
        const int k = YMMonthSpan(r.FFYF, first);
        nOld = r.GDYFS - k - 1;
        nNew = k + 1;
    }
    const double avg = r.YNSSDE / r.GDYFS;
    static const QString item = QStringLiteral("0109");
    QString err;
    TaxAnswer told, tnew;
    bool good = taxLookup(item, kLevel1, amountGeneral(avg), QString(), last, told, err);
    if (good) good = taxLookup(item, kLevel1, amountGeneral(avg), QString(), first, tnew, err);
    if (!good) {
        r.SL = 0;
        r.SSKCS = 0;
        r.YNSE = 0;
        r.SJYNSE = r.YNSE - r.CBYNSE;
        message = err;
        ok = false;
        return false;
    }
    // YNSSDE includes the earlier income LJXQSR, so the tax is first worked out on the whole and
    // the earlier LJYNSE then taken off. The result is not floored.
    r.YNSE = (avg * told.SL / 100 - told.SSKCS) * nOld + (avg * tnew.SL / 100 - tnew.SSKCS) * nNew - r.LJYNSE - r.JMSE;
    r.SL = tnew.SL;
    r.SSKCS = tnew.SSKCS;
    r.SJYNSE = r.YNSE - r.CBYNSE;
    // The computed figures stay in the row, but the check is not reached.
    if (r.SJYNSE < 0) {
        message = QStringLiteral("实际应纳税额不能小于零，请检查！");
        ok = false;
        return false;
    }
    if (column != 0) ok = CheckGPQQXQ(r, column, message);
    return ok;
}

// ---- 0110 enterprise annuity ---------------------------------------------------------------

bool TIncomeBusiness::CalcQYNJ(TRec_QYNJ& r, int column, QString& message, bool& ok)
{
    message.clear();
    ok = true;
    bool from2010 = false;
    // Also decides by which rules the row is computed. A refused period returns before any amount
    // in the row is changed.
    if (!CheckQYNJPeriod(r, message, from2010)) {
        ok = false;
        return false;
    }
    r.YNSSDE = max0(r.QYJFE);
    QString err;
    bool good = true;
    TaxAnswer t;
    if (from2010) {
        // The contribution sits on top of the wage, and only the part above the deduction is
        // taxed. With FYKCBZ 3500 and a contribution of 800, a wage of 2500 leaves 0, a wage of
        // 3000 leaves 300, and a wage of 4000 leaves all 800.
        if (!MoneyGreater(r.YFGZ + r.QYJFE, r.FYKCBZ))
            r.YNSSDE = 0;
        else if (MoneyGreater(r.YFGZ, r.FYKCBZ))
            r.YNSSDE = r.QYJFE;
        else
            r.YNSSDE = r.YFGZ + r.QYJFE - r.FYKCBZ;
        good = taxLookup(QStringLiteral("0101"), kLevel1, amountKind2(r.YNSSDE), QString(), TaxMonth(r.FFYF), t, err);
        r.SL = t.SL;
        r.SSKCS = t.SSKCS;
        r.YNSE = t.YNSE;
    } else if (r.SL > 0) {
        // A rate typed in.
        r.SSKCS = QuickDeduction(r.SL);
        r.YNSE = max0(r.YNSSDE * r.SL / 100 - r.SSKCS);
    } else {
        // The rate of the year's average taxable regular wage (0 without any wage row of the
        // year); a refused look-up gives no rate and no tax, which the checks then report.
        bool found = false;
        const double avg = max0(avgYearTaxableWage(r, found));
        QString refused;
        // The refusal text goes into its own string and `good` stays true, so finish() adds no
        // failure line of its own.
        const bool rated =
            taxLookup(QStringLiteral("0101"), kLevel1, amountKind2(avg), QString(), GetYM(r.QSRQ), t, refused);
        r.SL = rated ? t.SL : 0.0;
        // Taken from the local table and not from the engine's answer, so a looked-up rate and a
        // typed one are deducted alike.
        r.SSKCS = QuickDeduction(r.SL);
        r.YNSE = rated ? max0(r.YNSSDE * r.SL / 100 - r.SSKCS) : 0.0;
    }
    r.SJYNSE = r.YNSE - r.JMSE - r.CBYNSE;
    return finish(good, err, column, [&](QString& m) { return CheckQYNJ(r, 0, m); }, message, ok);
}

// ---- 0111 early-retirement allowance -------------------------------------------------------

bool TIncomeBusiness::CalcTQTX(TRec_TQTX& r, int column, QString& message, bool& ok)
{
    const int months = r.FTYFS > 0 ? r.FTYFS : 1;
    // Unlike item 0107, the deduction is taken from each month's share and no wage is added.
    r.YJBTE = r.YCXBTSRE / months;
    QString err;
    TaxAnswer t;
    const bool good = taxLookup(QStringLiteral("0111"), kLevel1, amountKind2(r.YJBTE - r.FYKCBZ), QString(),
                                TaxMonth(r.FFYF), t, err);
    r.SL = t.SL;
    r.SSKCS = t.SSKCS;
    r.YJYNSSDE = max0(r.YJBTE - r.FYKCBZ);
    // The monthly tax times the months: 48000 over 12 months is 4000, less FYKCBZ 3500 leaves 500,
    // and at 5 % without quick deduction 25 * 12 = 300.
    r.YNSE = good ? RoundTo(max0(months * (r.SL / 100 * r.YJYNSSDE - r.SSKCS)), -2) : 0.0;
    r.SJYNSE = r.YNSE - r.CBYNSE;
    return finish(good, err, column, [&](QString& m) { return CheckTQTX(r, column, m); }, message, ok);
}
