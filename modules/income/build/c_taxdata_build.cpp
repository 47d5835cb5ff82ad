// The build's process object: declaration state and numbering, the pre-build checks and the
// small text helpers.
#include "c_taxdata_build.h"

#include "ColumnCatalog.h"
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "f_BusinFunc.h"
#include "f_SysUnit.h"

#include <QDateTime>
#include <algorithm>
#include <iterator>
#include <ostream>

namespace {

// Names under which the agent and the month are bound in the statements below: the SQL text writes
// them as :a and :m, so the two have to change together.
const QString kA = QStringLiteral("a");
const QString kM = QStringLiteral("m");

// The twelve detail tables asked for rows of the working month without a number, in order.
const char* const kUnnumberedTables[] = {"ZCGZXJMXB", "WJRYXJMXB", "QNYCXSR", "WZSGRSYJJB", "TSHYGZXJB", "NTBCB",
                                         "JCHTBCB", "GPQQXQSRMXB", "QYNJB", "XSGZRSDB", "TQTXBTB", "FGZXJB"};

// The whole text has to be a number: "12" gives 12, while "1x" and an empty text give 0 with ok
// set to false, so that the caller can tell a real zero from an unreadable part.
int leadingInt(const QString& text, bool& ok)
{
    return text.toInt(&ok);
}

}  // namespace

// ---- Kind table -----------------------------------------------------------------------------

const QList<TBuildKindDesc>& BuildKinds()
{
    // The wage-type kinds as their descriptions say, and the two tables of the other items; in the
    // order of the progress positions.
    static const QList<TBuildKindDesc> kinds = [] {
        // The wage-type kinds are copied from IncomeKinds(), so their captions, weights and column
        // lists are kept there. Each has a single item code, wrapped in a list because the type
        // allows several.
        QList<TBuildKindDesc> list;
        for (const TIncomeKindDesc& k : IncomeKinds()) {
            const TKindBuild& b = k.build;
            list.append({k.kindNo, k.table, {k.itemCode}, k.category, b.caption, b.progress, b.deleteStep,
                         b.copyWeight, b.blocks, b.positionAfter, b.income, b.tax, b.tail});
        }
        // The income text has eleven expressions, as it has for the non-wage kind below, with
        // zeros in the places this table has nothing for. The tax and tail texts have two each.
        // Dropping one would shift the columns after it.
        list.append({bkRestrictedShares, QStringLiteral("XSGZRSDB"), {QStringLiteral("0904")}, 22,
                     QStringLiteral("限售股转让收入明细表"), QStringLiteral("正在保存限售股转让收入数据"), 1, 1, false, 95,
                     QStringLiteral("SJZRSRE, 0, 0, 0, 0, 0, 0, 0, 0, 0, ynssde"), QStringLiteral("ynse, jmse"),
                     QStringLiteral("0, ''")});
        // One table holds eight item codes here, so rows of this kind have to be told apart by
        // item code and not by table alone.
        list.append({bkNonWage, QStringLiteral("FGZXJB"),
                     {QStringLiteral("0401"), QStringLiteral("0501"), QStringLiteral("0601"), QStringLiteral("0701"),
                      QStringLiteral("0801"), QStringLiteral("0901"), QStringLiteral("1001"), QStringLiteral("9901")},
                     12, QStringLiteral("非工资薪金所得明细表"), QStringLiteral("正在保存非工资薪金所得数据"), 4, 6, true, 97,
                     QStringLiteral("sre, 0, 0, 0, 0, 0, 0, 0, fykcbz, zykcjze, ynssde"), QStringLiteral("ynse, jmse"),
                     QStringLiteral("yxkcsf, gzdw")});
        // Sorting by the end position puts the two kinds appended above, at 95 and 97, in their
        // place among the wage-type kinds. The stable sort keeps kinds with an equal position in
        // the order they were added.
        std::stable_sort(list.begin(), list.end(), [](const TBuildKindDesc& a, const TBuildKindDesc& b) {
            return a.positionAfter < b.positionAfter;
        });
        return list;
    }();
    // The list is built on the first call and not changed afterwards, so references and pointers
    // into it stay valid while the program runs.
    return kinds;
}

