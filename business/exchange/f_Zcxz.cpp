// Corrections and self-checks: the month's declaration state, start, cancel and the restore
// after a voided declaration, with the copy steps between the tables and their change copies.
#include "f_Zcxz.h"
#include "f_ZcxzImpl.h"

#include "Kestrine.h"
#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "WinMsg.h"
#include "f_DateUtils.h"

using namespace Zcxz;

namespace {

// Opens a month's declaration for correction and undoes corrections and self-checks, working on
// pairs of tables: the live one and its copy, named with "bg" at the end. StartXZ saves the
// declaration's rows in the copies under the next level number and only then reopens the
// declaration in sbzb. Cancelling or voiding a correction runs RunCancelSteps, which puts the rows
// of one level back and removes that level and those above it. The context's backup flag tells the
// shared helpers which way they work, and sblx and cbbz choose the branches. Start, cancel and
// void hold a TXzGuard while they run, so two of them should not overlap.
const QString kCrLf = QStringLiteral("\r\n");

TDBParams agentMonth(const QString& agent, const QString& month)
{
    return { { QStringLiteral("a"), agent }, { QStringLiteral("m"), month } };
}

TDBParams agentW(const QString& agent, const QString& wysbh)
{
    return { { QStringLiteral("a"), agent }, { QStringLiteral("w"), wysbh } };
}

// level is the number kept in the copies' xzcs column; cancels begin with 0 and set it once they
// know the declaration. A block size that is zero or negative falls back to 5000.
TXzContext newContext(bool backup, int level)
{
    TXzContext c;
    c.backup = backup;
    c.level = level;
    c.dbType = gdtLocalDBType;
    c.block = giBlock > 0 ? giBlock : 5000;
    return c;
}

// Rows of these tables are copied and deleted for the agent as a whole, without a declaration
// number. Both the live name and the copy's name must be listed, because DelJCXXB asks with
// either.
bool isAgentWide(const QString& table)
{
    const QString t = table.toLower();
    return t == QLatin1String("kjywrxxb") || t == QLatin1String("kjywrxxbbg") || t == QLatin1String("cztfyjseb")
        || t == QLatin1String("cztfyjsebbg");
}

QString lower(const char* name)
{
    return QString::fromLatin1(name).toLower();
}

// Copies in id blocks: each bound is the largest id of the next block of exactly the rows the
// copy selects, until no such row lies above the last bound.
bool copyInBlocks(const TXzContext& c, const QString& source, const QString& target, const QString& keyColumn,
    const QString& agent, const QString& key, QString& message)
{
    // Each round copies the rows above lo up to and including hi. Ids 3, 8, 12 and 20 in blocks of
    // two give the bounds 8 and 20, and the next query finds nothing and ends the loop. A source
    // without matching rows ends at once and counts as success.
    qint64 lo = 0;
    for (;;) {
        TADOQuery q;
        if (!Open(BlockBoundStatement(c, source, keyColumn, agent, key, lo), q)) {
            message = QStringLiteral("查询") + source + QStringLiteral("记录总数出错！");
            return false;
        }
        if (q.IsEmpty() || q.FieldByName(QStringLiteral("bound")).IsNull())
            return true;
        const qint64 hi = q.FieldByName(QStringLiteral("bound")).AsLargeInt();
        const TSql s = CopyStatement(c, source, target, keyColumn, agent, key, true, lo, hi);
        // An empty statement is treated as a failed copy and is not run.
        if (s.text.isEmpty() || !Exec(s)) {
            message = QStringLiteral("复制") + source + QStringLiteral("数据时出错！");
            return false;
        }
        // A bound that does not rise would copy the same block forever, so the loop ends here.
        if (hi <= lo)
            return true;
        lo = hi;
    }
}

// ---- the steps of a cancel ----------------------------------------------------------------------

bool CancelSBLXB(const TXzContext& c, const QString& table, const QString& agent, const QString& w, int sblx, int cbbz,
    QString& message)
{
    const QString t = table.toLower();
    // A start copies this table too, but a cancel leaves the live rows as they are.
    if (t == QLatin1String("kjywrxxb"))
        return true;
    const TDBParams p = agentW(agent, w);
    const auto fail = [&](const QString& text) {
        message = text;
        return false;
    };
    const QString delLive = QStringLiteral("删除") + table + QStringLiteral("的申报记录出错！");
    if (t == QLatin1String("cztfyjseb")) {
        // These rows belong to the agent and not to one declaration, so only the cancel of a
        // correction touches them.
        if (sblx != 1)
            return true;
        const TDBParams pl { { QStringLiteral("a"), agent }, { QStringLiteral("l"), c.level } };
        // The copy is replaced whole at each start: when a later start replaced the copy of this
        // level, the rows stay as they are rather than being lost.
        TADOQuery held;
        if (!Open({ QStringLiteral("SELECT count(1) AS n FROM cztfyjsebbg WHERE kjywrbm = :a AND xzcs = :l AND "
                                   "xzzclb = 0"),
                    pl },
                held))
            return fail(QStringLiteral("恢复") + table + QStringLiteral("的申报记录出错！"));
        // Without a copy of this level both the delete and the insert are skipped, and only the
        // clearing of the copies below still runs.
        const bool restore = held.FieldByName(QStringLiteral("n")).AsInteger() > 0;
        if (restore && !Exec({ QStringLiteral("DELETE FROM cztfyjseb WHERE kjywrbm = :a"), { p[0] } }))
            return fail(delLive);
        // The same column list names what is written and what is read, so the level column, which
        // only the copy has, is left behind.
        if (restore && !Exec({ QStringLiteral("INSERT INTO cztfyjseb (%1) SELECT %1 FROM cztfyjsebbg WHERE kjywrbm = :a AND "
                                   "xzcs = :l AND xzzclb = 0")
                        .arg(GetSQLCols(t, QStringLiteral("*"), c.dbType)),
                pl }))
            return fail(QStringLiteral("恢复") + table + QStringLiteral("的申报记录出错！"));
        // Copies of higher levels go as well: they were taken from states that no longer exist
        // once this one is back.
        if (!Exec({ QStringLiteral("DELETE FROM cztfyjsebbg WHERE kjywrbm = :a AND xzcs >= :l AND xzzclb = 0"), pl }))
            return fail(QStringLiteral("删除") + table + QStringLiteral("bg的记录出错！"));
        return true;
    }
    // A self-check may share its number with an ordinary declaration (sblx 0). The sbzb row of
    // that declaration is spared, and the sbcb rows stay as long as such a row exists, which is
    // why SBZB has to be handled before SBCB.
    if (cbbz == 2) {
        QString sql = QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a AND wysbh = :w").arg(t);
        if (t == QLatin1String("sbzb"))
            sql += QStringLiteral(" AND sblx <> 0");
        else if (t == QLatin1String("sbcb"))
            sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM sbzb WHERE sbzb.kjywrbm = :a AND sbzb.wysbh = :w AND "
                                  "sbzb.sblx = 0)");
        if (!Exec({ sql, p }))
            return fail(delLive);
    }
    // Three steps whose order must hold: clear the live rows, bring back the rows of the level,
    // then drop the copies. Inserting first would put the saved rows beside the current ones, and
    // dropping the copies first would leave nothing to restore. With level 2, the copies of level
    // 1 stay for an earlier return.
    if (sblx == 1) {
        TDBParams pl = p;
        pl << TDBParam { QStringLiteral("l"), c.level };
        if (!Exec({ QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a AND wysbh = :w").arg(t), p }))
            return fail(delLive);
        if (!Exec({ QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1bg WHERE kjywrbm = :a AND wysbh = :w AND "
                                   "xzcs = :l AND xzzclb = 0")
                        .arg(t, GetSQLCols(t, QStringLiteral("*"), c.dbType)),
                pl }))
            return fail(QStringLiteral("恢复") + table + QStringLiteral("的申报记录出错！"));
        if (!Exec({ QStringLiteral("DELETE FROM %1bg WHERE kjywrbm = :a AND wysbh = :w AND xzcs >= :l AND xzzclb = 0")
                        .arg(t),
                pl }))
            return fail(QStringLiteral("删除") + table + QStringLiteral("bg的记录出错！"));
    }
    // An ordinary declaration that was never corrected has no earlier state to return to, so its
    // rows are only deleted.
    if (sblx == 0 && cbbz == 0) {
        if (!Exec({ QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a AND wysbh = :w").arg(t), p }))
            return fail(delLive);
    }
    return true;
}

bool CancelJCXXB(const QString& table, const QString& agent, const QString& income, int sblx, int cbbz,
    QString& message)
{
    const QString t = table.toLower();
    // gsDQYF is bound as :dq and limits the deletes to versions written under that month; older
    // versions of the person stay.
    const TDBParams p { { QStringLiteral("a"), agent }, { QStringLiteral("i"), income },
        { QStringLiteral("dq"), gsDQYF } };
    if (cbbz == 2) {
        // the versions the self-check wrote go; the ones it held back (BDYF "000000", of any
        // flag: a self-check version an earlier self-check made final too) are put back
        if (!Exec({ QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a AND sdyf = :i AND dqyf = :dq AND cbbz = 2 AND "
                                   "bdyf <> '000000'")
                        .arg(t),
                p })) {
            message = QStringLiteral("删除") + table + QStringLiteral("数据出错！");
            return false;
        }
        // The held-back version gets the income month as its end again and loses its mark: for
        // 202003 a bdyf of "000000" becomes "202003" and dqyf becomes empty.
        if (!Exec({ QStringLiteral("UPDATE %1 SET bdyf = :i, dqyf = '' WHERE kjywrbm = :a AND bdyf = '000000' AND "
                                   "dqyf = :dq AND sdyf = :i")
                        .arg(t),
                p })) {
            message = QStringLiteral("恢复") + table + QStringLiteral("数据出错！");
            return false;
        }
    }
    if (sblx == 1) {
        // The end month is read before the delete, since the version put back takes it over from
        // the one removed. It is read from nsrjcxxzb whichever table is being handled, so that
        // table has to be cancelled last; otherwise its rows would already be gone when the other
        // one asks.
        TADOQuery q;
        if (!Open({ QStringLiteral("SELECT max(bdyf) AS b FROM nsrjcxxzb WHERE kjywrbm = :a AND sdyf = :i AND dqyf = :dq "
                                   "AND cbbz = 0"),
                    p },
                q)) {
            message = QStringLiteral("查询") + table + QStringLiteral("数据出错！");
            return false;
        }
        // max() over no rows gives null, which leaves b empty. The version put back then ends at
        // 999999, a value no month lies above.
        QString b = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("b")).AsString().trimmed();
        if (b.isEmpty())
            b = QStringLiteral("999999");
        if (!Exec({ QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a AND sdyf = :i AND dqyf = :dq AND cbbz = 0").arg(t),
                p })) {
            message = QStringLiteral("删除") + table + QStringLiteral("数据出错！");
            return false;
        }
        // The condition names no dqyf, unlike the self-check branch; here cbbz 0 and the income
        // month choose the held-back rows.
        if (!Exec({ QStringLiteral("UPDATE %1 SET bdyf = :b, dqyf = '' WHERE kjywrbm = :a AND bdyf = '000000' AND "
                                   "cbbz = 0 AND sdyf = :i")
                        .arg(t),
                { { QStringLiteral("a"), agent }, { QStringLiteral("i"), income }, { QStringLiteral("b"), b } } })) {
            message = QStringLiteral("恢复") + table + QStringLiteral("数据出错！");
            return false;
        }
    }
    return true;
}

// End date of an income month for the self-check rows: 31 December of the year before for the
// annual wages of special industries, else the month's last day.
QString endDateOf(const TDetailTable& t, const QString& income)
{
    // Income month 202003 gives 2019-12-31, as the rows of such a table end with the year before.
    if (t.yearEnd)
        return QStringLiteral("%1-12-31").arg(income.left(4).toInt() - 1, 4, 10, QLatin1Char('0'));
    // Income month 202002 gives 2020-02-29. A month that is no month gives an empty text.
    const QDate d = GetZzrq(income);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

bool CancelMXB(const TXzContext& c, const TDetailTable& t, const QString& agent, const QString& income,
    const QString& month, int sblx, int cbbz, QString& message, bool blocks)
{
    const QString table = lower(t.name);
    // The self-check's rows are those with cbbz 2 in the declaration month. An income month
    // narrows them by end date to that one self-check; without it the rows of every self-check in
    // the declaration month go.
    if (cbbz == 2) {
        TSql s { QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a AND zcyf = :m AND cbbz = 2").arg(table),
            agentMonth(agent, month) };
        if (!income.isEmpty()) {
            const QString end = endDateOf(t, income);
            // How the end date is compared depends on the database: type 0 cuts the stored value
            // to its date part and binds the text, while types 2, 3 and 4 get a date literal of
            // their own form.
            if (c.dbType == 0) {
                s.text += QStringLiteral(" AND date(zzrq) = :e");
                s.params << TDBParam { QStringLiteral("e"), end };
            } else if (c.dbType == 2 || c.dbType == 3 || c.dbType == 4) {
                s.text += QStringLiteral(" AND zzrq = ") + DateLiteral(end, c.dbType);
            }
        }
        if (!Exec(s)) {
            message = QStringLiteral("删除") + table + QStringLiteral("的自查申报记录出错！");
            return false;
        }
    }
    if (sblx == 1) {
        // With backup off the helpers work towards a restore: DelMxb clears the live month,
        // CopyMxb reads the rows of the level, and the last call removes the copies of this level
        // and above. The chain stops at the first failure, so the copies are not dropped after a
        // copy that went wrong.
        TXzContext back = c;
        back.backup = false;
        return DelMxb(back, table, agent, month, message)
            && CopyMxb(back, table + QStringLiteral("bg"), table, agent, month, message, blocks)
            && DelMxb(back, table + QStringLiteral("bg"), agent, month, message);
    }
    if (sblx == 0 && cbbz == 0)
        return DelMxb(c, table, agent, month, message);
    // Also reached with sblx -1, by which RunCancelSteps keeps the detail rows. In that case
    // nothing but a self-check's own rows has been removed.
    return true;
}

bool CancelKJBGB(const TXzContext& c, const QString& agent, const QString& w, const QString& income, int sblx,
    int cbbz, QString& message)
{
    // The same three cases as CancelMXB, but the rows are found by the declaration number instead
    // of the month. Self-check rows are told apart by bs = 2 and narrowed to the income month
    // through ffyf.
    if (cbbz == 2) {
        TSql s { QStringLiteral("DELETE FROM kjsdsbgb WHERE kjywrbm = :a AND wysbh = :w AND bs = 2"), agentW(agent, w) };
        if (!income.isEmpty()) {
            s.text += QStringLiteral(" AND ffyf = :i");
            s.params << TDBParam { QStringLiteral("i"), income };
        }
        if (!Exec(s)) {
            message = QStringLiteral("删除KJSDSBGB的自查申报记录出错！");
            return false;
        }
    }
    if (sblx == 1) {
        TXzContext back = c;
        back.backup = false;
        return DelKjbgb(back, QStringLiteral("kjsdsbgb"), agent, w, message)
            && CopyKjbgb(back, QStringLiteral("kjsdsbgbbg"), QStringLiteral("kjsdsbgb"), agent, w, message)
            && DelKjbgb(back, QStringLiteral("kjsdsbgbbg"), agent, w, message);
    }
    if (sblx == 0 && cbbz == 0)
        return DelKjbgb(c, QStringLiteral("kjsdsbgb"), agent, w, message);
    return true;
}

// The condition on sbzt spares months already marked as declared; only open ones are removed.
bool CancelSBFB(const QString& agent, const QString& declaration, const QString& income, QString& message)
{
    // Without an income month (the start-up clean-up) every open self-check month of the
    // declaration month goes with its rows.
    TSql s { QStringLiteral("DELETE FROM sbfb WHERE kjywrbm = :a AND sbyf = :m AND sbzt = 0"),
        agentMonth(agent, declaration) };
    if (!income.isEmpty()) {
        s.text += QStringLiteral(" AND sdyf = :i");
        s.params << TDBParam { QStringLiteral("i"), income };
    }
    if (!Exec(s)) {
        message = QStringLiteral("删除sbfb出错！");
        return false;
    }
    return true;
}

// Looks for the number of the month's open declaration, the one with sbbz 0. A false with a
// message is a failed query; findOpenDeclaration reads a false without one as nothing open, so the
// message must stay empty when there is simply no row.
bool GetCXWYSBH(const QString& agent, const QString& declaration, int sblx, int cbbz, QString& wysbh, QString& message)
{
    wysbh.clear();
    TADOQuery q;
    // With several open numbers, corrections and self-checks take the highest one, while the
    // ordinary case further down takes the lowest.
    if (sblx == 1 || cbbz == 2) {
        if (!Open({ QStringLiteral("SELECT max(wysbh) AS w FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sbbz = 0"),
                    agentMonth(agent, declaration) },
                q)) {
            message = QStringLiteral("从sbzb中查询唯一识别号出错！");
            return false;
        }
        wysbh = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("w")).AsString();
        return !wysbh.isEmpty();
    }
    if (sblx != 0 || cbbz != 0)
        return false;
    // An ordinary declaration is not offered for cancelling when blxxb has a row for the agent
    // whose blzzyf reaches the declaration month or goes beyond it.
    TADOQuery bl;
    if (!Open({ QStringLiteral("SELECT 1 AS x FROM blxxb WHERE kjywrbm = :a AND blzzyf >= :m"),
                agentMonth(agent, declaration) },
            bl)
        || !bl.IsEmpty())
        return false;
    if (!Open({ QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sblx = 0 AND sbbz = 0 "
                               "ORDER BY wysbh"),
                agentMonth(agent, declaration) },
            q)) {
        message = QStringLiteral("从sbzb中查询唯一识别号出错！");
        return false;
    }
    wysbh = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("wysbh")).AsString();
    return !wysbh.isEmpty();
}

// Whether the self-check of the income month is open in the declaration month without a
// declaration of its own: its month row is there, not declared, and names no declaration. A
// month row that names one (which is no longer open) is refused with the reason.
bool UnbuiltSelfCheck(const QString& agent, const QString& declaration, const QString& income, bool& open,
    QString& message)
{
    // open can be true only together with a true result from this function. Null, empty and blank
    // numbers all read as a month row without a declaration.
    open = false;
    TADOQuery q;
    if (!Open({ QStringLiteral("SELECT COALESCE(wysbh, '') AS w FROM sbfb WHERE kjywrbm = :a AND sbyf = :m AND sdyf = :i "
                               "AND sbzt = 0"),
                { { QStringLiteral("a"), agent }, { QStringLiteral("m"), declaration }, { QStringLiteral("i"), income } } },
            q)) {
        message = QStringLiteral("查询sbfb出错！");
        return false;
    }
    // The loop goes through every row, because one that names a declaration refuses the cancel
    // even when an earlier row was free.
    for (q.First(); !q.Eof(); q.Next()) {
        if (!q.FieldByName(QStringLiteral("w")).AsString().trimmed().isEmpty()) {
            message = QStringLiteral("%1的自查申报数据已申报，不能撤销！").arg(GetCNYM(income));
            return false;
        }
        open = true;
    }
    return true;
}

// What a cancel finds when it looks for the open declaration it works on.
enum class TOpenFound { Failed, Nothing, Found };

// How both cancels begin, under the correction lock the caller holds: a refused lock or a
// failed look-up is a failure with its message; nothing open leaves the message empty.
TOpenFound findOpenDeclaration(const TXzGuard& guard, const QString& agent, const QString& declaration, int sblx,
    int cbbz, QString& wysbh, QString& message)
{
    // The lock is tested before anything is read, so the number found cannot be changed by another
    // holder before the caller acts on it.
    if (!guard.Held()) {
        message = TXzGuard::RefusedText();
        return TOpenFound::Failed;
    }
    // The look-up writes into a text of its own. When a declaration is found, the caller's message
    // stays untouched.
    QString lookup;
    if (GetCXWYSBH(agent, declaration, sblx, cbbz, wysbh, lookup))
        return TOpenFound::Found;
    message = lookup;
    return lookup.isEmpty() ? TOpenFound::Nothing : TOpenFound::Failed;
}

// The steps in one transaction; a start or a commit that fails leaves the database's message.
template <class Steps> bool inTransaction(QString& message, Steps steps)
{
    TDBTransaction tran;
    if (!tran.Started()) {
        message = DBLastError();
        return false;
    }
    // A failing step has already set its message, so nothing is added here. Commit is not reached,
    // and steps must not commit on their own.
    if (!steps())
        return false;
    if (!tran.Commit()) {
        message = DBLastError();
        return false;
    }
    return true;
}

bool setSbbz(const QString& agent, const QString& w, int sbbz)
{
    TDBParams p = agentW(agent, w);
    p << TDBParam { QStringLiteral("b"), sbbz };
    return Exec({ QStringLiteral("UPDATE sbzb SET sbbz = :b WHERE kjywrbm = :a AND wysbh = :w"), p });
}

// A voided declaration whose state before it has no copy: the void is recorded and the operator
// told that the local data stay as they are.
bool recordVoidWithoutCopy(const QString& agent, const QString& w, QString& message)
{
    // The declaration becomes open again with sbfk 6, and its month rows are reopened with it. The
    // result is true although no data went back: the void itself is recorded, and the text added
    // to the message tells the operator what to compare.
    TDBParams p = agentW(agent, w);
    p << TDBParam { QStringLiteral("yhm"), gsOperatorID };
    if (!Exec({ QStringLiteral("UPDATE sbzb SET sbbz = 0, sbfk = 6, yhm = :yhm, fkfs = 0 WHERE kjywrbm = :a AND "
                               "wysbh = :w"),
            p })
        || !Exec({ QStringLiteral("UPDATE sbfb SET sbzt = 0 WHERE kjywrbm = :a AND wysbh = :w"), agentW(agent, w) })) {
        message += GetLastErrMsg(1004048);
        return false;
    }
    message += QStringLiteral("修正申报已作废，但本地没有修正前的数据副本，本地数据未能恢复到修正前的状态，请核对本地数据！")
        + kCrLf;
    return true;
}

} // namespace

