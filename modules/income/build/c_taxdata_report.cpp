// The build itself: the agent's own rows, stamping and copying the changed detail rows into the
// withholding report, the declaration bookkeeping and the summary.
#include "c_taxdata_build.h"

#include <algorithm>

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Kestrine.h"
#include "Vashel.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_DataVO.h"
#include "f_GlobalDefine.h"
#include "f_Hxxx.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <unordered_set>

namespace {

// Parameter names shared by the statements below: `:a` takes the agent, `:n` the current
// declaration number and `:w` the working month. The statement texts spell the same letters after
// the colon, so a change here has to be made in those texts as well. The build month itself,
// month_, goes in under other names, such as `:m`.
const QString kA = QStringLiteral("a");
const QString kN = QStringLiteral("n");
const QString kW = QStringLiteral("w");

// The report's columns in the order of the insert.
const char* const kReportColumns =
    "kjywrbm, wysbh, nsrxm, zzlx, zzhm, sdxm, ffyf, qsrq, zzrq, sre, ylbx, ylobx, sybx, zfgjj, qtmssd, msxmhj, bzssd, "
    "fykcbz, zykcdjze, ynssde, sl, sskcs, ynse, jmse, sjynse, bs, yxkcsy, bz";

// std::nearbyint follows the current rounding mode, which is half to even unless something changed
// it: 2.5 gives 2 and 3.5 gives 4. It places the progress bar during a block copy, so a tie can
// shift the bar by no more than one step.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

// Amounts pass through here both when a summary row is written and when it is added to its group
// total, so a total is the sum of the rounded rows an operator sees, not of the raw sums behind
// them.
double cents(double v)
{
    return RoundByKind(2, v);
}

// The rates of an item's bracket table in force in a month (percent); none when the tax library
// has no table.
QList<int> bracketRates(const QString& month)
{
    // The library answers with one text whose `sl` value holds a rate per line. The split takes a
    // carriage return and line feed as one break, so "0\r\n3\r\n45" gives 0, 3 and 45, and a line
    // that is no whole number is dropped. An empty list is also the sign of failure, and
    // writeWageSummary refuses to write on it.
    QList<int> rates;
    QString answer;
    if (!get_jsgs_sl(month, QStringLiteral("0101"), answer))
        return rates;
    QString sl = GetFuncParamsValue(answer, QStringLiteral("sl"));
    for (const QString& line : sl.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int r = line.trimmed().toInt(&ok);
        if (ok)
            rates.append(r);
    }
    return rates;
}

}  // namespace

// ---- Statement texts ------------------------------------------------------------------------

QString TTaxDataBuildProcess::CopyStatement(int kind, bool normal, int dbType)
{
    // A kind without a description, or with a description that has no income expression, has no
    // copy and gives an empty text.
    const TBuildKindDesc* d = BuildKindDesc(kind);
    if (!d || d->income.isEmpty())
        return QString();
    const bool oracle = dbType == dbtOracle;
    // The insert list and the select list are matched by position. xm fills nsrxm and cbbz fills
    // bs, while the kind's income, tax and tail texts fill sre to ynssde, ynse with jmse, and
    // yxkcsy with bz. A column added to one list has to be added at the same place in the other
    // and in each kind's texts. Oracle takes the id from a sequence, so both lists begin with it
    // there.
    QString sql = QStringLiteral("INSERT INTO kjsdsbgb (") + QLatin1String(oracle ? "id, " : "") +
                  QLatin1String(kReportColumns) + QStringLiteral(") SELECT ") +
                  QLatin1String(oracle ? "SEQ_KJSDSBGB.NEXTVAL, " : "") +
                  QStringLiteral("kjywrbm, wysbh, xm, zzlx, zzhm, sdxm, ffyf, qsrq, zzrq, ") + d->income +
                  QStringLiteral(", sl, sskcs, ") + d->tax + QStringLiteral(", sjynse, cbbz, ") +
                  d->tail + QStringLiteral(" FROM ") + d->table +
                  QStringLiteral(" WHERE kjywrbm = :a AND wysbh = :n AND ");
    // The adjustment copy has no ID range, even for a kind whose normal rows go in blocks.
    // CopyToReport therefore binds just the agent and the number for it.
    if (!normal)
        return sql + QStringLiteral("cbbz <> 0");
    sql += QStringLiteral("cbbz = 0");
    // The range leaves out its lower end and takes in its upper end. With each block starting at
    // the last ID of the one before, no row is copied twice and none between two blocks is
    // skipped.
    if (d->blocks)
        sql += QStringLiteral(" AND ID > :lo AND ID <= :hi");
    return sql;
}

// The last ID of the next block of the number's rows, read over the number's index alone: a
// block may hold adjustment rows, which its copy leaves to the adjustment copy.
QString TTaxDataBuildProcess::BlockKeyStatement(const QString& table, int dbType)
{
    if (dbType == dbtOracle)
        return QStringLiteral("select max(id) as max_id from (select ID FROM %1 WHERE kjywrbm = :a AND wysbh = :n AND "
                              "id > :lo AND rownum <= :b ORDER BY id ASC) t")
            .arg(table);
    if (dbType == dbtSQLServer)
        return QStringLiteral("select max(id) as max_id from (select top (:b) ID FROM %1 WHERE kjywrbm = :a AND "
                              "wysbh = :n AND id > :lo ORDER BY id ASC) t")
            .arg(table);
    // The inner select picks the next rows in ID order and the outer one takes the highest of
    // them. With IDs 3, 7, 9 and 12, a lower end of 3 and a block of 2, the answer is 9. When no
    // row is left, max still returns one row holding NULL, and CopyToReport ends its loop on that.
    return QStringLiteral("select max(id) as max_id from (select ID FROM %1 WHERE kjywrbm = :a AND wysbh = :n AND "
                          "id > :lo ORDER BY id ASC LIMIT :b) t")
        .arg(table);
}

// ---- Pending rows, deletes, stamps ----------------------------------------------------------

// The rows that still belong to the earlier declared number stay out; rows without any number
// are pending too.
QString TTaxDataBuildProcess::pendingExclusion(TDBParams& params) const
{
    if (earlier_.isEmpty())
        return QString();
    // The value is bound only together with the clause that uses it, so the parameter list and the
    // statement text stay in step when there is no earlier number.
    params.append({QStringLiteral("e"), earlier_});
    // In SQL a comparison with NULL is not true, so `wysbh <> :e` alone would drop the rows that
    // have no number yet, and those are the newly entered ones.
    return QStringLiteral(" AND (wysbh IS NULL OR wysbh = '' OR wysbh <> :e)");
}

// The answer chooses the path of a category: with pending rows it is stamped, copied and booked,
// without them its report rows and its booking are removed. Detail rows that already carry the
// current number count as pending, which is why a rebuild copies them again.
bool TTaxDataBuildProcess::HasPendingRows(int kind)
{
    TDBParams p{{kA, agent_}};
    QString sql;
    switch (kind) {
    case bkAgent:
        // UpdateAgentRow sets gxbz to 1 and stampRows sets it back to 0, so the agent's row is
        // pending from a change until the build that takes it in.
        sql = QStringLiteral("select 1 from KJYWRXXB where kjywrbm = :a and gxbz = 1");
        break;
    case bkTaxpayers:
    case bkForeigners:
        // This test is wider than the one in stampRows, which also asks for the change mark and
        // the month. A category whose rows are all unmarked is still pending here and stays
        // booked, although the stamp then changes no row.
        sql = QStringLiteral("select 1 from %1 where kjywrbm = :a and nsrzt <> 3 and scbz = 0 and drbz = 1")
                  .arg(QLatin1String(kind == bkTaxpayers ? "NSRJCXXZB" : "WJRYJCXXB"));
        sql += pendingExclusion(p);
        break;
    case bkReport:
        sql = QStringLiteral("select 1 from KJSDSBGB where kjywrbm = :a") + pendingExclusion(p);
        break;
    default: {
        const TBuildKindDesc* d = BuildKindDesc(kind);
        if (!d)
            return false;
        // Detail rows belong to a working month through zcyf. stampRows and the count in
        // CopyToReport use the same month, so the three look at the same set of rows.
        p.append({kW, workMonth_});
        sql = QStringLiteral("select 1 from %1 where kjywrbm = :a and zcyf = :w").arg(d->table) +
              pendingExclusion(p);
    }
    }
    // Pending means at least one row: the first one found answers.
    bool found = false;
    return exists(sql + QStringLiteral(" LIMIT 1"), p, found) && found;
}