// The pointer leads into the static list and must not be deleted. It is null for a kind the list
// does not have, so the caller has to check it.
const TBuildKindDesc* BuildKindDesc(int kind)
{
    for (const TBuildKindDesc& k : BuildKinds())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// IncomeKindByNo is asked first, so the switch decides just for kinds it does not know. Kind and
// category are separate numberings: in the switch, kind 4 goes to category 20 and kind 5 to
// category 3. An unknown kind gives -1.
int BookkeepingCategory(int kind)
{
    // A wage-type kind is booked under its declaration category.
    if (const TIncomeKindDesc* k = IncomeKindByNo(kind))
        return k->category;
    switch (kind) {
    case 0: return 1;
    case 3: return 2;
    case 4: return 20;
    case 5: return 3;
    case 6: return 16;
    case 7: return 18;
    case 17: return 12;
    case 19: return 22;
    default: return -1;
    }
}

// ---- Text helpers ---------------------------------------------------------------------------

QString NextMonthText(const QString& month)
{
    // Year and month fall back separately, to 2007 and 11, when they cannot be read. An empty text
    // therefore gives 2007 * 100 + 11 + 1 = 200712.
    bool ok = false;
    int year = leadingInt(month.mid(0, 4), ok);
    if (!ok) year = 2007;
    int m = leadingInt(month.mid(4, 2), ok);
    if (!ok) m = 11;
    // December rolls over into January of the next year: 201112 gives 2012 * 100 + 1 = 201201,
    // while 201203 gives 201204.
    return QString::number(m == 12 ? (year + 1) * 100 + 1 : year * 100 + m + 1);
}

// January steps back to December of the year before: 201201 gives 2011 * 100 + 12 = 201112. There
// are no fallback values as in NextMonthText; a month part that reads as 0 is handled like
// January.
QString PrevMonthText(const QString& month)
{
    const int year = month.mid(0, 4).toInt();
    const int m = month.mid(4, 2).toInt();
    return QString::number(m <= 1 ? (year - 1) * 100 + 12 : year * 100 + m - 1);
}

// 201112 becomes 2011-12-01. The text is cut by position without a check, so the month has to come
// as yyyymm.
QString MonthFirstDayText(const QString& month)
{
    return month.mid(0, 4) + QLatin1Char('-') + month.mid(4, 2) + QStringLiteral("-01");
}

// The rate is padded to two digits after "01": 5 gives 0105 and 45 gives 0145. Rate 0 has a code
// of its own, 0101, because padding would give 0100, which SummaryCodeByIndex lists as a separate
// code.
QString WageSummaryCode(int rate)
{
    return rate == 0 ? QStringLiteral("0101") : QStringLiteral("01") + QStringLiteral("%1").arg(rate, 2, 10, QLatin1Char('0'));
}

// Rate 0 shares the code of rate 20. Any rate other than these four gives an empty text, which the
// caller has to expect.
QString LabourSummaryCode(int rate)
{
    switch (rate) {
    case 0:
    case 20: return QStringLiteral("0420");
    case 30: return QStringLiteral("0430");
    case 40: return QStringLiteral("0440");
    default: return QString();
    }
}

// Index 0 gives 0500 and index 6 gives 9900; an index outside that range gives an empty text. The
// bound 7 is the length of the array and has to grow with it.
QString OtherSummaryCode(int index)
{
    static const char* const codes[] = {"0500", "0600", "0700", "0800", "0900", "1000", "9900"};
    return index >= 0 && index < 7 ? QLatin1String(codes[index]) : QString();
}

// The place in the array is the index, so a code inserted in the middle renumbers those after it.
// Places 2 to 11 are the codes WageSummaryCode builds, and 16 to 22 are those of OtherSummaryCode
// in the same order.
QString SummaryCodeByIndex(int index)
{
    static const char* const codes[] = {"0000", "0100", "0101", "0105", "0110", "0115", "0120", "0125",
                                        "0130", "0135", "0140", "0145", "0400", "0420", "0430", "0440",
                                        "0500", "0600", "0700", "0800", "0900", "1000", "9900"};
    return index >= 0 && index < int(std::size(codes)) ? QLatin1String(codes[index]) : QString();
}

// When oldText is empty or does not occur, newText is put in front instead of leaving the text
// alone: replacing "." by "-" turns "a.b" into "a-b", but "ab" into "-ab".
QString ReplaceFirst(const QString& text, const QString& oldText, const QString& newText)
{
    const int at = oldText.isEmpty() ? -1 : int(text.indexOf(oldText));
    if (at < 0)
        return newText + text;
    QString s = text;
    s.replace(at, oldText.size(), newText);
    return s;
}

// Brings a date to dashes and returns it only if it can be read as a date; otherwise the result is
// empty. 20111205 becomes 2011-12-05, and 2011/12/05 becomes the same.
QString TTaxDataBuildProcess::NormalizeDateText(const QString& text)
{
    QString t = text;
    if (t.size() == 8 && !t.contains(QLatin1Char('-')))
        t = t.mid(0, 4) + QLatin1Char('-') + t.mid(4, 2) + QLatin1Char('-') + t.mid(6, 2);
    else if (!t.contains(QLatin1Char('-')) && (t.contains(QLatin1Char('.')) || t.contains(QLatin1Char('/')))) {
        // One kind of separator is replaced, the dot before the slash. The two calls expect two
        // separators: with a single one, the second call puts its dash in front of the text.
        const QString sep = t.contains(QLatin1Char('.')) ? QStringLiteral(".") : QStringLiteral("/");
        t = ReplaceFirst(t, sep, QStringLiteral("-"));
        t = ReplaceFirst(t, sep, QStringLiteral("-"));
    }
    bool ok = false;
    // The parsed date itself is not used. The call serves as the test of whether the text is
    // readable, and the text is returned as it was put together, without padding.
    DateTimeTextToDate(t, &ok);
    return ok ? t : QString();
}

// The format is used for Oracle alone, where the date is normalized first and an unreadable one
// becomes an empty text inside to_date. For other databases the text is quoted as it came.
QString TimeStampSQLValue(const QString& timeText, const QString& format)
{
    if (gdtLocalDBType == dbtOracle)
        return QStringLiteral("to_date('") + TTaxDataBuildProcess::NormalizeDateText(timeText) + QStringLiteral("','") +
               format + QStringLiteral("')");
    return SQLText(timeText);
}

// ---- Shareholder-group rule -----------------------------------------------------------------

bool ShareholderGroupWanted(const QString& sfss)
{
    // An empty setting counts like "0", so the group is wanted unless something else was entered.
    const QString v = sfss.trimmed();
    return v.isEmpty() || v == QLatin1String("0");
}

// Together with zzlx = 50 this number picks out the agent's group in both tables that
// RemoveUndeclaredShareholderGroup deletes from, so rows stored under another form would not be
// found there.
QString ShareholderGroupZZHM(const QString& agent)
{
    return QStringLiteral("XX") + agent;
}

// Deletes the group from the income table and the taxpayer table in one transaction, so that
// neither is left without the other. Rows without a number are named separately in the condition,
// because in SQL a NULL compared with NOT IN is not true and such rows would stay.
bool RemoveUndeclaredShareholderGroup(const QString& agent, QString& message)
{
    // A row belongs to a declared declaration when its number is one of the agent's sent ones.
    const QString undeclared = QStringLiteral(
        " AND (wysbh IS NULL OR wysbh = '' OR wysbh NOT IN "
        "(SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbbz = 1))");
    const TDBParams p{{kA, agent}, {QStringLiteral("h"), ShareholderGroupZZHM(agent)}};
    TDBTransaction tran;
    TADOQuery q;
    // The chain stops at the first step that fails, so Commit is reached only after both deletes
    // have run.
    if (!tran.Started()
        || !ExecIncomeSQL(QStringLiteral("DELETE FROM FGZXJB WHERE kjywrbm = :a AND zzlx = 50 AND zzhm = :h") + undeclared,
                          q, false, p, &message)
        || !ExecIncomeSQL(QStringLiteral("DELETE FROM NSRJCXXZB WHERE kjywrbm = :a AND zzlx = 50 AND zzhm = :h") +
                              undeclared,
                          q, false, p, &message)
        || !tran.Commit()) {
        // A transaction that cannot start or commit writes no message of its own, so the
        // database's last error is taken. A text already in message is kept.
        if (message.isEmpty()) message = DBLastError();
        return false;
    }
    return true;
}

// ---- The object -----------------------------------------------------------------------------

TTaxDataBuildProcess::TTaxDataBuildProcess(const QString& agent, const QString& month, const TRunState& run)
    : RunState(run), agent_(agent.trimmed()), month_(month.trimmed()), update_(std::make_unique<TSBBUpdate>())
{
    // Two months are in use: month_ is matched with sbyf, the month of the declaration, and
    // workMonth_ with zcyf in the detail tables. The working month is fixed here and does not
    // follow a later GetDeclareState call.
    workMonth_ = LaterMonth(run.AccountantYM, run.SDYF);
    update_->Clear();
    TADOQuery& q = query_;
    // The highest number is the latest declaration: for one agent, normal and back-entry numbers
    // both have 17 digits after the underscore and begin with year and month, so they compare as
    // text. If the query fails, declareType_ keeps its initial value.
    if (ExecIncomeSQL(QStringLiteral("SELECT * FROM sbzb WHERE kjywrbm = :a AND wysbh = (SELECT max(wysbh) FROM sbzb "
                                     "WHERE kjywrbm = :a AND sbyf = :m AND sbbz = 1)"),
                      q, true, TDBParams{{kA, agent_}, {kM, month_}})) {
        const int sbfk = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("sbfk")).AsInteger();
        if (sbfk == 3)
            declareType_ = 2;
    }
}

