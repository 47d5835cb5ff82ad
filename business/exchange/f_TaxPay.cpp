// Tax payment: the payment-details table JKMXXX, the late fees the authority computes (6026),
// the payment (6027), the payment details of a deduction feedback, and the exchange shape the
// payment side shares.
#include "f_TaxPay.h"
#include "f_Currency.h"
#include "f_DealFKXX.h"
#include "f_TaxPayDriver.h"

#include "Kestrine.h"
#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"

#include <QFile>

#include <map>

using paydetail::attr;
using paydetail::firstElement;

// ---------------------------------------------------------------------------------------------
// Shared pieces

namespace paydetail {

// Skips text, comments and other nodes that are not elements. An empty or null parent gives a null
// node, which callers can test or go on querying.
pugi::xml_node firstElement(const pugi::xml_node& parent)
{
    pugi::xml_node n = parent.first_child();
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n;
}

// pugixml gives an empty value for a missing attribute, so callers cannot tell a missing attribute
// from an empty one.
QString attr(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// Reads a whole number with an optional leading sign. out is written only on success, so a
// caller's default survives a refusal. " +12 " gives 12; "1.5" fails in the loop; a lone "-"
// passes the loop but fails in toInt, as does a number too large for int.
bool parseWhole(const QString& text, int& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // isDigit also accepts digits of other scripts, so the range check limits them to ASCII. A
        // sign counts only at the first position.
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return false;
    }
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
        out = v;
    return ok;
}

double cents(double amount)
{
    return DecimalRound(amount, 2);
}

// Tells a file that cannot be loaded from one that loads without its head block, because
// DealWithHQZNJ stops at the first and passes over the second. head and btxx are handles into doc,
// so doc must outlive them.
TAnswerFile openAnswerFile(const QString& path, pugi::xml_document& doc, pugi::xml_node& head, pugi::xml_node& btxx)
{
    QString text;
    if (!LoadXmlFile(path, text, doc))
        return TAnswerFile::Unreadable;
    // The head is the first element below the document element, whatever its name; only BTXX is
    // looked up by name.
    head = firstElement(doc.document_element());
    btxx = head.child("BTXX");
    return head && btxx ? TAnswerFile::Read : TAnswerFile::Headless;
}

// Inserts or updates one JKMXXX row under a six-column key. insertOnly values are written when the
// row is new and left alone when it exists. Values are bound as parameters, but column names go
// into the SQL text as they are, so callers must pass fixed names. columns must not be empty, or
// the UPDATE would have nothing to set.
TRowWrite writePaymentRow(const TPaymentRowKey& key, const TPaymentColumns& columns, const TPaymentColumns& insertOnly)
{
    const TDBParams where { { QStringLiteral("k_wysbh"), key.wysbh }, { QStringLiteral("k_agent"), key.agent },
        { QStringLiteral("k_zsxm"), key.zsxm }, { QStringLiteral("k_zspm"), key.zspm }, { QStringLiteral("k_ss"), key.from },
        { QStringLiteral("k_sz"), key.to } };
    // The same condition serves the lookup and the UPDATE, so the row that was found is the row
    // that is changed.
    const QString condition = QStringLiteral("WYSBH = :k_wysbh AND KJYWRBM = :k_agent AND ZSXM_DM = :k_zsxm AND "
                                             "ZSPM_DM = :k_zspm AND SKSSQ_S = :k_ss AND SKSSQ_Z = :k_sz");
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM JKMXXX WHERE ") + condition, q, true, where))
        return TRowWrite::ReadFailed;
    const bool insert = q.IsEmpty();
    TDBParams p = where;
    QStringList names, places, sets;
    // Fills the three lists in step with the parameters: SJYNSE becomes the name SJYNSE, the place
    // :v_sjynse and the pair "SJYNSE = :v_sjynse". The v_ prefix keeps values apart from the k_
    // parameters of the key.
    auto bind = [&](const TPaymentColumns& list) {
        for (const auto& [column, value] : list) {
            const QString place = QStringLiteral("v_") + column.toLower();
            p << TDBParam { place, value };
            names << column;
            places << QLatin1Char(':') + place;
            sets << column + QStringLiteral(" = :") + place;
        }
    };
    bind(columns);
    QString sql;
    if (insert) {
        // Bound only on this branch; on an update these parameters would have no place in the
        // statement.
        bind(insertOnly);
        sql = QStringLiteral("INSERT INTO JKMXXX (WYSBH, KJYWRBM, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z, %1) VALUES (:k_wysbh, "
                             ":k_agent, :k_zsxm, :k_zspm, :k_ss, :k_sz, %2)")
                  .arg(names.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")));
    } else {
        sql = QStringLiteral("UPDATE JKMXXX SET %1 WHERE ").arg(sets.join(QStringLiteral(", "))) + condition;
    }
    TADOQuery w;
    if (!ExecADOQuery(sql, w, false, p))
        return TRowWrite::WriteFailed;
    return insert ? TRowWrite::Inserted : TRowWrite::Updated;
}

} // namespace paydetail

// Builds the progress and result texts of one exchange from two phrases, so the payment and
// late-fee exchanges word them alike. The list is filled by position, so its order has to follow
// the fields of TPayExchangeTexts.
TPayExchangeTexts PayExchangeTexts(const QString& operation, const QString& information)
{
    const QString request = QStringLiteral("“%1请求”").arg(operation);
    const QString op = QStringLiteral("“%1”").arg(operation);
    const QString info = QStringLiteral("“%1”信息").arg(information);
    return { QStringLiteral("正在准备") + request + QStringLiteral("..."),
        QStringLiteral("准备") + request + QStringLiteral("时出错！"),
        QStringLiteral("准备") + request + QStringLiteral("时出错。\r\n"), request + QStringLiteral("准备完毕！"),
        op + QStringLiteral("操作出错。"), QStringLiteral("正在处理") + info + QStringLiteral("..."),
        op + QStringLiteral("操作完成！"), op + QStringLiteral("操作完成。\r\n"),
        QStringLiteral("处理") + info + QStringLiteral("时出错！") };
}

// Runs one payment-side exchange: build makes and saves the request, PostAndStore sends it and is
// given deal for the answer. Progress goes from 0 to 50 once the request is built and to 100 once
// the answer is dealt with. A failed build returns before anything is posted. message carries the
// detail out of either callback and is then wrapped in the matching text.
bool RunPayExchange(TComBuisin& com, const TPayExchangeTexts& t, const std::function<bool(QString&)>& build,
    const std::function<bool(QString&)>& deal, QString& message)
{
    com.UseOwnFolder();
    giPCurrentPos = 0;
    gsPCurrentMsg = t.start;
    if (!build(message)) {
        giPCurrentPos = 0;
        gsPCurrentMsg = t.buildFailed;
        message = TComBuisin::EndMsg(t.buildPrefix + message);
        return false;
    }
    giPCurrentPos = 50;
    gsPCurrentMsg = t.built;
    // On failure message is passed on as PostAndStore left it; the prefixes for that case were
    // handed over in the text list.
    if (!com.PostAndStore({ t.errorPrefix, t.handling, QStringLiteral("执行数据库操作失败！"), t.handlingFailed, t.errorPrefix },
            deal, message))
        return false;
    giPCurrentPos = 100;
    gsPCurrentMsg = t.done;
    message = TComBuisin::EndMsg(t.donePrefix + message);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Payment details as the payment module reads them

namespace {

const QString kCrLf = QStringLiteral("\r\n");

TJkmxRow readRow(TADOQuery& q)
{
    TJkmxRow r;
    auto s = [&](const char* n) { return q.FieldByName(QLatin1String(n)).AsString(); };
    auto d = [&](const char* n) { return q.FieldByName(QLatin1String(n)).AsFloat(); };
    r.WYSBH = s("WYSBH");
    r.SBBH = s("SBBH");
    r.ZSXM_DM = s("ZSXM_DM");
    r.ZSPM_DM = s("ZSPM_DM");
    r.SKSSQ_S = s("SKSSQ_S");
    r.SKSSQ_Z = s("SKSSQ_Z");
    r.SDYF = s("SDYF");
    r.KJYWRBM = s("KJYWRBM");
    r.SWJG_MC = s("SWJG_MC");
    r.JKQX = s("JKQX");
    r.SKSX = s("SKSX");
    r.YHZL_DM = s("YHZL_DM");
    r.ZH_DM = s("ZH_DM");
    r.SJYNSE = d("SJYNSE");
    r.SJYJSE = d("SJYJSE");
    r.DQJKJE = d("DQJKJE");
    r.BCJNJE = d("BCJNJE");
    r.ZNTS = q.FieldByName(QStringLiteral("ZNTS")).AsInteger();
    r.JKZT = q.FieldByName(QStringLiteral("JKZT")).AsInteger();
    // Whether JGZT is null is kept in its own flag, so a reader of the row need not judge it from
    // the number.
    r.HasJGZT = !q.FieldByName(QStringLiteral("JGZT")).IsNull();
    r.JGZT = q.FieldByName(QStringLiteral("JGZT")).AsInteger();
    return r;
}

// Picks out the computed late-fee rows by the pair 9900 and 40, the same pair DealWithHQZNJ gives
// the rows it inserts. It covers all declarations of the agent and does not look at the payment
// state.
const QString kDeleteComputedLateFee = QStringLiteral(
    "DELETE FROM JKMXXX WHERE KJYWRBM = :agent AND ZSPM_DM = '9900' AND SKSX = '40'");

} // namespace

// Reads the agent's rows in state 0 or 2, the same states BuildSKJNQQ sends for payment. rows is
// cleared first, so a failed read leaves it empty and not holding an earlier list.
bool ReadPayableRows(const QString& agent, QList<TJkmxRow>& rows, QString& message)
{
    rows.clear();
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT * FROM JKMXXX WHERE KJYWRBM = :agent AND JKZT IN (0, 2)"), q, true,
            TDBParams { { QStringLiteral("agent"), agent } })) {
        message = QStringLiteral("初始化缴款明细出错！");
        return false;
    }
    for (q.First(); !q.Eof(); q.Next())
        rows << readRow(q);
    return true;
}

