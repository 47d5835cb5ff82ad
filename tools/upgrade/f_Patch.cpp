/*
 * Finds out which configuration documents of each agent are out of date and rewrites those in
 * table pzb. ReadAgentList fills Agents with state "0", DetectAgentStates raises the states from
 * the latest 1016 and 1002 documents, and ApplyPatchToAgents acts on the states, so the three have
 * to run in that order. Documents are located by ReadLatestDocument, whose row id
 * WriteLatestDocument then takes for the update. The steps answer 0 or 9, and err_ is handed to
 * the queries for their error text.
 */
#include "f_Patch.h"

#include "f_PatchDb.h"

#include <QFile>
#include <QStringDecoder>
#include <pugixml.hpp>
#include <sstream>

namespace {

// The document's text as UTF-8 for the parser: documents that declare a GB encoding are decoded.
QByteArray utf8Document(const QByteArray& bytes)
{
    // The first 120 bytes are searched in lower case, so encoding="GB2312" and encoding='gbk' both
    // count. GB18030 contains both character sets, so one decoder serves them.
    const QByteArray head = bytes.left(120).toLower();
    if (head.contains("encoding=\"gb") || head.contains("encoding='gb")) {
        QStringDecoder d("GB18030");
        if (d.isValid()) {
            const QString text = d.decode(bytes);
            // Bytes that do not decode without error fall through and go to the parser unchanged.
            if (!d.hasError())
                return text.toUtf8();
        }
    }
    return bytes;
}

bool parse(pugi::xml_document& doc, const QByteArray& bytes)
{
    const QByteArray utf8 = utf8Document(bytes);
    // Converted text still carries its old GB declaration, so the encoding is passed explicitly
    // instead of being taken from the document.
    return doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8)
        && doc.document_element();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const char* const kMerged[] = {"BZSSD", "DDZGPJGZ", "BXYFYKCBL", "XSFZGED", "SBMXB"};

}  // namespace

bool ReadLatestDocument(const QString& type, const QString& agent, qint64& rowId, QByteArray& doc, QString* err)
{
    rowId = 0;
    doc.clear();
    TADOQuery q;
    // Type and agent are bound twice because the placeholders are positional. The outer filter is
    // needed as well as the subquery's: another agent's row may carry the same Gxsj.
    if (!RunQuery(QStringLiteral("SELECT rowid AS rid, Xmlwj FROM pzb WHERE LxID = ? AND Kjywrbm = ? AND Gxsj IN "
                                 "(SELECT MAX(Gxsj) FROM pzb WHERE LxID = ? AND Kjywrbm = ?) ORDER BY rowid LIMIT 1"),
                  q, true, TDBParams{{QString(), type}, {QString(), agent}, {QString(), type}, {QString(), agent}}, err))
        return false;
    q.First();
    if (!q.Eof()) {
        rowId = q.FieldByName(QStringLiteral("rid")).AsLargeInt();
        doc = q.FieldByName(QStringLiteral("Xmlwj")).AsBytes();
    }
    return true;
}

bool WriteLatestDocument(qint64 rowId, const QByteArray& doc, QString* err)
{
    // Row id 0 is ReadLatestDocument's answer for "no document", so it is refused before a
    // statement runs.
    if (rowId <= 0)
        return false;
    TADOQuery q;
    if (!RunQuery(QStringLiteral("UPDATE pzb SET Xmlwj = ? WHERE rowid = ?"), q, false,
                  TDBParams{{QString(), doc}, {QString(), rowId}}, err))
        return false;
    // An update that runs without error but matches no row is a failure too.
    return q.RowsAffected() == 1;
}

void TAgentPatcher::ReadAgentList()
{
    Agents.clear();
    TADOQuery q;
    if (!RunQuery(QStringLiteral("select KJYWRBM from KJYWRXXB"), q, true, {}, &err_))
        return;
    for (q.First(); !q.Eof(); q.Next())
        Agents.append({q.Fields(0).AsString(), QStringLiteral("0")});
}

int TAgentPatcher::checkDeductionStandard(int index)
{
    qint64 id = 0;
    QByteArray bytes;
    // An agent without a 1016 document gives 9, which ends the detection for all agents.
    if (!ReadLatestDocument(QStringLiteral("1016"), Agents[index].first, id, bytes, &err_) || id == 0)
        return 9;
    pugi::xml_document doc;
    if (!parse(doc, bytes))
        return 9;
    pugi::xml_node n = doc.document_element().child("YZSFYKCS");
    if (!n)
        return 9;
    bool ok = false;
    const double v = QString::fromUtf8(n.text().get()).trimmed().toDouble(&ok);
    if (!ok)
        return 9;
    // Amounts are compared with a tolerance of half a cent: "3500.00" differs by 0 and keeps state
    // "0", "2000" differs by 1500 and gets "1".
    if (qAbs(v - 3500.0) > 0.005)
        Agents[index].second = QStringLiteral("1");
    return 0;
}