// Takes the number's earlier copy of a kind out of the report, so that CopyToReport does not put
// the same rows in a second time. For bkReport no item filter is added and the number loses its
// whole report. On failure the progress goes to 100, as it does wherever the build stops early.
bool TTaxDataBuildProcess::DeleteReportRows(int step, TProgressPos& position, int kind)
{
    // The number had no report rows when the build began, so there is no earlier copy to delete.
    // The progress still moves by the full step, and the bar runs the same way as in a rebuild.
    if (!numberHasReport_ && kind != bkReport) {
        position += step;
        return true;
    }
    TDBParams p{{kA, agent_}, {kN, current_}};
    QString filter;
    if (kind != bkReport) {
        const TBuildKindDesc* d = BuildKindDesc(kind);
        if (!d)
            return false;
        QStringList places;
        // One placeholder is made per item, so two items give `sdxm IN (:i0, :i1)`, with the
        // values bound under the same names.
        for (int i = 0; i < d->items.size(); ++i) {
            places << QStringLiteral(":i%1").arg(i);
            p.append({QStringLiteral("i%1").arg(i), d->items[i]});
        }
        filter = QStringLiteral(" AND sdxm IN (") + places.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (!exec(QStringLiteral("DELETE FROM KJSDSBGB WHERE kjywrbm = :a AND wysbh = :n") + filter, p)) {
        position = 100;
        return false;
    }
    position += step;
    return true;
}

// Gives the numbers as a quoted, comma-separated list such as 'A1','A2', ready to stand inside an
// IN clause. stampRows puts this text straight into its statement without binding it, so each
// number has to go through DBQuoted first. When no number is declared the text is empty.
QString TTaxDataBuildProcess::GetDeclaredNumbers(const QString& agent, const QString& month)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sbbz = 1 ORDER BY "
                                     "wysbh ASC"),
                      q, true, TDBParams{{kA, agent}, {QStringLiteral("m"), month}}))
        return QString();
    QStringList numbers;
    for (q.First(); !q.Eof(); q.Next())
        numbers << DBQuoted(q.FieldByName(QStringLiteral("wysbh")).AsString());
    if (numbers.isEmpty() || numbers.first() == QLatin1String("''"))
        return QString();
    return numbers.join(QLatin1Char(','));
}

// Clears the change mark and, except for the agent's own row, writes the current number into the
// rows. It has to run before CopyToReport, because the copy finds its rows by that number: rows
// left unstamped would be missing from the report.
bool TTaxDataBuildProcess::stampRows(int kind)
{
    // Rows of a declared number (the earlier one, or any declared one of the month) keep it.
    const QString declared = GetDeclaredNumbers(agent_, workMonth_);
    QStringList kept;
    if (!earlier_.isEmpty()) kept << DBQuoted(earlier_);
    if (!declared.isEmpty()) kept << declared;
    // An earlier number A1 with declared numbers A1 and A2 gives `not in ('A1','A1','A2')`; the
    // repeat does no harm. Rows without a number need their own test, since NULL is never "not in"
    // a list. When there is nothing to keep, no clause is added at all.
    const QString y = kept.isEmpty() ? QString()
                                     : QStringLiteral(" and (wysbh is null or wysbh = '' or wysbh not in (") +
                                           kept.join(QLatin1Char(',')) + QStringLiteral("))");
    TDBParams p{{kN, current_}, {kA, agent_}};
    QString sql;
    switch (kind) {
    case bkAgent:
        // The agent's row takes no declaration number, so this case replaces the parameter list
        // with one that has no `:n`.
        sql = QStringLiteral("update KJYWRXXB set gxbz = 0 where kjywrbm = :a and gxbz = 1");
        p = TDBParams{{kA, agent_}};
        break;
    case bkTaxpayers:
    case bkForeigners:
        // A taxpayer is stamped when the build month lies from sdyf to bdyf, or when dqyf equals
        // gsDQYF. The month texts compare in time order because year comes before month: 200712 is
        // below 200801. The month here is month_, not the working month the detail kinds use.
        sql = QStringLiteral("update %1 set gxbz = 0, wysbh = :n where kjywrbm = :a and gxbz = 1 and drbz = 1 and "
                             "nsrzt <> 3 and ((sdyf <= :m and bdyf >= :m) or (dqyf = :d))")
                  .arg(QLatin1String(kind == bkTaxpayers ? "NSRJCXXZB" : "WJRYJCXXB")) +
              y;
        p.append({QStringLiteral("m"), month_});
        p.append({QStringLiteral("d"), gsDQYF});
        break;
    default: {
        const TBuildKindDesc* d = BuildKindDesc(kind);
        if (!d)
            return false;
        // The rows of the working month: the same month the pending count and the copy take.
        // Rows that already carry the number without a mark (a rebuild's unchanged rows) are
        // left as they are: writing the same values again would only rewrite them and their
        // number's index entries.
        sql = QStringLiteral("update %1 set gxbz = 0, wysbh = :n where kjywrbm = :a and zcyf = :w and "
                             "(gxbz IS NOT 0 OR wysbh IS NOT :n COLLATE BINARY)")
                  .arg(d->table) +
              y;
        p.append({kW, workMonth_});
    }
    }
    return exec(sql, p);
}

// A month counts as self-check when a declaration of it has sblx 2, whatever its state, or when a
// declared one has sbfk 3. The second query runs only when the first finds nothing. For such a
// month CopyToReport leaves the normal rows out of the report.
bool TTaxDataBuildProcess::IsSelfCheckMonth(const QString& agent, const QString& month)
{
    TADOQuery q;
    const TDBParams p{{kA, agent}, {QStringLiteral("m"), month}};
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sblx = 2"), q, true, p))
        return false;
    if (!q.IsEmpty())
        return true;
    return ExecADOQuery(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sbbz = 1 AND sbfk = 3"), q,
                        true, p)
           && !q.IsEmpty();
}

// Copies the rows stampRows has numbered: first the normal ones with cbbz 0, in blocks where the
// kind asks for it, then the adjustment rows. hasData and reportNeeded are only ever raised here,
// never cleared; a kind without rows succeeds and leaves both as the kinds before it set them.
bool TTaxDataBuildProcess::CopyToReport(TProgressPos& position, int kind, bool& hasData, bool& reportNeeded)
{
    const TBuildKindDesc* d = BuildKindDesc(kind);
    if (!d)
        return false;
    const QString& table = d->table;
    const bool selfCheck = IsSelfCheckMonth(agent_, workMonth_);
    TDBParams cp{{kA, agent_}, {kW, workMonth_}};
    // This count decides whether there is anything to copy and how many blocks the progress is
    // divided by. It does not end the block loop, which follows the number's rows and not the
    // month's.
    QString countSql = QStringLiteral("select count(*) as count1 from %1 where kjywrbm = :a and zcyf = :w").arg(table) +
                       pendingExclusion(cp);
    // A self-check month copies the rows with cbbz not 0 alone: the count takes the same rows.
    if (selfCheck)
        countSql += QStringLiteral(" AND cbbz <> 0");
    int total = 0;
    if (!count(countSql, cp, total))
        return false;
    if (total == 0)
        return true;
    hasData = true;
    reportNeeded = true;
    // A block size of zero or less would divide by zero in the next step, so 5000 stands in for
    // it.
    const int block = giBlock > 0 ? giBlock : 5000;
    // Rounds up: 12000 rows in blocks of 5000 make 3, and 10000 make 2.
    const int blocks = total / block + (total % block ? 1 : 0);
    const TDBParams key{{kA, agent_}, {kN, current_}};
    qint64 copied = 0;   // normal rows copied
    if (!selfCheck) {
        const int start = position;
        if (d->blocks) {
            // The lower end is left out of the range, so starting at 0 takes in the rows whose ID
            // is 1 or more.
            qint64 previous = 0;
            // Until no row of the number is left: the count above is of the month's rows, and
            // rows the number already carried would otherwise be left out of the report.
            for (int i = 1;; ++i) {
                TDBParams bp = key;
                bp.append({QStringLiteral("lo"), previous});
                bp.append({QStringLiteral("b"), block});
                if (!ExecIncomeSQL(BlockKeyStatement(table, gdtLocalDBType), query_, true, bp))
                    return false;
                const TField f = query_.FieldByName(QStringLiteral("max_id"));
                if (query_.IsEmpty() || f.IsNull())
                    break;
                const qint64 last = f.AsLargeInt();
                TDBParams ip = key;
                ip.append({QStringLiteral("lo"), previous});
                ip.append({QStringLiteral("hi"), last});
                int rows = 0;
                // A block may insert fewer rows than it spans, because adjustment rows inside its
                // ID range are left for the second copy. The running sum therefore adds the
                // inserted rows and not the block size.
                if (!exec(CopyStatement(kind, true, gdtLocalDBType), ip, &rows)) {
                    position = 100;
                    return false;
                }
                copied += rows;
                // The weight is shared out over the estimated blocks: a weight of 10 over 3 blocks
                // puts the bar at 3, 7 and 10 past the start. The loop can run for more blocks
                // than were estimated, and the min keeps the bar from going beyond the kind's
                // share.
                position = start + roundHalfEven(double(d->copyWeight) * std::min(i, blocks) / blocks);
                previous = last;
            }
        } else {
            int rows = 0;
            if (!exec(CopyStatement(kind, true, gdtLocalDBType), key, &rows)) {
                position = 100;
                return false;
            }
            copied += rows;
            position = start + d->copyWeight;
        }
        // When the normal rows were all the rows of the number, no row is left for the
        // adjustment copy; the number's index counts them without reading a row.
        int numbered = 0;
        const QString numberedSql =
            QStringLiteral("SELECT count(*) AS count1 FROM %1 WHERE kjywrbm = :a AND wysbh = :n").arg(table);
        // If 815 rows carry the number and 812 were copied, three rows remain and the adjustment
        // copy runs; if all 815 were copied it is skipped. When this count fails, the code simply
        // goes on to that copy, which inserts nothing where there are no adjustment rows.
        if (copied > 0 && count(numberedSql, key, numbered) && numbered == copied)
            return true;
    }
    // In a self-check month this is the only copy that runs, as the branch for the normal rows
    // above is passed over.
    if (!exec(CopyStatement(kind, false, gdtLocalDBType), key)) {
        position = 100;
        return false;
    }
    return true;
}

