/*
 * Answers what the main frame's two month lists show and which actions a chosen row offers, by
 * reading the declarations in sbzb, the self-check batches in sbfb and the feedback in fkb.
 * PastMonths and CurrentMonths build the rows, PastRowButtons combines the CanStart and CanCancel
 * checks, and TakeChosenRow turns a chosen row into the run state. Months added for a self-check
 * are kept per agent in the system ini file until they are dropped. The permission checks treat a
 * failed query as a refusal.
 */
#include "c_mainframe_presenter.h"

#include "Dorneth.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "f_BusinFunc.h"
#include "f_DealFKXX.h"
#include "f_DeclaredTax.h"
#include "f_SysUnit.h"
#include "f_Zcxz.h"

#include <algorithm>

namespace Quenda {

namespace {

const QString kParamA = QStringLiteral("a");
const QString kParamM = QStringLiteral("m");

// The detail tables whose tax the current list sums, in this order.
const char* const kTaxTables[] = {"zcgzxjmxb", "wjryxjmxb", "qnycxsr",     "wzsgrsyjjb", "tshygzxjb",
                                  "ntbcb",     "jchtbcb",   "gpqqxqsrmxb", "fgzxjb"};

// The sums of the month's self-check batches.
void batchSums(const QString& agent, const QString& sdyf, double& ynse, double& sjse)
{
    // Both sums stay 0 when the query fails or gives no row, so callers can add them without a
    // check.
    ynse = sjse = 0;
    TADOQuery s;
    if (ExecIncomeSQL(QStringLiteral("SELECT sum(ynse), sum(sjse) FROM sbfb WHERE kjywrbm = :a AND sdyf = :m"), s, true,
                      TDBParams{{kParamA, agent}, {kParamM, sdyf}}) &&
        !s.IsEmpty()) {
        ynse = s.Fields(0).AsFloat();
        sjse = s.Fields(1).AsFloat();
    }
}

// Ini section with one key per agent, whose value is the comma-separated list of months.
const QString kAddedMonthsSection = QStringLiteral("WSBYF");

// The months added for a self-check that the list does not hold yet, after its rows, as the
// dialog that added them put them there: "自查", nothing declared.
void appendAddedMonths(const QString& agent, QList<TPastMonthRow>& rows)
{
    for (const QString& month : TMainFramePresenter::AddedMonths(agent)) {
        // A month that already has a row from the database keeps that one. Its ini entry is only
        // passed over here; DropAddedMonth is what removes it.
        if (std::any_of(rows.cbegin(), rows.cend(), [&](const TPastMonthRow& r) { return r.month == month; }))
            continue;
        TPastMonthRow r;
        r.month = month;
        r.type = kTypeSelfCheck;
        rows << r;
    }
}

// Whether the statement gives a row; `ok` false when it failed.
bool has(const QString& sql, const TDBParams& p, bool& ok)
{
    // A failed query returns false just like an empty result, and each call overwrites `ok`.
    // Callers therefore have to test `ok` before the next call.
    TADOQuery q;
    ok = ExecIncomeSQL(sql, q, true, p);
    return ok && !q.IsEmpty();
}

}  // namespace

int LatestDeclarationType(const QString& agent, const QString& month)
{
    // The highest wysbh marks the latest declaration of the month. No declaration and a failed
    // query both give 0, which is also the type of a normal declaration.
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT sblx FROM sbzb zb WHERE kjywrbm = :a AND sbyf = :m AND wysbh = "
                                      "(SELECT max(wysbh) FROM sbzb WHERE kjywrbm = zb.kjywrbm AND sbyf = zb.sbyf)"),
                       q, true, TDBParams{{kParamA, agent}, {kParamM, month}}) ||
        q.IsEmpty())
        return 0;
    return q.Fields(0).AsInteger();
}

