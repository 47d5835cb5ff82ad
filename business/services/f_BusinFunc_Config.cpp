// Configuration-parameter readers and the formula-version check.
#include "f_BusinFunc.h"

#include "Dorneth.h"
#include "Palvere.h"

#include <stdexcept>

namespace {

// Reads configuration documents of an agent and turns them into amounts, texts and switches for
// the run. loadDoc fetches a document by its number and parses it, rootOf gives its top element,
// and the readers pick child elements and attributes from there. GetFloatNode_New reports an
// unreadable number by throwing, which GetXML_ZHCS turns into a message for its caller.
// GetXML_ZHCS, GetXML_JJLX and InitYyyshy leave their results in globals, while IsSYDY and
// InitYyyshy ask the agent's row in kjywrxxb through agentColumn instead of a document.
QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

// A number of a document text; throws when it is not one.
double number(const QString& text)
{
    // Empty text fails the conversion too, so a missing element or attribute throws just as a
    // malformed one does; " 1600 " gives 1600.
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok)
        throw std::invalid_argument("not a number");
    return d;
}

QString attr(const pugi::xml_node& n, const char* name)
{
    return QString::fromUtf8(n.attribute(name).value());
}

// The first six digits of a date text ("2011-09-01" and "20110901" both give "201109").
QString monthOf(const QString& date)
{
    // Digits are collected whatever the separators, so months must be written with two digits:
    // "2011-9-01" would give "201190".
    QString digits;
    for (QChar c : date)
        if (c.isDigit())
            digits += c;
    return digits.left(6);
}

// Loads a configuration document of the agent; false when it is empty or not XML.
enum class Doc { Empty, Broken, Ok };
Doc loadDoc(const char* id, const QString& agent, pugi::xml_document& doc)
{
    const QString xml = GetConfigXML(QString::fromLatin1(id), agent);
    if (xml.trimmed().isEmpty())
        return Doc::Empty;
    // The QString is handed over as UTF-8 with the encoding stated, so the parser does not guess
    // it. load_buffer copies the bytes, so the document outlives this array.
    const QByteArray bytes = utf8(xml);
    return doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8)
        ? Doc::Ok
        : Doc::Broken;
}

pugi::xml_node rootOf(const pugi::xml_document& doc)
{
    return doc.document_element();
}

bool isSydyCode(const QString& code)
{
    return code == QLatin1String("510") || code == QLatin1String("530") || code == QLatin1String("540")
        || code == QLatin1String("550");
}

}  // namespace

double GetFloatNode_New(const pugi::xml_node& root, const QString& name, const QString& month, double defaultValue)
{
    // The result is settled in steps: the caller's default, then a numeric DEFAULT attribute, then
    // the VALUE of the first ROW whose period holds the month.
    double result = defaultValue;
    const QByteArray n = utf8(name);
    pugi::xml_node node = root.child(n.constData());
    if (node) {
        bool ok = false;
        const double d = attr(node, "DEFAULT").trimmed().toDouble(&ok);
        if (ok)
            result = d;
        node = node.child("ROW");
    }
    // Reached when the list element is missing or has no ROW; DEFAULT is not used then. The five
    // characters cut off are "_LIST", so "YZSFYKCS_LIST" reads element "YZSFYKCS", and `name` must
    // end that way.
    if (!node) {
        const QByteArray plain = utf8(name.left(name.size() - 5));
        return number(QString::fromUtf8(root.child(plain.constData()).text().get()));
    }
    for (; node; node = node.next_sibling("ROW")) {
        const QString from = monthOf(attr(node, "QSRQ"));
        const QString to = monthOf(attr(node, "ZZRQ"));
        // Six-digit months sort as text in calendar order, and both ends count. With QSRQ
        // 2011-09-01 and ZZRQ 2011-12-31, month "201110" matches because "201109" <= "201110" <=
        // "201112". When periods overlap, the earlier ROW in the document wins.
        if (from <= month && month <= to)
            return number(attr(node, "VALUE"));
    }
    return result;
}

void GetStringNode(const pugi::xml_node& root, const QString& name, const QString& defaultValue, QString& result)
{
    const QByteArray n = utf8(name);
    const pugi::xml_node node = root.child(n.constData());
    // The default stands in only for a missing element; one that is present but empty gives an
    // empty string.
    result = node ? QString::fromUtf8(node.text().get()) : defaultValue;
}