TTaxDataBuildProcess::~TTaxDataBuildProcess() = default;

// The statement has to name its result count1. The query object is separate, so a count leaves the
// rows held in query_ alone. On failure n is 0 and the result false, which keeps "none" apart from
// "not known".
bool TTaxDataBuildProcess::count(const QString& sql, const TDBParams& params, int& n)
{
    n = 0;
    if (!ExecIncomeSQL(sql, countQuery_, true, params))
        return false;
    n = countQuery_.IsEmpty() ? 0 : countQuery_.FieldByName(QStringLiteral("count1")).AsInteger();
    return true;
}

// The return value tells whether the query ran and found tells whether it had a row; both have to
// be read. It runs on query_ and so replaces whatever result was held there.
bool TTaxDataBuildProcess::exists(const QString& sql, const TDBParams& params, bool& found)
{
    found = false;
    if (!ExecIncomeSQL(sql, query_, true, params))
        return false;
    found = !query_.IsEmpty();
    return true;
}

// The number of rows is optional and is written only on success, so after a failure the caller's
// variable still has its old value.
bool TTaxDataBuildProcess::exec(const QString& sql, const TDBParams& params, int* rows)
{
    if (!ExecIncomeSQL(sql, query_, false, params))
        return false;
    if (rows) *rows = query_.RowsAffected();
    return true;
}

