// Regular wages: month opening, zero rows, copies of an entered month, month checks.
#include "c_income_normal.h"

#include "c_income_files.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_income_pbar.h"
#include "f_BusinFunc.h"

#include <QSet>
#include <cmath>
#include <ostream>

namespace {

const bool registered = RegisterIncomeProcess<TIncomeNomalProcess>("TIncomeNomalProcess");

QString msg(int code, const QString& param = QString())
{
    return GetErrMsgByCode(code, param, 1);
}

// An imported row: the register's Chinese employee with domicile, the current standard deduction
// (the file's stays only for the ocean-shipping agents, who choose theirs per row), computed so
// that the file's deductible donation stands.
TIncomeImportHooks normalImportHooks()
{
    // These settings are handed to the family's import, which this class does not override; a rule
    // for imported wage rows belongs here.
    TIncomeImportHooks h;
    h.TaxpayerKind = 1;
    h.CalcMode = 11;
    h.PrepareRow = [](TIncomeProcess& p, TIncomeRow& row, QString&) {
        // With no parameters loaded the deduction read from the file stays, as it does for the
        // agents flagged by gbYyyshy.
        if (!gbYyyshy && p.Business->Params) row.SetValue(QStringLiteral("FYKCBZ"), p.Business->Params->YZSFYKCS);
        return true;
    };
    return h;
}

}  // namespace

TIncomeNomalProcess::TIncomeNomalProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                         const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeProcess(kind, agentCode, payMonth, periodMonth, run)
{
    ImportHooks = normalImportHooks();
}

QString TIncomeNomalProcess::QualifyingCondition()
{
    // The text expects the alias t on NSRJCXXZB and the parameters :agent, :china and :m, so every
    // statement that embeds it must bind all three. Both month bounds are inclusive: with sdyf
    // 201201 and bdyf 201206 a person qualifies for 201206 but no longer for 201207.
    return QStringLiteral("t.kjywrbm = :agent and t.sfgy = 1 and t.gj = :china and t.sfyzs = 1 and t.cbbz = 0 "
                          "and t.nsrzt = 0 and t.scbz = 0 and t.drbz = 1 and t.sdyf <= :m and t.bdyf >= :m");
}

// ---- Month state -----------------------------------------------------------------------------

TIncomeMonthState TIncomeNomalProcess::LoadMonth(const QString& month, const QString& period, QString& message)
{
    message.clear();
    // The family receives the zero-row step as a callback and decides when it runs. The lambda
    // holds month and period by reference, so it must not be kept beyond this call.
    return loadWageMonth(month, period, [&] { return AddZeroRows(month, period); });
}

TIncomeMonthState TIncomeNomalProcess::OpenMonth(const QString& month, QString& periods, QString& message)
{
    // The condition and its parameter travel together: the name m in the text must match the name
    // in the list.
    return openWageMonth(month, periods, message, QStringLiteral("ffyf = :m"), TDBParams{{QStringLiteral("m"), month}});
}

// ---- Zero rows -------------------------------------------------------------------------------

TIncomeProcess::TZeroRowShape TIncomeNomalProcess::zeroRowShape() const
{
    // The taxpayer's identity, the pay month as period, the standard deduction, the rest 0 or empty.
    return {QualifyingCondition(), Business->Params ? Business->Params->YZSFYKCS : 0.0, {}, nullptr};
}

TZeroRowsResult TIncomeNomalProcess::AddZeroRows(const QString& month, const QString& period, int)
{
    // The same shape serves the progress task below, so both ways of creating zero rows agree on
    // who qualifies and which deduction is used. The unnamed flag has no effect here.
    return addZeroRowsFor(zeroRowShape(), month, period);
}

bool TIncomeNomalProcess::GenerateZeroRows(void* param, TProgressText&, TProgressPos& position)
{
    return generateZeroRowsFor(zeroRowShape(), param, position);
}

// ---- Copies of an entered month ----------------------------------------------------------------