QList<TPastMonthRow> TMainFramePresenter::PastMonths(const QString& agent, const QString& month)
{
    // The list is built in three parts: months with a declaration, months that have only
    // self-check batches, and months added by hand. Each of the first two is ordered newest first,
    // but the list as a whole is not sorted.
    QList<TPastMonthRow> rows;
    TADOQuery q;
    // Takes declared months other than self-checks, and corrections even while undeclared. A
    // normal declaration that has not been sent is left out here. If this query fails, the list is
    // returned empty.
    if (!ExecIncomeSQL(QStringLiteral("SELECT sbyf, sbsj, sblx, sbbz, sbfk, kkfk, wysbh FROM sbzb WHERE kjywrbm = :a AND "
                                      "sbyf <= :m AND ((sbbz = 1 AND sblx <> 2) OR (sbbz = 0 AND sblx = 1)) ORDER BY "
                                      "sbyf DESC"),
                       q, true, TDBParams{{kParamA, agent}, {kParamM, month}}))
        return rows;
    for (q.First(); !q.Eof(); q.Next()) {
        TPastMonthRow r;
        r.month = q.FieldByName(QStringLiteral("sbyf")).AsString();
        r.sent = q.FieldByName(QStringLiteral("sbsj")).AsString();
        const int sblx = q.FieldByName(QStringLiteral("sblx")).AsInteger();
        r.type = sblx == 0 ? kTypeNormal : sblx == 1 ? kTypeCorrection : QString();
        // A month with kjsdsbgb rows whose bs is not 0 has its type text extended, so a normal
        // month shows the normal type followed by "+自查".
        TADOQuery c;
        if (ExecIncomeSQL(QStringLiteral("SELECT count(*) FROM kjsdsbgb WHERE kjywrbm = :a AND ffyf = :m AND bs <> 0"), c,
                          true, TDBParams{{kParamA, agent}, {kParamM, r.month}}) &&
            !c.IsEmpty() && c.Fields(0).AsInteger() > 0)
            r.type += QStringLiteral("+自查");
        TADOQuery f;
        if (ExecIncomeSQL(QStringLiteral("SELECT ynse, sjse FROM fkb WHERE kjywrbm = :a AND ffyf = :m AND fklb = 1"), f,
                          true, TDBParams{{kParamA, agent}, {kParamM, r.month}}) &&
            !f.IsEmpty()) {
            r.ynse = f.Fields(0).AsFloat();
            r.sjse = f.Fields(1).AsFloat();
        } else if (sblx == 1) {
            // A correction keeps the month's deduction aside until its own is fed back: the month
            // shows what it declared and paid meanwhile.
            DeductionBeforeCorrection(agent, q.FieldByName(QStringLiteral("wysbh")).AsString(), r.ynse, r.sjse);
        }
        // The batch sums come on top of the declaration's own figures. They have to be added after
        // the block above, because that block assigns the amounts rather than adding to them.
        double ynse2 = 0, sjse2 = 0;
        batchSums(agent, r.month, ynse2, sjse2);
        r.ynse += ynse2;
        r.sjse += sjse2;
        r.sbbz = q.FieldByName(QStringLiteral("sbbz")).AsInteger();
        r.sbfk = q.FieldByName(QStringLiteral("sbfk")).AsInteger();
        r.kkfk = q.FieldByName(QStringLiteral("kkfk")).AsInteger();
        rows << r;
    }

    TADOQuery s;
    // NOT EXISTS leaves out months with any sbzb row, so no month comes twice from the two
    // queries. The `month` limit of the first query does not apply here.
    if (!ExecIncomeSQL(QStringLiteral("SELECT DISTINCT sdyf FROM sbfb fb WHERE kjywrbm = :a AND NOT EXISTS (SELECT 1 "
                                      "FROM sbzb WHERE kjywrbm = :a AND sbyf = fb.sdyf) ORDER BY sdyf DESC"),
                       s, true, TDBParams{{kParamA, agent}}))
        return rows;
    for (s.First(); !s.Eof(); s.Next()) {
        TPastMonthRow r;
        r.month = s.Fields(0).AsString();
        r.type = kTypeSelfCheck;
        // Picks the highest declaration number among the month's batches that are past sbzt 0. If
        // there is none, max() gives NULL, the comparison matches nothing, and the sent time and
        // the states keep their initial values.
        const QString latest = QStringLiteral("(SELECT max(wysbh) FROM sbfb WHERE kjywrbm = :a AND sdyf = :m AND "
                                              "sbzt <> 0)");
        const TDBParams p{{kParamA, agent}, {kParamM, r.month}};
        TADOQuery t;
        if (ExecIncomeSQL(QStringLiteral("SELECT DISTINCT sbsj FROM sbzb WHERE kjywrbm = :a AND wysbh = ") + latest, t,
                          true, p) &&
            !t.IsEmpty())
            r.sent = t.Fields(0).AsString();
        TADOQuery st;
        // The states come from the declaration that carried the batch, found by its number, and
        // only when that declaration has been sent.
        if (ExecIncomeSQL(QStringLiteral("SELECT sbbz, sbfk, kkfk FROM sbzb WHERE kjywrbm = :a AND sbbz = 1 AND wysbh = ") +
                              latest,
                          st, true, p) &&
            !st.IsEmpty()) {
            r.sbbz = st.Fields(0).AsInteger();
            r.sbfk = st.Fields(1).AsInteger();
            r.kkfk = st.Fields(2).AsInteger();
        }
        batchSums(agent, r.month, r.ynse, r.sjse);
        rows << r;
    }
    // Has to come last, since it compares the added months with the rows already in the list.
    appendAddedMonths(agent, rows);
    return rows;
}