// Has to run before BuildCategory asks for pending rows: if zero bonuses were all the month had,
// the kind is then found empty and loses its booking instead of being copied. It looks before it
// deletes, so the operator is told of a clean-up only when there was something to clean.
bool TTaxDataBuildProcess::ClearZeroBonusRows(QStringList& messages)
{
    // Zero bonuses of this month's undeclared rows, and zero-income bonus rows of this report.
    const TDBParams bp{{kA, agent_}, {kW, workMonth_}};
    const QString bonus = QStringLiteral(
        "from qnycxsr where kjywrbm = :a and zcyf = :w and JJE = 0 and (wysbh is null or wysbh = '' or wysbh not in "
        "(select wysbh from sbzb where kjywrbm = :a and sbbz = 1))");
    const TDBParams rp{{kA, agent_}, {kN, current_}, {QStringLiteral("x"), QStringLiteral("0103")}};
    const QString report = QStringLiteral("from kjsdsbgb where kjywrbm = :a and wysbh = :n and SRE = 0 and SDXM = :x");
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("select 1 ") + bonus + QStringLiteral(" LIMIT 1"), q, true, bp))
        return false;
    bool found = !q.IsEmpty();
    // A number that had no report rows at the start of the build has none for this search to find,
    // so the query is saved.
    if (!found && numberHasReport_) {
        if (!ExecADOQuery(QStringLiteral("select 1 ") + report + QStringLiteral(" LIMIT 1"), q, true, rp))
            return false;
        found = !q.IsEmpty();
    }
    if (!found)
        return true;
    // Both deletes run as soon as either search found a row. A delete that matches nothing is no
    // failure.
    if (!ExecADOQuery(QStringLiteral("delete ") + bonus, q, false, bp)
        || !ExecADOQuery(QStringLiteral("delete ") + report, q, false, rp))
        return false;
    messages << QStringLiteral("全年一次性奖金为0的记录已被系统自动清理！");
    return true;
}

// ---- The build ------------------------------------------------------------------------------

bool TTaxDataBuildProcess::BuildCategory(const TBuildKindDesc& kind, TProgressPos& position, QStringList& messages,
                                         bool& reportNeeded, bool& error, bool& hasData)
{
    // The steps of one detail kind in the order they depend on: the old report rows go first, then
    // the rows are stamped, copied by their stamp, and the category is booked. A false answer
    // makes Build return Failed without a commit, so a kind stopped half-way needs no undoing
    // here.
    const QString& caption = kind.caption;
    if (kind.kind == bkAnnualBonus && !ClearZeroBonusRows(messages)) {
        messages << GetErrMsgByCode(6314054, caption);
        return false;
    }
    // Without pending rows the kind has left the declaration. What an earlier build put into the
    // report is deleted and the category is unbooked, and with the last category the declaration's
    // master row goes too.
    if (!HasPendingRows(kind.kind)) {
        if (!DeleteReportRows(kind.deleteStep, position, kind.kind)) {
            messages << GetErrMsgByCode(6314054, caption);
            return false;
        }
        if (!recordCategory(kind.kind, 2)) {
            messages << GetErrMsgByCode(6314048, caption);
            return false;
        }
        return true;
    }
    if (!DeleteReportRows(kind.deleteStep, position, kind.kind)) {
        messages << GetErrMsgByCode(6314054, caption);
        return false;
    }
    if (!stampRows(kind.kind)) {
        messages << GetErrMsgByCode(6314048, caption);
        return false;
    }
    // A failed copy is remembered and not returned at once; the booking below still runs, and the
    // test of `error` at the end turns the kind into a failure.
    if (!CopyToReport(position, kind.kind, hasData, reportNeeded)) {
        messages << GetErrMsgByCode(6314048, caption);
        error = true;
    }
    if (!recordCategory(kind.kind, 0)) {
        messages << GetErrMsgByCode(6314048, caption);
        return false;
    }
    if (!hasData && !recordCategory(kind.kind, 2)) {
        messages << GetErrMsgByCode(6314048, caption);
        return false;
    }
    if (error) {
        messages << GetErrMsgByCode(6314048, caption);
        return false;
    }
    return true;
}

