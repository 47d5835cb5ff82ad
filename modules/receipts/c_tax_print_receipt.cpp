// The receipt process: one receipt's content, its HTML page, printing, preview and voiding.
#include "c_receipt_html.h"
#include "c_receipt_printer.h"
#include "c_tax_print.h"

#include "Dorneth.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "Rembow.h"
#include "c_bmzd_mgr.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"

#include <utility>

#include <QHash>
#include <exception>

namespace {

QString param(const char* name)
{
    return QString::fromLatin1(name);
}

// This text goes into SZ of each receipt line, so the first column of the item table reads the
// same for each income item.
const QString kTaxKind = QStringLiteral("个人所得税");
// Handed to the page functions as it is. Run through EscapeHtml it would come out as visible text,
// because the ampersand would be escaped.
const QString kNbsp = QStringLiteral("&nbsp;");
// The form names do more than select a layout: PrintReceiptSheets compares them with the open
// job's TemplateName to decide whether a receipt can join that job.
const QString kPlainTemplate = QStringLiteral("report/rpt_sppz_pt.xml");
const QString kOverlayTemplate = QStringLiteral("report/rpt_sppz.xml");

// Zero-padded to fixed widths, so month 3 and day 5 come out as 03 and 05.
QString fillDateText(TDateTime d)
{
    int y = 0, m = 0, day = 0;
    DecodeDate(d, y, m, day);
    return QStringLiteral("%1年%2月%3日")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// The total in capitals, of the total as written with two decimals.
QString capitals(double total)
{
    // A sum of doubles can carry a residue (0.1 + 0.2 is slightly above 0.3), so it is rounded
    // before it is put into words and agrees with the figures in the lines.
    return FloatToCCurrency(RoundByKind(2, total));
}

}  // namespace

QString TTaxPrintProcess::itemName(const QString& code) const
{
    // Without an income item table the name is empty; the amounts of the line are still shown.
    return IncomeItems ? IncomeItems->GetMC(code) : QString();
}

// Fills in only what identifies a receipt, plus the fill date. Name, addresses and items keep
// whatever the structure held before, until LoadReceiptData replaces them. The type code becomes a
// number, so " 01" gives 1 and text that is no number gives 0. ReceiptKey repeats these
// conversions and cuts, and the two have to stay alike.
void TTaxPrintProcess::setup(TSKPZXX& r, const QString& zzlx, const QString& zzhm, const QString& begin,
                             const QString& end)
{
    // Means only that the key fields are filled; nothing has been looked up yet. LoadReceiptData
    // refuses a receipt without it and clears it again when loading fails.
    r.Valid = true;
    r.ZZLX = zzlx.trimmed().toInt();
    r.ZZHM = GbkLeft(zzhm, 50);
    r.FFYFBgn = begin.left(6);
    r.FFYFEnd = end.left(6);
    r.TFRQ = fillDate_;
}

// ---- Content ---------------------------------------------------------------------------------

void TTaxPrintProcess::LookupDetailSL(const QString& agent, const QString& zzlx, const QString& zzhm,
                                      const QString& item, const QString& ffyf, const QString& wysbh, double& ynssde,
                                      double& sl)
{
    // Both outputs are zeroed before anything can return. A caller's earlier values therefore do
    // not survive a miss: an item without a detail table, a failed statement or no matching row
    // all give 0 and 0.
    ynssde = 0;
    sl = 0;
    QString amount;
    const QString table = DetailTableOfItem(item, &amount);
    if (table.isEmpty()) return;
    // Table and amount expression cannot be bound as parameters, so they are put into the text;
    // both come from DetailTableOfItem. The expression has to yield a column named YNSSDE, because
    // the result is read by that name. CBBZ<>0 keeps the rows with CBBZ 0 out.
    const QString sql = QStringLiteral("SELECT %1, SL FROM %2 WHERE KJYWRBM=:agent And ZZLX=:zzlx And ZZHM=:zzhm And "
                                       "FFYF=:ffyf  And WYSBH=:wysbh And SDXM=:sdxm And CBBZ<>0")
                            .arg(amount, table);
    lookup_.Close();
    if (!ExecIncomeSQL(sql, lookup_, true,
                       TDBParams{{param("agent"), agent},
                                 {param("zzlx"), zzlx.toInt()},
                                 {param("zzhm"), zzhm},
                                 {param("ffyf"), ffyf},
                                 {param("wysbh"), wysbh},
                                 {param("sdxm"), item}}))
        return;
    if (!lookup_.IsEmpty()) {
        lookup_.First();
        ynssde = lookup_.FieldByName(QStringLiteral("YNSSDE")).AsFloat();
        sl = lookup_.FieldByName(QStringLiteral("SL")).AsFloat();
    }
    lookup_.Close();
}

// Replaces an item's plain sums when some of its rows have BS above 0, since such a row and the BS
// 0 row of the same period would otherwise both count. It reads the item's accepted rows, then
// decides row by row what counts. Items starting with 01 are settled per period start (QSRQ), the
// others row by row.
void TTaxPrintProcess::RecalcItemWithBB(const TSKPZXX& receipt, const QString& item, int rowCount, double& jsje,
                                        double& sjse, double& maxSL, double& minSL, double& kce)
{
    (void)rowCount;
    (void)sjse;
    // The subquery takes the YJSE that belongs to a row's BS: BS 1 matches CBBZ 1 and 100 to 199,
    // BS 2 matches 2 and 200 to 299, and BS 0 matches only 0. The sort order is part of the
    // algorithm: rows of one QSRQ stand together and, within a month, the highest BS comes first,
    // which the loop for 01 items relies on.
    const QString sql =
        QStringLiteral(
            "SELECT kj.FFYF, kj.QSRQ, kj.SRE, kj.YNSSDE, kj.SL, kj.SJYNSE, (select YJSE from TSHYGZXJB ts where "
            "KJYWRBM=:agent And ZZLX=:zzlx And ZZHM=:zzhm And FFYF=kj.FFYF And WYSBH=kj.WYSBH And SDXM=kj.SDXM And "
            "((CBBZ=kj.BS) OR (kj.BS=1 And CBBZ>=100 And CBBZ<=199) OR (kj.BS=2 And CBBZ>=200 And CBBZ<=299))) AS kce, "
            "kj.BS, kj.WYSBH FROM KJSDSBGB kj WHERE Exists(select 1 from SBZB sb where sb.WYSBH=kj.WYSBH And %1) And "
            "kj.KJYWRBM=:agent And kj.ZZLX=:zzlx And kj.ZZHM=:zzhm And kj.SDXM=:sdxm And kj.FFYF>=:bgn And "
            "kj.FFYF<=:end ORDER BY kj.QSRQ, kj.FFYF DESC, kj.BS DESC")
            .arg(kReceiptAccepted);
    rows_.Close();
    // When the statement fails or finds nothing, the outputs are left alone and the caller keeps
    // its grouped sums.
    if (!ExecIncomeSQL(sql, rows_, true,
                       TDBParams{{param("agent"), agent_},
                                 {param("zzlx"), receipt.ZZLX},
                                 {param("zzhm"), receipt.ZZHM},
                                 {param("sdxm"), item},
                                 {param("bgn"), receipt.FFYFBgn},
                                 {param("end"), receipt.FFYFEnd}}) ||
        rows_.IsEmpty())
        return;
    // A copy of one result row. The rows are held in memory because the loop for 01 items looks
    // ahead to later rows of the same period, which a forward pass over the query could not do.
    struct Row {
        QString ffyf, wysbh;
        TDateTime qsrq;
        double sre, ynssde, sl, sjynse, kce;
        int bs;
    };
    QList<Row> rows;
    for (rows_.First(); !rows_.Eof(); rows_.Next())
        rows << Row{rows_.AsString(QStringLiteral("FFYF")),
                    rows_.AsString(QStringLiteral("WYSBH")),
                    rows_.FieldByName(QStringLiteral("QSRQ")).AsDateTime(),
                    rows_.FieldByName(QStringLiteral("SRE")).AsFloat(),
                    rows_.FieldByName(QStringLiteral("YNSSDE")).AsFloat(),
                    rows_.FieldByName(QStringLiteral("SL")).AsFloat(),
                    rows_.FieldByName(QStringLiteral("SJYNSE")).AsFloat(),
                    rows_.FieldByName(QStringLiteral("kce")).AsFloat(),
                    rows_.FieldByName(QStringLiteral("BS")).AsInteger()};
    rows_.Close();

    // Reset only now that rows have been read, because the arguments still hold the sums of the
    // grouped query and the loops below add from zero.
    jsje = 0;
    maxSL = 0;
    minSL = 0;
    kce = 0;
    const QString zzlxText = QString::number(receipt.ZZLX);
    // Widens the range of rates by one rate. Both bounds at 0 stand for "no rate taken yet", so
    // the first rate sets both: 0.03 followed by 0.10 gives a minimum of 0.03 and a maximum of
    // 0.10.
    auto takeRate = [&](double s) {
        if (maxSL == 0 && minSL == 0) {
            maxSL = s;
            minSL = s;
        }
        maxSL = qMax(maxSL, s);
        minSL = qMin(minSL, s);
    };
    if (!item.startsWith(QLatin1String("01"))) {
        for (const Row& r : rows) {
            // Rows with BS 0 and no tax do not count. A row with BS above 0 stays in even when its
            // tax is 0.
            if (r.sjynse == 0 && r.bs == 0) continue;
            double y = r.ynssde, s = r.sl;
            if (maxSL == 0 && minSL == 0) {
                maxSL = s;
                minSL = s;
            }
            // For BS above 0 the amount and rate come from the detail table and replace those of
            // the row; rows with BS 0 keep their own.
            if (r.bs > 0) LookupDetailSL(agent_, zzlxText, receipt.ZZHM, item, r.ffyf, r.wysbh, y, s);
            jsje += y;
            maxSL = qMax(maxSL, s);
            minSL = qMin(minSL, s);
        }
        return;
    }
    // pb and ps remember the last counted row: its BS and its period start. While pb is above 0,
    // further rows with the same start belong to a period that a higher row has already settled.
    // With pb at 0 the start date of ps plays no part.
    int pb = 0;
    TDateTime ps = EncodeDate(3005, 1, 1);
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const bool coveredPeriod = pb > 0 && r.qsrq == ps;
        if (r.sjynse == 0 && r.bs == 0 && !coveredPeriod) continue;
        if (maxSL == 0 && minSL == 0) {
            maxSL = r.sl;
            minSL = r.sl;
        }
        // The period was already counted through a row with BS above 0, so its BS 0 row must not
        // be added on top.
        if (r.bs == 0 && coveredPeriod) continue;
        if (r.bs == 0) {
            jsje += r.ynssde;
            takeRate(r.sl);
            kce += r.kce;
            // Setting pb back to 0 leaves the period open: another BS 0 row with the same start is
            // added as well, not treated as covered.
            pb = 0;
            ps = r.qsrq;
            continue;
        }
        // h tells whether a BS 0 row of the same period follows. The search can stop at the first
        // different start because the rows are sorted by QSRQ.
        bool h = false;
        for (int j = i + 1; j < rows.size() && rows[j].qsrq == r.qsrq; ++j)
            if (rows[j].bs == 0) h = true;
        // With a BS 0 row in the period, only the first row with BS above 0 counts. Say one month
        // has BS 2, 1 and 0 for one start, and the detail amount for BS 2 is 5000: BS 2 adds 5000,
        // BS 1 is dropped here, BS 0 is dropped above, and the period gives 5000.
        if (h && coveredPeriod) continue;
        double y = 0, s = 0;
        LookupDetailSL(agent_, zzlxText, receipt.ZZHM, item, r.ffyf, r.wysbh, y, s);
        // If the period also has a BS 0 row, the detail amount counts; if not, the row's own SRE
        // does. Without a BS 0 row, each further row of the period adds its SRE too.
        jsje += h ? y : r.sre;
        takeRate(s);
        // The deduction is taken once per period even where several rows add an amount.
        if (!coveredPeriod) kce += r.kce;
        pb = r.bs;
        ps = r.qsrq;
    }
}