QStringList TMainFramePresenter::AddedMonths(const QString& agent)
{
    QString text;
    ReadIniValueStr(gsSysConfigFile, kAddedMonthsSection, agent, QString(), text);
    QStringList months;
    // Blanks, empty parts and repeats are dropped: "202301, 202302,,202301" gives 202301 and
    // 202302. An agent without an entry gives an empty list.
    for (const QString& m : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!months.contains(m.trimmed()))
            months << m.trimmed();
    return months;
}

bool TMainFramePresenter::KeepAddedMonth(const QString& agent, const QString& month)
{
    // The whole list is read and written back, so a month that is already there is not doubled.
    // The result tells whether the write succeeded.
    QStringList months = AddedMonths(agent);
    if (!months.contains(month))
        months << month;
    return WriteIniValueString(gsSysConfigFile, kAddedMonthsSection, agent, months.join(QLatin1Char(',')));
}

void TMainFramePresenter::DropAddedMonth(const QString& agent, const QString& month)
{
    QStringList months = AddedMonths(agent);
    // removeAll returns the number of entries removed; with 0 the file is left alone.
    if (!months.removeAll(month))
        return;
    // The key goes with its last month, so no empty entry stays behind for the agent.
    if (months.isEmpty())
        IniDeleteKey(gsSysConfigFile, kAddedMonthsSection, agent);
    else
        WriteIniValueString(gsSysConfigFile, kAddedMonthsSection, agent, months.join(QLatin1Char(',')));
}