TIncomeRow TIncomeNomalProcess::ReadCopiedRow(TADODataSet& source, const QString& month)
{
    // Two rows are used on purpose: src takes the whole stored row, and only the columns named in
    // Kind.monthCopy move on to the fresh one. A new column is therefore not copied until it is
    // added to that list.
    TIncomeRow src = Rules.NewRow();
    Rules.ReadRow(*Business, source, src);
    TIncomeRow row = Rules.NewRow();   // a fresh row: nothing of the previous source row survives
    // The donation allowed goes with the donation made: the computation caps it again at the
    // month's limit, but never restores one set to 0.
    for (const QString& c : Kind.monthCopy) row.SetValue(c, src.Value(c));
    // Pay month and period are both set from the one month given; copyRowByRow, where they may
    // differ, passes the period and then overwrites FFYF.
    row.SetValue(QStringLiteral("FFYF"), month);
    row.SetValue(QStringLiteral("QSRQ"), YMFirstDate(month));
    row.SetValue(QStringLiteral("ZZRQ"), YMLastDate(month));
    // The deduction is looked up for the income month rather than taken from the source row, and
    // is 0 when no parameters are loaded.
    row.SetValue(QStringLiteral("FYKCBZ"),
                 Business->Params ? Business->Params->GetYZSFYKCS(Business->IncomeMonth) : 0.0);
    // The copy belongs to the mode running now, whatever mode the source row was stored in.
    row.SetValue(QStringLiteral("CBBZ"), RunFlag);
    row.SetValue(QStringLiteral("WYSBH"), QString());
    row.SetValue(QStringLiteral("GXBZ"), 1);
    row.SetValue(QStringLiteral("ZCYF"), WorkMonth);
    return row;
}

bool TIncomeNomalProcess::storeCopiedRow(TIncomeRow& row, bool hadRows, bool updateRecompute, bool insertRecompute,
                                         QString& error)
{
    QString exists;
    // A month known to have no rows skips the lookup and goes straight to the insert. With hadRows
    // set, a person who already has a row is updated and another is inserted, each with its own
    // recompute flag.
    const bool update = hadRows && CheckRowExists(row, exists);
    QString err;
    const TRowResult r =
        update ? UpdateRow(row, updateRecompute, &err) : InsertRow(row, insertRecompute, &err);
    if (r != TRowResult::Done) {
        // The person's name and ID number go in front of the reason, so callers can pass the text
        // on without adding them again.
        error = QStringLiteral("%1（%2）：%3")
                    .arg(row.Value(QStringLiteral("XM")).toString(), row.IdNumber(), err);
        return false;
    }
    return true;
}