// Runs the whole build on one transaction. The order matters: the agent's data before the base
// categories, those before the detail kinds, and the summary last, since it is calculated from the
// report rows the kinds have copied. Failures add their text to the messages; an exception is
// caught and answered with Failed.
TBuildResult TTaxDataBuildProcess::Build(QStringList& messages, TProgressText& progress, TProgressPos& position)
{
    // These three are shared by the kinds. hasData decides between Built and NothingToBuild,
    // reportNeeded whether the report is booked again, and error carries a failed copy to the end
    // of its kind.
    bool hasData = false, reportNeeded = false, error = false;
    TDBTransaction tran;
    try {
        if (!tran.Started()) {
            messages << DBLastError();
            position = 100;
            return TBuildResult::Failed;
        }
        // Read once inside the transaction; when it cannot be read the deletes run as before.
        bool numbered = true;
        // `numbered` is read only when the query succeeded. Rows found and a query that failed
        // both give true, and then the deletes run; false needs a clear answer that the number has
        // no report rows.
        numberHasReport_ = !exists(QStringLiteral("SELECT 1 FROM KJSDSBGB WHERE kjywrbm = :a AND wysbh = :n LIMIT 1"),
                                   TDBParams{{kA, agent_}, {kN, current_}}, numbered)
                           || numbered;
        // What receipts were printed for: a rebuilt row that shows the same keeps its mark.
        QList<TPrintedRow> printed;
        // This has to come before the detail kinds, because DeleteReportRows removes the very rows
        // that carry the print marks.
        if (!readPrintedRows(printed)) {
            messages << DBLastError();
            position = 100;
            return TBuildResult::Failed;
        }
        progress = QStringLiteral("正在保存扣缴义务人基础信息");
        // It marks the agent's row as changed when the host has new registration data, and the
        // loop over the base categories looks for that mark. Run after the loop, the change would
        // wait for the next build.
        if (!UpdateAgentData(messages))
            return TBuildResult::Failed;

        // The base categories: the agent, the taxpayers, the foreigners.
        struct Base {
            int kind, category, position;
            const char* progress;
            const char* caption;
        };
        // The three numbers are kind, declaration category and progress position. The agent has no
        // progress text, so for it both the text set above and the position stay as they are.
        static const Base bases[] = {
            {bkAgent, 1, 0, nullptr, "扣缴义务人基础信息"},
            {bkTaxpayers, 2, 3, "正在保存纳税人基础信息", "纳税人基础信息"},
            {bkForeigners, 20, 7, "正在保存外籍人员基础信息", "外籍人员基础信息"},
        };
        for (const Base& b : bases) {
            if (b.progress) {
                position = b.position;
                progress = QString::fromUtf8(b.progress);
            }
            // A category without its update flag is left alone, with its rows and its booking as
            // an earlier build left them.
            if (!flag(b.category))
                continue;
            bool failed = false;
            // A base category has no rows in the report, so stamping and booking are all it needs.
            // One changed taxpayer is enough to set hasData, and the build then counts as Built
            // even if no income row was copied.
            if (HasPendingRows(b.kind)) {
                hasData = true;
                failed = !stampRows(b.kind) || !recordCategory(b.kind, 0);
            } else {
                failed = !recordCategory(b.kind, 2);
            }
            if (failed) {
                messages << GetErrMsgByCode(6314048, QString::fromUtf8(b.caption));
                return TBuildResult::Failed;
            }
        }

        position = 10;
        for (const TBuildKindDesc& k : BuildKinds()) {
            progress = k.progress;
            if (flag(k.category) && !BuildCategory(k, position, messages, reportNeeded, error, hasData))
                return TBuildResult::Failed;
            // The position is set to a fixed value after each kind, so a kind that was skipped
            // moves the bar as well and rounding inside a kind does not add up.
            position = k.positionAfter;
            // Runs for skipped kinds too, and while the transaction is still open: what it sees is
            // not committed yet.
            if (OnKindBuilt)
                OnKindBuilt(k.kind);
        }

        // Runs after the last kind, when the report rows are complete, and before the commit, so
        // that the new rows and their marks become visible together.
        if (!keepPrintMarks(printed)) {
            messages << DBLastError();
            position = 100;
            return TBuildResult::Failed;
        }

        position = 97;
        QString summaryMessage;
        bool summarised = false;
        // Three cases. Rows copied in this build book the report and write the summary. With none
        // copied but report rows outside the earlier number still there, the summary is written
        // again from them. With neither, the report is unbooked, and mode 2 clears the summary and
        // its booking.
        if (reportNeeded) {
            if (!recordCategory(bkReport, 0)) {
                messages << GetErrMsgByCode(6314048, QStringLiteral("扣缴所得税报告表"));
                return TBuildResult::Failed;
            }
            progress = QStringLiteral("正在保存扣缴所得税报告表数据");
            summarised = BuildSummary(summaryMessage, 0);
        } else if (HasPendingRows(bkReport)) {
            summarised = BuildSummary(summaryMessage, 0);
        } else {
            if (!recordCategory(bkReport, 2)) {
                messages << GetErrMsgByCode(6314048, QStringLiteral("扣缴所得税报告表"));
                return TBuildResult::Failed;
            }
            summarised = BuildSummary(summaryMessage, 2);
        }
        // Writing the summary rows can fail without a text of its own; an empty message is not
        // passed on, so the operator gets no blank line.
        if (!summarised) {
            if (!summaryMessage.isEmpty())
                messages << summaryMessage;
            return TBuildResult::Failed;
        }
        // Up to this point nothing is final. A refused commit is reported like any other failure,
        // with the database's own message.
        if (!tran.Commit()) {
            messages << DBLastError();
            position = 100;
            return TBuildResult::Failed;
        }
        position = 100;
        return hasData ? TBuildResult::Built : TBuildResult::NothingToBuild;
    } catch (...) {
        position = 100;
        return TBuildResult::Failed;
    }
}

std::ostream& operator<<(std::ostream& os, TBuildResult r)
{
    switch (r) {
    case TBuildResult::Built: return os << "Built";
    case TBuildResult::Failed: return os << "Failed";
    case TBuildResult::NothingToBuild: return os << "NothingToBuild";
    }
    // Reached for a value outside the named results, for example one made by a cast: 7 prints as
    // TBuildResult(7).
    return os << "TBuildResult(" << static_cast<int>(r) << ")";
}

// Takes one agent and month through the checks and, if none refuses, through Build. The checks
// form one chain, so the first that refuses ends it and the operator gets a single reason. The
// outcome is the return value; rec receives the message text.
bool TTaxDataBuildProcess::Run(const QString& agent, const QString& month, TShareMemRec& rec, TProgressText& progress,
                               TProgressPos& position)
{
    // Surrounding blanks are cut because both values go into the statements as they are, where
    // "200801 " would not match 200801 as text.
    agent_ = agent.trimmed();
    month_ = month.trimmed();
    QStringList list;
    progress = QStringLiteral("正在校验申报总表状态");
    bool built = false;
    int state = 0;
    QString current, earlier;
    // The state has to be read first, since the last two tests of the chain depend on it. State 3
    // is refused, states 1, 2 and 4 are built, and another value builds nothing and adds no
    // message.
    if (!GetDeclareState(agent_, month_, state, current, earlier))
        list << GetErrMsgByCode(6314003);
    else if (IsMonthClosed(agent_, month_))
        list << GetErrMsgByCode(6314076);
    else if (HasZeroRateAnnuity(agent_, month_))
        list << QStringLiteral("本月存在应纳税所得额不为0而税率为0%的企业年金，无法生成申报数据。");
    else if (state == 3)
        list << GetErrMsgByCode(6314005);
    else if (state == 1 || state == 2 || state == 4) {
        const TBuildResult result = Build(list, progress, position);
        // A build that found no rows was still committed, yet it counts as not built for the
        // caller and carries its own message.
        if (result == TBuildResult::NothingToBuild)
            list << GetErrMsgByCode(6314070);
        built = result == TBuildResult::Built;
    }
    // The text is added to what rec already holds, with a line break in front. The break is there
    // even when this run had nothing to say.
    rec.sMessage += QStringLiteral("\r\n") + list.join(QStringLiteral("\r\n"));
    return built;
}

// ---- Receipt print marks ---------------------------------------------------------------------

bool TTaxDataBuildProcess::readPrintedRows(QList<TPrintedRow>& rows)
{
    // The list is emptied here and filled from both sources one after the other. A row printed in
    // both therefore stands in it twice, which keepPrintMarks tolerates.
    rows.clear();
    const QString columns = QStringLiteral("ZZLX, ZZHM, SDXM, FFYF, QSRQ, BS, SRE, YNSSDE, SL, SJYNSE");
    // The first statement reads the printed rows of the report itself, the second those of the
    // change copy with the highest XZCS. For a number without such a copy the inner max is NULL,
    // the comparison is not true, and no row comes back.
    const QString sqls[] = {
        QStringLiteral("SELECT %1 FROM KJSDSBGB WHERE KJYWRBM = :a AND WYSBH = :n AND SFDY = 1").arg(columns),
        QStringLiteral("SELECT %1 FROM KJSDSBGBBG WHERE KJYWRBM = :a AND WYSBH = :n AND SFDY = 1 AND XZZCLB = 0 AND "
                       "XZCS = (SELECT max(XZCS) FROM KJSDSBGBBG WHERE KJYWRBM = :a AND WYSBH = :n AND XZZCLB = 0)")
            .arg(columns)};
    for (const QString& sql : sqls) {
        TADOQuery q;
        if (!ExecIncomeSQL(sql, q, true, TDBParams{{kA, agent_}, {kN, current_}}))
            return false;
        for (q.First(); !q.Eof(); q.Next()) {
            TPrintedRow r;
            // The fields are read by position, so their numbers follow the order of the names in
            // `columns`. A name put in the middle there would move every later field.
            r.zzlx = q.Fields(0).Value();
            r.zzhm = q.Fields(1).Value();
            r.sdxm = q.Fields(2).Value();
            r.ffyf = q.Fields(3).Value();
            // Read as text, unlike its neighbours, because keepPrintMarks compares it with
            // COALESCE(QSRQ, ''), in which a missing date is an empty text.
            r.qsrq = q.Fields(4).AsString();
            r.bs = q.Fields(5).Value();
            r.sre = q.Fields(6).AsFloat();
            r.ynssde = q.Fields(7).AsFloat();
            r.sl = q.Fields(8).AsFloat();
            r.sjynse = q.Fields(9).AsFloat();
            rows << r;
        }
    }
    return true;
}

