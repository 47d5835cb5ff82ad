// Annual one-off bonus: the once-a-year rule, the month's wage, zero-bonus generation.
#include "c_income_prize.h"

#include "c_income_files.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "c_consterror.h"

namespace {

// Makes the annual bonus process available by name: the registration runs while statics are
// initialised, so the generic factory can build it for kinds naming this class. An import passes
// through the three hooks, which check the period, then the year's other bonuses through
// FindYearBonus, then fill the row's wage items through LoadMonthWage. Zero-bonus generation works
// in SQL instead, copying wage rows into QNYCXSR block by block within one transaction. Both paths
// enforce one bonus per person and year, and self-check mode narrows the stored-bonus search to
// RunMonth.
const bool registered = RegisterIncomeProcess<TIncomePrizeProcess>("TIncomePrizeProcess");

// An imported bonus: of its pay month's period, from an employee of the register, the only bonus
// of the person's year, taxed against the person's wage row of the month.
TIncomeImportHooks prizeImportHooks(TIncomePrizeProcess& self)
{
    TIncomeImportHooks h;
    h.TaxpayerKind = 0;
    // The self-examination import, which takes the declared amounts itself (BeforeCalcRow), brings
    // rows of its own period with their wage.
    h.FirstCheck = [](TIncomeProcess& p, TIncomeRow& row, QString& m) {
        // The first six characters of the period start must equal the pay month: a row paid in
        // 202403 has to start in March 2024. A process with BeforeCalcRow set skips this test.
        if (!p.BeforeCalcRow && DateToYMDStr(row.PeriodStart()).left(6) != row.PayMonth()) {
            m = GetErrMsgByCode(6301098, row.PayMonth());
            return false;
        }
        return true;
    };
    h.PersonCheck = [&self](TIncomeProcess&, TIncomeRow& row, QString& m) {
        QString other;
        // FindYearBonus can answer true with an empty month, which means the stored bonus is of
        // the row's own pay month. That case passes here, because ImportRowStored then turns the
        // save into a rewrite instead of a refusal.
        if (self.FindYearBonus(row, other) && !other.isEmpty()) {
            m = GetErrMsgByCode(6301099, YMToChnText(other));
            return false;
        }
        return true;
    };
    h.PrepareRow = [&self](TIncomeProcess&, TIncomeRow& row, QString& m) {
        // The bonus is taxed against the month's wage, so each result other than Found rejects the
        // row, a zero wage included. With BeforeCalcRow set the wage is not loaded here and the
        // items already in the row stay.
        if (!self.BeforeCalcRow && self.LoadMonthWage(row) != TMonthWage::Found) {
            m = GetErrMsgByCode(6301100, YMToChnText(row.PayMonth()));
            return false;
        }
        return true;
    };
    return h;
}

// Block size for the zero-bonus insert, held at 1 or more because it serves both as a divisor and
// as the SQL row limit.
int blockSize()
{
    return giBlock < 1 ? 1 : giBlock;
}

}  // namespace

TIncomePrizeProcess::TIncomePrizeProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                         const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeProcess(kind, agentCode, payMonth, periodMonth, run)
{
    // The hooks capture this object by reference and are stored in it, so they are valid only as
    // long as this very object lives; a copy of them must not outlive it.
    ImportHooks = prizeImportHooks(*this);
}

void TIncomePrizeProcess::InitRow(TIncomeRow& row)
{
    // The base call has to come first: it writes BZSSD and FYKCBZ from the tax parameters when
    // those are loaded, and the two lines after it put them back to 0.
    TIncomeProcess::InitRow(row);
    row.SetValue(QStringLiteral("BZSSD"), 0);
    row.SetValue(QStringLiteral("FYKCBZ"), 0);
}