bool TIncomeNomalProcess::CopyFromMonthTask(void* param, TProgressText& message, TProgressPos& position)
{
    position = 0;
    auto* rec = static_cast<TRec_Import*>(param);
    // The task arguments arrive untyped; a missing record or a month that is not six characters
    // long ends the task before anything is read or written.
    if (!rec) return false;
    const QString target = rec->CurrentYM;
    const QString source = rec->SourceYM;
    if (target.size() != 6 || source.size() != 6) return false;
    TMonthCopy copy;
    // The order of the output flags matters: the first is used for inserts, the second for
    // updates, and the third tells whether the month has rows. CopyFromMonth receives them in the
    // same order.
    Business->CheckMonthData(kindZCGZXJ, AgentCode, target, target, copy.insertRecompute, copy.updateRecompute,
                             copy.hasRows);
    // The source is chosen by pay month and only among rows with cbbz 0, unlike copySource, which
    // goes by the period's first day and the current mode.
    copy.from = QStringLiteral(" from ZCGZXJMXB a where a.kjywrbm = :agent and a.ffyf = :s and a.cbbz = 0 "
                               "and exists (select 1 from NSRJCXXZB t where t.zzlx = a.zzlx and "
                               "t.zzhm = a.zzhm and ") +
                QualifyingCondition() + QStringLiteral(")");
    // Here :m is the target month, so a person is tested for the month being filled: somebody paid
    // in the source month whose bdyf lies before the target is left out.
    copy.params = {{QStringLiteral("agent"), AgentCode}, {QStringLiteral("s"), source},
                   {QStringLiteral("china"), Business->ChinaCode()}, {QStringLiteral("m"), target}};
    copy.sourceMonth = source;
    // The target is captured by value because the callback is stored in copy and called later,
    // from CopyMonthRows.
    copy.readRow = [this, target](TADODataSet& src, TIncomeRow& row, QString&) {
        row = ReadCopiedRow(src, target);
        return true;
    };
    // A relief carried over from the source month that exceeds the computed tax goes to the tax due.
    copy.afterCalc = [](TIncomeRow& row) {
        // With YNSE 100, JMSE 150 and SJYNSE -50, the relief is added back: SJYNSE becomes 100 and
        // JMSE 0. A relief equal to the tax stays as it is, since only a larger one is moved.
        auto& r = row.As<TRec_ZCGZXJ>();
        if (r.JMSE > r.YNSE) {
            r.SJYNSE += r.JMSE;
            r.JMSE = 0;
        }
    };
    // Employees the source month had no row for get their zero row in the same transaction.
    copy.beforeCommit = [this, target](QString&) {
        // Pay month and period are the same month here, as they are for the copied rows.
        AddZeroRows(target, target);
        return true;
    };
    return CopyMonthRows(*rec, copy, message, position);
}

TIncomeNomalProcess::TCopySource TIncomeNomalProcess::copySource(const QString& month, const QString& source) const
{
    TCopySource s;
    // Rows are found by the first day of their period, not by pay month: source 201203 selects
    // rows whose qsrq is 1 March 2012. One person can therefore match more than once, which
    // CopyFromMonth checks before it copies.
    s.from = QStringLiteral(" from ZCGZXJMXB a where a.kjywrbm = :agent and ") +
             IncomeDateColumn(QStringLiteral("a.qsrq")) +
             QStringLiteral(" = :src and a.cbbz = :cbbz and exists (select 1 from NSRJCXXZB t where "
                            "t.zzlx = a.zzlx and t.zzhm = a.zzhm and ") +
             QualifyingCondition() + QStringLiteral(")");
    s.fykcbz = Business->Params ? Business->Params->YZSFYKCS : 0.0;
    // The clause and these parameters form one unit shared by the comparison, both copy paths and
    // the duplicate check. Callers append further parameters, so their names must differ from
    // agent, src, cbbz, china and m.
    s.params = {{QStringLiteral("agent"), AgentCode}, {QStringLiteral("src"), IncomeDayValue(YMFirstDate(source))},
                {QStringLiteral("cbbz"), RunFlag}, {QStringLiteral("china"), Business->ChinaCode()},
                {QStringLiteral("m"), month}};
    return s;
}

bool TIncomeNomalProcess::copyDeductionDiffers(const TCopySource& s)
{
    TADOQuery q;
    TDBParams dp = s.params;
    dp.append({QStringLiteral("f"), s.fykcbz});
    // A query that fails counts as a difference, which leads to the path that recomputes each row
    // instead of the one that takes over computed values. Both sides are rounded to cents, so
    // 3500.001 and 3500 are equal, and one differing row is enough.
    return !ExecIncomeSQL(QStringLiteral("select 1") + s.from +
                              QStringLiteral(" and round(a.fykcbz, 2) <> round(:f, 2) limit 1"),
                          q, true, dp) ||
           !q.IsEmpty();
}