// Fills a receipt prepared by setup in three steps: the taxpayer, the agent, then one line per
// income item. It works through list_, the same query that ListQuery() hands out, so a list page
// open there is closed and has to be opened again afterwards. Valid stays set only when 0 is
// returned, and the printing and page methods rely on that.
int TTaxPrintProcess::LoadReceiptData(TSKPZXX& receipt)
{
    if (!receipt.Valid) return 2;
    // Starts as an error, so 0 is reached only by getting through the last step; an exception on
    // the way also ends as 1.
    int result = 1;
    try {
        list_.Close();
        // The taxpayer's particulars of the version in force for the last month of the range.
        const QString taxpayer = QStringLiteral(
            "select XM,ZZ from NSRJCXXZB where KJYWRBM=:agent and ZZLX=:zzlx and ZZHM=:zzhm and "
            "coalesce(SCBZ,0)=0 and SDYF<=:end and BDYF>=:end order by SDYF desc");
        if (!ExecIncomeSQL(taxpayer, list_, true,
                           TDBParams{{param("agent"), agent_},
                                     {param("zzlx"), receipt.ZZLX},
                                     {param("zzhm"), receipt.ZZHM},
                                     {param("end"), receipt.FFYFEnd}}) ||
            list_.IsEmpty()) {
            list_.Close();
            // The early returns skip the common exit at the end, so each has to clear Valid
            // itself.
            receipt.Valid = false;
            return 1;
        }
        // The newest SDYF sorts first, so where several versions cover the month, the one that
        // began last is used.
        list_.First();
        receipt.XM = GbkLeft(list_.AsString(QStringLiteral("XM")), 100);
        receipt.ZZ = GbkLeft(list_.AsString(QStringLiteral("ZZ")), 200);
        list_.Close();

        const QString agent =
            QStringLiteral("select KJYWRMC,ZGSWJG,DZ,ZGSWJGMC,DJZCLX from KJYWRXXB where KJYWRBM=:agent");
        if (!ExecIncomeSQL(agent, list_, true, TDBParams{{param("agent"), agent_}}) || list_.IsEmpty()) {
            list_.Close();
            receipt.Valid = false;
            return 1;
        }
        list_.First();
        receipt.KJYWRBM = GbkLeft(agent_, 30);
        receipt.KJYWRMC = GbkLeft(list_.AsString(QStringLiteral("KJYWRMC")), 100);
        receipt.KJYWRDZ = GbkLeft(list_.AsString(QStringLiteral("DZ")), 200);
        receipt.ZGSWJGMC = GbkLeft(list_.AsString(QStringLiteral("ZGSWJGMC")), 100);
        // The registration type is stored as a code and shown by name; without the code tables the
        // name stays empty and loading goes on.
        receipt.DJZCLXMC = ctrl_ && ctrl_->DJLX ? ctrl_->DJLX->GetMC(list_.AsString(QStringLiteral("DJZCLX"))) : QString();
        list_.Close();

        // The current receipt is reused from one print to the next, so the lines of the receipt
        // before it have to go first.
        receipt.Items.clear();
        // One row per income item. Rows without tax are left out except for item 0106, which is
        // listed even at zero tax. The acceptance condition stands in the text twice, and a single
        // arg() call fills both places because it replaces each occurrence of %1.
        const QString items =
            QStringLiteral(
                "SELECT kj.SDXM, sum(kj.YNSSDE) AS jsje, sum(kj.SJYNSE) AS sjse, max(kj.SL) AS maxsl, min(kj.SL) AS "
                "minsl, (select sum(YJSE) from TSHYGZXJB ts where KJYWRBM=:agent And ZZLX=:zzlx And ZZHM=:zzhm And "
                "FFYF>=:bgn And FFYF<=:end And SDXM=kj.SDXM And Exists(select 1 from SBZB sb where "
                "sb.WYSBH=ts.WYSBH And %1)) AS kce, count(*) AS HasCount, max(kj.BS) AS HasBB FROM KJSDSBGB kj WHERE "
                "Exists(select 1 from SBZB sb where sb.WYSBH=kj.WYSBH And %1) And kj.KJYWRBM=:agent And "
                "kj.ZZLX=:zzlx And kj.ZZHM=:zzhm And kj.FFYF>=:bgn And kj.FFYF<=:end And ((kj.SJYNSE>0.00) OR "
                "(kj.SDXM='0106')) GROUP BY kj.SDXM ORDER BY kj.SDXM")
                .arg(kReceiptAccepted);
        if (!ExecIncomeSQL(items, list_, true,
                           TDBParams{{param("agent"), agent_},
                                     {param("zzlx"), receipt.ZZLX},
                                     {param("zzhm"), receipt.ZZHM},
                                     {param("bgn"), receipt.FFYFBgn},
                                     {param("end"), receipt.FFYFEnd}}) ||
            list_.IsEmpty()) {
            list_.Close();
            receipt.Valid = false;
            return 3;
        }
        // An item's sums, copied out of the query so that list_ can be closed before
        // RecalcItemWithBB runs statements of its own.
        struct Group {
            QString sdxm;
            double jsje, sjse, maxsl, minsl, kce;
            int count, hasBB;
        };
        QList<Group> groups;
        for (list_.First(); !list_.Eof(); list_.Next())
            groups << Group{list_.AsString(QStringLiteral("SDXM")),
                            list_.FieldByName(QStringLiteral("jsje")).AsFloat(),
                            list_.FieldByName(QStringLiteral("sjse")).AsFloat(),
                            list_.FieldByName(QStringLiteral("maxsl")).AsFloat(),
                            list_.FieldByName(QStringLiteral("minsl")).AsFloat(),
                            list_.FieldByName(QStringLiteral("kce")).AsFloat(),
                            list_.FieldByName(QStringLiteral("HasCount")).AsInteger(),
                            list_.FieldByName(QStringLiteral("HasBB")).AsInteger()};
        list_.Close();
        // Taken by value: RecalcItemWithBB writes its results into this copy.
        for (Group g : groups) {
            // An original of 5000 and its replacement of 6000 would stand in the grouped sum as
            // 11000, so items with a BS above 0 are worked out again. Amount, rates and deduction
            // may change; the tax paid remains the grouped sum.
            if (g.hasBB > 0) RecalcItemWithBB(receipt, g.sdxm, g.count, g.jsje, g.sjse, g.maxsl, g.minsl, g.kce);
            TSKPZMX line;
            line.SZ = kTaxKind;
            line.SDXM = GbkLeft(g.sdxm, 10);
            line.KSSL = 0;
            line.JSJE = g.jsje;
            // One rate can be shown only if all rows share it: 0.03 and 0.03 give 0.03, while 0.03
            // and 0.10 give 0, which the page and the sheets show as a blank.
            line.SL = g.maxsl == g.minsl ? g.maxsl : 0;
            line.KCE = g.kce;
            line.SJJE = g.sjse;
            receipt.Items << line;
        }
        // Has to come while Valid is still set, as GetPageCount gives 0 for a receipt that is not
        // valid.
        PageCount = GetPageCount(receipt);
        result = 0;
    } catch (const std::exception&) {
        result = 1;
    }
    list_.Close();
    receipt.Valid = result == 0;
    return result;
}