bool TIncomePrizeProcess::FindYearBonus(const TIncomeRow& row, QString& month)
{
    month.clear();
    // The year is bounded through the row's period, not its pay month: for a pay month in 2024 the
    // period must start on or after 2024-01-01 and end on or before 2024-12-31.
    const QString year = row.PayMonth().left(4);
    QString sql = QStringLiteral("select ffyf from QNYCXSR where kjywrbm = :a and zzlx = :l and zzhm = :h and ") +
                  IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" >= :y1 and ") + IncomeDateColumn(QStringLiteral("zzrq")) +
                  QStringLiteral(" <= :y2 and cbbz = :c");
    TDBParams p{{QStringLiteral("a"), row.AgentCode()},
                {QStringLiteral("l"), row.IdType()},
                {QStringLiteral("h"), row.IdNumber()},
                {QStringLiteral("y1"), IncomeDayValue(YMFirstDate(year + QStringLiteral("01")))},
                {QStringLiteral("y2"), IncomeDayValue(YMLastDate(year + QStringLiteral("12")))},
                {QStringLiteral("c"), RunFlag}};
    if (SelfCheck()) {
        sql += QStringLiteral(" and ffyf = :s");
        p.append({QStringLiteral("s"), RunMonth});
    }
    TADOQuery q;
    // A failed query and an empty result both give false, with the month left empty. Ordering by
    // pay month makes the loop below settle on the earliest other month.
    if (!ExecIncomeSQL(sql + QStringLiteral(" order by ffyf"), q, true, p) || q.IsEmpty()) return false;
    // The row's own pay month is not "another" bonus month.
    QString found;
    // With stored bonuses of 202403 and 202405 and a row paid in 202403, the first is skipped and
    // 202405 is reported. If only 202403 is stored, found stays empty and the result is still
    // true.
    for (q.First(); !q.Eof(); q.Next()) {
        const QString m = q.AsString(QStringLiteral("ffyf"));
        if (m != row.PayMonth()) {
            found = m;
            break;
        }
    }
    month = found;
    return true;
}

bool TIncomePrizeProcess::ImportRowStored(const TIncomeRow& row)
{
    QString month;
    // The month found is dropped on purpose: a bonus anywhere in the year counts as stored, so the
    // import does not insert another one.
    return FindYearBonus(row, month);
}

int TIncomePrizeProcess::CountMonthRows(const QString& month, const QString& period, const QString& condition)
{
    // The condition is pasted between two parts of the where clause, so it must be empty or start
    // with "and". It is not bound as a parameter; values inside it have to be quoted by the
    // caller.
    if (month.size() != 6 || period.size() != 6) return 0;
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("select count(*) as n from QNYCXSR where kjywrbm = :a and ffyf = :m and ") +
                           IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :q ") + condition +
                           QStringLiteral(" and cbbz = :c"),
                       q, true,
                       TDBParams{{QStringLiteral("a"), AgentCode}, {QStringLiteral("m"), month},
                                 {QStringLiteral("q"), IncomeDayValue(YMFirstDate(period))}, {QStringLiteral("c"), RunFlag}}))
        return 0;
    return q.FieldByName(QStringLiteral("n")).AsInteger();
}