// ---- copy steps -------------------------------------------------------------------------------------

namespace Zcxz {

bool CopyJCXXB(const TXzContext& c, const QString& source, const QString& target, const QString& agent,
    const QString& wysbh, QString& message)
{
    // Either side may be agent-wide, and then the declaration number is left out of both the
    // condition and the parameters.
    const bool wide = isAgentWide(source) || isAgentWide(target);
    const QString cols = GetSQLCols(source, QStringLiteral("*"), c.dbType);
    TSql s;
    // A backup stamps the rows with the level in xzcs. The other direction reads only rows of that
    // level with xzzclb 0.
    if (c.backup)
        s.text = QStringLiteral("INSERT INTO %1 (%2, xzcs) SELECT %2, :l FROM %3 WHERE kjywrbm = :a").arg(target, cols, source);
    else
        s.text = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE kjywrbm = :a AND xzcs = :l AND xzzclb = 0")
                     .arg(target, cols, source);
    s.params = { { QStringLiteral("a"), agent }, { QStringLiteral("l"), c.level } };
    if (!wide) {
        s.text += QStringLiteral(" AND wysbh = :w");
        s.params << TDBParam { QStringLiteral("w"), wysbh };
    }
    if (!Exec(s)) {
        message = QStringLiteral("备份") + source + QStringLiteral("出错！");
        return false;
    }
    return true;
}

bool DelJCXXB(const TXzContext& c, const QString& table, const QString& agent, const QString& wysbh,
    QString& message)
{
    // Makes room before a copy or a restore. On a live table the rows of the declaration go,
    // whatever the direction; on a copy the flag decides how much goes.
    TSql s { QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a").arg(table), { { QStringLiteral("a"), agent } } };
    const bool bg = IsBgTable(table);
    if (isAgentWide(table)) {
        // At a backup no further condition is added, so the agent's copy is emptied and then holds
        // the newest level only. On a restore just this level and higher ones go.
        if (bg && !c.backup) {
            s.text += QStringLiteral(" AND xzzclb = 0 AND xzcs >= :l");
            s.params << TDBParam { QStringLiteral("l"), c.level };
        }
    } else {
        s.params << TDBParam { QStringLiteral("w"), wysbh };
        if (!bg) {
            s.text += QStringLiteral(" AND wysbh = :w");
        } else if (c.backup) {
            // copies of other declarations, and any left at this level or above
            s.text += QStringLiteral(" AND (wysbh <> :w OR (xzzclb = 0 AND xzcs >= :l))");
            s.params << TDBParam { QStringLiteral("l"), c.level };
        } else {
            // On a restore the copies of other declarations are left alone, and the lower levels
            // of this one remain.
            s.text += QStringLiteral(" AND wysbh = :w AND xzzclb = 0 AND xzcs >= :l");
            s.params << TDBParam { QStringLiteral("l"), c.level };
        }
    }
    if (!Exec(s)) {
        message = QStringLiteral("删除") + table + QStringLiteral("出错！");
        return false;
    }
    return true;
}

bool CopyMxb(const TXzContext& c, const QString& source, const QString& target, const QString& agent,
    const QString& month, QString& message, bool useBlocks)
{
    // Both ways select the same rows by zcyf. Blocks split the work into several inserts, so a
    // failure can leave earlier blocks written, and it takes the caller's transaction to undo
    // them.
    if (useBlocks)
        return copyInBlocks(c, source, target, QStringLiteral("zcyf"), agent, month, message);
    const TSql s = CopyStatement(c, source, target, QStringLiteral("zcyf"), agent, month, false);
    if (s.text.isEmpty() || !Exec(s)) {
        message = QStringLiteral("复制") + source + QStringLiteral("数据时出错！");
        return false;
    }
    return true;
}

namespace {
bool delByKey(const TXzContext& c, const QString& table, const QString& keyColumn, const QString& agent,
    const QString& key, QString& message)
{
    // The same rules as DelJCXXB for tables found by a month or a declaration number, whose column
    // the caller names.
    TSql s { QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a").arg(table),
        { { QStringLiteral("a"), agent }, { QStringLiteral("k"), key } } };
    if (!IsBgTable(table)) {
        s.text += QStringLiteral(" AND %1 = :k").arg(keyColumn);
    } else {
        s.params << TDBParam { QStringLiteral("l"), c.level };
        // A backup of 202003 at level 2 removes the copies of other months and any left at level 2
        // or above for 202003, and keeps its level 1. A restore removes only level 2 and above of
        // that month. Rows with another xzzclb are spared in both directions.
        if (c.backup)
            s.text += QStringLiteral(" AND xzzclb = 0 AND (%1 <> :k OR xzcs >= :l)").arg(keyColumn);
        else
            s.text += QStringLiteral(" AND %1 = :k AND xzzclb = 0 AND xzcs >= :l").arg(keyColumn);
    }
    if (!Exec(s)) {
        message = QStringLiteral("删除") + table + QStringLiteral("数据时出错！");
        return false;
    }
    return true;
}
} // namespace

bool DelMxb(const TXzContext& c, const QString& table, const QString& agent, const QString& month, QString& message)
{
    return delByKey(c, table, QStringLiteral("zcyf"), agent, month, message);
}

bool CopyKjbgb(const TXzContext& c, const QString& source, const QString& target, const QString& agent,
    const QString& wysbh, QString& message)
{
    // The report is always copied in blocks, with the declaration number as its key.
    return copyInBlocks(c, source, target, QStringLiteral("wysbh"), agent, wysbh, message);
}

bool DelKjbgb(const TXzContext& c, const QString& table, const QString& agent, const QString& wysbh,
    QString& message)
{
    return delByKey(c, table, QStringLiteral("wysbh"), agent, wysbh, message);
}

namespace {
// Whether the detail copies of the month hold rows of the level (a copy was taken and is still
// there), and whether the month has detail rows at all.
bool DetailCopiesHeld(const TXzContext& c, const QString& agent, const QString& month, bool& failed)
{
    // A false result can also come from a query that failed, so the caller has to look at failed
    // before using the answer.
    return AnyDetailRow(QStringLiteral("SELECT 1 AS x FROM %1bg WHERE kjywrbm = :a AND zcyf = :m AND xzcs = :l AND "
                                       "xzzclb = 0 LIMIT 1"),
        { { QStringLiteral("a"), agent }, { QStringLiteral("m"), month }, { QStringLiteral("l"), c.level } }, false, failed);
}

bool DetailRowsHeld(const QString& agent, const QString& month, bool& failed)
{
    return AnyDetailRow(QStringLiteral("SELECT 1 AS x FROM %1 WHERE kjywrbm = :a AND zcyf = :m LIMIT 1"),
        agentMonth(agent, month), false, failed);
}
} // namespace

// Undoes a correction (sblx 1), a self-check (cbbz 2) or an ordinary declaration (both 0), table
// by table. For a correction c.level must already name the copy to return to. The first step that
// fails ends the run with its message. There is no transaction in here, so what the earlier steps
// have written is left to the caller.
bool RunCancelSteps(TXzContext& c, const QString& agent, const QString& w, const QString& income,
    const QString& declaration, int sblx, int cbbz, QString& message)
{
    // Switches the helpers to the restoring direction, whatever the context was made for.
    c.backup = false;
    // These two tables hold something to bring back only after a correction, so the other cancels
    // pass them by.
    if (sblx == 1
        && !(CancelSBLXB(c, QStringLiteral("FKB"), agent, w, sblx, cbbz, message)
            && CancelSBLXB(c, QStringLiteral("CZTFYJSEB"), agent, w, sblx, cbbz, message)))
        return false;
    // SBZB goes first: for a self-check, the delete in SBCB asks whether an ordinary declaration
    // is still left in sbzb.
    if (!(CancelSBLXB(c, QStringLiteral("SBZB"), agent, w, sblx, cbbz, message)
            && CancelSBLXB(c, QStringLiteral("SBCB"), agent, w, sblx, cbbz, message)))
        return false;
    // NSRJCXXZB has to come second. CancelJCXXB reads the end month for both tables from it, and
    // with its versions gone WJRYJCXXB would be given 999999 instead of the real end.
    if (!(CancelJCXXB(QStringLiteral("WJRYJCXXB"), agent, income, sblx, cbbz, message)
            && CancelJCXXB(QStringLiteral("NSRJCXXZB"), agent, income, sblx, cbbz, message)))
        return false;
    // The month's details and the withholding report built from them go back to the copy only
    // when the copy holds them: once a deduction feedback has removed the detail copies, the
    // rows stay as they are (with their report) and the operator is told.
    int detailSblx = sblx;
    if (sblx == 1) {
        bool failed = false;
        const bool held = DetailCopiesHeld(c, agent, declaration, failed);
        if (failed) {
            message = QStringLiteral("查询明细数据副本出错！");
            return false;
        }
        if (!held) {
            // With no copy and no live rows either, nothing can be lost, so the usual restore runs
            // and finds nothing to copy. Only live rows without a copy need protection from the
            // delete that opens a restore.
            const bool live = DetailRowsHeld(agent, declaration, failed);
            if (failed) {
                message = QStringLiteral("查询明细数据副本出错！");
                return false;
            }
            if (live) {
                // The value -1 fits none of the sblx branches in CancelMXB and CancelKJBGB, so the
                // correction part is skipped there while the cbbz 2 part still works.
                detailSblx = -1;
                message += QStringLiteral("本地没有%1修正前的明细数据副本，明细数据和扣缴报告表未能恢复到修正前的状态，"
                                          "请核对本地数据！")
                               .arg(GetCNYM(declaration))
                    + kCrLf;
            }
        }
    }
    for (const TDetailTable& t : DetailTables()) {
        // QYNJB gets an empty income month, which leaves out the end date: its self-check rows of
        // the whole declaration month are deleted.
        const QString i = QLatin1String(t.name) == QLatin1String("QYNJB") ? QString() : income;
        if (!CancelMXB(c, t, agent, i, declaration, detailSblx, cbbz, message, t.blocks))
            return false;
    }
    if (!CancelKJBGB(c, agent, w, income, detailSblx, cbbz, message))
        return false;
    if (detailSblx != sblx) {
        // the report's copies of this level and above go as a restore would remove them
        TXzContext back = c;
        back.backup = false;
        if (!DelKjbgb(back, QStringLiteral("kjsdsbgbbg"), agent, w, message))
            return false;
    }
    // The month row goes last and only for a self-check, after the rows that belong to it.
    if (cbbz == 2 && !CancelSBFB(agent, declaration, income, message))
        return false;
    return true;
}

} // namespace Zcxz

// ---- readers ---------------------------------------------------------------------------------------

int GetSBLX(const QString& agent, const QString& month)
{
    // Reads the declaration with the highest number of the month, while GetSBBZ_SBLX and GetSBFK
    // read the lowest. A failed query gives 0, the same as a month without a declaration.
    TADOQuery q;
    if (!Open({ QStringLiteral("SELECT sblx FROM sbzb WHERE kjywrbm = :a AND sbyf = :m ORDER BY wysbh DESC LIMIT 1"),
                agentMonth(agent, month) },
            q)
        || q.IsEmpty())
        return 0;
    return q.FieldByName(QStringLiteral("sblx")).AsInteger();
}

// When no row is found or the query fails both outputs keep their values, so the caller must set
// them beforehand.
void GetSBBZ_SBLX(const QString& agent, const QString& month, int& sbbz, int& sblx)
{
    TADOQuery q;
    if (!Open({ QStringLiteral("SELECT sbbz, sblx FROM sbzb WHERE kjywrbm = :a AND sbyf = :m ORDER BY wysbh LIMIT 1"),
                agentMonth(agent, month) },
            q)
        || q.IsEmpty())
        return;
    sbbz = q.FieldByName(QStringLiteral("sbbz")).AsInteger();
    sblx = q.FieldByName(QStringLiteral("sblx")).AsInteger();
}

int GetSBFK(const QString& agent, const QString& month)
{
    TADOQuery q;
    if (!Open({ QStringLiteral("SELECT sbfk FROM sbzb WHERE kjywrbm = :a AND sbyf = :m ORDER BY wysbh LIMIT 1"),
                agentMonth(agent, month) },
            q)
        || q.IsEmpty())
        return 0;
    return q.FieldByName(QStringLiteral("sbfk")).AsInteger();
}

// Month rows without a number are counted as well, since StartZC creates them that way. The
// brackets keep the OR inside the agent's own rows.
int CountZCYF(const QString& agent, const QString& wysbh)
{
    TADOQuery q;
    if (!Open({ QStringLiteral("SELECT count(1) AS n FROM sbfb WHERE kjywrbm = :a AND (wysbh = :w OR wysbh = '' OR "
                               "wysbh IS NULL)"),
                agentW(agent, wysbh) },
            q)
        || q.IsEmpty())
        return 0;
    return q.FieldByName(QStringLiteral("n")).AsInteger();
}

QString GetCNYM(const QString& month)
{
    return YMToChnText(month);
}

// "2020年03月" gives "202003": four characters, one skipped, then two. The month must be written
// with two digits.
QString f_Zcxz::GetYM(const QString& text)
{
    // The year, then the two characters after "年" (a two-byte character of the code page).
    return text.left(4) + text.mid(5, 2);
}

// Without copies the level reads as 0: StartXZ makes level 1 of it, and CancelXZZC sees that there
// is nothing to restore. failed is only ever set here and not cleared, so callers start with
// false.
int GetMaxXzcs(const QString& wysbh, bool& failed, QString& message)
{
    TADOQuery q;
    if (!Open({ QStringLiteral("SELECT max(xzcs) AS l FROM sbzbbg WHERE wysbh = :w AND xzzclb = 0"),
                { { QStringLiteral("w"), wysbh } } },
            q)) {
        failed = true;
        message = QStringLiteral("获取最大修正次数。查询数据库失败！");
        return 0;
    }
    return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("l")).AsInteger();
}