// ---- HTML page -------------------------------------------------------------------------------

QString TTaxPrintProcess::ReceiptHtml(const TSKPZXX& r) const
{
    // Texts from the database pass through EscapeHtml before they enter the page, so a name
    // containing < or & cannot break the markup. A new field needs the same treatment.
    QString html = GetHtmlHead();
    html += GetHtmlTitle(EscapeHtml(fillDateText(r.TFRQ)), EscapeHtml(r.ZGSWJGMC));
    html += GetHtmlParties(EscapeHtml(r.KJYWRBM), EscapeHtml(r.KJYWRMC), EscapeHtml(r.KJYWRDZ),
                           EscapeHtml(r.DJZCLXMC), EscapeHtml(GetPeriodText(r.FFYFBgn, r.FFYFEnd)), EscapeHtml(r.ZZ),
                           EscapeHtml(r.XM), EscapeHtml(r.ZZHM));
    html += GetHtmlItemHead();
    double total = 0;
    // The table never has fewer than three lines: two items leave one blank line. Unlike the
    // printed sheets, the page is not split, so five items give five lines and the total runs over
    // all of them.
    const int lines = qMax(3, int(r.Items.size()));
    for (int i = 0; i < lines; ++i) {
        if (i >= r.Items.size()) {
            html += GetHtmlItemLine(kNbsp, kNbsp, kNbsp, kNbsp, kNbsp, kNbsp, kNbsp);
            continue;
        }
        const TSKPZMX& l = r.Items[i];
        html += GetHtmlItemLine(EscapeHtml(l.SZ), EscapeHtml(itemName(l.SDXM)), kNbsp, FormatFloatByKind(2, l.JSJE),
                                l.SL != 0 ? EscapeHtml(FormatPercent(l.SL)) : kNbsp,
                                l.KCE != 0 ? FormatFloatByKind(2, l.KCE) : kNbsp, FormatFloatByKind(2, l.SJJE));
        total += l.SJJE;
    }
    html += GetHtmlFoot(EscapeHtml(capitals(total)), QString::number(GetPageCount(r)));
    return html;
}