int TAgentPatcher::checkFormulaVersion(int index)
{
    qint64 id = 0;
    QByteArray bytes;
    if (!ReadLatestDocument(QStringLiteral("1002"), Agents[index].first, id, bytes, &err_) || id == 0)
        return 9;
    pugi::xml_document doc;
    if (!parse(doc, bytes))
        return 9;
    // Stays false when no item is named 正常工资薪金; the document is then treated as unusable and gives
    // 9, not as outdated.
    bool found = false;
    for (pugi::xml_node item : doc.document_element().children("individual_income_tax")) {
        if (QString::fromUtf8(item.child("sdxm").text().get()) != QStringLiteral("正常工资薪金"))
            continue;
        found = true;
        bool current = false;
        for (pugi::xml_node f : item.children("formulas_v2"))
            if (QLatin1String(f.attribute("qsrq").value()) == QLatin1String("20110901"))
                current = true;
        if (!current) {
            // Builds on the state left by checkDeductionStandard: "0" becomes "2" and "1" becomes
            // "3".
            QString& s = Agents[index].second;
            if (s == QLatin1String("0"))
                s = QStringLiteral("2");
            else if (s == QLatin1String("1"))
                s = QStringLiteral("3");
            break;
        }
    }
    return found ? 0 : 9;
}

// The deduction check sets "1" outright while the formula check adds to what it finds, so the
// deduction loop comes first; in reverse order a "2" would be overwritten.
int TAgentPatcher::DetectAgentStates()
{
    for (int i = 0; i < Agents.size(); ++i)
        if (checkDeductionStandard(i) != 0)
            return 9;
    for (int i = 0; i < Agents.size(); ++i)
        if (checkFormulaVersion(i) != 0)
            return 9;
    return 0;
}

int TAgentPatcher::MergeGeneralParameters(const QString& file, const QString& agent)
{
    qint64 id = 0;
    QByteArray bytes;
    if (!ReadLatestDocument(QStringLiteral("1016"), agent, id, bytes, &err_) || bytes.isEmpty())
        return 9;
    pugi::xml_document own;
    if (!parse(own, bytes))
        return 9;
    pugi::xml_document patch;
    if (!parse(patch, readFile(file)))
        return 9;
    for (const char* name : kMerged) {
        // A setting the agent lacks yields "" and so blanks the patch's value instead of letting
        // the patch's default in.
        const char* value = own.document_element().child(name).text().get();   // "" when missing
        pugi::xml_node target = patch.document_element().child(name);
        if (target)
            target.text().set(value);
    }
    std::ostringstream out;
    patch.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string s = out.str();
    return WriteLatestDocument(id, QByteArray(s.data(), qsizetype(s.size())), &err_) ? 0 : 9;
}

int TAgentPatcher::replaceDoc(const QString& type, const QString& file, const QString& agent)
{
    qint64 id = 0;
    QByteArray bytes;
    if (!ReadLatestDocument(type, agent, id, bytes, &err_))
        return 9;
    if (id == 0)
        return 0;   // an agent without such a document gets none
    const QByteArray doc = readFile(file);
    if (doc.isEmpty())
        return 9;
    // a failed save fails the run: the formulas must not stay unpatched behind a success
    return WriteLatestDocument(id, doc, &err_) ? 0 : 9;
}

int TAgentPatcher::ApplyPatchToAgents(const QString& file1016, const QString& file1002, const QString& file1001)
{
    // Each early return below leaves the transaction uncommitted, so agents already written before
    // a failure do not keep their changes.
    TDBTransaction tran(PatchConnection());
    if (!tran.Started())
        return 9;
    for (const auto& a : Agents) {
        const QString& s = a.second;
        // State "3" meets this condition and the next: 1016 is merged and 1002 replaced. Each
        // state but "0" also gets the new 1001.
        if ((s == QLatin1String("1") || s == QLatin1String("3")) && MergeGeneralParameters(file1016, a.first) != 0)
            return 9;
        if ((s == QLatin1String("2") || s == QLatin1String("3")) && ReplaceFormulaDoc(file1002, a.first) != 0)
            return 9;
        if (s != QLatin1String("0") && ReplaceIncomeItemDoc(file1001, a.first) != 0)
            return 9;
    }
    return tran.Commit() ? 0 : 9;
}