// Going to the next month and one day back gives the right length for each month: 202002 leads to
// 2020-03-01 and then 2020-02-29. An impossible month gives a null date.
QDate GetZzrq(const QString& month)
{
    const QDate first(month.left(4).toInt(), month.mid(4, 2).toInt(), 1);
    return first.isValid() ? first.addMonths(1).addDays(-1) : QDate();
}

// ---- start ------------------------------------------------------------------------------------------

std::optional<TRunState> StartXZ(const QString& agent, const QString& month, QString& message)
{
    // The lock is taken before the state is read and held until the function returns, so the level
    // worked out below cannot be taken by a second start.
    TXzGuard guard;
    if (!guard.Held()) {
        message = TXzGuard::RefusedText();
        return std::nullopt;
    }
    if (GetSBLX(agent, month) == 2) {
        message = QStringLiteral("本月已进行了单独的自查申报，不能进行修正申报！");
        return std::nullopt;
    }
    TADOQuery q;
    if (!Open({ QStringLiteral("SELECT wysbh, sbbz, sbfk FROM sbzb WHERE kjywrbm = :a AND sbyf = :m ORDER BY wysbh "
                               "LIMIT 1"),
                agentMonth(agent, month) },
            q)
        || q.IsEmpty()) {
        message = QStringLiteral("查询申报总表唯一识别号出错！");
        return std::nullopt;
    }
    // Only a declaration that was sent and whose feedback succeeded, sbbz 1 with sbfk 3, can be
    // corrected. A month already reopened has both at 0 and is refused here as well.
    if (q.FieldByName(QStringLiteral("sbbz")).AsInteger() != 1 || q.FieldByName(QStringLiteral("sbfk")).AsInteger() != 3) {
        message = QStringLiteral("申报反馈失败或未获取反馈，不能进行修正申报！");
        return std::nullopt;
    }
    const QString w = q.FieldByName(QStringLiteral("wysbh")).AsString();
    bool failed = false;
    // With copies at levels 1 and 2 the new state is saved as level 3.
    const int level = GetMaxXzcs(w, failed, message) + 1;
    if (failed)
        return std::nullopt;
    const TXzContext c = newContext(true, level);

    TDBTransaction tran;
    if (!tran.Started()) {
        message = DBLastError();
        return std::nullopt;
    }
    // Each copy is cleared for this level before it is filled, so leftovers of an earlier attempt
    // cannot double the rows.
    for (const char* t : { "sbzb", "sbcb", "fkb" }) {
        const QString live = QString::fromLatin1(t);
        if (!DelJCXXB(c, live + QStringLiteral("bg"), agent, w, message)
            || !CopyJCXXB(c, live, live + QStringLiteral("bg"), agent, w, message))
            return std::nullopt;
    }
    // The live fkb rows go only after their copy is made. The corrected declaration starts without
    // them, and CancelSBLXB brings them back.
    if (!DelJCXXB(c, QStringLiteral("fkb"), agent, w, message))
        return std::nullopt;
    // Both tables are agent-wide, so the number passed in is not used and the whole copy of the
    // agent is replaced.
    for (const char* t : { "kjywrxxb", "cztfyjseb" }) {
        const QString live = QString::fromLatin1(t);
        if (!DelJCXXB(c, live + QStringLiteral("bg"), agent, w, message)
            || !CopyJCXXB(c, live, live + QStringLiteral("bg"), agent, w, message))
            return std::nullopt;
    }
    // The details are saved by month and the withholding report after them by declaration number,
    // which is why the two use different keys.
    for (const TDetailTable& t : DetailTables()) {
        const QString live = lower(t.name);
        if (!DelMxb(c, live + QStringLiteral("bg"), agent, month, message)
            || !CopyMxb(c, live, live + QStringLiteral("bg"), agent, month, message, t.blocks))
            return std::nullopt;
    }
    if (!DelKjbgb(c, QStringLiteral("kjsdsbgbbg"), agent, w, message)
        || !CopyKjbgb(c, QStringLiteral("kjsdsbgb"), QStringLiteral("kjsdsbgbbg"), agent, w, message))
        return std::nullopt;
    // This must follow the copying: the saved sbzb row still has sbbz 1 and sbfk 3, so a cancel
    // returns to the declared state. sbcs counts the corrections, and COALESCE lets a null start
    // at 0.
    if (!Exec({ QStringLiteral("UPDATE sbzb SET sbbz = 0, sbfk = 0, kkfk = 0, sblx = 1, sbcs = COALESCE(sbcs, 0) + 1 "
                               "WHERE kjywrbm = :a AND wysbh = :w"),
            agentW(agent, w) })) {
        message = QStringLiteral("解除数据锁定出错！");
        return std::nullopt;
    }
    if (!tran.Commit()) {
        message = QStringLiteral("解除数据锁定出错！");
        return std::nullopt;
    }
    // The declaration type is switched only after the commit, so a start that failed does not
    // change it.
    return SetDeclarationType(1);
}