bool TIncomeNomalProcess::copyRowByRow(const TCopySource& s, const QString& month, const QString& period,
                                       bool hasRows, bool dependents, bool blocking, QString& message)
{
    TADOQuery src;
    // The columns are written out from the alias a, and the order by id gives a fixed sequence for
    // processing and for the failure list.
    if (!ExecIncomeSQL(QStringLiteral("select ") + ExpandTableColumns(Table(), QStringLiteral("a.*")) + s.from +
                           QStringLiteral(" order by a.id"),
                       src, true, s.params)) {
        message = DBLastError();
        return false;
    }
    // A failing row does not stop the loop: its reason is collected, so the operator sees all of
    // them at once. A single failure still makes the result false, and CopyFromMonth then returns
    // without committing.
    QStringList failures;
    TProcBar bar(Kind.title, msg(6303053));
    bar.SetRange(src.RecordCount(), 0);
    int n = 0;
    for (src.First(); !src.Eof(); src.Next()) {
        ++n;
        bar.ShowStep(QStringLiteral("生成数据...") + QString::number(n), n);
        // The period is passed so that QSRQ and ZZRQ come from it. With period 201203 and month
        // 201204 the row runs from 1 to 31 March and the next two lines set FFYF and ZCYF to
        // 201204.
        TIncomeRow row = ReadCopiedRow(src, period);
        row.SetValue(QStringLiteral("FFYF"), month);
        row.SetValue(QStringLiteral("ZCYF"), month);
        // This replaces the deduction set by ReadCopiedRow with the value that
        // copyDeductionDiffers compared, so both copy paths store the same one.
        row.SetValue(QStringLiteral("FYKCBZ"), s.fykcbz);
        // These amounts start at 0 before the calculation, so none carried over from the source
        // month enters it.
        for (const char* c : {"MSXMHJ", "YSBSRE", "CBYNSE"}) row.SetValue(QLatin1String(c), 0);
        QString calcMsg;
        bool ok = true;
        // A row whose calculation fails is not stored; only its message is kept, here with the
        // person added, because CalcRow's text is used as it comes.
        CalcRow(row, 0, calcMsg, ok);
        QString err;
        if (!ok)
            failures << QStringLiteral("%1（%2）：%3")
                            .arg(row.Value(QStringLiteral("XM")).toString(), row.IdNumber(), calcMsg);
        else if (!storeCopiedRow(row, hasRows, dependents, blocking, err))
            failures << err;
    }
    if (!failures.isEmpty()) {
        message = failures.join(QStringLiteral("\r\n"));
        return false;
    }
    return true;
}

bool TIncomeNomalProcess::copySetBased(const TCopySource& s, const QString& month, const QString& period,
                                       bool hasRows, QString& message)
{
    // The month's existing rows go first, because the insert below does not look for rows already
    // there and would add a second one for the same person. A failed delete ends the copy before
    // anything is inserted.
    if (hasRows && DeleteMonth(month, period, QString(), &message) != TRowResult::Done) return false;
    // These columns are taken over with their computed results and nothing is calculated again.
    // That holds only while the deduction is unchanged and no dependent rows need recomputing,
    // which CopyFromMonth establishes before choosing this path.
    const QStringList& fromSource = Kind.monthCopyAsComputed;
    TIncomeRow shape = Rules.NewRow();
    QStringList cols, values;
    // Names and values are built in step, one value for each column, so a branch that adds to one
    // list must add to the other. Field names are put in upper case first, so the names in
    // monthCopyAsComputed must be in upper case to match.
    for (int i = 0; i < shape.FieldCount(); ++i) {
        const QString c = shape.FieldName(i).toUpper();
        // The id is left out of the statement, so no copy carries the id of its source row.
        if (c == QLatin1String("ID")) continue;
        cols << c;
        // This test comes first and wins: a column listed there takes the source value even if a
        // branch below would set it.
        if (fromSource.contains(c)) values << QStringLiteral("a.") + c;
        else if (c == QLatin1String("SDXM")) values << QStringLiteral(":sdxm");
        else if (c == QLatin1String("QSRQ")) values << QStringLiteral(":qsrq");
        else if (c == QLatin1String("ZZRQ")) values << QStringLiteral(":zzrq");
        else if (c == QLatin1String("FFYF") || c == QLatin1String("ZCYF")) values << QStringLiteral(":m");
        else if (c == QLatin1String("FYKCBZ")) values << QStringLiteral(":f");
        else if (c == QLatin1String("CBBZ")) values << QStringLiteral(":cbbz");
        else if (c == QLatin1String("GXBZ")) values << QStringLiteral("1");
        else if (shape.FieldTypeOf(i) == FieldType::Text) values << QStringLiteral("''");
        else values << QStringLiteral("0");
    }
    // The copy keeps the source's parameters, since the select part still needs them, and adds
    // those used by the value list.
    TDBParams ip = s.params;
    ip.append({QStringLiteral("sdxm"), Kind.itemCode});
    ip.append({QStringLiteral("qsrq"), IncomeDayValue(YMFirstDate(period))});
    ip.append({QStringLiteral("zzrq"), IncomeDayValue(YMLastDate(period))});
    ip.append({QStringLiteral("f"), s.fykcbz});
    TADOQuery ins;
    QString err;
    if (!ExecIncomeSQL(QStringLiteral("insert into ZCGZXJMXB (") + cols.join(QStringLiteral(", ")) +
                           QStringLiteral(") select ") + values.join(QStringLiteral(", ")) + s.from,
                       ins, false, ip, &err)) {
        // The text returned through err is preferred; the query's own error is used when that is
        // empty.
        message = err.isEmpty() ? ins.LastError() : err;
        return false;
    }
    return true;
}