// blocked is set only when the query succeeds; on false the caller has an error text in message
// and must not read blocked.
bool HasBlockingLateFee(const QString& agent, bool& blocked, QString& message)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM JKMXXX WHERE KJYWRBM = :agent AND JGZT = 1 AND SKSX = '40'"), q, true,
            TDBParams { { QStringLiteral("agent"), agent } })) {
        message = QStringLiteral("执行数据库操作失败！");
        return false;
    }
    blocked = !q.IsEmpty();
    return true;
}

// Works out what is left to pay as payable less paid less deduction, and the state that follows.
// Zero or less is settled, so an overpaid row gives a negative toPay with the settled state. toPay
// may be null when only the state is wanted.
int PaymentStateOf(double payable, double paid, double deduction, double* toPay)
{
    // In range, each amount's cents fit with room to spare, so the difference cannot wrap; an
    // amount past the range (refused by the readers before) is never read as settled.
    if (!amountcheck::InColumnRange(payable) || !amountcheck::InColumnRange(paid)
        || !amountcheck::InColumnRange(deduction)) {
        if (toPay)
            *toPay = 0;
        return jkztRemaining;
    }
    // Counted in whole cents, because a difference of doubles can leave a tiny rest that would
    // look like money owed. With 100.10 payable, 50.05 paid and 50.05 deducted this is 10010 -
    // 5005 - 5005 = 0, settled. The outer rounding matters too: 0.29 * 100 comes out just under 29
    // in binary.
    const qint64 left = DelphiRound(paydetail::cents(payable) * 100) - DelphiRound(paydetail::cents(paid) * 100)
        - DelphiRound(paydetail::cents(deduction) * 100);
    if (toPay)
        *toPay = double(left) / 100;
    return left <= 0 ? jkztSettled : jkztRemaining;
}