bool TTaxDataBuildProcess::flag(int category) const
{
    return update_->Flag(category);
}

void TTaxDataBuildProcess::setFlag(int category, bool value)
{
    // The summaries (16 and 18) share one flag.
    if (category == 16 || category == 18) {
        *update_->FlagOf(16) = value;
        *update_->FlagOf(18) = value;
        return;
    }
    // A category without a flag has a null pointer here and is passed over.
    if (bool* f = update_->FlagOf(category))
        *f = value;
}

// ---- Numbering ------------------------------------------------------------------------------

QString TTaxDataBuildProcess::NewDeclarationNumber()
{
    const QString agent = agent_.trimmed();
    // The query is local, so the look-ups leave query_ alone. Nothing is reserved: a number counts
    // as taken once it is in sbzb.
    auto taken = [&](const QString& number) {
        TADOQuery q;
        // A failing look-up counts as taken, so that no number is handed out twice.
        return !ExecIncomeSQL(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND wysbh = :n"), q, true,
                              TDBParams{{kA, agent}, {QStringLiteral("n"), number}})
               || !q.IsEmpty();
    };
    if (RunState.SFBL) {
        // Back-entry numbers end in nine zeros (other parts tell them so); the two digits before
        // them count the month's back-entry declarations.
        const QString head = agent + QLatin1Char('_') + NextMonthText(workMonth_);
        // For agent A1 and working month 201112 the first number tried is A1_20120101000000000:
        // the next month 201201, the counter 01 and the nine zeros. If that is taken, the counter
        // goes to 02.
        for (int seq = 1; seq <= 99; ++seq) {
            const QString n = head + QStringLiteral("%1").arg(seq, 2, 10, QLatin1Char('0')) + QStringLiteral("000000000");
            if (!taken(n))
                return n;
        }
        return head + QStringLiteral("01000000000");
    }
    // Normal numbers are the time of day to the millisecond; one that ends in nine zeros (exact
    // midnight) would read as a back-entry number and is moved on by a millisecond.
    QDateTime t = QDateTime::currentDateTime();
    // A taken number moves the time on by one millisecond, for up to 1000 tries. For A1 at
    // 10:20:30.456 on 5 January 2012 the number is A1_20120105102030456.
    for (int i = 0; i < 1000; ++i, t = t.addMSecs(1)) {
        const QString n = agent + QLatin1Char('_') + t.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        if (!n.endsWith(QLatin1String("000000000")) && !taken(n))
            return n;
    }
    return agent + QLatin1Char('_') + t.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

// ---- Update flags ---------------------------------------------------------------------------

bool TTaxDataBuildProcess::IsCategoryChanged(const QString& table, int category)
{
    // The name is compared in upper case, so callers may write the table either way.
    const QString t = table.toUpper();
    // The report table has no working month: its own rows never mark it changed (the count by
    // working month cannot run on it), and its category follows the detail tables in the build.
    if (t == QLatin1String("KJSDSBGB"))
        return false;
    // Only whether a changed row exists matters: the first one found answers.
    QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE kjywrbm = :a AND gxbz = 1 ").arg(t);
    TDBParams p{{kA, agent_}};
    // The two taxpayer tables hold a period from sdyf to bdyf instead of a working month. Normal
    // mode takes rows that start in the month or carry the current gsDQYF; back-entry mode takes
    // those whose period covers the month.
    if (t == QLatin1String("NSRJCXXZB") || t == QLatin1String("WJRYJCXXB")) {
        if (!RunState.SFBL) {
            sql += QStringLiteral("AND ((sdyf = :m) or (dqyf = :d)) ");
            p.append({kM, month_});
            p.append({QStringLiteral("d"), gsDQYF});
        } else {
            sql += QStringLiteral("AND ((sdyf <= :m) and (bdyf >= :m)) ");
            p.append({kM, month_});
        }
    } else if (t != QLatin1String("KJYWRXXB")) {
        // The other tables are narrowed to the working month. KJYWRXXB gets no month condition, so
        // a changed row of the agent counts whatever the month.
        sql += QStringLiteral("AND zcyf = :w");
        p.append({QStringLiteral("w"), workMonth_});
    }
    bool found = false;
    if (!exists(sql + QStringLiteral(" LIMIT 1"), p, found))
        return false;
    if (found)
        return true;
    // With no changed row in the table itself, the mark kept for the category in sbcb still counts
    // as a change. A failed query is reported as unchanged.
    return exists(QStringLiteral("select 1 from sbcb where kjywrbm = :a and gxbz = 1 and lbid = :c LIMIT 1"),
                  TDBParams{{kA, agent_}, {QStringLiteral("c"), category}}, found)
           && found;
}

namespace {
// The tables asked by CalcUpdateFlags, in order, with their categories.
const struct {
    // changed_ holds the answers by position in this list, so applyChanged pairs them correctly
    // only while both use the same order.
    const char* table;
    int category;
} kChangeOrder[] = {{"KJYWRXXB", 1},   {"NSRJCXXZB", 2}, {"WJRYJCXXB", 20},   {"KJSDSBGB", 3},
                    {"ZCGZXJMXB", 4},  {"WJRYXJMXB", 5}, {"WZSGRSYJJB", 6},   {"QNYCXSR", 7},
                    {"NTBCB", 9},      {"JCHTBCB", 10},  {"TSHYGZXJB", 11},   {"FGZXJB", 12},
                    {"GPQQXQSRMXB", 15}, {"QYNJB", 21},  {"XSGZRSDB", 22},    {"TQTXBTB", 23}};
}  // namespace

// Asks the tables anew and keeps the answers in changed_, so that applyChanged can set them again
// for another number without further queries.
void TTaxDataBuildProcess::CalcUpdateFlags(const QString& number)
{
    changed_.clear();
    for (const auto& o : kChangeOrder)
        changed_.append(IsCategoryChanged(QLatin1String(o.table), o.category));
    applyChanged(number);
}

void TTaxDataBuildProcess::applyChanged(const QString& number)
{
    // The number is stored even when it is empty, and HasUpdatedTables reads an empty number as
    // "no declaration", whatever the flags say.
    update_->WYSBH = number;
    for (int i = 0; i < changed_.size() && i < int(std::size(kChangeOrder)); ++i) {
        const int category = kChangeOrder[i].category;
        setFlag(category, changed_[i]);
        // The summaries follow the report table. As IsCategoryChanged answers false for KJSDSBGB,
        // this clears the flags of 3, 16 and 18 until the build sets them.
        if (category == 3)
            setFlag(16, changed_[i]);
    }
}

// Flags count only for a declaration with a number. After CalcUpdateFlags with an empty number the
// answer is false even if tables have changed.
bool TTaxDataBuildProcess::HasUpdatedTables() const
{
    if (update_->WYSBH.isEmpty())
        return false;
    for (int c = 1; c <= 23; ++c)
        if (update_->Flag(c))
            return true;
    return false;
}

bool TTaxDataBuildProcess::LoadUpdateFlags()
{
    // The empty number clears the one from an earlier call. If a number is there afterwards, the
    // query below has found an unsent declaration, and GetDeclareState relies on exactly that.
    CalcUpdateFlags(QString());
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("select lbid, SBCB.wysbh AS wysbh, gxbz from SBZB, SBCB where SBZB.kjywrbm = :a "
                                      "and SBCB.KJYWRBM = SBZB.KJYWRBM AND SBCB.WYSBH = SBZB.WYSBH and SBZB.sbyf = :m "
                                      "and sbbz = 0"),
                       q, true, TDBParams{{kA, agent_}, {kM, month_}}))
        return false;
    for (q.First(); !q.Eof(); q.Next()) {
        update_->WYSBH = q.FieldByName(QStringLiteral("wysbh")).AsString();
        const int lbid = q.FieldByName(QStringLiteral("lbid")).AsInteger();
        // Rows for categories without a flag are skipped. Where a flag exists, the stored mark
        // replaces the answer just read from the tables.
        if (TSBBUpdate::HasFlag(lbid))
            setFlag(lbid, StrToBoolFormat(q.FieldByName(QStringLiteral("gxbz")).AsString()));
    }
    return true;
}