// Building and saving fail with different codes. The page is complete in memory before the file is
// touched, so an error while building leaves the earlier file as it was.
int TTaxPrintProcess::BuildReceiptHtml(const TSKPZXX& receipt)
{
    if (!receipt.Valid) return 2;
    QString html;
    try {
        html = ReceiptHtml(receipt);
    } catch (const std::exception&) {
        return 1;
    }
    return SaveHtmlFile(htmlFile_, html) ? 0 : 3;
}

// ---- Sheets ----------------------------------------------------------------------------------

namespace {

// Appends the seven fields of line n, with n as suffix of the names (SZ1, NSXM1 and so on). Empty
// arguments still produce their names, so an unused line is present with blank values.
void setSheetItem(QStringList& values, int n, const QString& sz, const QString& name, const QString& kssl,
                  const QString& jsje, const QString& sl, const QString& kce, const QString& sjje)
{
    const QString k = QString::number(n);
    values << QStringLiteral("SZ") + k + QLatin1Char('=') + sz << QStringLiteral("NSXM") + k + QLatin1Char('=') + name
           << QStringLiteral("KSSL") + k + QLatin1Char('=') + kssl
           << QStringLiteral("JSJE") + k + QLatin1Char('=') + jsje << QStringLiteral("SL") + k + QLatin1Char('=') + sl
           << QStringLiteral("KCE") + k + QLatin1Char('=') + kce << QStringLiteral("SJJE") + k + QLatin1Char('=') + sjje;
}

// The sheet laid out on the receipt form from its value list.
QString sheetHtml(const QStringList& values, int pages, bool plain)
{
    QHash<QString, QString> v;
    for (const QString& line : values) {
        // Split at the first equals sign only, so a value may contain more of them: "NSR_DZ=A=1"
        // gives the value "A=1". A line with no name before the sign is skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) v.insert(line.left(eq), line.mid(eq + 1));
    }
    auto e = [&](const char* name) { return EscapeHtml(v.value(QString::fromLatin1(name))); };
    // Table cells get a non-breaking space when empty, while e() above leaves an empty text empty.
    auto cell = [&](const QString& name) {
        const QString s = v.value(name);
        return s.isEmpty() ? QStringLiteral("&nbsp;") : EscapeHtml(s);
    };
    const bool overlay = !plain;
    QString html = GetHtmlHead();
    html += GetHtmlTitle(e("printNy"), e("ZGSWJG"), overlay);
    html += GetHtmlParties(e("KJYWR_DM"), e("KJYWR_MC"), e("KJYWR_DZ"), e("NSR_ZZLX"), e("KKSSSQ"), e("NSR_DZ"),
                           e("NSR_MC"), e("NSR_DM"), overlay);
    html += GetHtmlItemHead(overlay);
    for (int n = 1; n <= 3; ++n) {
        const QString k = QString::number(n);
        html += GetHtmlItemLine(cell(QStringLiteral("SZ") + k), cell(QStringLiteral("NSXM") + k),
                                cell(QStringLiteral("KSSL") + k), cell(QStringLiteral("JSJE") + k),
                                cell(QStringLiteral("SL") + k), cell(QStringLiteral("KCE") + k),
                                cell(QStringLiteral("SJJE") + k));
    }
    html += GetHtmlFoot(e("DXJEHJ"), QString::number(pages), overlay);
    return html;
}

}  // namespace