bool TTaxDataBuildProcess::keepPrintMarks(const QList<TPrintedRow>& rows)
{
    // Amounts alike within half a cent.
    const QString sql = QStringLiteral(
        "UPDATE KJSDSBGB SET SFDY = 1 WHERE KJYWRBM = :a AND WYSBH = :n AND ZZLX = :zzlx AND ZZHM = :zzhm AND "
        "SDXM = :sdxm AND FFYF = :ffyf AND COALESCE(QSRQ, '') = :qsrq AND BS = :bs AND "
        "ABS(COALESCE(SRE, 0) - :sre) < 0.005 AND ABS(COALESCE(YNSSDE, 0) - :ynssde) < 0.005 AND "
        "ABS(COALESCE(SL, 0) - :sl) < 0.005 AND ABS(COALESCE(SJYNSE, 0) - :sjynse) < 0.005 AND "
        "(SFDY IS NULL OR SFDY <> 1)");
    // A row that stands twice in the list does no harm: the second update finds SFDY already 1 and
    // passes over it. Several report rows that show the same values are all marked by one printed
    // row.
    for (const TPrintedRow& r : rows)
        if (!exec(sql, TDBParams{{kA, agent_},
                                 {kN, current_},
                                 {QStringLiteral("zzlx"), r.zzlx},
                                 {QStringLiteral("zzhm"), r.zzhm},
                                 {QStringLiteral("sdxm"), r.sdxm},
                                 {QStringLiteral("ffyf"), r.ffyf},
                                 {QStringLiteral("qsrq"), r.qsrq},
                                 {QStringLiteral("bs"), r.bs},
                                 {QStringLiteral("sre"), r.sre},
                                 {QStringLiteral("ynssde"), r.ynssde},
                                 {QStringLiteral("sl"), r.sl},
                                 {QStringLiteral("sjynse"), r.sjynse}}))
            return false;
    return true;
}

// ---- Bookkeeping ----------------------------------------------------------------------------

bool TTaxDataBuildProcess::recordCategory(int kind, int mode)
{
    try {
        // What happens depends on the mode and on whether the category is booked already. Mode 0
        // books it or clears its change mark, mode 1 clears the mark of an existing booking but
        // adds none, and mode 2 removes it. A kind without a category, or an empty current number,
        // is refused before anything is written.
        const int category = BookkeepingCategory(kind);
        if (current_.isEmpty() || category < 0)
            return false;
        const TDBParams key{{QStringLiteral("c"), category}, {kN, current_}, {kA, agent_}};
        bool found = false;
        if (!exists(QStringLiteral("select 1 from SBCB where lbid = :c AND wysbh = :n AND kjywrbm = :a"), key, found))
            return false;
        const TDBParams an{{kA, agent_}, {kN, current_}};
        if (!found) {
            if (mode == 0) {
                int kinds = 0;
                if (!reportKinds(kinds))
                    return false;
                // sblx is settled when the master row is inserted; a later call finds the master
                // and leaves it. Exactly two different bs values in the report give 0, and
                // otherwise the build's own declaration type goes in.
                const int sblx = kinds == 2 ? 0 : declareType_;
                bool master = false;
                if (!exists(QStringLiteral("SELECT 1 FROM SBZB WHERE KJYWRBM = :a and WYSBH = :n"), an, master))
                    return false;
                if (!master) {
                    // Counts the different declaration numbers already in sbfb for this working
                    // month and build month. With two of them the new master gets sbcs 3, and with
                    // none it gets 1.
                    int batches = 0;
                    if (!count(QStringLiteral("SELECT count(*) as count1 FROM (select distinct wysbh from sbfb where "
                                              "kjywrbm = :a and sbyf = :w and sdyf = :m and wysbh is not null and "
                                              "wysbh <> '') t"),
                               TDBParams{{kA, agent_}, {kW, workMonth_}, {QStringLiteral("m"), month_}}, batches))
                        return false;
                    // The master starts with sbbz 0, so GetDeclaredNumbers, which asks for sbbz 1,
                    // does not yet treat the number as declared and the build may still change its
                    // rows.
                    if (!exec(QStringLiteral("insert into SBZB (wysbh, kjywrbm, yhm, sbyf, sbbz, sblx, sbcs) values "
                                             "(:n, :a, :o, :m, 0, :t, :s)"),
                              TDBParams{{kN, current_}, {kA, agent_}, {QStringLiteral("o"), gsOperatorID},
                                        {QStringLiteral("m"), month_}, {QStringLiteral("t"), sblx},
                                        {QStringLiteral("s"), batches + 1}}))
                        return false;
                }
                // The master row is inserted before its category row, so a booked category has its
                // declaration in SBZB.
                if (!exec(QStringLiteral("insert into SBCB (lbid, wysbh, kjywrbm, gxbz) values (:c, :n, :a, 0)"), key))
                    return false;
            }
        } else if (mode == 2) {
            if (!exec(QStringLiteral("delete from SBCB where lbid = :c and wysbh = :n and kjywrbm = :a"), key))
                return false;
            // The master lives as long as one category refers to it. After the last one is deleted
            // it goes as well, and the next mode 0 call inserts a new one with a fresh sblx and
            // sbcs.
            bool left = false;
            if (!exists(QStringLiteral("select 1 from sbcb where wysbh = :n and kjywrbm = :a"), an, left))
                return false;
            if (!left && !exec(QStringLiteral("delete from SBZB where wysbh = :n and kjywrbm = :a"), an))
                return false;
        } else if (mode == 0 || mode == 1) {
            if (!exec(QStringLiteral("UPDATE SBCB SET GXBZ = 0 WHERE LBID = :c AND WYSBH = :n AND KJYWRBM = :a"), key))
                return false;
        } else {
            return false;
        }
        // Rows of sbfb for the working month that have no number yet join this declaration; rows
        // with a number keep theirs. A run with SFBL set leaves sbfb alone.
        if (!RunState.SFBL
            && !exec(QStringLiteral("update sbfb set wysbh = :n where sbyf = :w and ((wysbh is null) or (wysbh = '')) "
                                    "and kjywrbm = :a"),
                     TDBParams{{kN, current_}, {kW, workMonth_}, {kA, agent_}}))
            return false;
        return true;
    } catch (...) {
        return false;
    }
}

// The values are told by the number's index alone: its first and its last value, and whether one
// lies between them, instead of a DISTINCT over every report row of the number.
bool TTaxDataBuildProcess::reportKinds(int& kinds)
{
    // The answer stays 0 when the number has no report rows, and that case is a success.
    // recordCategory only needs to tell two values from any other number of them, so counting
    // stops at three.
    kinds = 0;
    const QString base = QStringLiteral("SELECT bs FROM kjsdsbgb WHERE kjywrbm = :a AND wysbh = :n");
    const TDBParams an{{kA, agent_}, {kN, current_}};
    TADOQuery q;
    if (!ExecIncomeSQL(base + QStringLiteral(" ORDER BY bs LIMIT 1"), q, true, an))
        return false;
    if (q.IsEmpty())
        return true;
    const QVariant lo = q.Fields(0).Value();   // NULL comes first
    // NULL sorts last in this direction, so `hi` is NULL only when every row has NULL. Otherwise
    // it is the highest real value.
    if (!ExecIncomeSQL(base + QStringLiteral(" ORDER BY bs DESC LIMIT 1"), q, true, an))
        return false;
    const QVariant hi = q.Fields(0).Value();
    // Works on a copy of the two base parameters, so the bindings of one question do not run into
    // the next.
    auto any = [&](const QString& terms, const TDBParams& p, bool& found) {
        TDBParams all = an;
        all << p;
        return exists(QStringLiteral("SELECT 1 FROM kjsdsbgb WHERE kjywrbm = :a AND wysbh = :n AND ") + terms +
                          QStringLiteral(" LIMIT 1"),
                      all, found);
    };
    bool found = false;
    if (lo.isNull()) {
        if (hi.isNull()) {
            kinds = 1;   // every value NULL
            return true;
        }
        // NULL and the last value; a third one lies below the last
        if (!any(QStringLiteral("bs < :hi"), {{QStringLiteral("hi"), hi}}, found))
            return false;
        kinds = found ? 3 : 2;
        return true;
    }
    // With values 0, 1 and 2, `lo` is 0 and `hi` is 2; a row above 0 exists, one between them
    // exists too, and the answer is 3. With only 0 and 2 nothing lies between and the answer is 2.
    // If nothing lies above `lo`, all rows share one value.
    if (!any(QStringLiteral("bs > :lo"), {{QStringLiteral("lo"), lo}}, found))
        return false;
    if (!found) {
        kinds = 1;
        return true;
    }
    if (!any(QStringLiteral("bs > :lo AND bs < :hi"), {{QStringLiteral("lo"), lo}, {QStringLiteral("hi"), hi}}, found))
        return false;
    kinds = found ? 3 : 2;
    return true;
}

// ---- Summary --------------------------------------------------------------------------------

bool TTaxDataBuildProcess::IsCorrection()
{
    // Reads sblx from the master row, so the answer rests on what recordCategory wrote when it
    // inserted that row. The answer is yes only when the query succeeded and found a row.
    bool found = false;
    return exists(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND wysbh = :n AND sblx = 1"),
                  TDBParams{{kA, agent_}, {kN, current_}}, found)
           && found;
}