// Removes the agent's computed late-fee rows and then pays, both inside one transaction. The
// delete has to come first, since BuildSKJNQQ selects by state alone and would send those rows
// too. When the exchange fails, the rollback brings the rows back.
bool PayWithLateFeeCleared(QString& message, const TRunState& run)
{
    message.clear();
    TDBTransaction tran;
    TADOQuery q;
    if (!tran.Started()
        || !ExecADOQuery(kDeleteComputedLateFee, q, false, TDBParams { { QStringLiteral("agent"), run.Agent } })) {
        message = QStringLiteral("执行数据库操作失败！");
        return false;
    }
    const bool ok = HttpCom(caUpLoadSKJN, message, QString(), QString(), run);
    if (!ok) {
        tran.Rollback();
        // The exchange's operation-log line went with the rollback; the attempt stays logged.
        LiWriteSysLog(run.Agent, QStringLiteral("局端交互信息：请求ID【%1】，处理结果【%2】").arg(caUpLoadSKJN).arg(ComLogText(message)));
        return false;
    }
    if (!tran.Commit()) {
        message = QStringLiteral("执行数据库操作失败！");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Late fees (6026)

bool TComBuisin::DownLoadZNJ(QString& message)
{
    // The request builder and the answer handler are passed as callbacks; RunPayExchange sets the
    // order and the progress texts.
    return RunPayExchange(*this, PayExchangeTexts(QStringLiteral("获取滞纳金"), QStringLiteral("滞纳金")),
        [this](QString& m) { return BuildHQZNJQQ(m); }, [this](QString& m) { return DealWithHQZNJ(m); }, message);
}

namespace {
void fillBtxx(TComBuisin& com, pugi::xml_node btxx, const QString& wjlx)
{
    // The list is replaced as a whole, so no attribute of an earlier request is carried into this
    // head block.
    com.AttrList = QStringList { QStringLiteral("KJYWRBM=") + com.Run.Agent,
        QStringLiteral("KJYWRMC=") + gsCurrentEnterpriseName, QStringLiteral("SWDJZH=") + gsCurrentEnterpriseSwdjzh,
        QStringLiteral("FFYF=") + com.Run.AccountantYM, QStringLiteral("SBRQ="), QStringLiteral("WJLX=") + wjlx,
        QStringLiteral("FILEVERSION=1.02") };
    com.BuildXMLAttrNode(btxx);
}

// One request row's attribute and the JKMXXX column it is read from.
struct TRequestAttr {
    // The two names differ where the request has its own word for a column: BCJSZE in the late-fee
    // request and BCKKJE in the payment request are both read from BCJNJE.
    const char* attribute;
    const char* column;
};

// A payment-side request: the head block, then one ROW a payment-detail row of the query with the
// current agent bound as :agent, saved under the file prefix. False with failedText when the read
// fails.
bool BuildRowsRequest(TComBuisin& com, const char* rootName, const QString& wjlx, const QString& sql,
    const char* listName, std::initializer_list<TRequestAttr> attrs, const QString& failedText,
    const QString& filePrefix, QString& message)
{
    message.clear();
    pugi::xml_document doc;
    // The document is DZSBB, then the root named by the caller, then BTXX and the list beside each
    // other. openAnswerFile expects the same layout in an answer.
    pugi::xml_node root = doc.append_child("DZSBB").append_child(rootName);
    fillBtxx(com, root.append_child("BTXX"), wjlx);
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, TDBParams { { QStringLiteral("agent"), com.Run.Agent } })) {
        message = failedText;
        return false;
    }
    // The list element is added before the rows are read, so a query without rows still gives a
    // request, with an empty list.
    pugi::xml_node list = root.append_child(listName);
    for (q.First(); !q.Eof(); q.Next()) {
        pugi::xml_node row = list.append_child("ROW");
        // Values go in as the field's own text in UTF-8, the encoding pugixml works with; it
        // escapes special characters itself when the document is written.
        for (const TRequestAttr& a : attrs)
            row.append_attribute(a.attribute) = q.FieldByName(QLatin1String(a.column)).AsString().toUtf8().constData();
    }
    return com.SaveRequestDocument(doc, message, filePrefix);
}
} // namespace