// Works on the current receipt, so LoadReceiptData must have filled Receipt first. Sheets count
// from 1. The names written here are the ones sheetHtml looks up; a name changed on one side only
// would show as a blank field.
QStringList TTaxPrintProcess::SheetValues(int sheet)
{
    const TSKPZXX& r = Receipt;
    int y = 0, m = 0, d = 0;
    DecodeDate(r.TFRQ, y, m, d);
    const QString year = QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
    const QString month = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    const QString day = QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
    QStringList values;
    values << QStringLiteral("TFRQ_Year=") + year << QStringLiteral("TFRQ_Month=") + month
           << QStringLiteral("TFRQ_Day=") + day
           << QStringLiteral("printNy=") + year + QStringLiteral("年") + month + QStringLiteral("月") + day +
                  QStringLiteral("日")
           << QStringLiteral("ZGSWJG=") + r.ZGSWJGMC << QStringLiteral("NSR_DM=") + r.ZZHM
           << QStringLiteral("NSR_MC=") + r.XM << QStringLiteral("NSR_DZ=") + r.ZZ
           << QStringLiteral("NSR_ZZLX=") + r.DJZCLXMC << QStringLiteral("KJYWR_DM=") + r.KJYWRBM
           << QStringLiteral("KJYWR_MC=") + r.KJYWRMC << QStringLiteral("KJYWR_DZ=") + r.KJYWRDZ
           << QStringLiteral("KKSSSQ=") + GetPeriodText(r.FFYFBgn, r.FFYFEnd);
    // Each sheet has a total of its own. With four items, sheet 1 adds up the first three and
    // sheet 2 holds just the fourth.
    double total = 0;
    for (int n = 1; n <= 3; ++n) {
        const int i = 3 * (sheet - 1) + n - 1;
        if (i < 0 || i >= r.Items.size()) {
            setSheetItem(values, n, {}, {}, {}, {}, {}, {}, {});
            continue;
        }
        const TSKPZMX& l = r.Items[i];
        setSheetItem(values, n, l.SZ, itemName(l.SDXM), QString(), FormatFloatByKind(2, l.JSJE),
                     l.SL != 0 ? FormatPercent(l.SL) : QString(), l.KCE != 0 ? FormatFloatByKind(2, l.KCE) : QString(),
                     FormatFloatByKind(2, l.SJJE));
        total += l.SJJE;
    }
    values << QStringLiteral("DXJEHJ=") + capitals(total);
    return values;
}