// An empty wysbh with sbzt 0 is the state UnbuiltSelfCheck recognises as a self-check that has no
// declaration yet.
bool StartZC(const QString& agent, const QString& declarationMonth, const QString& incomeMonth)
{
    return Exec({ QStringLiteral("INSERT INTO sbfb (kjywrbm, wysbh, sbyf, sdyf, sbzt, ynse, sjse) VALUES (:a, '', :s, "
                                 ":i, 0, 0, 0)"),
        { { QStringLiteral("a"), agent }, { QStringLiteral("s"), declarationMonth },
            { QStringLiteral("i"), incomeMonth } } });
}

// ---- cancel and restore ---------------------------------------------------------------------------

bool CancelXZZC(const QString& agent, const QString& incomeMonth, const QString& declarationMonth, int sblx,
    int cbbz, QString& message)
{
    // Declared first so that the lock outlives the transaction below and is released only after
    // the commit.
    TXzGuard guard;
    QString w;
    const TOpenFound found = findOpenDeclaration(guard, agent, declarationMonth, sblx, cbbz, w, message);
    if (found == TOpenFound::Failed)
        return false;
    if (found == TOpenFound::Nothing) {
        // A self-check whose rows were never built has no declaration to go with: its own rows
        // go all the same (the steps find nothing under the empty number).
        if (cbbz != 2 || sblx == 1 || incomeMonth.isEmpty())
            return true;
        // From here on w is empty and the cancel concerns a self-check only. A month row that
        // already names a declaration is refused with a message.
        bool open = false;
        if (!UnbuiltSelfCheck(agent, declarationMonth, incomeMonth, open, message))
            return false;
        if (!open)
            return true;
    }
    TXzContext c = newContext(false, 0);
    if (sblx == 1) {
        bool failed = false;
        // A correction is undone by one step: the highest level is the state saved when the latest
        // correction started.
        c.level = GetMaxXzcs(w, failed, message);
        if (failed)
            return false;
        // With no copy the live rows are left alone. The steps would first delete them and then
        // find nothing to put back.
        if (c.level == 0)
            return true;
    }
    return inTransaction(message,
        [&] { return RunCancelSteps(c, agent, w, incomeMonth, declarationMonth, sblx, cbbz, message); });
}