// Asks for late fees on unpaid rows with SKSX 10 or 30 only. The computed late-fee rows carry 40
// and so stay out, which keeps a fee from being the base of another fee.
bool TComBuisin::BuildHQZNJQQ(QString& message)
{
    return BuildRowsRequest(*this, "ZNJQQXX", QStringLiteral("33"),
        QStringLiteral("SELECT WYSBH, SBBH, SJYNSE, BCJNJE, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z FROM JKMXXX WHERE "
                       "KJYWRBM = :agent AND JKZT IN (0, 2) AND SKSX IN ('10', '30')"),
        "ZNJMX",
        { { "WYSBH", "WYSBH" }, { "SBBH", "SBBH" }, { "SJYNSE", "SJYNSE" }, { "BCJSZE", "BCJNJE" },
            { "ZSXM_DM", "ZSXM_DM" }, { "ZSPM_DM", "ZSPM_DM" }, { "SKSSQ_S", "SKSSQ_S" }, { "SKSSQ_Z", "SKSSQ_Z" } },
        QStringLiteral("组织获取滞纳金请求信息出错！"), QStringLiteral("KK_0701_"), message);
}

namespace {
// What the late-fee answer says of one declaration.
struct TDeclarationFee {
    // Kept in whole cents, so adding many rows does not gather rounding errors.
    qint64 totalCents = 0;
    QString zsxm, sbbh, jzrq, skssqS, skssqZ;
    // Starts at 1, the same value a row without JGZT is given.
    int jgzt = 1;
};
} // namespace