QString TTaxPrintProcess::SheetHtml(int sheet, bool plain)
{
    return sheetHtml(SheetValues(sheet), GetPageCount(Receipt), plain);
}

namespace {
// Built from the converted and cut fields, for example "1|A12|202001|202003", so that different
// spellings of the same input lead to one key.
QString keyOf(const TSKPZXX& r)
{
    return QString::number(r.ZZLX) + QLatin1Char('|') + r.ZZHM + QLatin1Char('|') + r.FFYFBgn + QLatin1Char('|') + r.FFYFEnd;
}
} // namespace

// Goes through the same conversions as setup, so the result can be compared with the entries of
// BatchMarked().
QString TTaxPrintProcess::ReceiptKey(const QString& zzlx, const QString& zzhm, const QString& begin, const QString& end)
{
    TSKPZXX r;
    r.ZZLX = zzlx.trimmed().toInt();
    r.ZZHM = GbkLeft(zzhm, 50);
    r.FFYFBgn = begin.left(6);
    r.FFYFEnd = end.left(6);
    return keyOf(r);
}

void TTaxPrintProcess::BeginPrintBatch()
{
    // A batch still open is ended first and its receipts marked. The list is cleared after that,
    // or it would start with the receipts of the batch before.
    EndPrintBatch();
    batch_ = true;
    marked_.clear();
}