TCurrentMonths TMainFramePresenter::CurrentMonths(const QString& agent, const QString& month)
{
    // Three outcomes follow from the month's state: declared successfully (the open self-checks,
    // or else the calendar month), declared without success yet (no rows, only the declared type),
    // and undeclared (the month with its self-check months and their tax).
    TCurrentMonths result;
    auto add = [&](const QString& ym, const QString& type, double tax = 0) { result.rows << TCurrentMonthRow{ym, type, tax}; };
    // The zeros stand when the month has no declaration or the query fails, and then lead to the
    // undeclared branch with the normal type.
    int sbbz = 0, sblx = 0, sbfk = 0;
    {
        TADOQuery q;
        if (ExecIncomeSQL(QStringLiteral("SELECT sbbz, sblx, sbfk FROM sbzb WHERE kjywrbm = :a AND sbyf = :m ORDER BY "
                                         "wysbh LIMIT 1"),
                          q, true, TDBParams{{kParamA, agent}, {kParamM, month}}) &&
            !q.IsEmpty()) {
            sbbz = q.Fields(0).AsInteger();
            sblx = q.Fields(1).AsInteger();
            sbfk = q.Fields(2).AsInteger();
        }
    }
    // sbfk 3 means the declaration went through. What is left to work on are the batches still at
    // sbzt 0; without any, the list offers the current calendar month as a normal one.
    if (sbbz == 1 && sbfk == 3) {
        TADOQuery q;
        if (ExecIncomeSQL(QStringLiteral("SELECT sdyf FROM sbfb WHERE kjywrbm = :a AND sbyf = :m AND sbzt = 0"), q, true,
                          TDBParams{{kParamA, agent}, {kParamM, month}}))
            for (q.First(); !q.Eof(); q.Next())
                add(q.Fields(0).AsString(), kTypeSelfCheck);
        if (result.rows.isEmpty()) {
            add(GetCurrentYM(), kTypeNormal);
            result.choice = TCurrentMonths::TChoice::CalendarMonth;
        }
        return result;
    }
    // Sent, but without a successful feedback: nothing can be worked on, so the caller gets the
    // choice and the type instead of rows.
    if (sbbz == 1) {
        result.choice = TCurrentMonths::TChoice::Declared;
        result.declaredType = LatestDeclarationType(agent, month);
        return result;
    }
    // The month itself is put first and the earlier self-check months follow, newest first. The
    // correction case below relies on this order.
    QStringList months{month};
    {
        TADOQuery q;
        if (ExecIncomeSQL(QStringLiteral("SELECT DISTINCT sdyf FROM sbfb WHERE kjywrbm = :a AND sbyf = :m AND sdyf < :m "
                                         "ORDER BY sdyf DESC"),
                          q, true, TDBParams{{kParamA, agent}, {kParamM, month}}))
            for (q.First(); !q.Eof(); q.Next())
                months << q.Fields(0).AsString();
    }
    // Runs parallel to `months`: sums.at(i) is the tax of months.at(i).
    QList<double> sums(months.size(), 0.0);
    for (const char* t : kTaxTables) {
        bool failed = false;
        // A failed query skips the remaining months for this table only; the next table starts
        // afresh. What the table had already added stays in the sums.
        for (int i = 0; i < months.size() && !failed; ++i) {
            TADOQuery q;
            // ffyf is the month of the income and zcyf the month it is declared in. With month
            // 202405 and a batch for 202403, the second row sums ffyf 202403 with zcyf 202405.
            if (!ExecIncomeSQL(QStringLiteral("SELECT sum(sjynse) FROM %1 WHERE kjywrbm = :a AND ffyf = :f AND zcyf = :z")
                                   .arg(QLatin1String(t)),
                               q, true,
                               TDBParams{{kParamA, agent}, {QStringLiteral("f"), months.at(i)}, {QStringLiteral("z"), month}})) {
                failed = true;
                break;
            }
            if (!q.IsEmpty() && !q.Fields(0).IsNull())
                sums[i] += q.Fields(0).AsFloat();
        }
    }
    // As the month itself is at index 0, the break for a correction comes before a self-check row
    // has been added.
    for (int i = 0; i < months.size(); ++i) {
        if (months.at(i) != month) {
            add(months.at(i), kTypeSelfCheck, sums.at(i));
            continue;
        }
        if (sblx == 1) {
            add(month, kTypeCorrection, sums.at(i));
            break;   // a month in correction shows that row alone
        }
        // A type other than normal or correction gets an empty text.
        add(month, sblx == 0 ? kTypeNormal : QString(), sums.at(i));
    }
    return result;
}