// Takes the late-fee answer in two passes. The first goes through the files, adds up the fees of
// each declaration and raises the day counts of the matching rows. The second writes one late-fee
// row for each declaration with a fee and deletes the row of each one without. The sums must be
// complete before the second pass, because one declaration may have several rows, spread over
// several files.
bool TComBuisin::DealWithHQZNJ(QString& message)
{
    message.clear();
    if (!TakeAnswer(message))
        return false; // an authority refusal is a failure with its text: nothing stored
    if (ResponseFiles.isEmpty()) {
        message = GetLastErrMsg(1004028);
        return false;
    }
    // One late-fee row per declaration: the fees of one declaration are never paid under
    // another's number.
    std::map<QString, TDeclarationFee> fees;
    // The map sorts by key, so this list keeps the declarations in the order the answer first
    // names them.
    QStringList order;
    for (const QString& name : std::as_const(ResponseFiles)) {
        pugi::xml_document doc;
        pugi::xml_node head, btxx;
        const paydetail::TAnswerFile opened = paydetail::openAnswerFile(TempPath + name, doc, head, btxx);
        if (opened != paydetail::TAnswerFile::Read) {
            message = GetLastErrMsg(1004029);
            if (opened == paydetail::TAnswerFile::Unreadable)
                return false;
            continue; // a file without its head block is passed over
        }
        // The request goes out as type 33 and its answer must come back as 34; another type ends
        // the whole handling, unlike a missing head block.
        if (attr(btxx, "WJLX") != QLatin1String("34")) {
            message = QStringLiteral("文件类型有错！");
            return false;
        }
        const pugi::xml_node section = head.child("ZNJMX");
        if (!section)
            continue;
        for (pugi::xml_node row = section.first_child(); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element)
                continue;
            const QString wysbh = attr(row, "WYSBH");
            // Has to be tested before fees[wysbh], which creates the entry. The entry is made even
            // when the row's fee is zero, so that the second pass can remove a late-fee row stored
            // earlier.
            if (!fees.count(wysbh))
                order << wysbh;
            TDeclarationFee& fee = fees[wysbh];
            // Each row overwrites these fields, so the last row of a declaration decides them,
            // while totalCents adds up over its rows.
            fee.zsxm = attr(row, "ZSXM_DM");
            fee.sbbh = attr(row, "SBBH");
            fee.jzrq = attr(row, "JZRQ");
            fee.skssqS = attr(row, "SKSSQ_S");
            fee.skssqZ = attr(row, "SKSSQ_Z");
            // A missing or unreadable fee counts as 0 and is then skipped as a zero fee; it does
            // not fail the answer.
            const double given = StrToFloatDef(attr(row, "ZNJ"), 0);
            const double fine = paydetail::cents(given);
            if (!amountcheck::InColumnRange(given)) {
                message = QStringLiteral("滞纳金信息的滞纳金【%1】超出范围，滞纳金信息不予处理！").arg(attr(row, "ZNJ").trimmed());
                return false;
            }
            // A zero fee ends the row here: its day count and state are not read, and fee.jgzt
            // keeps what it had.
            if (IsZeroMoney(fine))
                continue;
            // Fees of 10.10 and 5.25 for one declaration add 1010 and 525 cents, giving 1535. A
            // sum that AddCents refuses ends the handling with an error.
            if (!amountcheck::AddCents(fee.totalCents, DelphiRound(fine * 100))) {
                message = QStringLiteral("滞纳金信息的滞纳金合计超出范围，滞纳金信息不予处理！");
                return false;
            }
            // A missing day count stays 0, which the UPDATE below cannot write over an empty or
            // positive count. Text that is not a whole number is refused, not read as 0.
            int days = 0;
            const QString daysText = attr(row, "ZNTS").trimmed();
            if (!daysText.isEmpty() && !paydetail::parseWhole(daysText, days)) {
                message = QStringLiteral("滞纳金信息的滞纳天数【%1】不是整数，滞纳金信息不予处理！").arg(daysText);
                return false;
            }
            const QString stateText = attr(row, "JGZT").trimmed();
            int state = 1;
            if (!stateText.isEmpty() && !paydetail::parseWhole(stateText, state)) {
                message = QStringLiteral("滞纳金信息的结果状态【%1】不是整数，滞纳金信息不予处理！").arg(stateText);
                return false;
            }
            fee.jgzt = state;
            QString zspm = attr(row, "ZSPM_DM").trimmed();
            // Four codes are kept as they are; others are cut to their first two characters
            // followed by 00, so "0102" becomes "0100". The UPDATE below looks for the row under
            // this shortened code.
            if (zspm != QLatin1String("1201") && zspm != QLatin1String("9900") && zspm != QLatin1String("9901")
                && zspm != QLatin1String("XXXX"))
                zspm = zspm.left(2) + QStringLiteral("00");
            TADOQuery u;
            // The day count can only rise: with 5 stored, an answer of 3 changes nothing and one
            // of 8 stores 8. An empty ZNTS counts as 0. Several rows that fall on the same
            // shortened code therefore leave the largest count.
            if (!ExecADOQuery(QStringLiteral("UPDATE JKMXXX SET ZNTS = :days WHERE WYSBH = :wysbh AND KJYWRBM = :agent AND "
                                             "ZSXM_DM = :zsxm AND ZSPM_DM = :zspm AND SKSSQ_S = :ss AND SKSSQ_Z = :sz AND "
                                             "COALESCE(ZNTS, 0) < :days"),
                    u, false,
                    TDBParams { { QStringLiteral("days"), days }, { QStringLiteral("wysbh"), wysbh },
                        { QStringLiteral("agent"), Run.Agent }, { QStringLiteral("zsxm"), fee.zsxm },
                        { QStringLiteral("zspm"), zspm }, { QStringLiteral("ss"), fee.skssqS },
                        { QStringLiteral("sz"), fee.skssqZ } })) {
                message = QStringLiteral("执行数据库操作失败！");
                return false;
            }
        }
    }
    // No declaration was named, so no late-fee row is written or removed, and message keeps what
    // the loop left in it.
    if (order.isEmpty())
        return true;

    QString monthStart, monthEnd;
    try {
        // The late-fee row is filed under the whole accounting month, not the period of the tax it
        // belongs to.
        monthStart = DateTimeToQt(GetFirstDay(Run.AccountantYM)).toString(QStringLiteral("yyyyMMdd"));
        monthEnd = DateTimeToQt(GetLastDay(Run.AccountantYM)).toString(QStringLiteral("yyyyMMdd"));
    } catch (const std::exception&) {
        // Both are cleared together, because GetLastDay may throw after monthStart is set. The key
        // then falls back to the declaration's own period for both ends and does not mix the two
        // sources.
        monthStart.clear();
        monthEnd.clear();
    }
    qint64 grandCents = 0;
    for (const QString& wysbh : std::as_const(order)) {
        const TDeclarationFee& fee = fees[wysbh];
        const TDBParams agentKey { { QStringLiteral("agent"), Run.Agent }, { QStringLiteral("wysbh"), wysbh } };
        // Reached for a declaration whose rows were all zero, or whose amounts add up to zero or
        // less.
        if (fee.totalCents <= 0) {
            // No fee for this declaration (any more): its computed late-fee row goes.
            TADOQuery d;
            // Narrower than kDeleteComputedLateFee: it also names the declaration, so the late-fee
            // rows of the agent's other declarations stay.
            if (!ExecADOQuery(QStringLiteral("DELETE FROM JKMXXX WHERE KJYWRBM = :agent AND WYSBH = :wysbh AND ZSPM_DM = "
                                             "'9900' AND SKSX = '40'"),
                    d, false, agentKey)) {
                message = QStringLiteral("执行数据库操作失败！");
                return false;
            }
            continue;
        }
        // The grand total serves only the closing message; each stored row gets its own
        // declaration's sum.
        if (!amountcheck::AddCents(grandCents, fee.totalCents)) {
            message = QStringLiteral("滞纳金信息的滞纳金合计超出范围，滞纳金信息不予处理！");
            return false;
        }
        // With the fixed code 9900 and the month as period, fetching the fees again in the same
        // month finds the same row and updates it, where a changing key would add a second one.
        const paydetail::TPaymentRowKey key { wysbh, Run.Agent, fee.zsxm, QStringLiteral("9900"),
            monthStart.isEmpty() ? fee.skssqS : monthStart, monthEnd.isEmpty() ? fee.skssqZ : monthEnd };
        const double amount = double(fee.totalCents) / 100;
        // State 0 puts the row among those ReadPayableRows and BuildSKJNQQ select. The outstanding
        // amount equals the full fee, as nothing has been paid on it; 1535 cents is stored as
        // 15.35. SDYF and SKSX are set only when the row is new.
        const paydetail::TRowWrite written = paydetail::writePaymentRow(key,
            { { QStringLiteral("SJYNSE"), amount }, { QStringLiteral("BCJNJE"), amount }, { QStringLiteral("JKZT"), 0 },
                { QStringLiteral("JKQX"), fee.jzrq }, { QStringLiteral("SBBH"), fee.sbbh }, { QStringLiteral("JGZT"), fee.jgzt } },
            { { QStringLiteral("SDYF"), Run.AccountantYM }, { QStringLiteral("SKSX"), QStringLiteral("40") } });
        if (written == paydetail::TRowWrite::ReadFailed || written == paydetail::TRowWrite::WriteFailed) {
            message = written == paydetail::TRowWrite::ReadFailed ? QStringLiteral("执行数据库操作失败！")
                                                                  : QStringLiteral("保存滞纳金信息失败！");
            return false;
        }
    }
    // The total is given only when some declaration has a fee; an answer with rows but no money
    // gets the other text. Both are successes.
    if (grandCents > 0)
        message = QStringLiteral("本次共产生滞纳金") + FloatToStr(double(grandCents) / 100) + QStringLiteral("元") + kCrLf
            + QStringLiteral("您逾期申报的代扣代缴税款将计算加收滞纳金。如有异议，请在缴款前向主管税务机关申明。");
    else
        message = QStringLiteral("当前没有产生滞纳金！");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Payment (6027)