int TTaxPrintProcess::BeginPrintBatch(bool plain, QString& message)
{
    BeginPrintBatch();
    message.clear();
    if (!printer_) printer_ = std::make_unique<TReceiptPrinter>();
    QString err;
    // The printer is asked for here, so the receipts that follow should come with prompt false and
    // the same form; either a prompt or another form would open a new job.
    if (printer_->Begin(plain ? kPlainTemplate : kOverlayTemplate, true, err)) return 0;
    // Without a job there is no batch: receipts printed after this would each be a single print.
    batch_ = false;
    printer_.reset();
    if (err == kPrintCancelled) {
        message = QStringLiteral("用户取消打印！");
        return 3;
    }
    message = err;
    return 1;
}

bool TTaxPrintProcess::EndPrintBatch()
{
    QString message;
    return EndPrintBatch(message);
}

// Ends the print job before anything is marked, because only its end shows whether the sheets went
// through. The batch state, the printer and the pending list are cleared on every path, so a
// second call finds nothing left to mark.
bool TTaxPrintProcess::EndPrintBatch(QString& message)
{
    message.clear();
    const bool wasBatch = batch_;
    batch_ = false;
    // Having no printer counts as a sound end, as a batch may be closed before anything was
    // printed.
    const bool ended = !printer_ || printer_->End();
    printer_.reset();
    const QList<TSKPZXX> held = std::exchange(pending_, {});
    if (!wasBatch) return true;
    // A failed job matters only if it held receipts; an empty one is reported as success.
    if (!ended) {
        if (!held.isEmpty()) message = kReportComponentError;
        return held.isEmpty();
    }
    // One transaction: the job's receipts are marked together or not at all.
    TDBTransaction tran;
    bool ok = tran.Started();
    for (const TSKPZXX& r : held) {
        if (!ok) break;
        ok = UpdatePrintState(r, 1);
    }
    if (!ok || !tran.Commit()) {
        message = QStringLiteral("更新凭证打印状态失败！");
        return false;
    }
    // Filled only after the commit, so BatchMarked() does not name receipts whose marks were not
    // stored.
    for (const TSKPZXX& r : held) marked_ << keyOf(r);
    return true;
}