void TIncomeNomalProcess::refreshCopiedNames(const QString& month)
{
    TADOQuery upd;
    // The same register condition stands three times and must stay the same in each. The final
    // exists limits the update to persons for whom both subqueries find a row; if it were looser,
    // a person without a match would have gh and xm overwritten with null. The limit 1 keeps each
    // subquery to a single value when several register rows match.
    ExecIncomeSQL(QStringLiteral("update ZCGZXJMXB set gh = (select t.gh from NSRJCXXZB t where t.zzlx = "
                                 "ZCGZXJMXB.zzlx and t.zzhm = ZCGZXJMXB.zzhm and t.gxbz = 1 and ") +
                      QualifyingCondition() +
                      QStringLiteral(" limit 1), xm = (select t.xm from NSRJCXXZB t where t.zzlx = ZCGZXJMXB.zzlx "
                                     "and t.zzhm = ZCGZXJMXB.zzhm and t.gxbz = 1 and ") +
                      QualifyingCondition() +
                      QStringLiteral(" limit 1) where kjywrbm = :agent and ffyf = :m and cbbz = :cbbz and exists "
                                     "(select 1 from NSRJCXXZB t where t.zzlx = ZCGZXJMXB.zzlx and t.zzhm = "
                                     "ZCGZXJMXB.zzhm and t.gxbz = 1 and ") +
                      QualifyingCondition() + QStringLiteral(")"),
                  upd, false,
                  TDBParams{{QStringLiteral("agent"), AgentCode}, {QStringLiteral("china"), Business->ChinaCode()},
                            {QStringLiteral("m"), month}, {QStringLiteral("cbbz"), RunFlag}});
}

TCopyResult TIncomeNomalProcess::CopyFromMonth(const QString& month, const QString& period, const QString& source,
                                               QString& message)
{
    message.clear();
    if (month.size() != 6 || period.size() != 6 || source.size() != 6) return TCopyResult::Failed;
    // All three start as true, the careful setting: if left so, rows are looked up before storing
    // and recomputed one by one.
    bool blocking = true, dependents = true, hasRows = true;
    Business->CheckMonthData(kindZCGZXJ, AgentCode, month, period, blocking, dependents, hasRows);
    const TCopySource s = copySource(month, source);
    // The comparison reads the source rows before the transaction starts, so it sees them before
    // either path has written or deleted anything.
    const bool differs = copyDeductionDiffers(s);
    // Two source rows of one person (entered under two pay months) would share one key here.
    if (CheckCopyPersons(s.from, s.params, source, message) != cpUnique) return TCopyResult::Failed;
    try {
        TDBTransaction tran;
        if (!tran.Started()) {
            message = DBLastError();
            // The guard object ends with this block, so each early return below leaves the
            // transaction without a commit.
            return TCopyResult::Failed;
        }
        // Row by row when every row must be recomputed with the current standard deduction.
        const bool copied = differs || dependents ? copyRowByRow(s, month, period, hasRows, dependents, blocking, message)
                                                  : copySetBased(s, month, period, hasRows, message);
        if (!copied) return TCopyResult::Failed;
        // This has to follow the copy: the set-based path deletes the month first when it has
        // rows, which would remove zero rows added earlier. The names are refreshed last and so
        // reach these rows too.
        AddZeroRows(month, period);
        refreshCopiedNames(month);
        if (!tran.Commit()) {
            message = DBLastError();
            return TCopyResult::Failed;
        }
    } catch (...) {
        return TCopyResult::Failed;
    }
    // The change is marked only after the commit has succeeded; no failed copy gets here.
    MarkChanged();
    return TCopyResult::Done;
}