bool CancelZCWSB(const QString& agent, const QString& incomeMonth, const QString& declarationMonth, int sblx,
    int cbbz, QString& message)
{
    TXzGuard guard;
    QString w;
    // nothing open is nothing to cancel
    const TOpenFound found = findOpenDeclaration(guard, agent, declarationMonth, sblx, cbbz, w, message);
    // Nothing open counts as success, and a failed look-up or a refused lock returns false with
    // its message.
    if (found != TOpenFound::Found)
        return found == TOpenFound::Nothing;
    // The box is shown before the transaction begins, so no transaction stays open while the
    // operator reads it.
    InfoMsgBox(QStringLiteral("如果上月数据未申报，系统将自动清理！"));
    TXzContext c = newContext(false, 0);
    return inTransaction(message, [&] {
        // the same tables as a cancel, with the self-check months of the declaration month
        bool ok = CancelSBLXB(c, QStringLiteral("SBZB"), agent, w, sblx, cbbz, message)
            && CancelSBLXB(c, QStringLiteral("SBCB"), agent, w, sblx, cbbz, message)
            && CancelSBFB(agent, declarationMonth, incomeMonth, message)
            && CancelSBLXB(c, QStringLiteral("FKB"), agent, w, sblx, cbbz, message);
        // ok carries the result through the loop: after a failure the remaining tables are not
        // touched and the message of the failing step is kept.
        for (const TDetailTable& t : DetailTables()) {
            if (!ok)
                break;
            ok = CancelMXB(c, t, agent, incomeMonth, declarationMonth, sblx, cbbz, message, t.blocks);
        }
        return ok && CancelKJBGB(c, agent, w, incomeMonth, sblx, cbbz, message);
    });
}