bool GetXML_ZHCS(const TRunState& run, QString& msg)
{
    pugi::xml_document doc;
    switch (loadDoc("1016", run.Agent, doc)) {
    case Doc::Empty: msg = QStringLiteral("综合参数配置文件信息为空！"); return false;
    case Doc::Broken: msg = QStringLiteral("综合参数配置文件格式有误！"); return false;
    case Doc::Ok: break;
    }
    const pugi::xml_node root = rootOf(doc);
    struct Item { const char* list; const char* plain; double def; const char* missing; const char* invalid; double* target; };
    // Both amounts are read into locals first, so a failure at the second item leaves the globals
    // as they were.
    double yzs = gdYzsFykcs, yycy = gdYycyFyfjjcs;
    const Item items[] = {
        {"YZSFYKCS_LIST", "YZSFYKCS", 1600, "综合参数配置文件有住所费用扣除数配置项不存在！", "有住所费用扣除数配置项不合法！", &yzs},
        {"YYCYFYFJJCS_LIST", "YYCYFYFJJCS", 3200, "综合参数配置文件远洋船员费用附加减除数配置项不存在！",
         "远洋船员费用附加减除数配置项不合法！", &yycy},
    };
    for (const Item& it : items) {
        // An amount counts as missing only when neither its list nor its plain element exists. A
        // list without ROW and without the plain element passes here, then throws in
        // GetFloatNode_New and is reported as invalid.
        if (!root.child(it.list) && !root.child(it.plain)) {
            msg = QString::fromUtf8(it.missing);
            return false;
        }
        try {
            *it.target = GetFloatNode_New(root, QString::fromLatin1(it.list), run.SDYF, it.def);
        } catch (const std::exception&) {
            msg = QString::fromUtf8(it.invalid);
            return false;
        }
    }
    // Only a fully read document changes the amounts.
    gdYzsFykcs = yzs;
    gdYycyFyfjjcs = yycy;
    // The sum is derived from the two amounts just stored and must follow them: 3200 and 1600 give
    // 4800.
    gdYycyFykcbz = gdYycyFyfjjcs + gdYzsFykcs;
    return true;
}

void GetXML_YWCS(const QString& agent, const QString& name, QString& result)
{
    // Cleared first, so an unusable document, a missing element and an empty element all end as an
    // empty string, which the caller cannot tell apart.
    result.clear();
    pugi::xml_document doc;
    if (loadDoc("1017", agent, doc) != Doc::Ok)
        return;
    const QByteArray n = utf8(name);
    const pugi::xml_node node = rootOf(doc).child(n.constData());
    if (node)
        result = QString::fromUtf8(node.text().get());
}

QString GetXML_YWCS(const QString& agent, const QString& name)
{
    QString r;
    GetXML_YWCS(agent, name, r);
    return r;
}

bool GetXML_JJLX(const QString& agent, QString& msg)
{
    // Reset before loading, so a failed load does not leave the previous agent's answer standing.
    gsHasSYDYCODE = false;
    pugi::xml_document doc;
    switch (loadDoc("1011", agent, doc)) {
    case Doc::Empty: msg = QStringLiteral("登记注册类型配置文件信息为空！"); return false;
    case Doc::Broken: msg = QStringLiteral("登记注册类型配置文件格式有误！"); return false;
    case Doc::Ok: break;
    }
    const pugi::xml_node record = rootOf(doc).child("Record");
    if (!record)
        return true;   // no registration types: nothing special
    for (pugi::xml_node row = record.first_child(); row; row = row.next_sibling()) {
        // Children with other names, such as text between the rows, are passed over; the first
        // matching code settles the answer.
        if (QLatin1String(row.name()) != QLatin1String("Row"))
            continue;
        if (isSydyCode(attr(row, "Djzclxdm"))) {
            gsHasSYDYCODE = true;
            break;
        }
    }
    return true;
}

namespace {
// One column of the agent's row of the agent table; false when the query fails.
bool agentColumn(const QString& agent, const char* column, QString& value)
{
    // The column name is put into the statement text because a parameter cannot stand for an
    // identifier; the agent is bound as a value. An agent without a row gives an empty value and
    // still counts as success.
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT %1 FROM kjywrxxb WHERE kjywrbm = :a").arg(QLatin1String(column)), q, true,
                      TDBParams{{QStringLiteral("a"), agent}}))
        return false;
    value = q.IsEmpty() ? QString() : q.FieldByName(QLatin1String(column)).AsString();
    return true;
}
}  // namespace

bool IsSYDY(const QString& agent)
{
    QString v;
    // False covers a failed query as well as a code outside the list.
    return agentColumn(agent, "djzclx", v) && isSydyCode(v.trimmed());
}

bool IsYyyshy(const QString& industryCode)
{
    return industryCode == QLatin1String("065421");
}

bool InitYyyshy(const QString& agent)
{
    // Cleared before the query, so a failure returns false with the flag off.
    gbYyyshy = false;
    QString hy;
    if (!agentColumn(agent, "HY", hy))
        return false;
    gbYyyshy = IsYyyshy(hy);
    return true;
}

bool checkJsgsAdapttoCurVersion(const TRunState& run)
{
    // Only income months 201109 to 201111 are checked, both ends included; 201112 returns true
    // without loading the document.
    if (!(QLatin1String("201109") <= run.SDYF && run.SDYF <= QLatin1String("201111")))
        return true;
    pugi::xml_document doc;
    if (loadDoc("1002", run.Agent, doc) != Doc::Ok)
        return true;
    // The user is told to download new rules only when the tax element exists without formulas_v2.
    // A document that cannot be loaded or lacks the tax element counts as fitting.
    const pugi::xml_node tax = rootOf(doc).child("individual_income_tax");
    if (!tax || tax.child("formulas_v2"))
        return true;
    InfoMsgBox(QStringLiteral("请下载最新的初始化规则文件！"));
    return false;
}