std::ostream& operator<<(std::ostream& os, TCopyResult r)
{
    return os << (r == TCopyResult::Done ? "Done" : "Failed");
}

// ---- Month checks and look-ups ---------------------------------------------------------------

TDeleteCheck TIncomeNomalProcess::CheckDeleteMonth(const QString& month, const QString& period, int& count,
                                                  QString& message)
{
    message.clear();
    const QString periodText = YMToChnText(period);
    TADOQuery q;
    // One parameter list serves the count and all checks. :q is the first day of the period and :y
    // the first of January of its year, so period 201203 gives 1 March and 1 January 2012.
    const TDBParams p{{QStringLiteral("a"), AgentCode}, {QStringLiteral("m"), month},
                      {QStringLiteral("q"), IncomeDayValue(YMFirstDate(period))}, {QStringLiteral("c"), RunFlag},
                      {QStringLiteral("y"), IncomeDayValue(YMFirstDate(period.left(4) + QStringLiteral("01")))}};
    const QString qsrq = IncomeDateColumn(QStringLiteral("qsrq"));
    if (!ExecIncomeSQL(QStringLiteral("select count(*) as n from ZCGZXJMXB where kjywrbm = :a and ffyf = :m and ") +
                           qsrq + QStringLiteral(" = :q and cbbz = :c"),
                       q, true, p)) {
        // A count of -1 tells a failed query apart from 0, a month without rows; both are refused,
        // each with its own message.
        count = -1;
        message = msg(6303059, periodText);
        return TDeleteCheck::Refused;
    }
    count = q.FieldByName(QStringLiteral("n")).AsInteger();
    if (count == 0) {
        message = msg(6303058, periodText);
        return TDeleteCheck::Refused;
    }
    // Rows of other kinds resting on the wage rows of the same persons.
    const QString wage = QStringLiteral("exists (select 1 from ZCGZXJMXB w where w.kjywrbm = :a and w.ffyf = :m and "
                                        "w.cbbz = :c and w.zzlx = x.zzlx and w.zzhm = x.zzhm");
    // This piece also closes the parenthesis opened in wage. The one check that leaves it out, on
    // QYNJB, compares no period and adds the closing parenthesis itself.
    const QString samePeriod = QStringLiteral(" and ") + IncomeDateColumn(QStringLiteral("w.qsrq")) +
                               QStringLiteral(" = :q)");
    struct Check {
        QString sql;
        QString name;
    };
    // The checks run in this order and the first hit is the one named to the operator. TSHYGZXJB
    // is compared with :y because its period is matched from the start of the year, the others
    // with a period use :q.
    const Check checks[] = {
        {QStringLiteral("select 1 from QNYCXSR x where x.kjywrbm = :a and ") + IncomeDateColumn(QStringLiteral("x.qsrq")) +
             QStringLiteral(" = :q and x.ffyf = :m and ") + wage + samePeriod,
         QStringLiteral("全年奖金")},
        {QStringLiteral("select 1 from TSHYGZXJB x where x.kjywrbm = :a and ") + IncomeDateColumn(QStringLiteral("x.qsrq")) +
             QStringLiteral(" = :y and x.ffyf = :m and ") + wage + samePeriod,
         QStringLiteral("特殊行业年薪")},
        {QStringLiteral("select 1 from NTBCB x where x.kjywrbm = :a and ") + IncomeDateColumn(QStringLiteral("x.qsrq")) +
             QStringLiteral(" = :q and x.ffyf = :m and ") + wage + samePeriod,
         QStringLiteral("内退一次性补偿")},
        {QStringLiteral("select 1 from QYNJB x where x.kjywrbm = :a and x.ffyf = :m and ") + wage + QStringLiteral(")"),
         QStringLiteral("企业年金（企业缴费额）")},
        {QStringLiteral("select 1 from ZCGZXJMXB x where x.kjywrbm = :a and x.cbbz <> 0 and ") +
             IncomeDateColumn(QStringLiteral("x.qsrq")) + QStringLiteral(" = :q and x.ffyf = :m and ") + wage + samePeriod,
         QStringLiteral("自查")},
    };
    for (const Check& c : checks) {
        TADOQuery cq;
        if (!ExecIncomeSQL(c.sql + QStringLiteral(" limit 1"), cq, true, p)) {
            // A check that cannot be carried out refuses the delete as well, since dependent rows
            // cannot be ruled out. The character 1 separates the period from the kind's name
            // within the single parameter.
            message = msg(6303056, periodText + QChar(1) + c.name);
            return TDeleteCheck::Refused;
        }
        if (!cq.IsEmpty()) {
            message = msg(6303057, periodText + QChar(1) + c.name);
            return TDeleteCheck::Refused;
        }
    }
    return TDeleteCheck::Allowed;
}