bool TIncomePrizeProcess::insertZeroBonuses(const QString& wageTable, bool foreign, int posFrom, int posTo,
                                            TProgressPos& position, int& inserted, QString& error)
{
    inserted = 0;
    const QString year = PayMonth.left(4);
    // One wage row per person (the first by id): a person with two wage rows of the month gets
    // one bonus. No bonus of the year in any mode yet.
    const QString where = QStringLiteral(
        "t.kjywrbm = :a and t.ffyf = :m and t.cbbz = 0 "
        "and t.id = (select min(w.id) from %1 w where w.kjywrbm = t.kjywrbm and w.ffyf = t.ffyf and w.cbbz = 0 "
        "and w.zzlx = t.zzlx and w.zzhm = t.zzhm) "
        "and not exists (select 1 from QNYCXSR b where b.kjywrbm = t.kjywrbm and b.ffyf >= :y1 and b.ffyf <= :y2 "
        "and b.zzlx = t.zzlx and b.zzhm = t.zzhm)")
                              .arg(wageTable);
    const TDBParams base{{QStringLiteral("a"), AgentCode}, {QStringLiteral("m"), PayMonth},
                         {QStringLiteral("y1"), year + QStringLiteral("01")},
                         {QStringLiteral("y2"), year + QStringLiteral("12")}};
    TADOQuery cq;
    // The count only sets the number of blocks and the gauge steps. Which rows go in is decided
    // again by each block's own query, using the same where text.
    if (!ExecIncomeSQL(QStringLiteral("select count(*) as n from %1 t where ").arg(wageTable) + where, cq, true, base)) {
        error = DBLastError();
        return false;
    }
    const int count = cq.FieldByName(QStringLiteral("n")).AsInteger();
    if (count == 0) return true;
    const QString cols = QStringLiteral(
        "KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, YFGZ, YLBX, YLOBX, SYBX, ZFGJJ, QTMSSD, MSXMHJ, BZSSD, "
        "FYKCBZ, JJE, YNSSDE, SL, SSKCS, YNSE, JMSE, YSBSRE, CBYNSE, CBBZ, SJYNSE, WYSBH, GXBZ, ZCYF");
    // The foreigners' table has its wage total in GZXJZE and supplies no insurance or housing
    // items here, so zeros hold their places. Both variants must yield nine values, in the order
    // YFGZ to FYKCBZ of the column list above.
    const QString wageItems = foreign ? QStringLiteral("t.GZXJZE, 0, 0, 0, 0, 0, t.MSXMHJ, 0, t.FYKCBZ")
                                      : QStringLiteral("t.YFGZ, t.YLBX, t.YLOBX, t.SYBX, t.ZFGJJ, t.QTMSSD, t.MSXMHJ, "
                                                       "t.BZSSD, t.FYKCBZ");
    const QString values = QStringLiteral("t.KJYWRBM, t.GH, t.XM, t.ZZLX, t.ZZHM, '0103', t.FFYF, t.QSRQ, t.ZZRQ, ") +
                           wageItems + QStringLiteral(", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', 1, t.ZCYF");
    // Rounds up, so 1200 persons in blocks of 500 take 3 blocks. With the range 70 to 100 the
    // gauge then shows 80, 90 and 100.
    const int blocks = (count + blockSize() - 1) / blockSize();
    qint64 lower = 0;
    for (int block = 1; block <= blocks; ++block) {
        position = posFrom + block * (posTo - posFrom) / blocks;
        TADOQuery hq;
        TDBParams hp = base;
        hp.append({QStringLiteral("lo"), lower});
        hp.append({QStringLiteral("n"), blockSize()});
        // Finds the highest id among the next block of qualifying rows above lower. The inner
        // query sorts and cuts first; taking the maximum directly would give the end of the whole
        // set.
        if (!ExecIncomeSQL(QStringLiteral("select max(id) as hi from (select t.id from %1 t where ").arg(wageTable) +
                               where + QStringLiteral(" and t.id > :lo order by t.id limit :n)"),
                           hq, true, hp)) {
            error = DBLastError();
            return false;
        }
        const QVariant hi = hq.Value(QStringLiteral("hi"));
        // The maximum over no rows is null, which means nothing is left above lower and ends the
        // loop early.
        if (hq.IsEmpty() || hi.isNull()) break;
        TDBParams ip = base;
        ip.append({QStringLiteral("lo"), lower});
        ip.append({QStringLiteral("hi"), hi.toLongLong()});
        TADOQuery ins;
        QString err;
        // The same where text limited to the ids above lo and up to hi selects just the rows the
        // block query saw. The rows already given a bonus lie below lo and are also shut out by
        // the not-exists test.
        if (!ExecIncomeSQL(QStringLiteral("insert into QNYCXSR (") + cols + QStringLiteral(") select ") + values +
                               QStringLiteral(" from %1 t where ").arg(wageTable) + where +
                               QStringLiteral(" and t.id > :lo and t.id <= :hi"),
                           ins, false, ip, &err)) {
            error = err.isEmpty() ? ins.LastError() : err;
            return false;
        }
        inserted += ins.RowsAffected();
        lower = hi.toLongLong();
    }
    return true;
}

bool TIncomePrizeProcess::GenerateZeroRows(void* param, TProgressText& message, TProgressPos& position)
{
    (void)message;
    position = 0;
    auto* rec = static_cast<TRec_Import*>(param);
    if (!rec || PayMonth.size() != 6) return false;
    try {
        TDBTransaction tran;
        if (!tran.Started()) return false;
        int regular = 0, foreign = 0;
        QString err;
        // The two tables run in this order inside one transaction. The second insert sees the
        // bonuses of the first, so a person with wage rows in both tables gets one bonus, built
        // from ZCGZXJMXB.
        if (!insertZeroBonuses(QStringLiteral("ZCGZXJMXB"), false, 0, 70, position, regular, err) ||
            !insertZeroBonuses(QStringLiteral("WJRYXJMXB"), true, 70, 100, position, foreign, err)) {
            rec->Msg = err;
            return false;   // the guard rolls back
        }
        if (!tran.Commit()) {
            rec->Msg = DBLastError();
            return false;
        }
        // Finding nobody is not a failure: the message is set, yet the task still ends as done
        // with a count of 0.
        if (regular + foreign == 0) rec->Msg = QStringLiteral("没有发现可以生成零奖金的纳税人！");
        return TaskDone(*rec, regular + foreign, position);
    } catch (...) {
        return false;
    }
}