// bs is filled from cbbz by the copy into the report, so this finds the rows whose detail row had
// cbbz 2. They get a summary of their own, apart from the normal one.
bool TTaxDataBuildProcess::HasSelfCheckRows()
{
    bool found = false;
    return exists(QStringLiteral("SELECT 1 FROM kjsdsbgb WHERE kjywrbm = :a AND wysbh = :n AND bs = 2 LIMIT 1"),
                  TDBParams{{kA, agent_}, {kN, current_}}, found)
           && found;
}

// Deletes one bs at a time. When the rows of a correction (bs 1) are rebuilt, the declared rows
// (bs 0) have to stay, because WriteCorrectionDifference subtracts them.
bool TTaxDataBuildProcess::DeleteSummaryRows(int bs)
{
    TADOQuery q;
    return ExecADOQuery(QStringLiteral("DELETE FROM kjsbhzb WHERE kjywrbm = :a AND wysbh = :n AND bs = :b"), q, false,
                        TDBParams{{kA, agent_}, {kN, current_}, {QStringLiteral("b"), bs}});
}

// Both amounts are rounded here, so callers may pass raw sums. ffyf receives the build month for
// every row, including self-check rows that were gathered from payments of several months.
bool TTaxDataBuildProcess::insertSummaryRow(const QString& code, int nsrs, double jsje, double sk, int bs)
{
    return exec(QStringLiteral("INSERT INTO kjsbhzb (kjywrbm, wysbh, hzxmbm, ffyf, nsrs, jsje, sk, bs) VALUES "
                               "(:a, :n, :c, :m, :s, :j, :k, :b)"),
                TDBParams{{kA, agent_}, {kN, current_}, {QStringLiteral("c"), code}, {QStringLiteral("m"), month_},
                          {QStringLiteral("s"), nsrs}, {QStringLiteral("j"), cents(jsje)},
                          {QStringLiteral("k"), cents(sk)}, {QStringLiteral("b"), bs}});
}