// A failed query gives false, the same as no rows, so callers cannot tell the two apart.
bool TTaxDataBuildProcess::HasUnnumberedRows(const QString& table, const QString& agent, const QString& month)
{
    int n = 0;
    return count(QStringLiteral("SELECT count(*) as count1 FROM %1 WHERE kjywrbm = :a AND zcyf = :m AND "
                                "(wysbh = '' OR wysbh is null)")
                     .arg(table),
                 TDBParams{{kA, agent}, {kM, month}}, n)
           && n > 0;
}

// Stops at the first table with such a row. It uses the object's own agent and working month.
bool TTaxDataBuildProcess::anyUnnumberedRows()
{
    for (const char* t : kUnnumberedTables)
        if (HasUnnumberedRows(QLatin1String(t), agent_, workMonth_))
            return true;
    return false;
}

// Marks taxpayers whose whole period lies in the back-entry range and covers the month. With a
// range of 201101 to 201106 and month 201103, a period of 201102 to 201104 is marked, but one
// starting in 201012 is not.
bool TTaxDataBuildProcess::MarkBackEntryTaxpayers(const QString& table, const QString& agent, const QString& month)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("update %1 set gxbz = 1 where kjywrbm = :a and sdyf >= :f and bdyf <= :l and "
                                     "sdyf <= :m and bdyf >= :m")
                          .arg(table),
                      q, false,
                      TDBParams{{kA, agent},
                                {QStringLiteral("f"), RunState.BLQSYF},
                                {QStringLiteral("l"), RunState.BLZZYF},
                                {kM, month}}))
        return false;
    // The category is reported as changed only if a row was really marked; finding none is still a
    // success.
    if (q.RowsAffected() > 0) {
        const QString t = table.toLower();
        if (t == QLatin1String("nsrjcxxzb"))
            SetSBBUpdateStatus(RunState, 2, true);
        else if (t == QLatin1String("wjryjcxxb"))
            SetSBBUpdateStatus(RunState, 20, true);
    }
    return true;
}