bool TComBuisin::UpLoadSKJN(QString& message)
{
    TPayExchangeTexts texts = PayExchangeTexts(QStringLiteral("税款缴纳"), QStringLiteral("税款缴纳"));
    texts.handlingFailed = texts.handling; // the payment keeps its progress text when the answer fails
    return RunPayExchange(*this, texts,
        [this](QString& m) { return BuildSKJNQQ(m); }, [this](QString& m) { return DealWithSKJN(m); }, message);
}

// Sends the agent's rows in state 0 or 2 with their outstanding amounts. Unlike BuildHQZNJQQ it
// does not filter on SKSX, so a late-fee row still in the table would go along.
bool TComBuisin::BuildSKJNQQ(QString& message)
{
    return BuildRowsRequest(*this, "JKQQXX", QStringLiteral("35"),
        QStringLiteral("SELECT WYSBH, SBBH, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z, BCJNJE, YHZL_DM, ZH_DM FROM JKMXXX "
                       "WHERE KJYWRBM = :agent AND JKZT IN (0, 2)"),
        "JKXX",
        { { "WYSBH", "WYSBH" }, { "SBBH", "SBBH" }, { "ZSXM_DM", "ZSXM_DM" }, { "ZSPM_DM", "ZSPM_DM" },
            { "SKSSQ_S", "SKSSQ_S" }, { "SKSSQ_Z", "SKSSQ_Z" }, { "BCKKJE", "BCJNJE" }, { "YHZL_DM", "YHZL_DM" },
            { "ZH_DM", "ZH_DM" } },
        QStringLiteral("税款缴纳出错！"), QStringLiteral("KK_0703_"), message);
}

