// Row checks of the wage-type items.
#include "c_business_mgr.h"

#include "IncomeHelpers.h"
#include "c_rules_sql.h"
#include "f_SysUnit.h"

using namespace rules;

namespace {

// Collects the lines of one check and its result.
class Checker {
public:
    // The caller's text is cleared at once, so each check starts from an empty message. Since msg_
    // is a reference, the caller's string has to outlive the Checker.
    explicit Checker(QString& message) : msg_(message) { msg_.clear(); }
    // Starts true and turns false with the first fail(); nothing here sets it back. A warning
    // leaves it true, so a caller that wants to show warnings has to look at the message even when
    // the check has passed.
    bool result = true;

    void fail(const QString& line)
    {
        AppendLine(msg_, line);
        result = false;
    }
    void warn(const QString& line) { AppendLine(msg_, line); }
    // Not-negative test of one item; skipped once the result is false.
    void notNegative(double v, const QString& label)
    {
        // The guard stops a row with a known error from collecting one more line for each negative
        // amount: after a failed head check or an earlier failed item this test adds nothing. Zero
        // passes.
        if (result && MoneyLess(v, 0.0)) fail(Msg(6303040, label));
    }
    void notEmpty(const QString& code, const QString& label)
    {
        // The code is trimmed first, so one made of blanks counts as empty. As in notNegative,
        // nothing is added once the check has failed.
        if (result && code.trimmed().isEmpty()) fail(Msg(6303041, label));
    }
    // Every check item of the kind in number order (TIncomeKindDesc::checkItems), or only the
    // one given: f gets the item's column (empty for a number that names none).
    template <class F>
    static void items(int kind, int item, F f)
    {
        // Item 0 stands for the whole row. Any other number calls f once; an empty column name
        // then matches no branch in the callers' lambdas, so nothing is tested and nothing fails.
        if (item != 0) {
            f(CheckItemField(kind, item));
            return;
        }
        // A kind without a description yields no columns: f is not called and the head checks
        // alone decide the result.
        if (const TIncomeKindDesc* k = IncomeKindByNo(kind))
            for (const QString& column : k->checkItems) f(column);
    }

private:
    QString& msg_;
};

// Message numbers for headChecks: a for a period that ends before it starts or after the pay
// month, b for one that spans months, c for one not made of whole months, d for a wrong income
// item. Checks that switch the period tests off pass 0 for a, b and c.
struct HeadCodes {
    int a, b, c, d;
};

// Period against the pay month, whole month, income item, tax due not negative.
void headChecks(TIncomeBusiness& biz, Checker& c, TDateTime qsrq, TDateTime zzrq, const QString& ffyf,
                const QString& sdxm, const QString& item, const HeadCodes& codes, bool periodChecks, bool taxDueCheck,
                double sjynse)
{
    if (periodChecks) {
        // The two tests share code a and are chained so that it is reported once. A period of 1 to
        // 31 March fails with February as pay month and passes with March or April.
        if (qsrq > zzrq)
            c.fail(Msg(codes.a));
        else if (CompareYM(GetYM(zzrq), ffyf, QStringLiteral(">")))
            c.fail(Msg(codes.a));
        // Tested apart from code c, so each error shows by itself: 1 March to 30 April gives b
        // alone, because both ends lie on a month boundary, while 5 to 31 March gives c alone.
        if (GetYM(qsrq) != GetYM(zzrq)) c.fail(Msg(codes.b));
        // Chained like the first pair: a period wrong at both ends, such as 5 to 20 March, gets
        // the line of code c once.
        if (qsrq != YMFirstDate(GetYM(qsrq)))
            c.fail(Msg(codes.c));
        else if (zzrq != YMLastDate(GetYM(zzrq)))
            c.fail(Msg(codes.c));
    }
    // The message carries the name of the item expected for this kind, not the one found in the
    // row.
    if (sdxm != item) c.fail(Msg(codes.d, biz.IncomeItems->GetMC(item)));
    if (taxDueCheck && MoneyLess(sjynse, 0.0)) c.fail(QStringLiteral("实际应纳税额不能小于零。"));
}

// The deduction standard of an agent in ocean shipping is one of two values.
void oceanRule(Checker& c, double fykcbz, double plain, double withExtra)
{
    // With c.result already false the standard has had its line, or the row is rejected anyway, so
    // a second line is spared. The rule applies just while the global gbYyyshy is set.
    if (!c.result || !gbYyyshy) return;
    // Either value will do, but nothing between them: with 2000 and 2800 a standard of 2400 fails,
    // and the message names both amounts.
    if (!CompareAmount(QStringLiteral("="), fykcbz, plain) && !CompareAmount(QStringLiteral("="), fykcbz, withExtra))
        c.fail(QStringLiteral("费用扣除标准不符合规定(") + FormatFloatByKind(2, plain) + QStringLiteral("或者") +
               FormatFloatByKind(2, withExtra) + QStringLiteral(")！"));
}

// Two levels: deducting more than was donated fails the row, while deducting more than 30% of the
// base only warns. The rule does not look at c.result, so it can add its line after an earlier
// failure.
void donationRule(Checker& c, double sjjze, double zykcjze, double base, int blockingCode, int warningCode)
{
    if (MoneyGreater(zykcjze, sjjze)) {
        c.fail(Msg(blockingCode));
        return;
    }
    // With a base of 10000 the limit is 3000: a donation of 5000 with 3500 deducted brings the
    // warning, with 3000 deducted it does not. A base of zero or less gives no meaningful limit
    // and no warning.
    const double limit = base * 0.3;
    if (MoneyGreater(sjjze, limit) && base > 0 && MoneyGreater(zykcjze, limit))
        c.warn(Msg(warningCode));
}

// Keeps an amount from exceeding the tax it is set against; an equal amount passes, which brings
// the tax to zero. Like donationRule it runs whatever the result so far.
void reliefRule(Checker& c, double relief, double tax, int code)
{
    if (MoneyGreater(relief, tax)) c.fail(Msg(code));
}

// Accepts 1 to 999 months. A negative number meets neither branch; the callers run notNegative
// first, so such a row is already rejected when it gets here.
void monthsRule(Checker& c, int months)
{
    if (months == 0)
        c.fail(Msg(6309026));
    else if (months > 999)
        c.fail(Msg(6309035));
}

// 999.9999 itself is still accepted. The upper bound is tested even if the check has already
// failed, unlike the lower bound in notNegative.
void rateRule(Checker& c, double rate, const QString& label)
{
    if (CompareAmount(QStringLiteral(">"), rate, 999.9999)) c.fail(Msg(6304043, label));
}

// Item names as the messages show them, shared by several kinds so that the wording stays the
// same. A kind whose item has another wording passes its own literal instead.
const QString L_YFGZ = QStringLiteral("应发工资");
const QString L_YLBX = QStringLiteral("基本养老保险金");
const QString L_YLOBX = QStringLiteral("基本医疗保险金");
const QString L_SYBX = QStringLiteral("失业保险金");
const QString L_ZFGJJ = QStringLiteral("住房公积金");
const QString L_QTMSSD = QStringLiteral("其它免税所得");
const QString L_BZSSD = QStringLiteral("不征税所得");
const QString L_FYKCBZ = QStringLiteral("费用扣除标准");
const QString L_SJJZE = QStringLiteral("实际捐赠额");
const QString L_ZYKCJZE = QStringLiteral("准予扣除的捐赠额");
const QString L_JMSE = QStringLiteral("减免税额");
const QString L_YJSE = QStringLiteral("已缴税额");
const QString L_FTYFS = QStringLiteral("分摊月份数");

// The comparison is case-sensitive. A column in checkItems that is spelled differently from the
// literal here falls through all branches and is passed over without a message.
bool is(const QString& column, const char* name)
{
    return column == QLatin1String(name);
}

// The columns that the wage-like rows share (labels of 0101); false for another column.
template <class R>
bool commonWageItem(TIncomeBusiness& biz, Checker& c, const R& r, const QString& f)
{
    // R must have these fields under the same names, or the template does not compile for it. The
    // kinds below call this from their last branch, after their own columns, so a column they
    // handle themselves does not reach it.
    if (is(f, "YLBX"))
        c.notNegative(r.YLBX, L_YLBX);
    else if (is(f, "YLOBX"))
        c.notNegative(r.YLOBX, L_YLOBX);
    else if (is(f, "SYBX"))
        c.notNegative(r.SYBX, L_SYBX);
    else if (is(f, "ZFGJJ"))
        c.notNegative(r.ZFGJJ, L_ZFGJJ);
    else if (is(f, "QTMSSD"))
        c.notNegative(r.QTMSSD, L_QTMSSD);
    else if (is(f, "BZSSD"))
        c.notNegative(r.BZSSD, L_BZSSD);
    else if (is(f, "FYKCBZ")) {
        c.notNegative(r.FYKCBZ, L_FYKCBZ);
        // Compares with the figures Params holds at the moment, without a look-up for the row's
        // own month. The year row therefore tests FYKCBZ itself, before it would come here.
        oceanRule(c, r.FYKCBZ, biz.Params->YZSFYKCS, biz.Params->YZSFYKCS + biz.Params->YYCYFYFJJCS);
    } else
        return false;
    // The callers below drop this value: a column that no branch knows is simply not tested.
    return true;
}

}  // namespace