bool TTaxDataBuildProcess::readLatestDeclaration(const QString& agent, const QString& month, int& sbbz, int& sbfk,
                                                 QString& number)
{
    // A month without a declaration is no failure: the result is true with both states 0 and an
    // empty number. Unsent declarations count here, unlike in the constructor's query.
    sbbz = sbfk = 0;
    number.clear();
    if (!ExecIncomeSQL(QStringLiteral("SELECT * FROM sbzb WHERE kjywrbm = :a AND wysbh = (SELECT max(wysbh) FROM sbzb "
                                      "WHERE kjywrbm = :a AND sbyf = :m)"),
                       query_, true, TDBParams{{kA, agent}, {kM, month}}))
        return false;
    if (!query_.IsEmpty()) {
        sbbz = query_.FieldByName(QStringLiteral("sbbz")).AsInteger();
        sbfk = query_.FieldByName(QStringLiteral("sbfk")).AsInteger();
        number = query_.FieldByName(QStringLiteral("wysbh")).AsString();
    }
    return true;
}

// The flags of the current number from the tables. In normal mode nothing between the reading
// of the flags and here has changed a table, so the answers read then stand; back-entry mode has
// just marked taxpayers and asks again.
void TTaxDataBuildProcess::recalcUpdateFlags()
{
    // A list of another length means that the tables have not been asked yet, so there are no
    // answers to reuse.
    if (RunState.SFBL || changed_.size() != int(std::size(kChangeOrder)))
        CalcUpdateFlags(current_);
    else
        applyChanged(current_);
}