namespace {
// The running sums behind one summary row. count is a number of report rows, not of people: a
// taxpayer with two wage rows adds 2.
struct TGroup {
    int count = 0;
    double income = 0;
    double tax = 0;
    void add(const TTaxDataBuildProcess::TReportGroup& g)
    {
        count += g.count;
        income += g.income;
        tax += g.tax;
    }
};

// The report rows' items the summary reads: wages, labour, the other incomes.
const char* const kWageItems[] = {"0101", "0102", "0103", "0104", "0105", "0106",
                                  "0107", "0108", "0109", "0110", "0111"};
const char* const kLabourItem = "0401";
// The first two digits name the summary row an item goes to, so 0901 and 0904 both end up in 0900.
const char* const kOtherItems[] = {"0501", "0601", "0701", "0801", "0901", "0904", "1001", "9901"};

// Compares exactly, with upper and lower case apart. That is enough for the item codes in these
// tables, which are made of digits.
bool isOneOf(const QString& item, const char* const* items, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (item == QLatin1String(items[i]))
            return true;
    return false;
}

// The report rows' items whose taxpayers the summary's total counts.
const char* const kCountedItems[] = {"0101", "0102", "0103", "0104", "0105", "0106", "0107", "0108", "0109",
                                     "0401", "0402", "0501", "0601", "0701", "0801", "0901", "1001", "9901",
                                     "0904", "0110", "0111"};

// Text as the database's NOCASE collation compares it: ASCII letters folded.
void foldInto(std::string& out, QByteArrayView text)
{
    // Only the bytes from A to Z change. The bytes of a multi-byte UTF-8 character lie outside
    // that range and go through untouched, so no name or number is damaged by the folding.
    for (char c : text)
        out += c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

}  // namespace

// The sums of one declaration's report rows of one bs per item and rate, and the number of
// distinct taxpayers of the counted items, read in one pass over the rows: the wage, labour and
// other-income rows of the summary and its total are written from them.
bool TTaxDataBuildProcess::readReportGroups(int source, QList<TReportGroup>& groups, int* taxpayers)
{
    groups.clear();
    TForwardQuery q;
    QString why;
    if (!q.Open(QStringLiteral("SELECT sdxm, sl, sjynse, sre, zzlx, zzhm FROM kjsdsbgb WHERE kjywrbm = :a AND "
                               "wysbh = :n AND bs = :b"),
                TDBParams{{kA, agent_}, {kN, current_}, {QStringLiteral("b"), source}}, why))
        return false;
    enum { Item, Rate, Tax, Income, IdType, IdNumber };
    struct TSum {
        TReportGroup group{};
        bool counted = false;   // its taxpayers count in the total
    };
    // The key is the folded item with its rate. As the map is ordered, the groups come out by item
    // and then by rate, whatever the order of the rows.
    std::map<std::pair<std::string, int>, TSum> sums;
    std::unordered_set<std::string> seen;
    std::string item, person;
    while (q.Next()) {
        item.clear();
        foldInto(item, q.Text(Item));
        // The rate becomes a whole number because it is part of the key and is later matched with
        // the rates of the bracket table. A stored 19.9999 counts as 20 and does not open a group
        // of its own.
        const int rate = int(std::lround(q.Number(Rate)));
        TSum& sum = sums[{item, rate}];
        TReportGroup& g = sum.group;
        // A count of 0 means the group was created by the line above, so its item, its rate and
        // the answer whether its taxpayers count are set once, from the first row.
        if (g.count == 0) {
            g.item = QString::fromUtf8(q.Text(Item));
            g.rate = rate;
            sum.counted = isOneOf(QString::fromStdString(item), kCountedItems, std::size(kCountedItems));
        }
        ++g.count;
        g.income += q.Number(Income);
        g.tax += q.Number(Tax);
        // The sums are complete by now. What follows serves the number of taxpayers alone and is
        // skipped when the caller did not ask for it or the item is not counted.
        if (!taxpayers || !sum.counted)
            continue;
        // NULL stays apart from every text, as it does in the database's DISTINCT.
        person.assign(1, q.IsNull(IdType) ? '\x01' : '\x02');
        const QByteArrayView type = q.Text(IdType);   // a number: compared as it is
        person.append(type.data(), size_t(type.size()));
        // The separator keeps the two parts from running together: type 1 with number 23 and type
        // 12 with number 3 would otherwise both read 123.
        person += '\x1f';
        person += q.IsNull(IdNumber) ? '\x01' : '\x02';
        foldInto(person, q.Text(IdNumber));
        // The set spans all counted items, so one person with a wage row and a labour row is a
        // single taxpayer in the total, although the row counts of both groups include them.
        seen.insert(person);
    }
    // The loop also ends when reading breaks off half-way. Without this test, partial sums would
    // be written as if they were the whole declaration.
    if (!q.Error().isEmpty())
        return false;
    for (const auto& [key, sum] : sums)
        groups.append(sum.group);
    if (taxpayers)
        *taxpayers = int(seen.size());
    return true;
}

// Writes the wage part alone and reads the rows for it itself. WriteSummary goes straight to the
// private writer, so that its three parts share one reading.
bool TTaxDataBuildProcess::WriteWageSummary(int source, int target)
{
    QList<TReportGroup> groups;
    return readReportGroups(source, groups) && writeWageSummary(groups, source, target);
}

bool TTaxDataBuildProcess::writeWageSummary(const QList<TReportGroup>& read, int source, int target)
{
    QStringList rateTexts;
    if (source == 2) {
        TADOQuery q;
        if (ExecIncomeSQL(QStringLiteral("SELECT distinct ffyf FROM kjsdsbgb WHERE kjywrbm = :a AND wysbh = :n AND bs = 2"),
                          q, true, TDBParams{{kA, agent_}, {kN, current_}})) {
            // The self-check rows may come from several payment months, each with its own bracket
            // table, so the rates of all those months are gathered and repeats fall away in the
            // set.
            QSet<QString> seen;
            for (q.First(); !q.Eof(); q.Next())
                for (int r : bracketRates(q.FieldByName(QStringLiteral("ffyf")).AsString()))
                    seen.insert(QString::number(r));
            rateTexts = seen.values();
            // A QSet has no fixed order, and sorting makes the rows come out alike each time. The
            // rates are texts here, so 10 comes before 3.
            rateTexts.sort();
        }
    } else {
        // For the normal and the correction summary one table is enough, that of the build month.
        for (int r : bracketRates(month_))
            rateTexts << QString::number(r);
    }
    // Without a rate table the wage rows cannot be summarised: the summary fails rather than
    // going out without them.
    if (rateTexts.isEmpty())
        return false;
    std::map<int, TGroup> groups;
    for (const TReportGroup& g : read)
        if (isOneOf(g.item, kWageItems, std::size(kWageItems)))
            groups[g.rate].add(g);
    QStringList codes;
    TGroup total;
    for (const QString& text : rateTexts) {
        bool ok = false;
        const int rate = text.toInt(&ok);
        if (!ok)
            continue;
        const QString code = WageSummaryCode(rate);
        // Guards against a second row with the same code, for instance when the table names a rate
        // twice.
        if (codes.contains(code))
            continue;
        // The rows follow the rate table and not the report: a rate nobody was taxed at still gets
        // its row, with zeros.
        const TGroup g = groups.count(rate) ? groups[rate] : TGroup{};
        if (!insertSummaryRow(code, g.count, g.income, g.tax, target))
            return false;
        codes << code;
        total.count += g.count;
        // The total adds the amounts as rounded for the rows, so 0100 equals the sum of the rate
        // rows written before it.
        total.income += cents(g.income);
        total.tax += cents(g.tax);
    }
    return insertSummaryRow(QStringLiteral("0100"), total.count, total.income, total.tax, target);
}

bool TTaxDataBuildProcess::WriteLabourSummary(int source, int target)
{
    QList<TReportGroup> groups;
    return readReportGroups(source, groups) && writeLabourSummary(groups, target);
}

bool TTaxDataBuildProcess::writeLabourSummary(const QList<TReportGroup>& read, int target)
{
    std::map<QString, TGroup> groups;
    for (const TReportGroup& g : read) {
        if (g.item != QLatin1String(kLabourItem))
            continue;
        // Rates 0 and 20 share the code 0420, so their groups are added together: three rows at 0
        // and four at 20 give a count of 7.
        const QString code = LabourSummaryCode(g.rate);
        if (!code.isEmpty())
            groups[code].add(g);
    }
    TGroup total;
    // The three labour rows are written in this order in every summary, with zeros where no row of
    // that rate exists. The total 0400 follows them.
    for (const char* c : {"0420", "0430", "0440"}) {
        const QString code = QLatin1String(c);
        const TGroup g = groups.count(code) ? groups[code] : TGroup{};
        if (!insertSummaryRow(code, g.count, g.income, g.tax, target))
            return false;
        total.count += g.count;
        total.income += cents(g.income);
        total.tax += cents(g.tax);
    }
    return insertSummaryRow(QStringLiteral("0400"), total.count, total.income, total.tax, target);
}

// Its closing row 0000 is summed from rows already in the table, so when the parts are called one
// by one, the wage and labour parts of the same target have to come first.
bool TTaxDataBuildProcess::WriteOtherSummary(int source, int target)
{
    QList<TReportGroup> groups;
    int taxpayers = 0;
    return readReportGroups(source, groups, &taxpayers) && writeOtherSummary(groups, taxpayers, target);
}

bool TTaxDataBuildProcess::writeOtherSummary(const QList<TReportGroup>& read, int taxpayers, int target)
{
    std::map<QString, TGroup> groups;
    for (const TReportGroup& g : read)
        if (isOneOf(g.item, kOtherItems, std::size(kOtherItems)))
            groups[g.item.left(2) + QStringLiteral("00")].add(g);
    for (int i = 0; i < 7; ++i) {
        const QString code = OtherSummaryCode(i);
        const TGroup g = groups.count(code) ? groups[code] : TGroup{};
        if (!insertSummaryRow(code, g.count, g.income, g.tax, target))
            return false;
    }
    // Adds the main rows only. The rows per rate, such as 0103 or 0420, are already contained in
    // 0100 and 0400 and would be counted twice. The bs filter keeps the other summaries of the
    // same number out.
    if (!ExecIncomeSQL(QStringLiteral("SELECT SUM(jsje) AS sum_jsje, SUM(sk) AS sum_sk FROM kjsbhzb WHERE kjywrbm = :a "
                                      "AND wysbh = :n AND hzxmbm IN ('0100', '0400', '0500', '0600', '0700', '0800', "
                                      "'0900', '1000', '9900') AND bs = :b"),
                       query_, true, TDBParams{{kA, agent_}, {kN, current_}, {QStringLiteral("b"), target}}))
        return false;
    const double jsje = query_.FieldByName(QStringLiteral("sum_jsje")).AsFloat();
    const double sk = query_.FieldByName(QStringLiteral("sum_sk")).AsFloat();
    // The number of people is the count of distinct taxpayers from readReportGroups. Adding up
    // nsrs would count a person once for every report row.
    return insertSummaryRow(QStringLiteral("0000"), taxpayers, jsje, sk, target);
}

void TTaxDataBuildProcess::WriteCorrectionDifference()
{
    try {
        // Every code written for the declaration: the correction rows become new minus declared.
        TADOQuery codes;
        // `codes` needs its own query object: query_ is opened again for each code inside the
        // loop, and sharing it would lose the list.
        if (!ExecIncomeSQL(QStringLiteral("SELECT DISTINCT hzxmbm FROM kjsbhzb WHERE kjywrbm = :a AND wysbh = :n AND "
                                          "bs IN (0, 1) ORDER BY hzxmbm"),
                           codes, true, TDBParams{{kA, agent_}, {kN, current_}}))
            return;
        for (codes.First(); !codes.Eof(); codes.Next()) {
            const QString code = codes.FieldByName(QStringLiteral("hzxmbm")).AsString();
            if (!ExecIncomeSQL(QStringLiteral("SELECT * FROM kjsbhzb WHERE kjywrbm = :a AND wysbh = :n AND hzxmbm = :c"),
                               query_, true, TDBParams{{kA, agent_}, {kN, current_}, {QStringLiteral("c"), code}}))
                continue;
            // Starting at zero covers a code missing on one side. A code new in the correction
            // keeps its full amount, since nothing is subtracted.
            double j0 = 0, k0 = 0, j1 = 0, k1 = 0;
            for (query_.First(); !query_.Eof(); query_.Next()) {
                const int bs = query_.FieldByName(QStringLiteral("bs")).AsInteger();
                if (bs == 0) {
                    j0 = query_.FieldByName(QStringLiteral("jsje")).AsFloat();
                    k0 = query_.FieldByName(QStringLiteral("sk")).AsFloat();
                } else if (bs == 1) {
                    j1 = query_.FieldByName(QStringLiteral("jsje")).AsFloat();
                    k1 = query_.FieldByName(QStringLiteral("sk")).AsFloat();
                }
            }
            // Declared tax of 100 and a corrected 130 leave 30 in the bs 1 row. The full amount is
            // overwritten by the difference, so this may run only once per written summary;
            // BuildSummary keeps to that by deleting and writing the bs 1 rows first. The number
            // of people is not changed.
            exec(QStringLiteral("UPDATE kjsbhzb SET jsje = :j, sk = :k WHERE kjywrbm = :a AND wysbh = :n AND hzxmbm = :c "
                                "AND bs = 1"),
                 TDBParams{{QStringLiteral("j"), cents(j1 - j0)}, {QStringLiteral("k"), cents(k1 - k0)}, {kA, agent_},
                           {kN, current_}, {QStringLiteral("c"), code}});
        }
    } catch (...) {
    }
}

bool TTaxDataBuildProcess::WriteSummary(int bs)
{
    // A correction has no report rows of its own kind to read: its bs 1 summary is written from
    // the normal rows with bs 0. The normal and the self-check summary read the bs they are named
    // after.
    const int source = bs == 1 ? 0 : bs;
    // The report rows are read once; the three parts write their rows from the same sums.
    QList<TReportGroup> groups;
    int taxpayers = 0;
    // The order is fixed. The other-income part ends with the row 0000, which sums the 0100 and
    // 0400 rows the first two parts have just written.
    if (!readReportGroups(source, groups, &taxpayers) || !writeWageSummary(groups, source, bs) ||
        !writeLabourSummary(groups, bs) || !writeOtherSummary(groups, taxpayers, bs))
        return false;
    // Comes last because it needs complete bs 1 rows. It treats 0000 like any other code, so the
    // grand total becomes a difference as well.
    if (bs == 1)
        WriteCorrectionDifference();
    return true;
}

// Rebuilds the summary of the number: the old rows of its bs are deleted, mode 0 writes new ones,
// and the booking follows the same mode. With mode 2 only the deletion and the unbooking remain. A
// normal declaration with self-check rows goes through the same steps a second time for bs 2.
bool TTaxDataBuildProcess::BuildSummary(QString& message, int mode)
{
    giNeedGenHZWJ = 1;
    // A run with SFBL set has no summary of its own. The flag above is raised even so.
    if (RunState.SFBL)
        return true;
    const bool correction = IsCorrection();
    const int bs = correction ? 1 : 0;
    // The old rows go before the new ones are inserted. Otherwise each rebuild would add another
    // set, and the grand total, which is summed from the table, would grow with it.
    if (!DeleteSummaryRows(bs)) {
        message = GetErrMsgByCode(6314054, QStringLiteral("扣缴申报汇总表"));
        return false;
    }
    if (mode == 0 && !WriteSummary(bs))
        return false;
    if (!recordCategory(bkSummary, mode)) {
        message = GetErrMsgByCode(6314048, QStringLiteral("扣缴申报汇总表"));
        return false;
    }
    // A correction is finished here, even when the number holds self-check rows.
    if (correction || !HasSelfCheckRows())
        return true;
    if (!DeleteSummaryRows(2)) {
        message = GetErrMsgByCode(6314054, QStringLiteral("扣缴申报汇总表"));
        return false;
    }
    if (mode == 0 && !WriteSummary(2))
        return false;
    if (!recordCategory(bkSelfCheckSummary, mode)) {
        message = GetErrMsgByCode(6314048, QStringLiteral("扣缴申报汇总表（自查）"));
        return false;
    }
    return true;
}

// ---- Agent and shareholder group ------------------------------------------------------------

bool TTaxDataBuildProcess::UpdateAgentRow(const TEnInfo& info)
{
    // The row gets gxbz 1, the mark by which HasPendingRows finds it in the same build; stampRows
    // then clears it. The agent code is both set and searched for with the same value, so this
    // statement can never move the row to another agent.
    TADOQuery q;
    return ExecIncomeSQL(
        QStringLiteral("UPDATE kjywrxxb SET kjywrmc = :mc, kjywrbm = :bm, nsrsbh = :sbh, zgswjg = :swjg, yzbm = :yzbm, "
                       "dz = :dz, dh = :dh, dzxx = :dzxx, cwfzr = :cwfzr, frdb = :frdb, djzclx = :djzclx, hy = :hy, "
                       "sbyf = :sbyf, gsgbze = :gb, gxbz = 1, sfss = :sfss WHERE kjywrbm = :bm"),
        q, false,
        TDBParams{{QStringLiteral("mc"), info.KJYWRMC}, {QStringLiteral("bm"), info.KJYWRBM},
                  {QStringLiteral("sbh"), info.NSRSBH}, {QStringLiteral("swjg"), info.ZGSWJG},
                  {QStringLiteral("yzbm"), info.YZBM}, {QStringLiteral("dz"), info.DZ}, {QStringLiteral("dh"), info.DH},
                  {QStringLiteral("dzxx"), info.DZXX}, {QStringLiteral("cwfzr"), info.CWFZR},
                  {QStringLiteral("frdb"), info.FRDB}, {QStringLiteral("djzclx"), info.DJZCLX},
                  {QStringLiteral("hy"), info.HY}, {QStringLiteral("sbyf"), workMonth_},
                  {QStringLiteral("gb"), cents(info.GSGBZE)}, {QStringLiteral("sfss"), info.SFSS}});
}

bool TTaxDataBuildProcess::HasShareholderGroup(const QString& agent)
{
    // Looks for the group in the build month, from sdyf to bdyf. One whose period is over is not
    // found, and UpdateAgentData then inserts a new one.
    bool found = false;
    return exists(QStringLiteral("SELECT 1 FROM nsrjcxxzb WHERE kjywrbm = :a and zzlx = 50 and zzhm = :h and sdyf <= :m "
                                 "and bdyf >= :m"),
                  TDBParams{{kA, agent}, {QStringLiteral("h"), ShareholderGroupZZHM(agent)}, {QStringLiteral("m"), month_}},
                  found)
           && found;
}

bool TTaxDataBuildProcess::InsertShareholderGroup(const QString& agent, const QString& address, const QString& postalCode)
{
    if (gdtLocalDBType != dbtAccess && gdtLocalDBType != dbtSQLServer && gdtLocalDBType != dbtOracle)
        return false;   // no statement form for this database type
    const bool oracle = gdtLocalDBType == dbtOracle;
    // Oracle's to_date takes no milliseconds: there the time goes in to the second.
    const QString now = QDateTime::currentDateTime().toString(
        oracle ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:sszzz"));
    // Oracle gets the time as an expression inside the text, the others as the bound value `:g`.
    // That is why `:g` is added to the parameters only when the database is not Oracle.
    const QString gxsj = oracle ? TimeStampSQLValue(now, QStringLiteral("YYYY-MM-DD HH24:MI:SS")) : QStringLiteral(":g");
    TDBParams p{{kA, agent},
                {QStringLiteral("h"), ShareholderGroupZZHM(agent)},
                {QStringLiteral("xm"), QStringLiteral("上市公司股东组")},
                {QStringLiteral("zz"), address},
                {QStringLiteral("yz"), postalCode},
                {QStringLiteral("sd"), RunState.SDYF},
                {QStringLiteral("t"), declareType_}};
    if (!oracle) p.append({QStringLiteral("g"), now});
    // The end month 999999 is above any real month, so HasShareholderGroup finds the row in every
    // month from RunState.SDYF on. With drbz 1 and NSRZT 0 the row also meets those two conditions
    // of the taxpayer category in HasPendingRows.
    return exec(QStringLiteral("insert into NSRJCXXZB (") + QLatin1String(oracle ? "id, " : "") +
                    QStringLiteral("KJYWRBM, ZZLX, ZZHM, XM, GJ, ZZ, YZBM, SFGD, SFGY, SFYZS, GZDW, drbz, NSRZT, Sdyf, "
                                   "Bdyf, Dqyf, Cbbz, GXSJ) values (") +
                    QLatin1String(oracle ? "SEQ_NSRJCXXZB.NEXTVAL, " : "") +
                    QStringLiteral(":a, 50, :h, :xm, '156', :zz, :yz, 0, 0, 1, '', 1, 0, :sd, '999999', '', :t, ") + gxsj +
                    QLatin1Char(')'),
                p);
}

bool TTaxDataBuildProcess::UpdateShareholderGroup(const QString& agent, const QString& address, const QString& postalCode)
{
    // Sets GXBZ so that stampRows takes the row into the declaration with the new address. There
    // is no month condition here: every shareholder-group row of the agent gets the address.
    return exec(QStringLiteral("update NSRJCXXZB set GXBZ = 1, ZZ = :zz, YZBM = :yz where ZZLX = 50 and ZZHM = :h and "
                               "KJYWRBM = :a"),
                TDBParams{{QStringLiteral("zz"), address}, {QStringLiteral("yz"), postalCode},
                          {QStringLiteral("h"), ShareholderGroupZZHM(agent)}, {kA, agent}});
}

bool TTaxDataBuildProcess::UpdateAgentData(QStringList& messages)
{
    TDataVO* company = GetCompanyInfoVO();
    TDataVO* bag = company ? company->getObject<TDataVO>(QStringLiteral("QYDSXX")) : nullptr;
    // Registration data are taken over only when the host has marked them as changed. No company
    // object, no data in it or no mark means there is nothing to do, and that is a success.
    if (!bag || bag->getStringParameter(QStringLiteral("GXBZ")) != QLatin1String("1"))
        return true;
    TEnInfo info;
    ReadEnInfoFromBag(info, bag);
    const QString sfss = info.SFSS;   // as the bag holds it: the group's rule reads it so
    // The default comes after the copy above on purpose. A missing value means the group is
    // wanted, while 1 means it is not, so filling it in first would turn the group off for an
    // agent without a value.
    if (info.SFSS.isEmpty()) info.SFSS = QStringLiteral("1");
    if (!UpdateAgentRow(info)) {
        messages << GetErrMsgByCode(6314048, QStringLiteral("扣缴义务人基础信息"));
        return false;
    }
    QString msg;
    if (!BuildQydsxxVO(RunState, info, msg)) {
        messages << msg;
        return false;
    }
    // 1 is the agent's category and the 2 further down the taxpayers' category, as in the table of
    // base categories in Build.
    SetSBBUpdateStatus(RunState, 1, true);
    // The pseudo taxpayer follows the one rule on the listed flag that the start-up keeps too.
    if (ShareholderGroupWanted(sfss)) {
        // An existing group only gets the new address, which avoids a second pseudo taxpayer for
        // the same month.
        if (HasShareholderGroup(agent_))
            UpdateShareholderGroup(agent_, info.DZ, info.YZBM);
        else
            InsertShareholderGroup(agent_, info.DZ, info.YZBM);
    }
    SetSBBUpdateStatus(RunState, 2, true);
    return true;
}