double TMainFramePresenter::MonthTax(const TRunState& run)
{
    // The tax is matched on the income month and on the month LaterMonth gives for the accounting
    // and income months. Unlike the sums of CurrentMonths, it is also limited to the run's CBBZ.
    const QString work = LaterMonth(run.AccountantYM, run.SDYF);
    double sum = 0;
    for (const char* t : kTaxTables) {
        TADOQuery q;
        // A table whose query fails adds nothing, and the others still count.
        if (ExecIncomeSQL(QStringLiteral("SELECT sum(sjynse) FROM %1 WHERE kjywrbm = :a AND ffyf = :f AND zcyf = :z "
                                         "AND cbbz = :c")
                              .arg(QLatin1String(t)),
                          q, true,
                          TDBParams{{kParamA, run.Agent}, {QStringLiteral("f"), run.SDYF},
                                    {QStringLiteral("z"), work}, {QStringLiteral("c"), run.CBBZ}}) &&
            !q.IsEmpty() && !q.Fields(0).IsNull())
            sum += q.Fields(0).AsFloat();
    }
    return sum;
}

TRunState TMainFramePresenter::TakeChosenRow(const TRunState& run, const QString& month, const QString& type)
{
    // Must come first: for a self-check it sets the mode to 2, 2, and the call below then replaces
    // the type. The state returned is that of the last setter, so the caller does not get one that
    // is already outdated.
    const TRunState taken = TakeCurrentRow(month, type);
    // A self-check chosen beside the month's own declaration works under that declaration's
    // type: the build of the month still checks its regular wages.
    if (type == kTypeSelfCheck)
        return SetDeclarationType(LatestDeclarationType(run.Agent, run.AccountantYM));
    return taken;
}

QString TMainFramePresenter::MonthFeedbackText(const QString& agent, const QString& month)
{
    QString text;
    // The feedback comes first, by ascending fklb, followed by the fkbbg entries from the highest
    // xzcs down. The texts are joined in that order.
    const QString sqls[] = {
        QStringLiteral("SELECT xmlwj, fklb FROM fkb WHERE kjywrbm = :a AND ffyf = :m ORDER BY fklb ASC"),
        QStringLiteral("SELECT xmlwj, fklb FROM fkbbg WHERE kjywrbm = :a AND ffyf = :m ORDER BY xzcs DESC")};
    for (const QString& sql : sqls) {
        TADOQuery q;
        // A failed query does not end the search; the other table can still supply its text.
        if (!ExecIncomeSQL(sql, q, true, TDBParams{{kParamA, agent}, {kParamM, month}}))
            continue;
        // An exception ends the rows of this table only. The text collected so far is kept, and
        // the next table is still read.
        try {
            for (q.First(); !q.Eof(); q.Next()) {
                TDealFKXX fk;
                fk.SetFKLX(q.Fields(1).AsString());
                const QString content = q.Fields(0).AsString();
                // Content in the old format is passed over and adds nothing to the text.
                if (TDealFKXX::CheckISOldVersion(content))
                    continue;
                fk.SetContent(content);
                text += fk.getFKXX();
            }
        } catch (...) {
        }
    }
    return text;
}

