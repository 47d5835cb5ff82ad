/*
 * Plays the tax authority for tests: it registers a handler on an AuthorityServer for each
 * exchange it answers, and uploads, late-fee requests, payments and feedback fetches all act on
 * the same remembered declarations. An upload or a payment changes a declaration's record, and
 * later fetches build their XML from that record. A text script can queue answers for some action
 * codes; the next request of such a code takes the front one, and an empty queue falls back to
 * what the record calls for. All of this lives in one State behind one mutex, shared by the
 * handlers and the RoadAuthority object.
 */
#include "RoadAuthority.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace wexoauth {

namespace {

// One scripted answer: the kind in lower case, as scriptKinds lists it, and the words after it
// with their case kept. The action code is not stored here; it is the key of the queue the step
// waits in.
struct Step {
    QString kind;
    QStringList args;
};

// A line other than the tax that the authority collected on a declaration: a fine or a late fee,
// reported as paid in every later deduction feedback.
struct PaidLine {
    // The first four fields are the key on which addPaid merges lines. The 6027 handler sets sksx
    // to 30 for a fine (zspm 9901) and to 20 for a late fee (zspm 9900).
    QString zsxm, zspm, start, end, sbbh, sksx;
    double amount = 0;
};

// What the authority knows of one declaration number.
struct Declaration {
    // The month as yyyyMM. It is empty in a record just created by an upload, a late-fee request
    // or a payment, so those handlers fill it before they finish; the feedback builders derive
    // their period dates from it.
    QString month;
    int sblx = 0;
    int sbcs = 1;
    // Taken from the last uploaded report; it stays 0 for a declaration known only through a fetch
    // or a payment.
    double tax = 0;
    double paid = 0; // the tax collected so far, deducted or paid (a correction keeps it)
    double lateFee = 0; // the late fee of the last computation, collected with the next payment
    QList<PaidLine> paidLines;
    // Number given to the last upload. It is empty when no upload came, and the deduction lines
    // then use the WYSBH instead.
    QString qqid;
    int fetches = 0; // feedback fetches answered since the last upload
    bool deductionDue = false; // an accepted declaration feedback went out, its deduction not yet
    bool paymentDue = false; // a payment was accepted that no deduction feedback reported yet
    // Empty until the first 6025 request and again when a scripted decision replaces the standing
    // one; empty is the sign to issue a new number.
    QString decision; // number of the standing penalty decision
    // Kept as text because it goes into the FJ attribute exactly as the script spelled it.
    QString fine = QStringLiteral("200");
};

QString today(const char* format)
{
    return QDate::currentDate().toString(QLatin1String(format));
}

// Returns the value of one attribute, or an empty string when it is absent, so callers cannot tell
// a missing attribute from an empty one. The word boundary keeps FFYF from matching inside XXFFYF.
// The value comes back as written, with XML entities left undecoded.
QString attrOf(const QString& attrs, const char* name)
{
    const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    return re.match(attrs).captured(1);
}

// An answer carrying one GBK XML file: the declaration, then `body`.
Answer oneFile(const QString& name, const QString& body)
{
    Answer a;
    // The declaration is joined on before the conversion, so the bytes really are in the encoding
    // it names. The body must therefore not bring a declaration of its own.
    a.files << AuthorityFile { name, toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>") + body) };
    return a;
}

Answer refusal(const QString& text, const QString& code = QStringLiteral("2001"))
{
    Answer a;
    a.kind = AnswerKind::AuthorityError;
    a.errorCode = code;
    a.errorText = text;
    return a;
}

// The answer of the password exchanges: a code and its text in the error block of a head that
// says 7000.
Answer passwordAnswer(const QString& code, const QString& text)
{
    // Success goes this way too: code "0" in the error block means the password exchange worked,
    // so the kind AuthorityError does not by itself mean a failure here.
    Answer a = refusal(text, code);
    a.actionCode = 7000;
    return a;
}

// The month a feedback request is for: FFYF of its request file, else the last month.
QString requestMonth(const ReceivedRequest& r)
{
    static const QRegularExpression ffyf(QStringLiteral("FFYF=\"(\\d{6})\""));
    // The first file with a six-digit FFYF decides, and the files after it are not looked at.
    for (const AuthorityFile& f : r.files) {
        const QRegularExpressionMatch m = ffyf.match(fromGbk(f.content));
        if (m.hasMatch())
            return m.captured(1);
    }
    return QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyyMM"));
}

// The months of a multi-month upload: FFYF of each ROW of its summary file BLGJ_HJXX.XML.
QStringList uploadMonths(const ReceivedRequest& r)
{
    static const QRegularExpression ffyf(QStringLiteral("<ROW[^>]*FFYF=\"(\\d{6})\""));
    QStringList months;
    for (const AuthorityFile& f : r.files) {
        // The name is compared with its exact case. An upload without this file gives an empty
        // list, and the next 6024 answer then has no rows.
        if (f.name != QLatin1String("BLGJ_HJXX.XML"))
            continue;
        auto it = ffyf.globalMatch(fromGbk(f.content));
        while (it.hasNext())
            months << it.next().captured(1);
    }
    return months;
}

// The attributes of every ROW of a request's files (the late-fee and payment requests).
QStringList requestRows(const ReceivedRequest& r)
{
    // Only self-closing rows match, and a > inside an attribute value would end the match early.
    // The captured text is the bare attribute list that attrOf searches.
    static const QRegularExpression row(QStringLiteral("<ROW ([^>]*)/>"));
    QStringList rows;
    for (const AuthorityFile& f : r.files) {
        auto it = row.globalMatch(fromGbk(f.content));
        while (it.hasNext())
            rows << it.next().captured(1);
    }
    return rows;
}

// A declaration as posted: the kind, count and month of its report's RECORD and the tax of its
// rows (the report is the file of kind 3).
void readUpload(const ReceivedRequest& r, Declaration& d)
{
    // Fields found in a RECORD overwrite those in d; a missing month or a count that is no number
    // leaves the earlier value alone. When several files carry a RECORD, the last one wins.
    static const QRegularExpression record(QStringLiteral("<RECORD ([^>]*)>"));
    static const QRegularExpression row(QStringLiteral("<ROW ([^>]*)/>"));
    static const QRegularExpression report(QStringLiteral("<BTXX [^>]*\\bWJLX=\"3\""));
    double tax = 0;
    bool sawReport = false;
    for (const AuthorityFile& f : r.files) {
        const QString text = fromGbk(f.content);
        const QRegularExpressionMatch rec = record.match(text);
        if (rec.hasMatch()) {
            const QString attrs = rec.captured(1);
            if (!attrOf(attrs, "FFYF").isEmpty())
                d.month = attrOf(attrs, "FFYF");
            bool ok = false;
            const int sblx = attrOf(attrs, "SBLX").toInt(&ok);
            if (ok)
                d.sblx = sblx;
            const int sbcs = attrOf(attrs, "SBCS").toInt(&ok);
            if (ok)
                d.sbcs = sbcs;
        }
        // Kind, count and month may come from any file, but rows are summed only in a report, so
        // SJYNSE values in other files do not add to the tax.
        if (!report.match(text).hasMatch())
            continue;
        sawReport = true;
        auto it = row.globalMatch(text);
        while (it.hasNext())
            tax += attrOf(it.next().captured(1), "SJYNSE").toDouble();
    }
    // Without a report the earlier tax stands, while a report without rows sets it to 0. Rounding
    // the sum once removes binary residue: 0.1 + 0.2 becomes 0.3.
    if (sawReport)
        d.tax = qRound64(tax * 100) / 100.0;
}

// Goes to the first of the next month and one day back, which handles month lengths and leap
// years: 202402 gives 20240301, then 20240229. A month that makes no valid date gets a plain "31"
// appended.
QString lastDay(const QString& month)
{
    const QDate first(month.left(4).toInt(), month.mid(4, 2).toInt(), 1);
    return first.isValid() ? first.addMonths(1).addDays(-1).toString(QStringLiteral("yyyyMMdd")) : month + QStringLiteral("31");
}

// Two decimals with a point whatever the locale, so 5 becomes "5.00".
QString money(double v)
{
    return QString::number(v, 'f', 2);
}

// Builds the WJLX 21 file from the record without changing it. The handler passes result "1" for
// accepted, "0" for failed, "2" for processing and "6" for voided; an empty result leaves the SFCG
// element out altogether.
Answer declarationFeedback(const ReceivedRequest& r, const Declaration& d, const QString& result, const QString& text)
{
    Answer a;
    // The handler has already counted this fetch, so the first answer for WYSBH 123 carries Z1231
    // and the second Z1232.
    a.zyxx = QStringLiteral("Z%1%2").arg(r.wysbh).arg(d.fetches);
    // The free text is filled in last. It may come from the script, and an earlier place in the
    // chain would let a sequence such as %5 in it be taken for a placeholder.
    const QString body = QStringLiteral("<DZSBB><SBFK><BTXX FFYF=\"%1\" WJLX=\"21\" KJYWRBM=\"%2\"/><WYSBH>%3</WYSBH>%4"
                                        "<SBLX>%5</SBLX><SBCS>%6</SBCS><FKXX>%7</FKXX></SBFK></DZSBB>")
                             .arg(d.month, r.sender, r.wysbh,
                                 result.isEmpty() ? QString() : QStringLiteral("<SFCG>%1</SFCG>").arg(result))
                             .arg(d.sblx)
                             .arg(d.sbcs)
                             .arg(text);
    a.files << AuthorityFile { QStringLiteral("FK_%1.xml").arg(r.wysbh),
        toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>") + body) };
    return a;
}

// Amounts are doubles, so each sum is brought back to whole cents before it is stored or compared;
// otherwise residues would build up and a fully paid tax could leave a tiny rest.
double cents(double v)
{
    return qRound64(v * 100) / 100.0;
}

// A paid line added to the declaration's, or to the one of the same key that was paid before.
void addPaid(Declaration& d, const PaidLine& line)
{
    // Two payments of 50 for the same item and period end as one line of 100. The merged line
    // keeps the sbbh and sksx of the first payment.
    for (PaidLine& p : d.paidLines)
        if (p.zsxm == line.zsxm && p.zspm == line.zspm && p.start == line.start && p.end == line.end) {
            p.amount = cents(p.amount + line.amount);
            return;
        }
    d.paidLines << line;
}

// The deduction feedback. `deducted` (the default) collects what is left of the declared tax now:
// the line carries it as the current deduction and nothing is left to pay. `failed` collects
// nothing: what is left is to pay through the payment. `pending` has the deduction under way (the
// current deduction, not yet collected; the next fetch brings the result). The amounts count what
// was collected before (a correction's earlier deduction, a payment): YKKHJ is the tax of the
// declaration, YKJE what was collected of it in all; the fines and late fees paid follow as lines
// of their own.
Answer deductionFeedback(const ReceivedRequest& r, Declaration& d, const QString& result)
{
    // An empty result, which is what an unscripted fetch passes, counts as deducted.
    const QString sfcg = result == QLatin1String("failed") ? QStringLiteral("0")
        : result == QLatin1String("pending")              ? QStringLiteral("2")
                                                          : QStringLiteral("1");
    // Read and cleared together, so one deduction feedback reports the payment and the next goes
    // back to the plain wording. This happens for failed and pending too, although only the
    // successful text mentions the payment.
    const bool reportsPayment = d.paymentDue;
    d.paymentDue = false;
    const double before = cents(d.paid);
    // Clamped at 0 because a correction can lower the tax below what was already collected: tax 80
    // with 100 paid leaves nothing to deduct, not -20.
    const double left = qMax(0.0, cents(d.tax - before));
    double current = 0;
    // With tax 100 and 30 paid before, a deduction reports 30 as already paid and 70 as current,
    // and paid rises to 100. A pending one reports the same 70 but leaves paid at 30, so the next
    // fetch can still collect it. A failed one reports 0 and changes nothing.
    if (sfcg == QLatin1String("1")) {
        current = left;
        d.paid = cents(before + left);
    } else if (sfcg == QLatin1String("2")) {
        current = left;
    }
    const QString text = sfcg == QLatin1String("0") ? QStringLiteral("扣款失败，请通过税款缴纳功能缴纳税款")
        : sfcg == QLatin1String("2")                ? QStringLiteral("扣款已发起")
        : reportsPayment                            ? QStringLiteral("税款已缴纳入库")
                                                    : QStringLiteral("扣款成功，税款已从缴款账户扣缴");
    const QString first = d.month + QStringLiteral("01");
    const QString sbbh = d.qqid.isEmpty() ? r.wysbh : d.qqid;
    // The tax line shows the amount collected before this feedback, whereas YKJE further down uses
    // d.paid after it; the difference between the two is the current deduction.
    QString lines = QStringLiteral("<ROW WYSBH=\"%1\" ZSXM_DM=\"06\" ZSPM_DM=\"0100\" SKSSQ_S=\"%2\" SKSSQ_Z=\"%3\" "
                                   "SJYNSE=\"%4\" SJYJSE=\"%5\" DQJKJE=\"%6\" SKSX=\"10\" SBBH=\"%7\"/>")
                        .arg(r.wysbh, first, lastDay(d.month), money(d.tax), money(before), money(current), sbbh);
    // Fines and late fees are stored only once paid, so the amount due and the amount paid are the
    // same figure and nothing is current.
    for (const PaidLine& p : std::as_const(d.paidLines))
        lines += QStringLiteral("<ROW WYSBH=\"%1\" ZSXM_DM=\"%2\" ZSPM_DM=\"%3\" SKSSQ_S=\"%4\" SKSSQ_Z=\"%5\" "
                                "SJYNSE=\"%6\" SJYJSE=\"%6\" DQJKJE=\"0.00\" SKSX=\"%7\" SBBH=\"%8\"/>")
                     .arg(r.wysbh, p.zsxm, p.zspm, p.start, p.end, money(p.amount), p.sksx, p.sbbh);
    Answer a;
    a.zyxx = QStringLiteral("K%1%2").arg(r.wysbh).arg(d.fetches);
    const QString body
        = QStringLiteral("<DZSBB><KKFK><BTXX FFYF=\"%1\" WJLX=\"22\" KJYWRBM=\"%2\"/><WYSBH>%3</WYSBH><SFCG>%4</SFCG>"
                         "<SBCS>%5</SBCS><FKXX XXFFYF=\"%1\">%6</FKXX><YKKHJ XXFFYF=\"%1\">%7</YKKHJ>"
                         "<YKJE XXFFYF=\"%1\">%8</YKJE><JKMX XXFFYF=\"%1\">%9</JKMX></KKFK></DZSBB>")
              .arg(d.month, r.sender, r.wysbh, sfcg)
              .arg(d.sbcs)
              .arg(text, money(d.tax), money(d.paid), lines);
    a.files << AuthorityFile { QStringLiteral("KK_%1.xml").arg(r.wysbh),
        toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>") + body) };
    return a;
}

// The penalty feedback file: a correction order, a penalty notice and the month as overdue.
Answer penaltyFeedback(const ReceivedRequest& r, const Declaration& d, const QString& fine)
{
    // Only the month, the fine and the identifiers come from the request and the record; the dates
    // are relative to today, with the deadline 15 days ahead. The call changes nothing in the
    // declaration, so it can be scripted at any point.
    const QString body
        = QStringLiteral("<DZSBB><XZCFXX><BTXX FFYF=\"%1\" WJLX=\"30\" KJYWRBM=\"%2\"/>"
                         "<ZLXQGZTZS><ROW NBBH=\"GZ%3\" WYSBH=\"%3\" SBBH=\"%3\" SWJG_MC=\"模拟税务所\" KJYWRBM=\"%2\" "
                         "WSBH_GZTZS=\"责改〔%4〕1号\" WFQK=\"未按期申报代扣代缴税款\" FLYJ=\"税收征收管理法第六十二条\" "
                         "GZQX=\"%5\" FSRQ_GZTZS=\"%6\" FWM=\"\"/></ZLXQGZTZS>"
                         "<SWXZCFGZS><ROW NBBH=\"CG%3\" WYSBH=\"%3\" SBBH=\"%3\" SWJG_MC=\"模拟税务所\" KJYWRBM=\"%2\" "
                         "WSBH_CFGZS=\"税罚告〔%4〕1号\" WFQK=\"未按期申报代扣代缴税款\" FLYJ=\"税收征收管理法第六十二条\" "
                         "CFLX=\"1\" FJ=\"%7\" FJ_CN=\"\" FSRQ_CFGZS=\"%6\" FWM=\"\"/></SWXZCFGZS>"
                         "<YQMXXX><ROW NBBH=\"YQ%3\" ZSPM_DM=\"0101\" SKSSQ_S=\"{first}\" SKSSQ_Z=\"%8\" YQTS=\"10\" "
                         "WYSBH=\"%3\"/></YQMXXX></XZCFXX></DZSBB>")
              .arg(d.month, r.sender, r.wysbh, today("yyyy"),
                  QDate::currentDate().addDays(15).toString(QStringLiteral("yyyyMMdd")), today("yyyyMMdd"), fine,
                  lastDay(d.month));
    QString fixed = body;
    // The first day of the month is put in by name after the numbered placeholders are filled.
    fixed.replace(QStringLiteral("{first}"), d.month + QStringLiteral("01"));
    return oneFile(QStringLiteral("XZCF_%1.xml").arg(r.wysbh), fixed);
}

Answer decisionAnswer(const ReceivedRequest& r, const Declaration& d)
{
    // The caller must have set d.decision. Its part after the dash serves as the number in the
    // document title: JD123-2 gives 2.
    const QString body = QStringLiteral("<DZSBB><CFJDS><BTXX WJLX=\"31\"/>"
                                        "<SWXZCFJDS><ROW NBBH=\"%1\" WYSBH=\"%2\" SBBH=\"%2\" SWJG_MC=\"模拟税务所\" "
                                        "KJYWRBM=\"%3\" WSBH_CFJDS=\"税罚〔%4〕%5号\" WFQK=\"未按期申报代扣代缴税款\" "
                                        "FLYJ=\"税收征收管理法第六十二条\" CFLX=\"1\" FJ=\"%6\" FSRQ_CFJDS=\"%7\" FWM=\"\"/>"
                                        "</SWXZCFJDS></CFJDS></DZSBB>")
                             .arg(d.decision, r.wysbh, r.sender, today("yyyy"), d.decision.section(QLatin1Char('-'), 1),
                                 d.fine, today("yyyyMMdd"));
    return oneFile(QStringLiteral("CFJDS_%1.xml").arg(r.wysbh), body);
}

// The region's comprehensive parameters: the shipped document with the region's local average
// wage.
const char* const kRegionalParameters = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZHCS>
  <HEAD>
    <LxID>1016</LxID>
    <Wjsm>综合参数</Wjsm>
    <VersionID>2024.1</VersionID>
    <Gxrq>20240101</Gxrq>
  </HEAD>
  <BZSSD>0.00</BZSSD>
  <DDZGPJGZ>10000</DDZGPJGZ>
  <BXYFYKCBL>40.00</BXYFYKCBL>
  <XSFZGED>800.00</XSFZGED>
  <YZSFYKCS>3500.00</YZSFYKCS>
  <WZSFYKCS>4800.00</WZSFYKCS>
  <YYCYFYFJJCS>1300.00</YYCYFYFJJCS>
  <SBMXB>0</SBMXB>
  <DSJTEL></DSJTEL>
  <JSZCTEL></JSZCTEL>
  <JSZCFAX></JSZCFAX>
  <JSZCURL></JSZCURL>
  <JSZCEMAIL></JSZCEMAIL>
  <YZSFYKCS_LIST DEFAULT="3500">
    <ROW QSRQ="00000000" ZZRQ="20051231" VALUE="800"/>
    <ROW QSRQ="20060101" ZZRQ="20080229" VALUE="1600"/>
    <ROW QSRQ="20080301" ZZRQ="20110831" VALUE="2000"/>
    <ROW QSRQ="20110901" ZZRQ="99999999" VALUE="3500"/>
  </YZSFYKCS_LIST>
  <WZSFYKCS_LIST DEFAULT="4800">
    <ROW QSRQ="00000000" ZZRQ="20051231" VALUE="4000"/>
    <ROW QSRQ="20060101" ZZRQ="99999999" VALUE="4800"/>
  </WZSFYKCS_LIST>
  <YYCYFYFJJCS_LIST DEFAULT="1300">
    <ROW QSRQ="00000000" ZZRQ="20080229" VALUE="3200"/>
    <ROW QSRQ="20080301" ZZRQ="20110831" VALUE="2800"/>
    <ROW QSRQ="20110901" ZZRQ="99999999" VALUE="1300"/>
  </YYCYFYFJJCS_LIST>
</ZHCS>
)";
const char* const kRegionalTime = "2024-01-01 00:00:00";
// Compared as plain text and not computed from the document. Whoever changes the parameters must
// change this as well, or an agent that already reports this digest is told it is up to date and
// gets no file.
const char* const kRegionalDigest = "REGION1016V1";

// What each action of the script takes, and how many words after the kind at most.
const QMap<QString, int>& scriptKinds(int actionCode)
{
    // The number is the most words allowed after the kind, and -1 means free text of any length. A
    // new kind needs an entry here, or addScript rejects it, and a branch in the handler of its
    // code.
    static const QMap<int, QMap<QString, int>> kinds {
        { 6022,
            { { QStringLiteral("declaration"), 0 }, { QStringLiteral("failed"), -1 }, { QStringLiteral("noresult"), 0 },
                { QStringLiteral("processing"), 0 }, { QStringLiteral("deduction"), 1 }, { QStringLiteral("void"), 1 },
                { QStringLiteral("penalty"), 1 } } },
        { 6025, { { QStringLiteral("decision"), 1 } } },
        { 6027, { { QStringLiteral("refused"), -1 } } },
        { 6028, { { QStringLiteral("refused"), -1 } } },
    };
    // Codes that cannot be scripted get this empty map. It is static because the function returns
    // a reference.
    static const QMap<QString, int> none;
    const auto it = kinds.find(actionCode);
    return it == kinds.end() ? none : *it;
}

} // namespace

// The handlers run on the server's threads while a test may call addScript or pending, so every
// access to these members needs m held.
struct RoadAuthority::State {
    mutable std::mutex m;
    // One queue per action code: steps for different codes do not wait for each other, and only
    // the order within a code counts.
    std::map<int, std::deque<Step>> script;
    // Keyed by WYSBH. References into a std::map stay valid when other entries are added, so a
    // handler can hold one while it creates more.
    std::map<QString, Declaration> declarations;
    int serial = 0;
    int decisions = 0;
    // Filled by a 6013 upload and emptied by the 6024 fetch that reports it.
    QStringList uploadedMonths;
    QString password; // empty: not set yet

    // Takes the front step off the queue, so each scripted answer is given once. The caller must
    // already hold m; the mutex is not recursive, and locking here would deadlock.
    std::optional<Step> next(int actionCode)
    {
        auto it = script.find(actionCode);
        if (it == script.end() || it->second.empty())
            return std::nullopt;
        Step s = it->second.front();
        it->second.pop_front();
        return s;
    }
    // Finds or creates the record, again with m held by the caller. The fetch handlers use it
    // instead of operator[] because a record created by a fetch needs its month at once.
    Declaration& declaration(const ReceivedRequest& r)
    {
        auto it = declarations.find(r.wysbh);
        if (it == declarations.end()) {
            // A declaration this run did not receive: an accepted first declaration of the month asked about.
            Declaration d;
            d.month = requestMonth(r);
            it = declarations.emplace(r.wysbh, d).first;
        }
        return it->second;
    }
};

RoadAuthority::RoadAuthority(AuthorityServer& server)
    : d(std::make_shared<State>())
{
    // The handlers copy this pointer and do not capture the RoadAuthority itself, so the state
    // stays alive as long as any handler does, even after the object is gone.
    std::shared_ptr<State> s = d;
    server.setHandler(6012, [s](const ReceivedRequest& r) {
        std::lock_guard<std::mutex> lock(s->m);
        // A second upload under the same WYSBH reuses the record and thereby keeps what was
        // collected. If 100 was deducted and the correction declares 120, the next deduction takes
        // only 20.
        Declaration& decl = s->declarations[r.wysbh];
        readUpload(r, decl);
        if (decl.month.isEmpty())
            decl.month = QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyyMM"));
        // The fetch count and the feedback cycle start over: unless a payment is waiting to be
        // reported, the next unscripted fetch answers for the declaration before any deduction.
        decl.fetches = 0;
        decl.deductionDue = false;
        Answer a;
        a.kind = AnswerKind::Code;
        a.code = 7001;
        // Today's date and a counter padded to four digits, for example SL202403150001. The
        // counter runs over all declarations, so two uploads on one day get different numbers.
        decl.qqid = QStringLiteral("SL%1%2").arg(today("yyyyMMdd")).arg(++s->serial, 4, 10, QLatin1Char('0'));
        a.qqid = decl.qqid;
        return a;
    });
    server.setHandler(6022, [s](const ReceivedRequest& r) {
        std::lock_guard<std::mutex> lock(s->m);
        Declaration& decl = s->declaration(r);
        const std::optional<Step> step = s->next(6022);
        ++decl.fetches;
        // The script comes first. Without a step, a deduction or payment that is still to be
        // reported gives a deduction feedback, and otherwise the declaration is accepted.
        const QString kind = step ? step->kind
            : decl.deductionDue || decl.paymentDue ? QStringLiteral("deduction")
                                                   : QStringLiteral("declaration");
        const QString arg = step ? step->args.join(QLatin1Char(' ')) : QString();
        // After an accepted declaration its deduction follows; a deduction under way brings its
        // result next.
        decl.deductionDue = kind == QLatin1String("declaration")
            || (kind == QLatin1String("deduction") && arg == QLatin1String("pending"));
        if (kind == QLatin1String("deduction"))
            return deductionFeedback(r, decl, arg);
        if (kind == QLatin1String("penalty"))
            return penaltyFeedback(r, decl, arg.isEmpty() ? QStringLiteral("200") : arg);
        if (kind == QLatin1String("failed"))
            return declarationFeedback(r, decl, QStringLiteral("0"), arg.isEmpty() ? QStringLiteral("申报数据有误") : arg);
        if (kind == QLatin1String("noresult"))
            return declarationFeedback(r, decl, QString(), QStringLiteral("申报数据已接收"));
        if (kind == QLatin1String("processing"))
            return declarationFeedback(r, decl, QStringLiteral("2"), QStringLiteral("申报数据处理中"));
        if (kind == QLatin1String("void")) {
            // The script may report another declaration kind for the voided one. Working on a copy
            // keeps that out of the stored record.
            Declaration voided = decl;
            if (!arg.isEmpty())
                voided.sblx = arg.toInt();
            return declarationFeedback(r, voided, QStringLiteral("6"), QStringLiteral("申报已作废"));
        }
        return declarationFeedback(r, decl, QStringLiteral("1"), QStringLiteral("申报数据已受理"));
    });
    server.setHandler(6025, [s](const ReceivedRequest& r) {
        std::lock_guard<std::mutex> lock(s->m);
        Declaration& decl = s->declaration(r);
        if (const std::optional<Step> step = s->next(6025)) {
            // A new decision: its fine is to pay, whatever was paid of the one before.
            decl.decision.clear();
            // addScript lets a decision through only with an amount, so the first word is there.
            decl.fine = step->args.value(0);
            // Lines with zspm 9901 are the paid fines. Left in place, they would show in later
            // deduction feedbacks as if the new fine were already paid.
            decl.paidLines.removeIf([](const PaidLine& p) { return p.zspm == QLatin1String("9901"); });
        }
        // Repeated requests without a new step return the same number and fine, so asking again
        // does not create a second decision.
        if (decl.decision.isEmpty())
            decl.decision = QStringLiteral("JD%1-%2").arg(r.wysbh).arg(++s->decisions);
        return decisionAnswer(r, decl);
    });
    server.setHandler(6026, [s](const ReceivedRequest& r) {
        // A late fee of 0.05 % a day over 10 days on the tax still to pay; fines and late fees
        // carry none.
        std::lock_guard<std::mutex> lock(s->m);
        // Two passes on purpose. The first resets the fee of each listed declaration, the second
        // adds up its rows. Resetting inside the second loop would lose the earlier rows of a
        // declaration listed twice, and not resetting would double the fee when the client asks
        // again.
        const QStringList listed = requestRows(r);
        for (const QString& attrs : listed)
            s->declarations[attrOf(attrs, "WYSBH")].lateFee = 0;
        QString rows;
        for (const QString& attrs : listed) {
            const QString wysbh = attrOf(attrs, "WYSBH");
            const bool tax = !attrOf(attrs, "ZSPM_DM").startsWith(QLatin1String("99"));
            // BCJSZE 1000 gives 1000 * 0.0005 * 10 = 5.00. Codes that begin with 99, the fines and
            // late fees, give 0 and report 0 days.
            const double fee = tax ? cents(attrOf(attrs, "BCJSZE").toDouble() * 0.0005 * 10) : 0;
            Declaration& decl = s->declarations[wysbh];
            // The period start supplies the month of a declaration not seen before: 20240301 gives
            // 202403.
            if (decl.month.isEmpty())
                decl.month = attrOf(attrs, "SKSSQ_S").left(6);
            decl.lateFee = cents(decl.lateFee + fee);
            rows += QStringLiteral("<ROW WYSBH=\"%1\" SBBH=\"%2\" JZRQ=\"%3\" ZSXM_DM=\"%4\" ZSPM_DM=\"%5\" SKSSQ_S=\"%6\" "
                                   "SKSSQ_Z=\"%7\" ZNJ=\"%8\" ZNTS=\"%9\" JGZT=\"0\"/>")
                        .arg(wysbh, attrOf(attrs, "SBBH"),
                            QDate::currentDate().addDays(15).toString(QStringLiteral("yyyyMMdd")),
                            attrOf(attrs, "ZSXM_DM"), attrOf(attrs, "ZSPM_DM"), attrOf(attrs, "SKSSQ_S"),
                            attrOf(attrs, "SKSSQ_Z"), money(fee), tax ? QStringLiteral("10") : QStringLiteral("0"));
        }
        return oneFile(QStringLiteral("ZNJ.xml"),
            QStringLiteral("<DZSBB><ZNJ><BTXX WJLX=\"34\"/><ZNJMX>%1</ZNJMX></ZNJ></DZSBB>").arg(rows));
    });
    server.setHandler(6027, [s](const ReceivedRequest& r) {
        std::lock_guard<std::mutex> lock(s->m);
        // A scripted refusal returns before any record is touched, so the same payment can be sent
        // again and is then collected in full.
        if (const std::optional<Step> step = s->next(6027))
            return refusal(step->args.isEmpty() ? QStringLiteral("缴款账户余额不足，缴款失败") : step->args.join(' '));
        // Accepted: every line is collected as sent, the tax with the late fee computed on it,
        // and the declaration's next deduction feedback reports it.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        for (const QString& attrs : requestRows(r)) {
            const QString wysbh = attrOf(attrs, "WYSBH");
            Declaration& decl = s->declarations[wysbh];
            if (decl.month.isEmpty())
                decl.month = attrOf(attrs, "SKSSQ_S").left(6);
            const QString zspm = attrOf(attrs, "ZSPM_DM");
            const double amount = cents(attrOf(attrs, "BCKKJE").toDouble());
            PaidLine line { attrOf(attrs, "ZSXM_DM"), zspm, attrOf(attrs, "SKSSQ_S"), attrOf(attrs, "SKSSQ_Z"),
                attrOf(attrs, "SBBH"), QString(), amount };
            // Fines and late fees become paid lines and stay out of decl.paid, which counts tax
            // only; mixed in, they would shrink the tax still to be deducted.
            if (zspm == QLatin1String("9901") || zspm == QLatin1String("9900")) {
                line.sksx = zspm == QLatin1String("9901") ? QStringLiteral("30") : QStringLiteral("20");
                addPaid(decl, line);
            } else {
                // Because the amount counts as collected, the next deduction feedback finds that
                // much less left: a tax of 1000 paid in full shows 1000 as already paid and 0 as
                // current.
                decl.paid = cents(decl.paid + amount);
                if (decl.lateFee > 0) {
                    // The late fee runs up to the day it is paid: a line of its own beside the
                    // client's computed one.
                    addPaid(decl, PaidLine { line.zsxm, QStringLiteral("9900"), line.start, today, line.sbbh,
                                      QStringLiteral("20"), decl.lateFee });
                    // Cleared once collected, so a second tax row for the same declaration, or a
                    // later payment, does not add the fee again.
                    decl.lateFee = 0;
                }
            }
            // Makes the next unscripted 6022 fetch a deduction feedback even when no deduction was
            // due.
            decl.paymentDue = true;
        }
        Answer a;
        a.kind = AnswerKind::Code;
        a.code = 7001;
        return a;
    });
    server.setHandler(6028, [s](const ReceivedRequest& r) {
        std::lock_guard<std::mutex> lock(s->m);
        if (const std::optional<Step> step = s->next(6028))
            return passwordAnswer(QStringLiteral("1"),
                step->args.isEmpty() ? QStringLiteral("申报密码不正确") : step->args.join(' '));
        // Only the part before the first = is compared; without a = the whole text is taken as the
        // password.
        const QString given = r.reserve.section(QLatin1Char('='), 0, 0);
        // Until 6029 has set a password, whatever is given counts as correct.
        if (!s->password.isEmpty() && given != s->password)
            return passwordAnswer(QStringLiteral("1"), QStringLiteral("申报密码不正确"));
        return passwordAnswer(QStringLiteral("0"), QStringLiteral("申报密码正确"));
    });
    server.setHandler(6029, [s](const ReceivedRequest& r) {
        std::lock_guard<std::mutex> lock(s->m);
        // RESERVE has the form old=new and is split at the first =. Without one there is no new
        // password, and the request ends in the empty-password answer unless the old one is
        // already wrong.
        const qsizetype eq = r.reserve.indexOf(QLatin1Char('='));
        const QString old = eq < 0 ? r.reserve : r.reserve.left(eq);
        const QString fresh = eq < 0 ? QString() : r.reserve.mid(eq + 1);
        // The old password is checked before the new one, so a request wrong in both gets code 2
        // and not 1. While no password is set, any old one passes.
        if (!s->password.isEmpty() && old != s->password)
            return passwordAnswer(QStringLiteral("2"), QStringLiteral("原申报密码不正确"));
        if (fresh.isEmpty())
            return passwordAnswer(QStringLiteral("1"), QStringLiteral("新申报密码不能为空"));
        s->password = fresh;
        return passwordAnswer(QStringLiteral("0"), QStringLiteral("申报密码修改成功"));
    });
    server.setHandler(6013, [s](const ReceivedRequest& r) {
        // An upload with problems is refused before the lock and the state, so the months of an
        // earlier good upload remain for 6024.
        if (!r.problems.isEmpty())
            return refusal(QStringLiteral("请求报文错误：") + r.problems.join(QStringLiteral("；")), QStringLiteral("1001"));
        std::lock_guard<std::mutex> lock(s->m);
        // Replaces the list: a second upload before the fetch drops the months of the first.
        s->uploadedMonths = uploadMonths(r);
        Answer a;
        a.kind = AnswerKind::Code;
        a.code = 7001;
        return a;
    });
    server.setHandler(6024, [s](const ReceivedRequest&) {
        std::lock_guard<std::mutex> lock(s->m);
        QList<MultiMonthResult> rows;
        // Every uploaded month is reported with SFCG "10" and no reason text.
        for (const QString& m : std::as_const(s->uploadedMonths))
            rows << MultiMonthResult { m, QStringLiteral("10"), QString() };
        // The result is handed out once; a second fetch without a new upload gets a file without
        // rows.
        s->uploadedMonths.clear();
        return multiMonthAnswer(rows);
    });
    server.setHandler(6021, [s](const ReceivedRequest& r) {
        // The list of the request's own ROWS (type, time, digest): every document is current,
        // except, until the agent holds it, the region's comprehensive parameters.
        static const QRegularExpression rowsRe(QStringLiteral("<ROWS [^>]*/>"));
        std::lock_guard<std::mutex> lock(s->m);
        QString list;
        bool send = false;
        for (const AuthorityFile& f : r.files) {
            auto it = rowsRe.globalMatch(fromGbk(f.content));
            while (it.hasNext()) {
                const QString row = it.next().captured(0);
                // Once the agent reports the region's digest, its row is echoed like the others
                // and the file is no longer sent. An agent that does not ask about 1016 is not
                // offered it.
                if (attrOf(row, "LXID") == QLatin1String("1016") && attrOf(row, "MD5BM") != QLatin1String(kRegionalDigest)) {
                    send = true;
                    list += QStringLiteral("<ROWS LXID=\"1016\" GXSJ=\"%1\" MD5BM=\"%2\"/>")
                                .arg(QLatin1String(kRegionalTime), QLatin1String(kRegionalDigest));
                } else {
                    // The row goes back exactly as it came, so type, time and digest equal what
                    // the agent holds.
                    list += row;
                }
            }
        }
        Answer a = oneFile(QStringLiteral("ywgzfk.xml"),
            QStringLiteral("<DZSBB><QQGXLBXX><RECORD>%1</RECORD></QQGXLBXX></DZSBB>").arg(list));
        if (send) {
            a.files << AuthorityFile { QStringLiteral("1016.xml"), regionalParameters() };
        }
        return a;
    });
}

RoadAuthority::~RoadAuthority() = default;

// The bytes go out as they stand, without toGbk, because the document declares UTF-8, unlike the
// GBK list it travels with.
QByteArray RoadAuthority::regionalParameters()
{
    return QByteArray(kRegionalParameters);
}

bool RoadAuthority::loadScript(const QString& path, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    return addScript(QString::fromUtf8(f.readAll()), error);
}

// Each line is a code, a kind and optional words, as in "6022 deduction pending"; everything from
// # on is a comment, and blank lines are skipped. Steps are added behind those already queued, so
// a test can extend a running script.
bool RoadAuthority::addScript(const QString& text, QString& error)
{
    // Parsed steps wait here until the whole text has passed, so a mistake in the last line leaves
    // the script as it was.
    std::vector<std::pair<int, Step>> steps;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool ok = false;
        // A first word that is no number gives code 0, which has no kinds. The kind is lowered, so
        // "Failed" works too, while the words after it keep their case because they may be shown
        // as text.
        const int code = words.takeFirst().toInt(&ok);
        const QString kind = words.isEmpty() ? QString() : words.takeFirst().toLower();
        const QMap<QString, int>& kinds = scriptKinds(code);
        const auto it = kinds.find(kind);
        // Counts from 1 and quotes the line with its comment, so the error can be found in the
        // script file.
        const QString where = QStringLiteral("line %1 (%2)").arg(i + 1).arg(lines[i].trimmed());
        if (!ok || it == kinds.end()) {
            error = where + QStringLiteral(": not an answer this server can script");
            return false;
        }
        if (*it >= 0 && words.size() > *it) {
            error = where + QStringLiteral(": too many words");
            return false;
        }
        // A decision must name its fine, since a missing word is no number; a penalty may leave it
        // out, and the handler then uses 200.
        if (kind == QLatin1String("decision") || (kind == QLatin1String("penalty") && !words.isEmpty())) {
            bool number = false;
            const double fine = words.value(0).toDouble(&number);
            if (!number || fine < 0) {
                error = where + QStringLiteral(": the fine must be an amount");
                return false;
            }
        }
        if (kind == QLatin1String("void") && !words.isEmpty() && !QStringList { "0", "1", "2" }.contains(words.value(0))) {
            error = where + QStringLiteral(": the kind of the voided declaration is 0, 1 or 2");
            return false;
        }
        if (kind == QLatin1String("deduction") && !words.isEmpty()
            && !QStringList { "deducted", "failed", "pending" }.contains(words.value(0))) {
            error = where + QStringLiteral(": the deduction result is deducted, failed or pending");
            return false;
        }
        steps.push_back({ code, Step { kind, words } });
    }
    // The lock is taken only now, so parsing does not hold up requests, and a request sees either
    // none or all of the new steps.
    std::lock_guard<std::mutex> lock(d->m);
    for (const auto& [code, step] : steps)
        d->script[code].push_back(step);
    return true;
}

// Steps not yet used, over all codes. A test can check for 0 at its end to see that the client
// made every request the script expected.
int RoadAuthority::pending() const
{
    std::lock_guard<std::mutex> lock(d->m);
    int n = 0;
    for (const auto& [code, steps] : d->script)
        n += int(steps.size());
    return n;
}

} // namespace wexoauth