// ---- 0101 ------------------------------------------------------------------------------------

bool TIncomeBusiness::CheckZCGZXJ(const TRec_ZCGZXJ& r, int item, QString& message)
{
    // The sequence is the same in each kind's check: head checks first, even when a single item is
    // asked for, then the items through the lambda. A head failure silences the notNegative tests
    // that follow but not the donation, relief, months and rate rules.
    Checker c(message);
    headChecks(*this, c, r.QSRQ, r.ZZRQ, r.FFYF, r.SDXM, QStringLiteral("0101"), {6303037, 6303051, 6303038, 6303039},
               true, true, r.SJYNSE);
    Checker::items(kindZCGZXJ, item, [&](const QString& f) {
        if (is(f, "YFGZ"))
            c.notNegative(r.YFGZ, L_YFGZ);
        else if (is(f, "SJJZE"))
            c.notNegative(r.SJJZE, L_SJJZE);
        else if (is(f, "ZYKCJZE")) {
            c.notNegative(r.ZYKCJZE, L_ZYKCJZE);
            // The base is the income left before the donation: 8000 of wages less 1000 exempt, 0
            // untaxed and 2000 standard deduction gives 5000, so more than 1500 deducted brings
            // the warning.
            donationRule(c, r.SJJZE, r.ZYKCJZE, r.YFGZ - r.MSXMHJ - r.BZSSD - r.FYKCBZ, 6303042, 6303043);
        } else if (is(f, "JMSE")) {
            c.notNegative(r.JMSE, L_JMSE);
            reliefRule(c, r.JMSE, r.YNSE, 6303045);
        } else
            commonWageItem(*this, c, r, f);
    });
    return c.result;
}