bool TMainFramePresenter::CanStartCorrection(const TRunState& run, const QString& month)
{
    // Only the accounting month can be corrected. The checks below then each rule out one
    // obstacle, and a failed query counts as one.
    if (month != run.AccountantYM)
        return false;
    const TDBParams p{{kParamA, run.Agent}, {kParamM, run.AccountantYM}};
    bool ok = false;
    if (!has(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m"), p, ok) || !ok)
        return false;
    // has() gives false on failure as well, so `|| !ok` is needed to keep a failed query from
    // passing as "no self-check declaration".
    if (has(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sblx = 2"), p, ok) || !ok)
        return false;
    // Looks for an exception instead of a match, so that every declaration of the month must be
    // sent and successful. With one at sbfk 3 and another at sbfk 0 the answer is no.
    if (has(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND NOT (sbbz = 1 AND sbfk = 3)"), p,
            ok) ||
        !ok)
        return false;
    // Every batch declared with this month must have reached sbzt 2; a month without batches
    // passes. `ok` is read after has() has set it, which the left-to-right order of && guarantees.
    return !has(QStringLiteral("SELECT 1 FROM sbfb WHERE kjywrbm = :a AND sbyf = :m AND sbzt <> 2"), p, ok) && ok;
}

// Checks a list of rules in order; the first one that finds a row refuses and supplies the text
// for `why`. `why` may be null.
bool TMainFramePresenter::CanStartSelfCheck(const TRunState& run, const QString& month, QString* why)
{
    auto refuse = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Text comparison of "YYYYMM" values: with 202405 as the accounting month, 202404 passes,
    // while 202405 and later are refused.
    if (!(month < run.AccountantYM))
        return refuse(QStringLiteral("只能对%1以前的所得月份启动自查申报！").arg(GetCNYM(run.AccountantYM)));
    const QString failed = QStringLiteral("查询申报情况出错，不能启动自查申报！");
    const QString current = GetCNYM(run.AccountantYM);
    const QString chosen = GetCNYM(month);
    const TDBParams p{{kParamA, run.Agent}, {kParamM, run.AccountantYM}};
    bool ok = false;
    // One obstacle: the statement gives a row when it applies, and `reason` is what the user then
    // reads.
    struct Rule {
        QString sql;
        TDBParams params;
        QString reason;
    };
    // The first three rules concern the accounting month, the fourth a batch already open for the
    // chosen month, the last two the chosen month itself. The order decides which reason appears
    // when several apply. A chosen month without a declaration passes the sbfk rule, as there is
    // no row to object to.
    const Rule rules[] = {
        {QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sblx = 1"), p,
         QStringLiteral("%1已进行修正申报，不能再启动自查申报！").arg(current)},
        {QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sbbz = 1 AND sbfk = 0"), p,
         QStringLiteral("%1的申报尚未获取反馈，请先获取反馈！").arg(current)},
        {QStringLiteral("SELECT 1 FROM sbfb WHERE kjywrbm = :a AND sbyf = :m AND sbzt = 1"), p,
         QStringLiteral("已申报的自查申报尚未获取反馈，请先获取反馈！")},
        {QStringLiteral("SELECT 1 FROM sbfb WHERE kjywrbm = :a AND sbyf = :m AND sdyf = :s AND sbzt = 0"),
         TDBParams{{kParamA, run.Agent}, {kParamM, run.AccountantYM}, {QStringLiteral("s"), month}},
         QStringLiteral("%1的自查申报已经启动！").arg(chosen)},
        {QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sbfk <> 3"),
         TDBParams{{kParamA, run.Agent}, {kParamM, month}},
         QStringLiteral("%1的申报尚未全部申报成功，不能启动自查申报！").arg(chosen)},
        {QStringLiteral("SELECT 1 FROM blxxb WHERE kjywrbm = :a AND blqsyf <= :m AND blzzyf >= :m"),
         TDBParams{{kParamA, run.Agent}, {kParamM, month}},
         QStringLiteral("%1是历史数据补录月份，不能启动自查申报！").arg(chosen)},
    };
    for (const Rule& r : rules) {
        if (has(r.sql, r.params, ok))
            return refuse(r.reason);
        // Tested after each rule, because a failed query would otherwise look like a rule that
        // does not apply.
        if (!ok)
            return refuse(failed);
    }
    // Clears a reason left in the caller's string from an earlier call.
    if (why)
        why->clear();
    return true;
}

bool TMainFramePresenter::CanCancel(const TRunState& run, const QString& month)
{
    const QString& agent = run.Agent;
    const TDBParams p{{kParamA, agent}, {kParamM, run.AccountantYM}};
    const TDBParams any{{kParamA, agent}};
    bool ok = false;
    // For the accounting month two things are needed: no self-check declaration in it, and an
    // undeclared declaration of the agent. The second query is not tied to a month.
    if (month == run.AccountantYM) {
        if (has(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sblx = 2"), p, ok) || !ok)
            return false;
        return has(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbbz = 0"), any, ok);
    }
    // For an earlier month a correction in the accounting month rules cancelling out. Otherwise an
    // undeclared declaration of the agent is enough, or an open batch for just this income month.
    if (month < run.AccountantYM) {
        if (has(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sblx = 1"), p, ok) || !ok)
            return false;
        if (has(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbbz = 0"), any, ok))
            return true;
        // Separates a failed query from an empty one, so that the batches are looked at only when
        // it is certain that no undeclared declaration exists.
        if (!ok)
            return false;
        return has(QStringLiteral("SELECT 1 FROM sbfb WHERE kjywrbm = :a AND sbzt = 0 AND sdyf = :s"),
                   TDBParams{{kParamA, agent}, {QStringLiteral("s"), month}}, ok);
    }
    return false;
}

TXzZcSwitch TMainFramePresenter::XzZcSwitch()
{
    const QString on = ReadSysConfigSwitch(QStringLiteral("CanUseXzZc"), QStringLiteral("1"));
    if (on == QLatin1String("1"))
        return {true, QString()};
    // "0" says why with the tax office's message; any other value refuses without a word.
    return {false, on == QLatin1String("0")
                       ? ReadSysConfigSwitch(QStringLiteral("CanUseXzZcMsg"), QStringLiteral("征管暂不支持此功能"))
                       : QString()};
}

// Offers at most one of the three buttons, in the order correction, self-check, cancel. The
// self-check is tested in every case, as the same call fills its hint; the hint therefore also
// explains a refusal when cancel is offered instead.
TPastRowButtons TMainFramePresenter::PastRowButtons(const TRunState& run, const QString& month)
{
    TPastRowButtons b;
    b.correction = CanStartCorrection(run, month);
    const bool selfCheck = CanStartSelfCheck(run, month, &b.selfCheckHint);
    // (a correction is of the accounting month, which never offers a self-check)
    if (b.correction)
        return b;
    b.selfCheck = selfCheck;
    if (!b.selfCheck)
        b.cancel = CanCancel(run, month);
    return b;
}

TRunState TMainFramePresenter::TakeCurrentRow(const QString& month, const QString& type)
{
    // The income month is set first, then the mode: 0, 0 for normal, 0, 1 for a correction and 2,
    // 2 for a self-check. Each setter returns the state after its change, so the last one's result
    // is passed on. With an unknown type only the month changes.
    const TRunState taken = SetIncomeMonth(month);
    if (type == kTypeNormal)
        return SetDeclarationMode(0, 0);
    if (type == kTypeCorrection)
        return SetDeclarationMode(0, 1);
    if (type == kTypeSelfCheck)
        return SetDeclarationMode(2, 2);
    return taken;
}

bool TMainFramePresenter::BalloonTipWanted(const QString& agent)
{
    // Wanted only with at least 1500 wage rows spread over at least 12 different income months:
    // 1500 rows in 12 months pass, 1499 rows or 11 months do not. The months are counted only when
    // the rows suffice, and a failed query means no tip.
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT count(1) FROM zcgzxjmxb WHERE kjywrbm = :a"), q, true,
                       TDBParams{{kParamA, agent}}) ||
        q.IsEmpty() || q.Fields(0).AsInteger() < 1500)
        return false;
    TADOQuery months;
    if (!ExecIncomeSQL(QStringLiteral("SELECT count(DISTINCT ffyf) FROM zcgzxjmxb WHERE kjywrbm = :a"), months, true,
                       TDBParams{{kParamA, agent}}) ||
        months.IsEmpty() || months.Fields(0).AsInteger() <= 11)
        return false;
    return true;
}

}  // namespace Quenda