bool TIncomePrizeProcess::CheckFormerTaxpayer(TIncomeRow& row)
{
    const QString gh = row.Value(QStringLiteral("GH")).toString().trimmed();
    const QString zzhm = row.IdNumber().trimmed();
    const int zzlx = row.IdType();
    if (gh.isEmpty() && zzhm.isEmpty()) return false;
    try {
        // The outer record a is the abnormal one valid in the pay month, and the subquery asks for
        // a normal record of the same person starting in January of that year or later. The
        // identity tests are appended after the closing bracket and so apply to the outer record.
        QString sql = QStringLiteral(
            "select gh, xm, zzlx, zzhm from NSRJCXXZB a where kjywrbm = :agent and sfgy=1 and nsrzt=1 and scbz = 0 "
            "and drbz = 1 and sdyf <= :ffyf and bdyf >= :ffyf and exists (select 1 from NSRJCXXZB where "
            "a.kjywrbm = kjywrbm and a.zzlx = zzlx and a.zzhm = zzhm and sfgy=1 and nsrzt=0 and scbz = 0 and "
            "drbz = 1 and sdyf >= :y)");
        TDBParams p{{QStringLiteral("agent"), row.AgentCode()}, {QStringLiteral("ffyf"), row.PayMonth()},
                    {QStringLiteral("y"), row.PayMonth().left(4) + QStringLiteral("01")}};
        AppendTaxpayerIdentity(sql, p, gh, zzlx, zzhm);
        TADOQuery q;
        if (!ExecIncomeSQL(sql, q, true, p) || q.IsEmpty()) return false;
        q.First();
        TakeTaxpayerIdentity(q, row);
        return true;
    } catch (...) {
        return false;
    }
}

void TIncomePrizeProcess::ResetWageItems(TIncomeRow& row)
{
    // Holds is tested before As, since the typed access is only right for a row that carries the
    // TRec_QNYCXJJ record.
    if (Rules.Holds(row)) Business->InitQNYCXJJRow(row.As<TRec_QNYCXJJ>());
}

bool TIncomePrizeProcess::LoadDeclaredRow(TIncomeRow& row)
{
    TADOQuery q;
    const bool ran = ExecIncomeSQL(
        QStringLiteral("select ") + ExpandTableColumns(Table()) +
            QStringLiteral(" from QNYCXSR where kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm and ffyf = :ffyf "
                           "and cbbz = 0 and wysbh in (select wysbh from sbzb where kjywrbm = :agent and sbbz = 1)"),
        q, true,
        TDBParams{{QStringLiteral("agent"), row.AgentCode()}, {QStringLiteral("zzlx"), row.IdType()},
                  {QStringLiteral("zzhm"), row.IdNumber()}, {QStringLiteral("ffyf"), RunMonth.left(6)}});
    if (ran && !q.IsEmpty()) {
        q.First();
        TIncomeRow declared = Rules.NewRow();
        Rules.ReadRow(*Business, q, declared);
        // Tax results are copied here along with the amounts. CBBZ, WYSBH, GXBZ and ZCYF are not
        // in the list, so the row keeps its own mode and declaration marks.
        static const char* const copied[] = {"GH",    "XM",     "SDXM",   "FFYF",  "QSRQ",   "ZZRQ",
                                             "YFGZ",  "YLBX",   "YLOBX",  "SYBX",  "ZFGJJ",  "QTMSSD",
                                             "MSXMHJ", "BZSSD", "FYKCBZ", "JJE",   "YNSSDE", "SL",
                                             "SSKCS", "YNSE",   "JMSE"};
        for (const char* c : copied) row.SetValue(QLatin1String(c), declared.Value(QLatin1String(c)));
        // The tax paid with the declaration becomes the tax already paid. With YNSE 500, JMSE 50
        // and a declared SJYNSE of 450, the row's SJYNSE is 500 - 450 - 50 = 0 until its bonus is
        // changed.
        const double cbynse = declared.Amount(QStringLiteral("SJYNSE"));
        row.SetValue(QStringLiteral("YSBSRE"), declared.Amount(QStringLiteral("JJE")));
        row.SetValue(QStringLiteral("CBYNSE"), cbynse);
        row.SetValue(QStringLiteral("SJYNSE"),
                     row.Amount(QStringLiteral("YNSE")) - cbynse - row.Amount(QStringLiteral("JMSE")));
        return true;
    }
    // The wage fallback runs only after a query that worked and found nothing; after a failed one
    // it is unknown whether a declared row exists. False is returned even when the wage items were
    // filled, because it speaks of the declared row alone.
    if (!ran || Business->IsCurrentOrDeclaredMonth()) return false;
    // A past month never declared: the wage items come from the month's regular-wage row.
    takePastMonthWage(row);
    return false;
}