// The state is 1 for a new declaration with none before it, 2 for an unsent one with changes, 3
// for an unsent one without changes and 4 for a new one after an earlier one. The three results
// are written only on success, though the object's own fields may have changed by the time of a
// failure.
bool TTaxDataBuildProcess::GetDeclareState(const QString& agent, const QString& month, int& state, QString& current,
                                           QString& earlier)
{
    try {
        // These come first because the flag queries and the search for unnumbered rows read the
        // agent and month from the object.
        agent_ = agent.trimmed();
        month_ = month.trimmed();
        earlier_.clear();
        if (!LoadUpdateFlags())
            return false;
        int sbbz = 0, sbfk = 0;
        QString latest;
        if (!readLatestDeclaration(agent_, month_, sbbz, sbfk, latest))
            return false;
        // Sent and not yet accepted, the latest declaration is the earlier one, which leads to
        // state 4. Once accepted (sbfk 3), it is so only while no detail row lacks a number; new
        // rows leave earlier_ empty and lead to state 1.
        if (sbfk != 3)
            earlier_ = sbbz == 1 ? latest : QString();
        else
            earlier_ = anyUnnumberedRows() ? QString() : latest;

        const bool open = !update_->WYSBH.isEmpty();
        if (open) {
            current_ = update_->WYSBH;
            if (RunState.SFBL) {
                if (gpSBBUpdate) gpSBBUpdate->WYSBH = update_->WYSBH;
                if (!MarkBackEntryTaxpayers(QStringLiteral("NSRJCXXZB"), agent_, month_)
                    || !MarkBackEntryTaxpayers(QStringLiteral("WJRYJCXXB"), agent_, month_))
                    return false;
            }
            // This has to come after the marking, which sets gxbz = 1: in back-entry mode a
            // taxpayer just marked makes its category changed and so gives state 2 instead of 3.
            recalcUpdateFlags();
            state_ = HasUpdatedTables() ? 2 : 3;
        } else {
            // The number is only held in the object and handed to the caller; no row is written to
            // sbzb here.
            current_ = NewDeclarationNumber();
            if (RunState.SFBL) {
                if (gpSBBUpdate) gpSBBUpdate->WYSBH = update_->WYSBH;
                if (!MarkBackEntryTaxpayers(QStringLiteral("NSRJCXXZB"), agent_, month_)
                    || !MarkBackEntryTaxpayers(QStringLiteral("WJRYJCXXB"), agent_, month_))
                    return false;
            }
            recalcUpdateFlags();
            state_ = earlier_.isEmpty() ? 1 : 4;
        }
        state = state_;
        current = current_;
        earlier = earlier_;
        return true;
    } catch (...) {
        return false;
    }
}

// ---- Checks ---------------------------------------------------------------------------------

TFiscalPayrollCheck CheckFiscalPayroll(const QString& agent, const QString& month, QString& message)
{
    // Set in advance so that a failed query or an exception returns with this text. Each way of
    // passing has to clear it.
    message = QStringLiteral("检查财政统发当月已缴税额时发生未知错误！");
    try {
        TADOQuery q;
        if (!ExecIncomeSQL(QStringLiteral("SELECT DYYJSE FROM CZTFYJSEB WHERE KJYWRBM = :a and ffyf = :f"), q, true,
                           TDBParams{{kA, agent}, {QStringLiteral("f"), month}}))
            return TFiscalPayrollCheck::QueryFailed;
        // No record of tax paid for the month, or an amount of zero below, means there is nothing
        // to compare, and missing wages are then no error.
        if (q.IsEmpty()) {
            message.clear();
            return TFiscalPayrollCheck::Passed;
        }
        // Amounts are compared as whole units, so rounding of fractions cannot decide the result.
        const qint64 paid = MoneyToUnits(q.FieldByName(QStringLiteral("DYYJSE")).AsCurrency());
        if (paid == 0) {
            message.clear();
            return TFiscalPayrollCheck::Passed;
        }
        const TDBParams p{{kA, agent}, {QStringLiteral("d"), MonthFirstDayText(month)}};
        // Asked separately because a sum over no rows still returns one row, which would make
        // missing wages look like a tax of zero.
        if (!ExecIncomeSQL(QStringLiteral("SELECT 1 FROM ZCGZXJMXB where kjywrbm = :a and qsrq = :d LIMIT 1"), q, true, p))
            return TFiscalPayrollCheck::QueryFailed;
        if (q.IsEmpty()) {
            message = QStringLiteral("正常工资薪金明细表没有当前所得月份数据,请先填写！");
            return TFiscalPayrollCheck::NoRegularWage;
        }
        if (!ExecIncomeSQL(QStringLiteral("SELECT sum(sjynse) as SUM_SJYNSE FROM ZCGZXJMXB where kjywrbm = :a and qsrq = :d"),
                           q, true, p))
            return TFiscalPayrollCheck::QueryFailed;
        const qint64 due = MoneyToUnits(q.FieldByName(QStringLiteral("SUM_SJYNSE")).AsCurrency());
        // Equal amounts pass: with 100.00 paid, a due tax of 100.00 is accepted and 99.99 is
        // refused.
        if (due >= paid) {
            message.clear();
            return TFiscalPayrollCheck::Passed;
        }
        message = QStringLiteral("当前发放月份财政统发的当月应纳税额不能大于正常工资薪金明细表的实际应纳税\r\n额之和！");
        return TFiscalPayrollCheck::TaxExceeded;
    } catch (...) {
        return TFiscalPayrollCheck::QueryFailed;
    }
}