// ---- 0102 ------------------------------------------------------------------------------------

bool TIncomeBusiness::CheckWJRYXJ(const TRec_WJRYXJ& r, int item, QString& message)
{
    Checker c(message);
    headChecks(*this, c, r.QSRQ, r.ZZRQ, r.FFYF, r.SDXM, QStringLiteral("0102"), {6304037, 6304051, 6304038, 6304039},
               true, true, r.SJYNSE);
    // Each label serves two columns: the first three name BZ1, JE1 and PJ1 as well as BZ3, JE3 and
    // PJ3, the other three name the columns ending in 2 and 4. Messages for the two columns of a
    // pair read alike.
    const QString bz1 = QStringLiteral("当月境内雇主支付币种"), je1 = QStringLiteral("当月境内雇主支付金额"),
                  pj1 = QStringLiteral("当月境内雇主支付牌价"), bz2 = QStringLiteral("当月境外雇主支付币种"),
                  je2 = QStringLiteral("当月境外雇主支付金额"), pj2 = QStringLiteral("当月境外雇主支付牌价");
    Checker::items(kindWJRYXJ, item, [&](const QString& f) {
        if (is(f, "SYGS")) {
            // Just these five values are refused. The test is a list, not a range, so -4 and other
            // numbers pass.
            if (r.SYGS == -1 || r.SYGS == -2 || r.SYGS == -3 || r.SYGS == -5 || r.SYGS == -6) c.fail(Msg(6304040));
        } else if (is(f, "GZXJZE"))
            c.notNegative(r.GZXJZE, QStringLiteral("工资薪金所得总额"));
        else if (is(f, "DYTS"))
            c.notNegative(r.DYTS, QStringLiteral("当月天数"));
        else if (is(f, "JNTS")) {
            c.notNegative(r.JNTS, QStringLiteral("当月境内工作天数"));
            // The days in and outside China together may not exceed the days of the month: with 31
            // days, 20.5 and 10 pass, 20.5 and 11 fail. A negative count is left to its own item's
            // test. The comparison hangs on JNTS, so asking for DYTS or JWTS alone does not run
            // it.
            if (r.JNTS >= 0 && r.JWTS >= 0 && r.DYTS < r.JNTS + r.JWTS) c.fail(Msg(6304041));
        } else if (is(f, "RMB1"))
            c.notNegative(r.RMB1, QStringLiteral("当月境内人雇主支付人民币"));
        else if (is(f, "BZ1"))
            c.notEmpty(r.BZ1, bz1);
        else if (is(f, "JE1"))
            c.notNegative(r.JE1, je1);
        else if (is(f, "PJ1")) {
            c.notNegative(r.PJ1, pj1);
            rateRule(c, r.PJ1, pj1);
        } else if (is(f, "BZ2"))
            c.notEmpty(r.BZ2, bz2);
        else if (is(f, "JE2"))
            c.notNegative(r.JE2, je2);
        else if (is(f, "PJ2")) {
            c.notNegative(r.PJ2, pj2);
            rateRule(c, r.PJ2, pj2);
        } else if (is(f, "JWTS"))
            c.notNegative(r.JWTS, QStringLiteral("当月境外工作天数"));
        else if (is(f, "RMB2"))
            c.notNegative(r.RMB2, QStringLiteral("当月境内雇主支付人民币"));
        else if (is(f, "BZ3"))
            c.notEmpty(r.BZ3, bz1);
        else if (is(f, "JE3"))
            c.notNegative(r.JE3, je1);
        else if (is(f, "PJ3")) {
            c.notNegative(r.PJ3, pj1);
            rateRule(c, r.PJ3, pj1);
        } else if (is(f, "BZ4"))
            c.notEmpty(r.BZ4, bz2);
        else if (is(f, "JE4"))
            c.notNegative(r.JE4, je2);
        else if (is(f, "PJ4")) {
            c.notNegative(r.PJ4, pj2);
            rateRule(c, r.PJ4, pj2);
        } else if (is(f, "MSXMHJ"))
            c.notNegative(r.MSXMHJ, QStringLiteral("免税项目合计"));
        else if (is(f, "ZFBT"))
            c.notNegative(r.ZFBT, QStringLiteral("住房补贴"));
        else if (is(f, "HSBT"))
            c.notNegative(r.HSBT, QStringLiteral("伙食补贴"));
        else if (is(f, "XYF"))
            c.notNegative(r.XYF, QStringLiteral("洗衣费"));
        else if (is(f, "BQF"))
            c.notNegative(r.BQF, QStringLiteral("搬迁费"));
        else if (is(f, "CCBT"))
            c.notNegative(r.CCBT, QStringLiteral("出差补贴"));
        else if (is(f, "TQF")) {
            c.notNegative(r.TQF, QStringLiteral("探亲费"));
            // Without an amount there is no leave to count, so the database is not asked. The
            // return leaves the lambda for this column; the loop over the items goes on.
            if (!(r.TQF > 0)) return;
            // Home-leave costs are exempt at most twice a year.
            const int year = r.FFYF.left(4).toInt();
            TADOQuery q;
            if (!Select(q,
                        QStringLiteral("select distinct %1 as QS from WJRYXJMXB where KJYWRBM = :agent and "
                                       "ZZLX = :zzlx and ZZHM = :zzhm and TQF > 0 and %1 >= :y1 and %2 <= :y2 "
                                       "and %1 <> :qsrq order by 1")
                            .arg(DateCol(QStringLiteral("QSRQ")), DateCol(QStringLiteral("ZZRQ"))),
                        {{QStringLiteral("agent"), r.KJYWRBM}, {QStringLiteral("zzlx"), r.ZZLX},
                         {QStringLiteral("zzhm"), r.ZZHM}, {QStringLiteral("y1"), QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'))},
                         {QStringLiteral("y2"), QStringLiteral("%1-12-31").arg(year, 4, 10, QLatin1Char('0'))},
                         {QStringLiteral("qsrq"), DateValue(r.QSRQ)}}))
                return;
            QStringList months;
            // The query leaves out the start date of the row under check, so a stored copy of it
            // does not count against itself. Each distinct start date is one earlier leave; a date
            // that cannot be parsed is not counted.
            for (q.First(); !q.Eof(); q.Next()) {
                TDateTime d = 0;
                if (TryIsoToDateTime(q.AsString(QStringLiteral("QS")), d)) months << GetYM(d);
            }
            // Two other leaves make this one the third. With January and April stored, a July row
            // fails and the message lists those two months; checking April again finds January
            // alone and passes.
            if (months.size() >= 2) c.fail(Msg(6304042, months.join(QStringLiteral("、"))));
        } else if (is(f, "YYPXF"))
            c.notNegative(r.YYPXF, QStringLiteral("语言培训费"));
        else if (is(f, "ZNJYF"))
            c.notNegative(r.ZNJYF, QStringLiteral("子女教育经费"));
        else if (is(f, "QTFY"))
            c.notNegative(r.QTFY, QStringLiteral("其他费用"));
        else if (is(f, "FYKCBZ"))
            c.notNegative(r.FYKCBZ, L_FYKCBZ);
        else if (is(f, "SJJZE"))
            c.notNegative(r.SJJZE, L_SJJZE);
        else if (is(f, "ZYKCJZE")) {
            c.notNegative(r.ZYKCJZE, L_ZYKCJZE);
            // Same rule as for regular wages, but the base has no untaxed income to take off:
            // total wages less exempt items and the standard deduction.
            donationRule(c, r.SJJZE, r.ZYKCJZE, r.GZXJZE - r.MSXMHJ - r.FYKCBZ, 6304044, 6304045);
        } else if (is(f, "JMSE")) {
            c.notNegative(r.JMSE, L_JMSE);
            reliefRule(c, r.JMSE, r.YNSE, 6304046);
        }
    });
    return c.result;
}

// ---- 0103 ------------------------------------------------------------------------------------

bool TIncomeBusiness::CheckQNYCXJJ(const TRec_QNYCXJJ& r, int item, QString& message)
{
    Checker c(message);
    headChecks(*this, c, r.QSRQ, r.ZZRQ, r.FFYF, r.SDXM, QStringLiteral("0103"), {6305024, 6305029, 6305025, 6305026},
               true, true, r.SJYNSE);
    Checker::items(kindQNYCXJJ, item, [&](const QString& f) {
        if (is(f, "YFGZ"))
            c.notNegative(r.YFGZ, L_YFGZ);
        else if (is(f, "JJE"))
            c.notNegative(r.JJE, QStringLiteral("全年一次性奖金额"));
        else if (is(f, "JMSE")) {
            c.notNegative(r.JMSE, L_JMSE);
            reliefRule(c, r.JMSE, r.YNSE, 6305027);
        } else
            commonWageItem(*this, c, r, f);
    });
    return c.result;
}

// ---- 0104 ------------------------------------------------------------------------------------

bool TIncomeBusiness::CheckWZSGRSYJJ(const TRec_WZSGRSYJJ& r, int item, QString& message)
{
    Checker c(message);
    headChecks(*this, c, r.QSRQ, r.ZZRQ, r.FFYF, r.SDXM, QStringLiteral("0104"), {6306021, 6306027, 6306022, 6306023},
               true, true, r.SJYNSE);
    Checker::items(kindWZSGRSYJJ, item, [&](const QString& f) {
        if (is(f, "JNTS")) {
            c.notNegative(r.JNTS, QStringLiteral("当月境内工作天数"));
            // Both end dates count, hence the added day: 1 to 31 March is a difference of 30 and
            // gives 31 days.
            const double days = double(Trunc(r.ZZRQ - r.QSRQ)) + 1;
            // The days worked in China must be fewer than the days of the period: for 31 days, 30
            // passes and 31 fails. Zero has its own message, and a negative number is left to
            // notNegative.
            if (r.JNTS > 0 && !(days > r.JNTS))
                c.fail(Msg(6306024));
            else if (r.JNTS == 0)
                c.fail(Msg(6306025));
        } else if (is(f, "JJE"))
            c.notNegative(r.JJE, QStringLiteral("当月取得数月奖金额"));
    });
    return c.result;
}

// ---- 0106 ------------------------------------------------------------------------------------

bool TIncomeBusiness::CheckTSHYGZXJ(const TRec_TSHYGZXJ& r, int item, QString& message)
{
    Checker c(message);
    // The row covers a year, so the tests against month bounds are off and the three zeros are not
    // used. The tax due is tested for self-check rows (CBBZ 2) alone.
    headChecks(*this, c, r.QSRQ, r.ZZRQ, r.FFYF, r.SDXM, QStringLiteral("0106"), {0, 0, 0, 6308025}, false,
               r.CBBZ == 2, r.SJYNSE);
    Checker::items(kindTSHYGZXJ, item, [&](const QString& f) {
        if (is(f, "YFGZZE"))
            c.notNegative(r.YFGZZE, QStringLiteral("年应发工资总额"));
        else if (is(f, "FYKCBZ")) {
            // The row holds the year's deduction: the ocean rule compares with the year's totals.
            c.notNegative(r.FYKCBZ, L_FYKCBZ);
            // oceanRule tests the same two conditions, but asking here first saves the 24 month
            // look-ups below.
            if (!c.result || !gbYyyshy) return;
            const QString year = QString::number(DateToQt(r.QSRQ).year());
            double plain = 0, extra = 0;
            // Each month is looked up by itself because the standard can change within a year: two
            // months at 2000 and ten at 3000 make 34000, and an extra of 800 in each month adds
            // 9600, so 34000 or 43600 is accepted.
            for (int m = 1; m <= 12; ++m) {
                const QString ym = year + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
                plain += Params->GetYZSFYKCS(ym);
                extra += Params->GetYYCYFYFJJCS(ym);
            }
            oceanRule(c, r.FYKCBZ, plain, plain + extra);
        } else if (is(f, "ZYKCJZE")) {
            c.notNegative(r.ZYKCJZE, L_ZYKCJZE);
            const double base = r.YFGZZE - r.MSXMHJ - r.BZSSD - r.FYKCBZ;
            // The limit brings a warning only, so the result stays as it was; a base of 100000
            // allows 30000. The donated amount itself is not compared in this kind.
            if (base > 0 && MoneyGreater(r.ZYKCJZE, base * 0.3)) c.warn(Msg(6303043));
        } else if (is(f, "JMSE")) {
            c.notNegative(r.JMSE, L_JMSE);
            // Compared with the tax of the year, NYNSE, not with YNSE as in the month rows. A
            // negative relief is skipped here, as the line above deals with it.
            if (r.JMSE >= 0) reliefRule(c, r.JMSE, r.NYNSE, 6308026);
        } else if (is(f, "YJSE"))
            c.notNegative(r.YJSE, L_YJSE);
        else
            commonWageItem(*this, c, r, f);
    });
    return c.result;
}

// ---- 0107 ------------------------------------------------------------------------------------

bool TIncomeBusiness::CheckNTBC(const TRec_NTBC& r, int item, QString& message)
{
    Checker c(message);
    headChecks(*this, c, r.QSRQ, r.ZZRQ, r.FFYF, r.SDXM, QStringLiteral("0107"), {6309023, 6309029, 6309024, 6309025},
               true, true, r.SJYNSE);
    Checker::items(kindNTBC, item, [&](const QString& f) {
        if (is(f, "YFGZ"))
            c.notNegative(r.YFGZ, L_YFGZ);
        else if (is(f, "BCE"))
            c.notNegative(r.BCE, QStringLiteral("内退一次性补偿收入"));
        else if (is(f, "FTYFS")) {
            c.notNegative(r.FTYFS, L_FTYFS);
            monthsRule(c, r.FTYFS);
        } else if (is(f, "YJBCE"))
            c.notNegative(r.YJBCE, QStringLiteral("月均补偿额"));
        else if (is(f, "YJSE")) {
            c.notNegative(r.YJSE, L_YJSE);
            // The relief rule is reused for the tax already paid: it may equal the computed tax
            // but not exceed it.
            reliefRule(c, r.YJSE, r.YNSE, 6309031);
        } else
            commonWageItem(*this, c, r, f);
    });
    return c.result;
}

// ---- 0108 ------------------------------------------------------------------------------------

bool TIncomeBusiness::CheckJCHTBC(const TRec_JCHTBC& r, int item, QString& message)
{
    Checker c(message);
    headChecks(*this, c, r.QSRQ, r.ZZRQ, r.FFYF, r.SDXM, QStringLiteral("0108"), {6310022, 6310030, 6310023, 6310024},
               true, true, r.SJYNSE);
    Checker::items(kindJCHTBC, item, [&](const QString& f) {
        if (is(f, "BCE"))
            c.notNegative(r.BCE, QStringLiteral("一次性补偿收入额"));
        else if (is(f, "MZE")) {
            const bool before = c.result;
            c.notNegative(r.MZE, QStringLiteral("免征额"));
            // The cap is 36 times DDZGPJGZ: a value of 4000 gives 144000, and exactly that amount
            // still passes. It is compared only while no check has failed.
            if (before && c.result && MoneyGreater(r.MZE, 3 * 12 * Params->DDZGPJGZ))
                c.fail(QStringLiteral("超出免征额上限！"));
        } else if (is(f, "GZNX")) {
            c.notNegative(r.GZNX, QStringLiteral("实际工作年限数"));
            // Years up to and including 12 are accepted; zero and more than 12 have a message
            // each, and a negative number is left to notNegative.
            if (r.GZNX == 0)
                c.fail(Msg(6310025));
            else if (r.GZNX > 12)
                c.fail(Msg(6310026));
        } else
            commonWageItem(*this, c, r, f);
    });
    return c.result;
}

// ---- 0109 ------------------------------------------------------------------------------------

bool TIncomeBusiness::CheckGPQQXQ(const TRec_GPQQXQ& r, int item, QString& message)
{
    Checker c(message);
    // 6313014 stands for both a and c, so a period that breaks both rules shows the same line
    // twice.
    headChecks(*this, c, r.QSRQ, r.ZZRQ, r.FFYF, r.SDXM, QStringLiteral("0109"), {6313014, 6313015, 6313014, 6313016},
               true, true, r.SJYNSE);
    Checker::items(kindGPQQXQ, item, [&](const QString& f) {
        if (is(f, "XQSR"))
            c.notNegative(r.XQSR, QStringLiteral("行权收入"));
        else if (is(f, "GDYFS")) {
            c.notNegative(r.GDYFS, QStringLiteral("规定月份数"));
            // The income is divided by the prescribed months.
            if (r.GDYFS == 0) c.fail(QStringLiteral("项目[规定月份数]不能为零，请检查！"));
        }
    });
    return c.result;
}

// ---- 0110 ------------------------------------------------------------------------------------

bool TIncomeBusiness::CheckQYNJ(const TRec_QYNJ& r, int item, QString& message)
{
    Checker c(message);
    // The period tests are off because an annuity may cover several months of a year;
    // CheckQYNJPeriod judges its period and has to be called separately.
    headChecks(*this, c, r.QSRQ, r.ZZRQ, r.FFYF, r.SDXM, QStringLiteral("0110"), {0, 0, 0, 6303039}, false, true,
               r.SJYNSE);
    Checker::items(kindQYNJ, item, [&](const QString& f) {
        if (is(f, "QYJFE"))
            c.notNegative(r.QYJFE, QStringLiteral("企业缴费额"));
        else if (is(f, "JMSE")) {
            c.notNegative(r.JMSE, L_JMSE);
            reliefRule(c, r.JMSE, r.YNSE, 6303045);
        }
    });
    return c.result;
}

// ---- 0111 ------------------------------------------------------------------------------------

bool TIncomeBusiness::CheckTQTX(const TRec_TQTX& r, int item, QString& message)
{
    Checker c(message);
    // Shares its head message numbers with 0107, so a change of those texts shows in both kinds.
    headChecks(*this, c, r.QSRQ, r.ZZRQ, r.FFYF, r.SDXM, QStringLiteral("0111"), {6309023, 6309029, 6309024, 6309025},
               true, true, r.SJYNSE);
    Checker::items(kindTQTX, item, [&](const QString& f) {
        if (is(f, "FYKCBZ")) {
            c.notNegative(r.FYKCBZ, L_FYKCBZ);
            oceanRule(c, r.FYKCBZ, Params->YZSFYKCS, Params->YZSFYKCS + Params->YYCYFYFJJCS);
        } else if (is(f, "YCXBTSRE"))
            c.notNegative(r.YCXBTSRE, QStringLiteral("一次性补贴收入"));
        else if (is(f, "FTYFS")) {
            c.notNegative(r.FTYFS, L_FTYFS);
            monthsRule(c, r.FTYFS);
        } else if (is(f, "YJBTE"))
            c.notNegative(r.YJBTE, QStringLiteral("月均补贴额"));
    });
    return c.result;
}

// ---- Period of the annuity, currencies of foreigners' wages ----------------------------------

bool TIncomeBusiness::CheckQYNJPeriod(const TRec_QYNJ& r, QString& message, bool& from2010)
{
    // The tests add up rather than stop at the first error, and from2010 is set on each path, so
    // the caller can use it even when the result is false.
    Checker c(message);
    if (r.QSRQ > r.ZZRQ) c.fail(Msg(6303037));
    const QDate qs = DateToQt(r.QSRQ), zz = DateToQt(r.ZZRQ);
    if (qs.year() != zz.year()) c.fail(QStringLiteral("项目[所得起始、终止日期]只能在一个年度以内，请检查！"));
    if (r.QSRQ != YMFirstDate(GetYM(r.QSRQ)))
        c.fail(Msg(6303038));
    else if (r.ZZRQ != YMLastDate(GetYM(r.ZZRQ)))
        c.fail(Msg(6303038));
    // The year is padded to four digits, so comparing the strings gives the same order as
    // comparing numbers. An end date of 2009-12-31 gives false, 2010-01-31 gives true.
    from2010 = QStringLiteral("%1").arg(zz.year(), 4, 10, QLatin1Char('0')) >= QLatin1String("2010");
    // Before 2010 only a full calendar year is accepted. A period of 1 March to 30 June 2009 gets
    // two lines, one for each end; from 2010 on whole months within one year are enough.
    if (!from2010) {
        if (qs != QDate(zz.year(), 1, 1))
            c.fail(QStringLiteral("所得终止日期在2010年以前时，所得起始日期必须为当年1月1号"));
        if (zz != QDate(zz.year(), 12, 31))
            c.fail(QStringLiteral("所得终止日期在2010年以前时，所得终止日期必须为当年12月31号"));
    }
    return c.result;
}

bool TIncomeBusiness::CheckForeignCurrency(const TRec_WJRYXJ& r, QString& message)
{
    Checker c(message);
    const QString rmb = QStringLiteral("156");
    // 156 is the ISO 4217 number of the yuan. One line is added however many of the four
    // currencies hold it.
    if (r.BZ1 == rmb || r.BZ2 == rmb || r.BZ3 == rmb || r.BZ4 == rmb) c.fail(QStringLiteral("外币种中出现人民币，请检查"));
    // The three arrays run in parallel: index i is the same payment in each, and it also selects
    // the message below. Keep their order when changing one.
    const QString* codes[4] = {&r.BZ1, &r.BZ2, &r.BZ3, &r.BZ4};
    const double amounts[4] = {r.JE1, r.JE2, r.JE3, r.JE4};
    const double rates[4] = {r.PJ1, r.PJ2, r.PJ3, r.PJ4};
    for (int i = 0; i < 4; ++i) {
        // Both -1 and an empty string mean that no currency is chosen.
        const bool noCode = *codes[i] == QLatin1String("-1") || codes[i]->isEmpty();
        // The four message numbers must stay consecutive and in the order of the columns: an
        // amount or rate without BZ3 is i = 2 and gives 6301091.
        if (noCode && (amounts[i] != 0 || rates[i] != 0)) c.fail(Msg(6301089 + i));
    }
    return c.result;
}