// Prints Receipt, which must be loaded. A single print opens a job, sends the sheets, ends the job
// and then marks the receipt. In a batch the job stays open and the receipt waits in pending_
// until the job is ended.
int TTaxPrintProcess::PrintReceiptSheets(bool prompt, QString& message, bool plain)
{
    message.clear();
    if (!Receipt.Valid) return 2;
    const int pages = GetPageCount(Receipt);
    if (pages == 0) return 2;
    const QString form = plain ? kPlainTemplate : kOverlayTemplate;
    // All sheets are laid out before the printer is touched, so an error here leaves a batch's
    // open job and its pending receipts as they were.
    QList<QString> sheets;
    try {
        for (int s = 1; s <= pages; ++s) sheets << SheetHtml(s, plain);
    } catch (const std::exception&) {
        message = QStringLiteral("初始化打印凭证数据失败！");
        return 1;
    }
    if (!printer_) printer_ = std::make_unique<TReceiptPrinter>();
    // A batch goes on in its open job; a prompt (the first receipt of a batch, a single print)
    // or another form opens a new one. A batch's job opened after another (one that failed, or
    // of the other form) asks for the printer again: it never goes to the default one unasked.
    const bool reopen = !printer_->Active() || printer_->TemplateName() != form;
    if (prompt || reopen) {
        if (batch_ && printer_->Active() && !pending_.isEmpty()) {
            // the open job ends before another starts: its receipts are marked when it ended sound
            const QList<TSKPZXX> held = std::exchange(pending_, {});
            // These marks are set one at a time, not in a shared transaction as in EndPrintBatch,
            // and only a receipt whose update succeeded is listed as marked.
            if (printer_->End())
                for (const TSKPZXX& r : held)
                    if (UpdatePrintState(r, 1)) marked_ << keyOf(r);
        }
        QString err;
        if (!printer_->Begin(form, prompt || (batch_ && reopen), err)) {
            if (err == kPrintCancelled) {
                message = QStringLiteral("用户取消打印！");
                return 3;
            }
            message = err;
            return 1;
        }
    }
    for (const QString& html : sheets) {
        if (!printer_->PrintSheet(html, message)) {
            // The job is lost with every receipt it held.
            printer_->End();
            pending_.clear();
            return 1;
        }
    }
    if (batch_) {
        // A copy is needed, since the next receipt of the batch overwrites Receipt.
        pending_ << Receipt;
        return 0;
    }
    // Sheets accepted by PrintSheet are not proof enough; the receipt is marked only once the job
    // has ended without error.
    if (!printer_->End()) {
        message = kReportComponentError;
        return 1;
    }
    if (!UpdatePrintState(Receipt, 1)) {
        // The job has ended by now and only the mark failed. The result is 1 with an empty
        // message, so a caller cannot count on a text with each failure.
        message.clear();
        return 1;
    }
    return 0;
}

// ---- One-receipt operations ----------------------------------------------------------------

int TTaxPrintProcess::PrintReceipt(const QString& zzlx, const QString& zzhm, const QString& begin,
                                   const QString& end, bool prompt, QString& message, bool plain)
{
    // Receipt is overwritten even if the load then fails, in which case it stays behind with Valid
    // cleared.
    setup(Receipt, zzlx, zzhm, begin, end);
    switch (LoadReceiptData(Receipt)) {
    case 0: break;
    case 1: message = QStringLiteral("系统获取凭证信息出错！"); return 1;
    case 2: message = QStringLiteral("输入纳税人信息不足！"); return 1;
    default: message = QStringLiteral("没有找到可以打印的凭证数据！"); return 2;
    }
    // With 1 the message was already set, or deliberately left empty, by PrintReceiptSheets and is
    // passed on unchanged.
    switch (PrintReceiptSheets(prompt, message, plain)) {
    case 0: return 0;
    case 1: return 1;
    case 2: message = QStringLiteral("输入纳税人信息不足！"); return 1;
    default: message = QStringLiteral("用户取消打印！"); return 3;
    }
}

// Loads the receipt as PrintReceipt does, but writes the page to HtmlFile() and neither opens a
// print job nor changes the print state. On success the message is left as the caller passed it.
int TTaxPrintProcess::PreviewReceipt(const QString& zzlx, const QString& zzhm, const QString& begin,
                                     const QString& end, QString& message)
{
    setup(Receipt, zzlx, zzhm, begin, end);
    switch (LoadReceiptData(Receipt)) {
    case 0: break;
    case 1: message = QStringLiteral("系统获取凭证信息出错！"); return 1;
    case 2: message = QStringLiteral("输入纳税人信息不足！"); return 1;
    default: message = QStringLiteral("没有找到可以打印的凭证数据！"); return 2;
    }
    switch (BuildReceiptHtml(Receipt)) {
    case 0: return 0;
    case 2: message = QStringLiteral("输入纳税人信息不足！"); return 1;
    default: message = QStringLiteral("预览信息保存时出错！"); return 3;
    }
}

int TTaxPrintProcess::CancelReceipt(const QString& zzlx, const QString& zzhm, const QString& begin,
                                    const QString& end, QString& message)
{
    (void)message;
    // A local receipt with just the key fields, so the current receipt is not disturbed. Nothing
    // is loaded: voiding sets state 0 for the given taxpayer and months without reading the
    // receipt's content.
    TSKPZXX r;
    setup(r, zzlx, zzhm, begin, end);
    return UpdatePrintState(r, 0) ? 0 : 1;
}