// The same check for callers that expect a number; the numbers are the enum's values, so
// reordering the enum changes what they receive.
int CheckCZTF(const QString& agent, const QString& month, QString& message)
{
    return static_cast<int>(CheckFiscalPayroll(agent, month, message));
}

std::ostream& operator<<(std::ostream& os, TFiscalPayrollCheck c)
{
    switch (c) {
    case TFiscalPayrollCheck::Passed: return os << "Passed";
    case TFiscalPayrollCheck::NoRegularWage: return os << "NoRegularWage";
    case TFiscalPayrollCheck::TaxExceeded: return os << "TaxExceeded";
    case TFiscalPayrollCheck::QueryFailed: return os << "QueryFailed";
    }
    // Reached for a value outside the named ones, which is printed with its number.
    return os << "TFiscalPayrollCheck(" << static_cast<int>(c) << ")";
}

// Each registered taxpayer in the month must have exactly one wage record on balance: the totals
// are compared, not the persons. With SBLX 2 the check is left out and message stays as it was.
bool TTaxDataBuildProcess::CheckEmployedWages(const QString& agent, const QString& month, QString& message)
{
    if (RunState.SBLX == 2)
        return true;
    const TDBParams p{{kA, agent}, {kM, month}};
    int e = 0, r = 0, f = 0;
    if (!count(QStringLiteral("SELECT count(*) as count1 FROM nsrjcxxzb WHERE kjywrbm = :a AND sfgy = 1 AND nsrzt = 0 "
                              "AND scbz = 0 AND cbbz = 0 AND drbz = 1 AND sdyf <= :m AND bdyf >= :m"),
               p, e)) {
        message = QStringLiteral("查询纳税人基础信息总表出错！");
        return false;
    }
    if (!count(QStringLiteral("SELECT count(*) as count1 FROM zcgzxjmxb WHERE kjywrbm = :a AND cbbz = 0 AND zcyf = :m"),
               p, r)) {
        message = QStringLiteral("查询正常工资薪金表出错！");
        return false;
    }
    if (!count(QStringLiteral("SELECT count(*) as count1 FROM wjryxjmxb WHERE kjywrbm = :a AND cbbz = 0 AND zcyf = :m"),
               p, f)) {
        message = QStringLiteral("查询外籍人员工资薪金表出错！");
        return false;
    }
    // With 10 taxpayers, 8 regular and 1 foreign wage record, the build is refused and the message
    // shows 10 and 9.
    if (e != r + f) {
        message = QStringLiteral("校验正常工资薪金收入明细表和外籍人员工资薪金表时，\r\n发现正常纳税人数为%1与工资薪金记录总数%2"
                                 "，两者不一致！\r\n请检查正常工资薪金收入和外籍人员正常工资薪金收入！")
                      .arg(e)
                      .arg(r + f);
        return false;
    }
    // Reached only when the totals agree, so here there are no wage records either. Wages without
    // any taxpayer are reported as a mismatch above.
    if (e == 0) {
        message = QStringLiteral("系统检测到没有纳税人基础信息，不能生成申报数据！");
        return false;
    }
    return true;
}

// A month is closed once its latest declaration is sent, except when it was accepted and detail
// rows without a number have come since. A failed look-up counts as open.
bool TTaxDataBuildProcess::IsMonthClosed(const QString& agent, const QString& month)
{
    try {
        int sbbz = 0, sbfk = 0;
        QString number;
        if (!readLatestDeclaration(agent, month, sbbz, sbfk, number) || number.isEmpty())
            return false;
        if (sbbz == 0)
            return false;
        // The unnumbered rows are those of the object's agent and working month, not of the
        // arguments, so the two should belong together.
        return !(sbfk == 3 && anyUnnumberedRows());
    } catch (...) {
        return false;
    }
}

// A failed query answers true, unlike the other checks here, so an unreadable table is treated as
// if such a row existed. Rows with no taxable amount do not count.
bool TTaxDataBuildProcess::HasZeroRateAnnuity(const QString& agent, const QString& month)
{
    bool found = false;
    if (!exists(QStringLiteral("SELECT 1 FROM QYNJB WHERE kjywrbm = :a AND ffyf = :m AND cbbz = 0 AND SL = 0 and "
                               "ynssde <> 0 LIMIT 1"),
                TDBParams{{kA, agent}, {kM, month}}, found))
        return true;
    return found;
}