// Stores an accepted payment by marking the rows as paid for and dropping the computed late fees.
// Nothing is changed unless TakeAnswer accepts the answer and the code is 7000 or 7001.
bool TComBuisin::DealWithSKJN(QString& message)
{
    message.clear();
    // An answer that carries the authority's error block pays nothing, whatever its code says.
    if (!TakeAnswer(message))
        return false;
    // No text is set here; the caller gets message as TakeAnswer left it.
    if (ResponseCode != 7001 && ResponseCode != 7000)
        return false;
    const TDBParams agent { { QStringLiteral("agent"), Run.Agent } };
    TADOQuery q;
    // The condition must stay the same as in BuildSKJNQQ, so that the rows marked are the rows
    // that were sent. State 3 takes them out of both that request and ReadPayableRows, so they are
    // not offered for payment again.
    if (!ExecADOQuery(QStringLiteral("UPDATE JKMXXX SET JKZT = 3 WHERE KJYWRBM = :agent AND JKZT IN (0, 2)"), q, false, agent)) {
        message = QStringLiteral("更新缴款明细状态标志失败！");
        return false;
    }
    // PayWithLateFeeCleared has already removed these rows, but UpLoadSKJN does not depend on
    // being called through it. The statement ignores the state, so it still finds rows the UPDATE
    // above has just set to 3.
    if (!ExecADOQuery(kDeleteComputedLateFee, q, false, agent)) {
        message = QStringLiteral("删除临时滞纳金出错！！");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Payment details of a deduction feedback

bool TComBuisin::SaveJKMX(const QString& filePath, const QString&, const QString&, QString& message)
{
    // Stores the payment lines of one feedback file, a JKMXXX row for each element inside a JKMX
    // block. The first line that cannot be read or written ends the method with false. The two
    // unnamed parameters play no part.
    pugi::xml_document doc;
    QString text;
    const pugi::xml_node head = LoadXmlFile(filePath, text, doc) ? firstElement(doc.document_element()) : pugi::xml_node();
    // A file that does not load and one without a head element end up here alike, since a failed
    // load gives a null node.
    if (!head) {
        message = QStringLiteral("扣款反馈文件格式错误！");
        return false;
    }
    const QString fileWysbh = QString::fromUtf8(head.child("WYSBH").text().get()).trimmed();
    QString deadline;
    // Looked up once for the file and used for all its lines. There is no result to check: when no
    // deadline is found it stays empty and the lines are still stored.
    GetJkqx(Run.Agent, fileWysbh, deadline);
    // A file may hold several JKMX blocks, each with its own month, which is stored as SDYF on the
    // lines of that block.
    for (pugi::xml_node jkmx = head.child("JKMX"); jkmx; jkmx = jkmx.next_sibling("JKMX")) {
        const QString month = attr(jkmx, "XXFFYF");
        for (pugi::xml_node line = jkmx.first_child(); line; line = line.next_sibling()) {
            if (line.type() != pugi::node_element)
                continue;
            // A row that names no declaration is one of the file's declaration.
            const QString wysbh = attr(line, "WYSBH").isEmpty() ? fileWysbh : attr(line, "WYSBH");
            double amounts[3] = { 0, 0, 0 };
            const char* names[3] = { "SJYNSE", "SJYJSE", "DQJKJE" };
            for (int i = 0; i < 3; ++i) {
                // A missing amount stays 0, but text that is not a number refuses the file, since
                // reading it as 0 would change what is owed.
                const QString v = attr(line, names[i]).trimmed();
                // An amount past what the column holds is no amount the authority sends.
                if (!v.isEmpty() && (!TryStrToFloat(v, amounts[i]) || !amountcheck::InColumnRange(amounts[i]))) {
                    message = QStringLiteral("插入缴款明细信息表失败！");
                    return false;
                }
            }
            double toPay = 0;
            // With SJYNSE 300, SJYJSE 100 and DQJKJE 50 this gives 150 to pay and the remaining
            // state; with SJYJSE 250 it gives 0 and settled.
            const int state = PaymentStateOf(amounts[0], amounts[1], amounts[2], &toPay);
            const paydetail::TPaymentRowKey key { wysbh, Run.Agent, attr(line, "ZSXM_DM"), attr(line, "ZSPM_DM"),
                attr(line, "SKSSQ_S"), attr(line, "SKSSQ_Z") };
            // No insert-only list is given, so an existing row has all these columns overwritten,
            // SDYF and SKSX included. Saving the same feedback again updates its rows and adds
            // none.
            const paydetail::TRowWrite written = paydetail::writePaymentRow(key,
                { { QStringLiteral("SJYNSE"), amounts[0] }, { QStringLiteral("SJYJSE"), amounts[1] },
                    { QStringLiteral("DQJKJE"), amounts[2] }, { QStringLiteral("BCJNJE"), toPay }, { QStringLiteral("JKQX"), deadline },
                    { QStringLiteral("JKZT"), state }, { QStringLiteral("SDYF"), month }, { QStringLiteral("SBBH"), attr(line, "SBBH") },
                    { QStringLiteral("SKSX"), attr(line, "SKSX") } });
            if (written == paydetail::TRowWrite::ReadFailed || written == paydetail::TRowWrite::WriteFailed) {
                message = written == paydetail::TRowWrite::ReadFailed ? QStringLiteral("查询缴款明细信息表出错！")
                                                                      : QStringLiteral("插入缴款明细信息表失败！");
                return false;
            }
        }
    }
    return true;
}

// Finds the payment deadline in the stored feedback of a declaration. deadline is cleared first,
// and a failed query, no row, empty text or unparsable XML leaves it empty, so callers cannot tell
// these cases apart.
void TComBuisin::GetJkqx(const QString& agent, const QString& wysbh, QString& deadline)
{
    deadline.clear();
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT XMLWJ FROM FKB WHERE KJYWRBM = :agent AND WYSBH = :wysbh AND FKLB = 0"), q, true,
            TDBParams { { QStringLiteral("agent"), agent }, { QStringLiteral("wysbh"), wysbh } })
        || q.IsEmpty())
        return;
    // Only the first row is used if the query finds several.
    q.First();
    QString text = QString::fromUtf8(q.FieldByName(QStringLiteral("XMLWJ")).AsBytes());
    // Text that is not in the old form is read through TDealFKXX, and the XML of its first record
    // takes the place of the whole. If it yields no record, the text goes on unchanged.
    if (!TDealFKXX::CheckISOldVersion(text)) {
        TDealFKXX record;
        record.SetContent(text);
        if (record.GetNext())
            text = record.FKXML();
    }
    if (text.trimmed().isEmpty())
        return;
    // The stored feedback starts with its XML declaration; the text is parsed as it stands.
    const qsizetype decl = text.indexOf(QStringLiteral("?>"));
    // A leading declaration is cut off up to and including "?>", as the text is encoded again as
    // UTF-8 here, whatever encoding the declaration named.
    const QByteArray utf8 = (text.startsWith(QStringLiteral("<?xml")) && decl > 0 ? text.mid(decl + 2) : text).toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
        return;
    // Missing elements need no check on the way: pugixml passes null nodes along and the text ends
    // up empty.
    deadline = QString::fromUtf8(doc.document_element().child("SBFK").child("JKQX").text().get()).trimmed();
}