bool DealXzZcSBZF(const QString& agent, const QString& incomeMonth, const QString& declarationMonth,
    const QString& wysbh, int sblx, int cbbz, QString& message, int count)
{
    TXzGuard guard;
    if (!guard.Held()) {
        // Messages are appended in this function, so text the caller has already collected is
        // kept.
        message += TXzGuard::RefusedText();
        return false;
    }
    // The declaration is reopened before the copies are looked at. The branch for sblx 0 closes it
    // again when there turns out to be nothing to restore.
    if (!setSbbz(agent, wysbh, 0))
        return false;
    TXzContext c = newContext(false, 0);
    bool failed = false;
    if (sblx == 1) {
        const int held = GetMaxXzcs(wysbh, failed, message);
        if (failed)
            return false;
        // Nothing to go back to: no copy of the state before the voided correction.
        if (held + 1 < count || count - 1 < 1)
            return recordVoidWithoutCopy(agent, wysbh, message);
        c.level = count - 1;
    } else if (sblx == 0) {
        const int held = GetMaxXzcs(wysbh, failed, message);
        if (failed)
            return false;
        // An ordinary declaration without copies was never corrected, so its data need no change
        // and sbbz goes back to 1.
        if (held == 0)
            return setSbbz(agent, wysbh, 1);
        // Returns to level 1, the state before the first correction. sblx becomes 1 so that the
        // steps take the restoring branch instead of merely deleting the rows, and the copies from
        // level 1 upwards are removed with it.
        c.level = 1;
        sblx = 1;
    }
    return RunCancelSteps(c, agent, wysbh, incomeMonth, declarationMonth, sblx, cbbz, message);
}

// PostMessage only queues the message and does not wait, so 1 means that a refresh was asked for,
// not that it has happened. Without a stored window handle the result is 0 and nothing is sent.
int SendRefreshMainFormMsg()
{
    TDataVO* bag = GetCurSubAppVo();
    const intptr_t h = bag ? bag->getHandleParameter(QStringLiteral("GswexoMainHandle")) : 0;
    if (!h)
        return 0;
    PostMessage(h, WEXO_MSG_REFRESHMAIN, 0, 0);
    return 1;
}