void TIncomeNomalProcess::GetDeclaredMonths(const QString& month, QString& text)
{
    // The month is only tested for its length; the list itself is bounded by WorkMonth.
    if (month.size() != 6) return;
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("select sbyf from sbzb where kjywrbm = :a and sbyf < :w and sblx <> 2 "
                                      "order by sbyf desc"),
                       q, true, TDBParams{{QStringLiteral("a"), AgentCode}, {QStringLiteral("w"), WorkMonth}}))
        return;
    // The lines are gathered apart, so the caller's text stays untouched when the query fails and
    // becomes empty when there is no declaration.
    QString out;
    for (q.First(); !q.Eof(); q.Next()) out += YMToChnText(q.AsString(QStringLiteral("sbyf"))) + QStringLiteral("\r\n");
    text = out;
}

void TIncomeNomalProcess::GetNextPeriodMonth(QString& month)
{
    TADOQuery q;
    // Rows of the current pay month are left out, so the answer does not move on once that month
    // has rows of its own.
    if (!ExecIncomeSQL(QStringLiteral("select max(") + IncomeDateColumn(QStringLiteral("qsrq")) +
                           QStringLiteral(") as d from ZCGZXJMXB where kjywrbm = :a and ffyf <> :m and cbbz = :c"),
                       q, true,
                       TDBParams{{QStringLiteral("a"), AgentCode}, {QStringLiteral("m"), PayMonth},
                                 {QStringLiteral("c"), RunFlag}}))
        return;
    const QString latest = DateStrToYMD(q.AsString(QStringLiteral("d"))).left(6);
    // With no earlier rows the maximum is null, no six-digit month results, and the pay month
    // itself is the answer. A failed query returns above and leaves the caller's month unchanged.
    if (latest.size() != 6) {
        month = PayMonth;
        return;
    }
    // The month is raised by one with a carry into the year: 201203 gives 201204, while 201212
    // gives month 13, which becomes 201301.
    int y = latest.left(4).toInt(), m = latest.mid(4, 2).toInt() + 1;
    if (m > 12) {
        m = 1;
        ++y;
    }
    month = QStringLiteral("%1%2").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
    // A month entered before later ones (back-entry) has no period after itself.
    if (month > PayMonth) month = PayMonth;
}
