// The file members of the income process family (import, export, export of a whole month) and
// the XML detail-file reader and writer.
#include "c_income_files.h"

#include "c_income_progress.h"

#include "ExcelBook.h"
#include "ImportRules.h"
#include "ImportRunner.h"
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Morvid.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_Encoding.h"
#include "f_income_promt.h"

#include <pugixml.hpp>

#include <QScopeGuard>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <exception>
#include <optional>
#include <sstream>

namespace {

// Imports and exports income detail rows as XML, tab text and workbooks. ImportFile runs fixed
// phases: read the file, confirm, check every row, ask about refused ones, save in one
// transaction; they share a TImportRun, and a phase can end the run. Exports turn rows into cells
// by a list of fields, or into attributes by the XML layout that the XML reader also uses, and
// write the finished bytes in one go. The long phases run under RunIncomeProgress and poll for a
// cancel, which leaves neither stored rows nor a new file.
const QChar kParamSep(0x01);

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// A message with several values gets them as one string joined by the 0x01 character: "50" and
// "48" become "50", 0x01, "48". The order of the arguments is the order in which the message
// receives them.
QString msg2(int code, const QString& a, const QString& b) { return GetErrMsgByCode(code, a + kParamSep + b); }
QString msg3(int code, const QString& a, const QString& b, const QString& c)
{
    return GetErrMsgByCode(code, a + kParamSep + b + kParamSep + c);
}

// ---- Layouts -------------------------------------------------------------------------------------

using F = TXmlAttrForm;

// The layout made from a kind's record: every field in catalog order in its natural form.
TIncomeXmlLayout genericLayout(const TIncomeKindDesc& kind, const QString& element)
{
    TIncomeXmlLayout l{element, kind.headerKind, {}};
    // An empty row, made only to learn the record's field names and types.
    const TIncomeRow row(kind);
    // Names are upper-cased before the look-up, so entries here must be upper case. ReadDetailXml
    // fills KJYWRBM and FFYF from the caller's header and sets WYSBH and GXBZ itself, so the file
    // need not carry them.
    static const QSet<QString> skipped{S("KJYWRBM"), S("FFYF"), S("ZCYF"), S("WYSBH"), S("GXBZ"), S("ID")};
    for (int i = 0; i < row.FieldCount(); ++i) {
        const QString name = row.FieldName(i);
        if (skipped.contains(name.toUpper())) continue;
        TIncomeXmlAttr a{name, name, F::Amount, true};
        // Names with a meaning of their own are tested before the field type, or a coded column
        // would be written as a bare number or text. The length test on "BZ" matters: a
        // three-letter name is a currency, while BZSSD has five letters and falls through to its
        // type. Where `read` is false the attribute is written but ignored on reading.
        if (name == QLatin1String("ZZLX")) a.form = F::IdType;
        else if (name == QLatin1String("SDXM")) a.form = F::Item;
        else if (name == QLatin1String("GJ")) a.form = F::Country;
        else if (name == QLatin1String("CBBZ")) { a.form = F::Flag; a.read = false; }
        else if (name == QLatin1String("YSBSRE") || name == QLatin1String("CBYNSE")) { a.form = F::Zero; a.read = false; }
        else if (name == QLatin1String("QSRQ") || name == QLatin1String("ZZRQ")) { a.form = F::Date; a.read = false; }
        else if (name == QLatin1String("SYGS")) a.form = F::Formula;
        else if (name.startsWith(QLatin1String("BZ")) && name.size() == 3) a.form = F::Currency;
        else if (name.startsWith(QLatin1String("PJ"))) a.form = F::Rate;
        else if (name == QLatin1String("JNTS") || name == QLatin1String("JWTS")) a.form = F::Number;
        else switch (row.FieldTypeOf(i)) {
            case FieldType::Text: a.form = F::Text; break;
            case FieldType::Int: a.form = F::Integer; break;
            case FieldType::Date: a.form = F::Date; break;
            case FieldType::Float: a.form = F::Amount; break;
            }
        l.attrs << a;
    }
    return l;
}

// The layout of a kind's XML file: its attribute tokens (TIncomeKindDesc::xmlLayout), or every field
// of its record in its natural form.
TIncomeXmlLayout kindLayout(const TIncomeKindDesc& kind)
{
    if (kind.xmlLayout.isEmpty()) return genericLayout(kind, kind.xmlElement);
    // A form name not found in this table is taken as Amount, the same as a token that names no
    // form.
    static const QHash<QString, F> forms{{S("text"), F::Text},       {S("id"), F::IdType},     {S("item"), F::Item},
                                         {S("date"), F::Date},       {S("zero"), F::Zero},     {S("flag"), F::Flag},
                                         {S("country"), F::Country}, {S("number"), F::Number}, {S("integer"), F::Integer},
                                         {S("rate"), F::Rate},       {S("formula"), F::Formula},
                                         {S("currency"), F::Currency}};
    TIncomeXmlLayout l{kind.xmlElement, kind.headerKind, {}};
    // A token reads attribute=column:form-, with everything but the attribute optional.
    // "A=B:date-" writes column B as a date into attribute A and skips it on reading; plain "A" is
    // column A as an amount, read and written.
    for (QString token : kind.xmlLayout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        TIncomeXmlAttr a{{}, {}, F::Amount, true};
        // The parts come off from the right: first the minus, then the form, then the split at the
        // equals sign. In another order the minus would stay stuck to the form name and the form
        // would not be found.
        if (token.endsWith(QLatin1Char('-'))) {
            a.read = false;
            token.chop(1);
        }
        const int colon = int(token.indexOf(QLatin1Char(':')));
        if (colon >= 0) {
            a.form = forms.value(token.mid(colon + 1), F::Amount);
            token.truncate(colon);
        }
        const int eq = int(token.indexOf(QLatin1Char('=')));
        a.attr = eq >= 0 ? token.left(eq) : token;
        a.column = eq >= 0 ? token.mid(eq + 1) : token;
        l.attrs << a;
    }
    return l;
}

// The XML layouts of the kinds that have an XML file, by kind.
const QHash<int, TIncomeXmlLayout>& layouts()
{
    // Built once, on first use. A kind without an XML element gets no entry, and that absence is
    // how import and export learn that it has no XML file.
    static const QHash<int, TIncomeXmlLayout> m = [] {
        QHash<int, TIncomeXmlLayout> r;
        for (const TIncomeKindDesc& k : IncomeKinds())
            if (!k.xmlElement.isEmpty()) r.insert(k.kindNo, kindLayout(k));
        return r;
    }();
    return m;
}

// Gives the attribute text for one column, the counterpart of readValue: codes become names or
// short names, numbers get the format of their form. Item, Zero and Flag do not use the row's
// value at all; the item name comes from the kind's own item code.
QString writeValue(TIncomeBusiness& biz, const TIncomeRow& row, const TIncomeXmlAttr& a)
{
    const QVariant v = row.Value(a.column);
    switch (a.form) {
    case F::Text: return v.toString();
    case F::Amount: return FormatFloatByKind(2, v.toDouble());
    case F::Rate: return FormatFloatByKind(6, v.toDouble());
    case F::Number: return FormatFloatByKind(0, v.toDouble());
    case F::Integer: return QString::number(v.toLongLong());
    case F::IdType: return biz.IdTypes->GetMC(QString::number(v.toInt()));
    case F::Item: return biz.IncomeItems->GetMC(row.Kind().itemCode);
    // A date of 0 means no date and is written as empty text, which readValue accepts without an
    // error.
    case F::Date: return v.toDouble() == 0 ? QString() : DateToYMDStr(v.toDouble());
    case F::Zero: return QStringLiteral("0");
    case F::Flag: return S("正常");
    case F::Country: return biz.Countries->GetMC(v.toString());
    case F::Formula: return biz.Formulas->GetBMToJC(v.toString());
    case F::Currency: return biz.Currencies->GetBMToJC(v.toString());
    }
    return v.toString();
}

// Reads one attribute into the row; missing and invalid names are collected.
void readValue(TIncomeBusiness& biz, const pugi::xml_node& node, const TIncomeXmlAttr& a, TIncomeRow& row,
               QString& errors, QString& missing)
{
    const QByteArray name = a.attr.toLatin1();
    // A missing attribute is no error for pugixml: it gives an empty object whose value is "", so
    // the text can be taken before the presence test below.
    const pugi::xml_attribute x = node.attribute(name.constData());
    const QString text = QString::fromUtf8(x.value()).trimmed();
    // The numeric forms leave first because their helpers get both lists and report to them
    // themselves; the shared presence test after this switch is for the other forms.
    switch (a.form) {
    case F::Amount: row.SetValue(a.column, GetXmlAttrFloat(node, a.attr, errors, missing, 2)); return;
    case F::Rate: row.SetValue(a.column, GetXmlAttrFloat(node, a.attr, errors, missing, 6)); return;
    case F::Number: row.SetValue(a.column, GetXmlAttrFloat(node, a.attr, errors, missing, 4)); return;
    case F::Integer: row.SetValue(a.column, GetXmlAttrInt(node, a.attr, errors, missing)); return;
    default: break;
    }
    // Only an absent attribute is missing. One that is present but empty goes on to its
    // conversion.
    if (!x) {
        missing = AppendWithSep(missing, kListSep, a.attr);
        return;
    }
    switch (a.form) {
    case F::IdType: row.SetValue(a.column, CodeStrToInt(biz.IdTypes->GetBM_SupportHZ(text))); return;
    case F::Item: row.SetValue(a.column, biz.IncomeItems->GetBM_SupportMC(text)); return;
    case F::Country: {
        // A text that is no known country name is kept as it stands, so a country code written in
        // the file passes through.
        const QString bm = biz.Countries->GetBM(text);
        row.SetValue(a.column, bm.isEmpty() ? text : bm);
        return;
    }
    case F::Formula: {
        // A short name the dictionary does not know (and no code either) becomes -2, which the
        // kind's import check refuses; it must never read as formula 0.
        const QString bm = biz.Formulas->GetJCToBM(text);
        row.SetValue(a.column, CodeStrToInt(bm.isEmpty() ? text : bm));
        return;
    }
    case F::Currency: row.SetValue(a.column, biz.Currencies->GetJCToBM_SupportJC(text)); return;
    case F::Date: {
        bool ok = false;
        const TDateTime d = YMDStrToDate(text, &ok);
        // An unreadable date is collected with its text, as in QSRQ[abc], while an empty one is no
        // error and leaves the column as the new row had it.
        if (ok) row.SetValue(a.column, d);
        else if (!text.isEmpty()) errors = AppendWithSep(errors, kListSep, a.attr + QLatin1Char('[') + text + QLatin1Char(']'));
        return;
    }
    default: row.SetValue(a.column, text); return;
    }
}

QString idName(TIncomeBusiness& biz, int idType)
{
    return biz.IdTypes->GetMC(QString::number(idType));
}

QString idName(TIncomeBusiness& biz, const TIncomeRow& row)
{
    return idName(biz, row.IdType());
}

// Writes bytes to the file through a temporary file in the same folder, renamed on success.
bool writeWhole(const QString& file, const QByteArray& bytes, QString& message)
{
    // QSaveFile replaces the target only in commit(). If opening, writing or committing fails, or
    // fewer bytes are written than given, the function returns without a finished commit and a
    // file already there keeps its content.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        message = GetErrMsgByCode(6301084) + QStringLiteral("\r\n") + f.errorString();
        return false;
    }
    return true;
}

// An import target over a generic row: the rule's item columns by name.
class RowTarget : public TImportTarget {
public:
    // Keeps a reference, so the row must outlive the target; importLine uses it for a single
    // conversion.
    explicit RowTarget(TIncomeRow& row) : row_(row) {}
    int MaxTextBytes(int, const QString& column) const override
    {
        // A column the record lacks has the length 0; its index is negative and must not reach
        // FieldMaxLen.
        const int i = row_.IndexOf(column);
        return i < 0 ? 0 : row_.FieldMaxLen(i);
    }
    void SetField(int, const QString& column, const QVariant& value) override
    {
        // A rule item without a column name has nowhere to go in the row and is passed over.
        if (!column.isEmpty()) row_.SetValue(column, value);
    }
private:
    TIncomeRow& row_;
};

// The kind's words in the import's texts: its name in the confirmation (6301093) and its short
// name in the result caption (6301053).
QString kindWord(const TIncomeKindDesc& kind, bool question)
{
    const QString& word = question ? kind.importWord : kind.resultWord;
    if (!word.isEmpty()) return word;
    QString t = kind.title;
    // The longer phrase goes first. In the other order a title ending in 收入明细表 would lose only 明细表
    // and keep the word 收入.
    t.remove(S("收入明细表")).remove(S("明细表"));
    return t;
}

}  // namespace

// ---- Registries ------------------------------------------------------------------------------

const TIncomeXmlLayout* IncomeXmlLayout(int kindNo)
{
    const auto& m = layouts();
    auto it = m.constFind(kindNo);
    // The pointer leads into the static table, so callers may keep it and must not free it. Null
    // means the kind has no XML file.
    return it == m.constEnd() ? nullptr : &*it;
}

// ---- XML ---------------------------------------------------------------------------------------

bool WriteDetailXml(const QString& file, const TRec_Btxx& header, const TIncomeXmlLayout& layout,
                    const QList<TIncomeRow>& rows, TIncomeBusiness& biz, QString& message)
{
    pugi::xml_document doc;
    // The tree is DZSBB, the kind's element, then BTXX with the header as attributes and RECORD
    // with one ROW per income row. ReadDetailXml looks for the same names, so a change here has to
    // be made there too.
    pugi::xml_node kind = doc.append_child("DZSBB").append_child(layout.element.toLatin1().constData());
    pugi::xml_node btxx = kind.append_child("BTXX");
    // The reader compares five of these with its own header; SBRQ and FILEVERSION are written
    // without being compared.
    const std::pair<const char*, QString> head[] = {{"KJYWRBM", header.KJYWRBM}, {"KJYWRMC", header.KJYWRMC},
                                                   {"SWDJZH", header.SWDJZH},   {"FFYF", header.FFYF},
                                                   {"SBRQ", DateStrToYMD(header.SBRQ)},
                                                   {"WJLX", header.WJLX},       {"FILEVERSION", header.FILEVERSION}};
    for (const auto& [n, v] : head) btxx.append_attribute(n).set_value(v.toUtf8().constData());
    pugi::xml_node record = kind.append_child("RECORD");
    for (const TIncomeRow& row : rows) {
        // Every attribute of the layout is written, also those marked as not read, so a written
        // file shows more than an import takes back.
        pugi::xml_node r = record.append_child("ROW");
        for (const TIncomeXmlAttr& a : layout.attrs)
            r.append_attribute(a.attr.toLatin1().constData()).set_value(writeValue(biz, row, a).toUtf8().constData());
    }
    std::ostringstream out;
    // pugixml writes no declaration here because one is put in front by hand below. Its own would
    // name the wrong encoding, as the UTF-8 text is converted to GBK afterwards.
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    // GBK holds every name GB2312 lacks; the declaration says what the bytes are.
    const QByteArray bytes = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n") +
                             ToGBK(QString::fromStdString(out.str()));
    if (!writeWhole(file, bytes, message)) {
        // The specific cause from writeWhole is kept behind the general text.
        message = GetErrMsgByCode(6301081) + message;
        return false;
    }
    return true;
}

// Checks from the outside inwards: parsable XML, the kind's element, the BTXX header and its
// values, then a filled RECORD. The first failure adds its message and returns false with no rows.
// Past that point trouble with a single row does not fail the file: the row is returned with a
// reason, and importCheck lists it among the refused.
bool ReadDetailXml(const QString& file, const TRec_Btxx& header, const TIncomeXmlLayout& layout,
                   TIncomeProcess& process, QList<TXmlReadRow>& rows, QStringList& messages)
{
    rows.clear();
    QFile f(file);
    pugi::xml_document doc;
    // The bytes are decoded and handed to pugixml as UTF-8 with the encoding stated outright,
    // since the GBK named in the file's declaration no longer describes them. A file that cannot
    // be opened gives empty text and ends in the same message as broken XML.
    const QByteArray text = f.open(QIODevice::ReadOnly) ? DecodeTextBytes(f.readAll()).toUtf8() : QByteArray();
    if (text.isEmpty() || !doc.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default,
                                           pugi::encoding_utf8)) {
        messages << GetErrMsgByCode(6301031);
        return false;
    }
    const QByteArray elementName = layout.element.toLatin1();
    const pugi::xml_node kind = doc.document_element().child(elementName.constData());
    if (!kind) {
        messages << GetErrMsgByCode(6301032);
        return false;
    }
    const pugi::xml_node btxx = kind.child("BTXX");
    if (!btxx) {
        messages << GetErrMsgByCode(6301033);
        return false;
    }
    const std::tuple<const char*, QString, int, int> checks[] = {{"KJYWRBM", header.KJYWRBM, 20, 6301034},
                                                                {"KJYWRMC", header.KJYWRMC, 100, 6301035},
                                                                {"SWDJZH", header.SWDJZH, 30, 6301036},
                                                                {"FFYF", header.FFYF, 6, 6301038},
                                                                {"WJLX", header.WJLX, 4, 6301039}};
    for (const auto& [name, mine, len, code] : checks) {
        // Both sides are cut to the same length before they are compared, so a name longer than
        // the limit still matches its shortened copy. An absent attribute reads as empty and
        // matches only an empty value of ours.
        const QString theirs = QString::fromUtf8(btxx.attribute(name).value()).left(len);
        if (theirs != mine.left(len)) {
            messages << msg2(code, mine.left(len), theirs);
            return false;
        }
    }
    const pugi::xml_node record = kind.child("RECORD");
    if (!record || !record.first_child()) {
        messages << GetErrMsgByCode(6301040);
        return false;
    }
    TIncomeBusiness& biz = *process.Business;
    int n = 0;
    for (pugi::xml_node node = record.first_child(); node; node = node.next_sibling()) {
        // Comments and stray text between the rows are passed over before counting, so n is the
        // position among the elements.
        if (node.type() != pugi::node_element) continue;
        ++n;
        TXmlReadRow out{process.NewRow(), {}, {}};
        TIncomeRow& row = out.row;
        QString errors, missing;
        try {
            // The agent, the month and the period are put in before the attributes are read, so an
            // attribute that the layout reads into the same column has the last word.
            row.SetValue(QStringLiteral("KJYWRBM"), header.KJYWRBM);
            row.SetValue(QStringLiteral("FFYF"), header.FFYF);
            // The length test keeps a malformed month from the date functions. With 201112 the
            // period runs from 2011-12-01 to 2011-12-31.
            if (process.Kind.importPayMonthPeriod && header.FFYF.size() == 6) {
                row.SetValue(QStringLiteral("QSRQ"), YMFirstDate(header.FFYF));
                row.SetValue(QStringLiteral("ZZRQ"), YMLastDate(header.FFYF));
            }
            for (const TIncomeXmlAttr& a : layout.attrs)
                if (a.read) readValue(biz, node, a, row, errors, missing);
            // These come after the attributes on purpose: whatever the file held, the row starts
            // with nothing declared, carries the flag of the running process and has no identifier
            // from elsewhere.
            row.SetValue(QStringLiteral("YSBSRE"), 0);
            row.SetValue(QStringLiteral("CBYNSE"), 0);
            row.SetValue(QStringLiteral("CBBZ"), process.RunFlag);
            row.SetValue(QStringLiteral("WYSBH"), QString());
            row.SetValue(QStringLiteral("GXBZ"), 1);
        } catch (const std::exception&) {
            // A row that throws is reported by its number and left out of the result; the
            // following rows are still read.
            messages << GetErrMsgByCode(6301062, QString::number(n)) << GetErrMsgByCode(6301074);
            continue;
        }
        // The heading needs the ID type and number, so it can be made only after the attributes
        // were read.
        out.label = msg3(6301043, QString::number(n), idName(biz, row), row.IdNumber());
        // A single reason is kept, in this order: missing attributes, then invalid values, then an
        // income item that came out empty.
        if (!missing.isEmpty()) out.reason = GetErrMsgByCode(6301075, missing);
        else if (!errors.isEmpty()) out.reason = GetErrMsgByCode(6301076, errors);
        else if (row.IndexOf(QStringLiteral("SDXM")) >= 0 && row.Value(QStringLiteral("SDXM")).toString().isEmpty())
            out.reason = GetErrMsgByCode(6301077);
        rows << out;
    }
    return true;
}

// ---- Text and workbook exports -----------------------------------------------------------------

QList<TKindColumn> ExportColumns(const TIncomeKindDesc& kind)
{
    QList<TKindColumn> cols;
    const TIncomeRow row(kind);
    bool hasBzssd = false;
    for (const TKindColumn& c : kind.columns) {
        // Grid columns without a field, or whose field the kind's record lacks, have no value to
        // export.
        if (c.field.isEmpty() || row.IndexOf(c.field) < 0) continue;
        if (c.field == QLatin1String("BZSSD")) hasBzssd = true;
        cols << c;
    }
    // The special industry's import requires its standard deduction, so the export carries it.
    if (kind.exportsStandardDeduction && !hasBzssd && row.IndexOf(QStringLiteral("BZSSD")) >= 0) {
        TKindColumn c;
        c.field = QStringLiteral("BZSSD");
        c.caption = S("标准扣除");
        cols << c;
    }
    return cols;
}

// Gives one cell as text. Coded columns are recognised by name before the field type is asked, so
// the file shows names and not codes. A column the record lacks gives an empty cell, and so does a
// date of 0.
QString ExportCell(TIncomeBusiness& biz, const TIncomeRow& row, const TKindColumn& column)
{
    const int i = row.IndexOf(column.field);
    if (i < 0) return {};
    const QVariant v = row.Value(column.field);
    if (column.field == QLatin1String("ZZLX")) return idName(biz, row);
    if (column.field == QLatin1String("SDXM")) return biz.IncomeItems->GetMC(v.toString());
    if (column.field == QLatin1String("GJ")) return biz.Countries->GetMC(v.toString());
    if (column.field == QLatin1String("SYGS")) return biz.Formulas->GetBMToJC(v.toString());
    // Three letters exactly: this takes a currency column and leaves BZSSD, an amount, to the type
    // switch below.
    if (column.field.size() == 3 && column.field.startsWith(QLatin1String("BZ")))
        return biz.Currencies->GetBMToJC(v.toString());
    switch (row.FieldTypeOf(i)) {
    case FieldType::Date: return v.toDouble() == 0 ? QString() : DateToYMDStr(v.toDouble());
    case FieldType::Float:
        return column.field.startsWith(QLatin1String("PJ")) ? FormatFloatByKind(6, v.toDouble())
                                                            : FormatFloatByKind(2, v.toDouble());
    case FieldType::Int: return QString::number(v.toLongLong());
    case FieldType::Text: return v.toString();
    }
    return v.toString();
}

namespace {

// Finds the heading the grid shows for a field, ignoring case; a field without a grid column is
// headed by its own name.
QString gridCaption(const TIncomeKindDesc& kind, const QString& field)
{
    for (const TKindColumn& c : kind.columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) return c.caption.trimmed();
    return field;
}

}  // namespace

bool HasTextExport(const TIncomeKindDesc& kind)
{
    return kind.textExport;
}

namespace {

// The fields of a text layout's tokens (TIncomeKindDesc::textLayout).
QList<TExportField> layoutFields(const TIncomeKindDesc& kind, const QString& tokens)
{
    QList<TExportField> out;
    // Three sorts of token: "@" is the kind's income item, "#1:Mark" puts the fixed text 1 under
    // the caption Mark, and anything else is a field, as in "SUM~=Total".
    for (const QString& token : tokens.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        TExportField f;
        if (token == QLatin1String("@")) {
            f.caption = S("所得项目");
            f.item = true;
        } else if (token.startsWith(QLatin1Char('#'))) {
            const int colon = token.indexOf(QLatin1Char(':'));
            // In "#1:Mark" the colon is at 2, so one character from position 1 is the literal and
            // the rest after the colon is the caption.
            f.literal = token.mid(1, colon - 1);
            f.caption = token.mid(colon + 1);
        } else {
            QString field = token;
            // The caption is split off before the tilde is looked for, because the tilde closes
            // the field name and not the token: "SUM~=Total" leaves "SUM~", then SUM in the
            // shortest form.
            const int eq = field.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                f.caption = field.mid(eq + 1);
                field = field.left(eq);
            }
            if (field.endsWith(QLatin1Char('~'))) {
                f.shortest = true;
                field.chop(1);
            }
            f.field = field;
            if (f.caption.isEmpty()) f.caption = gridCaption(kind, field);
        }
        out << f;
    }
    return out;
}

}  // namespace

QList<TExportField> ExportFields(const TIncomeKindDesc& kind)
{
    // A kind's own text layout wins; without one the file follows the exported grid columns with
    // their trimmed captions.
    if (!kind.textLayout.isEmpty()) return layoutFields(kind, kind.textLayout);
    QList<TExportField> out;
    for (const TKindColumn& c : ExportColumns(kind)) out << TExportField{c.caption.trimmed(), c.field, {}, false, false};
    return out;
}

bool ExportEndsWithTab(const TIncomeKindDesc& kind)
{
    return !kind.textLayout.isEmpty() && kind.textTrailingTab;
}

// Decides by what the field holds: the item name from the kind, a literal when no column is named,
// the shortest number form, or else the same text as ExportCell. The item test must stay first,
// since an item field has no column either and would come out as an empty literal.
QString ExportFieldText(TIncomeBusiness& biz, const TIncomeRow& row, const TExportField& field)
{
    if (field.item) return biz.IncomeItems->GetMC(row.Kind().itemCode);
    if (field.field.isEmpty()) return field.literal;
    if (field.shortest) return FormatFloatByKind(0, row.Amount(field.field));
    // ExportCell looks only at the column's field name, so a column with nothing else set is
    // enough.
    TKindColumn c;
    c.field = field.field;
    return ExportCell(biz, row, c);
}

// Builds the import mapping that fits an exported text file: one entry per exported field, in file
// order, joined by a bar. An entry is the caption of the rule item for the same column, or
// kNotImported where there is none, as for a literal. Should several items share a column, the
// last one counts.
QString ExportMapping(const TIncomeKindDesc& kind)
{
    TDrGZSZ rule;
    const QList<TDrItem> items = rule.Items(kind.ruleKey);
    QStringList entries;
    for (const TExportField& f : ExportFields(kind)) {
        QString caption = kNotImported;
        if (!f.field.isEmpty())
            for (const TDrItem& it : items)
                if (it.Column.compare(f.field, Qt::CaseInsensitive) == 0) caption = it.Caption;
        entries << caption;
    }
    return entries.join(QLatin1Char('|'));
}

// ---- Saving ------------------------------------------------------------------------------------

bool SaveImportedRow(TIncomeProcess& process, const TIncomeRow& row, QString& message, bool monthHasRows,
                     bool dependents)
{
    // Recalculating dependent kinds is requested only if the caller saw data that may depend on
    // the row and the kind has dependents at all.
    const bool recompute = dependents && !process.Rules.DependentKinds().isEmpty();
    message.clear();
    // With monthHasRows false the search for a stored twin is skipped and the row is inserted
    // outright. A caller that is not sure must pass true, or a row already stored would not be
    // found and updated.
    const TRowResult r = monthHasRows && process.ImportRowStored(row)
                             ? process.UpdateRow(row, recompute, &message)
                             : process.InsertRow(row, recompute, &message);
    return r == TRowResult::Done;
}

// ---- The import ------------------------------------------------------------------------------

// One row taken from the file, before its checks: the read row, its heading in the lists, and
// the reason it was refused while being read (empty: read).
struct TIncomeProcess::TImportCandidate {
    TIncomeRow row;
    QString label;
    QString reason;
    bool line = false;   // a text or workbook line (its heading names the taxpayer when refused)
    // A line read whole has its heading made only when it is needed (it is refused): the line's
    // number and the identity it was read with.
    int lineNo = 0;
    int lineIdType = 0;
    QString lineIdNumber;
};

// The state of one ImportFile run, handed from phase to phase.
struct TIncomeProcess::TImportRun {
    // Holds references to ImportFile's arguments, so a run must not outlive that call; what a
    // phase writes to messages, message or period reaches the caller directly.
    TImportRun(const QString& fileName, TRec_Btxx& header, int mode, const QString& mapping, QStringList& messages,
               QString& message, QString& period, bool showList)
        : fileName(fileName), header(header), mode(mode), mapping(mapping), messages(messages), message(message),
          period(period), showList(showList)
    {
    }

    const QString& fileName;
    TRec_Btxx& header;
    const int mode;
    const QString& mapping;
    QStringList& messages;
    QString& message;
    QString& period;
    const bool showList;
    const TIncomeImportHooks* hooks = nullptr;
    QString question;       // whether to import into the period month
    QString gaugeCaption;   // the progress window's and the lists' caption
    QString gaugeName;
    // Read: the XML file's rows, or the text or workbook lines with their column mapping.
    QList<TXmlReadRow> read;
    QList<QStringList> lines;
    TDrGZSZ rule;
    int columns = 0;              // the mapping's column count
    std::optional<TIncomeRow> blank;   // a new row of the process, which every line starts from
    TDateTime first = 0, last = 0;   // the pay month's first and last day
    // Checked: every row that passed, the heading and reason of every refused one, the keys taken.
    int total = 0;
    // Rows in file order, already calculated and checked, ready for the save.
    QList<TIncomeRow> accepted;
    QStringList refused;
    QSet<QString> keys;
    TIncomeImportResult result = TIncomeImportResult::AllImported;   // the result when the save succeeds

    // A cancelled run has written nothing (the save's transaction rolled back).
    TIncomeImportResult cancelled()
    {
        messages << IncomeRunKeptText();
        message = IncomeRunKeptText();
        return TIncomeImportResult::UserStopped;
    }
};

// Prepares the texts of the run and then goes through the phases. A phase that returns an empty
// optional lets the next one start; a value in it ends the import with that result. The general
// text set first remains in `message` when a phase stops without a better one.
TIncomeImportResult TIncomeProcess::ImportFile(const QString& fileName, TRec_Btxx& header, int mode,
                                               const QString& mapping, QStringList& messages, QString& message,
                                               QString& period, bool showList)
{
    message = GetErrMsgByCode(6301030);
    // The caller sees this change too, as period is passed by reference.
    if (period.isEmpty()) period = PeriodMonth;
    TImportRun run(fileName, header, mode, mapping, messages, message, period, showList);
    // The question names the period month the rows are imported into.
    const QString periodMonth = period.size() == 6 ? period : PeriodMonth.isEmpty() ? header.FFYF : PeriodMonth;
    run.hooks = &ImportHooks;
    // A hook may word the question itself; otherwise the standard text names the month and the
    // kind.
    run.question = run.hooks && run.hooks->Question ? run.hooks->Question(*this, periodMonth)
                                                    : msg2(6301093, YMToChnText(periodMonth), kindWord(Kind, true));
    run.gaugeCaption = ImportTitle.isEmpty() ? Kind.title : ImportTitle;
    run.gaugeName = GetErrMsgByCode(6301041);
    // An unknown mode stops before the file is opened or a question is asked.
    if (mode != fmXml && mode != fmExcel && mode != fmText) return TIncomeImportResult::Stopped;

    if (const auto end = mode == fmXml ? importReadXml(run) : importReadLines(run)) return *end;
    // The question comes after the reading, so an unusable file is reported without asking, and
    // before the checks, which are the long part.
    if (!importConfirmed(run)) return TIncomeImportResult::Stopped;
    if (const auto end = importCheck(run)) return *end;
    if (const auto end = importAsk(run)) return *end;
    return importSave(run);
}

std::optional<TIncomeImportResult> TIncomeProcess::importReadXml(TImportRun& run)
{
    const TIncomeXmlLayout* layout = IncomeXmlLayout(Kind.kindNo);
    // A kind without an XML layout gets the same answer as a file that is not readable XML.
    if (!layout) {
        run.messages << GetErrMsgByCode(6301031);
        return TIncomeImportResult::Stopped;
    }
    bool readOk = false;
    // Messages of the reading are collected apart and joined to the caller's list once the
    // progress run is over.
    QStringList readMessages;
    const TIncomeRunResult done = RunIncomeProgress(run.gaugeCaption, run.gaugeName, [&](TProgressText& m, TProgressPos&) {
        m = run.gaugeName;
        try {
            readOk = ReadDetailXml(run.fileName, run.header, *layout, *this, run.read, readMessages);
        } catch (const std::exception&) {
            readMessages << GetErrMsgByCode(6301060);
            readOk = false;
        }
        return !IncomeRunCancelled();
    });
    run.messages << readMessages;
    // A cancel is tested before a failure, so that a run the user stopped is not reported as a bad
    // file.
    if (done == TIncomeRunResult::Cancelled) return run.cancelled();
    if (done != TIncomeRunResult::Done || !readOk) return TIncomeImportResult::Stopped;
    return std::nullopt;
}

std::optional<TIncomeImportResult> TIncomeProcess::importReadLines(TImportRun& run)
{
    QString text = run.mapping.trimmed();
    // Without a mapping no column has a meaning, so the file is not even opened.
    if (text.isEmpty()) {
        run.messages << GetErrMsgByCode(6301079);
        return TIncomeImportResult::Stopped;
    }
    TDrGZSZ& rule = run.rule;
    // The saved rule is loaded first for its title-line setting; the columns themselves are then
    // replaced by the given mapping in SetRule.
    if (run.mode == fmExcel) rule.LoadExcelRule(Kind.ruleKey);
    else rule.LoadTextRule(Kind.ruleKey);
    bool title = rule.HasTitleLine;
    // A leading flag overrides the saved setting: "1|A|B" means that the first line is a title and
    // the columns are A and B, "0|A|B" that data begins at once. The flag is cut off so that it is
    // not counted as a column.
    if (text.startsWith(QLatin1String("0|")) || text.startsWith(QLatin1String("1|"))) {
        title = text.startsWith(QLatin1Char('1'));
        text = text.mid(2);
    }
    rule.SetRule(Kind.ruleKey, text, title);
    // The file is read by what it holds: a workbook of either kind or tab text, whatever its
    // name says.
    QList<QStringList>& lines = run.lines;
    QString err;
    bool readOk = false;
    const TIncomeRunResult done = RunIncomeProgress(run.gaugeCaption, run.gaugeName, [&](TProgressText& m, TProgressPos&) {
        m = run.mode == fmExcel ? S("正在读取Excel文件数据") : run.gaugeName;
        try {
            TWorkbookSheet sheet;
            // The reader is told how the rule uses each column, which is why SetRule had to come
            // first.
            readOk = ReadImportWorkbook(run.fileName, sheet, err, {}, title, RuleColumnUses(rule));
            if (!readOk) return !IncomeRunCancelled();
            for (QStringList& r : sheet.rows) {
                // Lines with nothing but blanks are dropped before the title is removed and lines
                // are counted. The title is therefore the first line with content, and later line
                // numbers count only filled lines after it.
                bool blank = true;
                for (const QString& c : r)
                    if (!c.trimmed().isEmpty()) {
                        blank = false;
                        break;
                    }
                if (!blank) lines << std::move(r);
            }
        } catch (const std::exception&) {
            readOk = false;
            // A half-made text is thrown away, so the general read error is shown after an
            // exception.
            err.clear();
        }
        return !IncomeRunCancelled();
    });
    if (done == TIncomeRunResult::Cancelled) return run.cancelled();
    if (done != TIncomeRunResult::Done || !readOk) {
        run.messages << (err.isEmpty() ? GetErrMsgByCode(6301060) : err);
        return TIncomeImportResult::Stopped;
    }
    if (!lines.isEmpty() && title) lines.removeFirst();
    if (lines.isEmpty()) {
        run.messages << GetErrMsgByCode(6301061);
        return TIncomeImportResult::Stopped;
    }
    // A limit of 0 or less means no limit. The title is already gone, so only data lines count:
    // with a limit of 1000, a file of 1000 lines passes and one of 1001 stops.
    if (giMaxRec > 0 && lines.size() > giMaxRec) {
        run.messages << S("导入文件的记录数不能超过") + QString::number(giMaxRec) + S("条！");
        return TIncomeImportResult::Stopped;
    }
    // Beyond this softer threshold the user decides; a refusal is recorded as a cancelled import.
    if (giPrompt > 0 && lines.size() > giPrompt &&
        !ConfirmMsgBoxA(S("您本次导入的申报明细信息超过") + QString::number(giPrompt) +
                        S("条，可能会持续一段时间，是否继续？"))) {
        run.messages << GetErrMsgByCode(6301094);
        return TIncomeImportResult::Stopped;
    }
    return std::nullopt;
}

// Asks the prepared question. When it is declined, the question goes into the messages too, so the
// list shows what was turned down.
bool TIncomeProcess::importConfirmed(TImportRun& run)
{
    if (ConfirmMsgBoxA(run.question)) return true;
    run.messages << S("系统提示：") + run.question << GetErrMsgByCode(6301094);
    return false;
}

// Turns line n, counted from 1, into a candidate: a copy of the blank row gets agent, month and
// period, then the rule converts the cells into it. Bad content is noted as the reason and does
// not end the run.
TIncomeProcess::TImportCandidate TIncomeProcess::importLine(TImportRun& run, int n)
{
    const TRec_Btxx& header = run.header;
    const QString& period = run.period;
    const TDrGZSZ& rule = run.rule;
    // A copy, so the stored line stays as read. Blank cells at its end are then removed, which
    // makes the number of cells show where the line really ends.
    QStringList cells = run.lines[n - 1];
    while (!cells.isEmpty() && cells.last().trimmed().isEmpty()) cells.removeLast();
    for (QString& c : cells) c = c.trimmed();
    if (!run.blank) run.blank = NewRow();   // the same for every line of the run: made once
    TImportCandidate c{*run.blank, {}, {}, true};
    c.row.SetValue(QStringLiteral("KJYWRBM"), header.KJYWRBM.isEmpty() ? AgentCode : header.KJYWRBM);
    c.row.SetValue(QStringLiteral("FFYF"), header.FFYF);
    // Kinds paid by the month take the header's month as period, other kinds except the yearly
    // ones the period month, and yearly kinds keep what NewRow gave them.
    if (Kind.importPayMonthPeriod) {
        c.row.SetValue(QStringLiteral("QSRQ"), run.first);
        c.row.SetValue(QStringLiteral("ZZRQ"), run.last);
    } else if (!Kind.yearKind && period.size() == 6) {
        // The period month the caller imports into, which need not be the one the process was
        // made for (a self-check import passes its self-check month).
        c.row.SetValue(QStringLiteral("QSRQ"), YMFirstDate(period));
        c.row.SetValue(QStringLiteral("ZZRQ"), YMLastDate(period));
    }
    // An ID type of -1 and an empty number stand for "not read"; the heading of a refused line
    // tests both before it names anybody.
    c.row.SetValue(QStringLiteral("ZZLX"), -1);
    c.row.SetValue(QStringLiteral("ZZHM"), QString());
    // A line that ends before a later imported column.
    for (int i = int(cells.size()) + 1; run.columns > 1 && i < run.columns; ++i)
        if (rule.GetColumnItem(i) != kNotImported) {
            // Only the first such column is named. If a line has 5 cells, column 6 is not imported
            // and 7 is, the reason speaks of 7.
            c.reason = msg2(6301064, QString::number(i), rule.GetColumnItem(i));
            break;
        }
    if (c.reason.isEmpty()) {
        // The target writes straight into the candidate's row, so columns converted before a
        // failure are kept and can still identify the person.
        RowTarget target(c.row);
        QString m;
        if (!ConvertImportRow(rule, Kind.ruleKey, cells, target, m))
            c.reason = m.isEmpty() ? GetErrMsgByCode(6301062, QString::number(n)) : m;
    }
    if (c.reason.isEmpty()) {
        c.lineNo = n;
        c.lineIdType = c.row.IdType();
        c.lineIdNumber = c.row.IdNumber();
    } else {
        // A line that could not be read: its number, and who it is when that was read.
        c.label = GetErrMsgByCode(6301062, QString::number(n));
        if (c.row.IdType() != -1 && !c.row.IdNumber().isEmpty())
            c.label += S("证照类型[%1] 证照号码[%2]").arg(idName(*Business, c.row), c.row.IdNumber());
    }
    return c;
}

// Takes a candidate through the checks from cheap to costly: hook, ID type, taxpayer, person,
// duplicates, calculation and rules. Each step runs only while no reason has been found, so the
// first failure is the one reported. The row ends in run.accepted, or its heading and reason go as
// a pair into run.refused.
void TIncomeProcess::importCheckRow(TImportRun& run, TImportCandidate& c)
{
    const TIncomeImportHooks* hooks = run.hooks;
    QString reason = c.reason;
    // Makes the heading on first use and keeps it, so that a long file of good lines is spared the
    // look-ups of its names.
    const auto label = [&]() -> const QString& {
        if (c.label.isEmpty() && c.lineNo > 0)
            c.label = msg3(Kind.importLineMsg, QString::number(c.lineNo),
                           idName(*Business, c.lineIdType), c.lineIdNumber);
        return c.label;
    };
    try {
        if (reason.isEmpty() && hooks && hooks->FirstCheck) {
            QString m;
            if (!hooks->FirstCheck(*this, c.row, m)) reason = m;
        }
        if (reason.isEmpty()) {
            QString m;
            if (!Business->CheckCodeValue(c.row.IdType(), m)) {
                reason = m;
            } else if (hooks && hooks->TaxpayerKind >= 0) {
                // A hook with a kind of 0 or more has the person looked up in the register under
                // that kind; without it the process's own check decides.
                QString gh, xm, gj;
                if (!Business->CheckTaxpayer(c.row.AgentCode(), c.row.IdType(), c.row.IdNumber(), gh, xm, gj, m,
                                             hooks->TaxpayerKind)) {
                    reason = m;
                } else {
                    // The work number and name of the register replace those of the file.
                    c.row.SetValue(QStringLiteral("GH"), gh);
                    c.row.SetValue(QStringLiteral("XM"), xm);
                }
            } else if (!CheckTaxpayer(c.row, m)) {
                reason = m.isEmpty() ? S("证照号码[") + c.row.IdNumber() + S("]不是本月可以申报的纳税人") : m;
            }
        }
        if (reason.isEmpty() && hooks && hooks->PersonCheck) {
            QString m;
            if (!hooks->PersonCheck(*this, c.row, m)) reason = m;
        }
        if (reason.isEmpty()) {
            // Person and period identify a row within the file: type 10 with number 12x gives
            // "10|12X|" and the two dates. Upper case makes numbers ending in x and X the same.
            const QString key = QString::number(c.row.IdType()) + QLatin1Char('|') + c.row.IdNumber().toUpper() +
                                QLatin1Char('|') + QString::number(c.row.PeriodStart()) + QLatin1Char('|') +
                                QString::number(c.row.PeriodEnd());
            if (run.keys.contains(key)) reason = GetErrMsgByCode(6301078);
            else {
                QString m;
                // The order matters: the row is prepared first, Calc works on the prepared values,
                // and Check and the hook's CheckRow then see the calculated ones.
                if (BeforeCalcRow) BeforeCalcRow(*this, c.row);
                if (hooks && hooks->PrepareRow && !hooks->PrepareRow(*this, c.row, m))
                    reason = m;
                else if (!Rules.Calc(*Business, c.row, hooks ? hooks->CalcMode : 0, m) ||
                         !Rules.Check(*Business, c.row, 0, m))
                    reason = m.isEmpty() ? GetErrMsgByCode(6301062, label()) : m;
                else if (hooks && hooks->CheckRow && !hooks->CheckRow(*this, c.row, m))
                    reason = m;
                // The key is taken only by a row that passed, so a refused line does not block a
                // later correct line for the same person and period.
                if (reason.isEmpty()) run.keys.insert(key);
            }
        }
    } catch (const std::exception& e) {
        // An exception refuses this row alone; the check goes on with the next.
        reason = GetErrMsgByCode(6301062, label()) + QString::fromUtf8(e.what());
    }
    if (reason.isEmpty()) {
        // The row is moved away here and must not be read afterwards.
        run.accepted << std::move(c.row);
    } else {
        // Called for its effect: the heading has to exist before the name is appended to it. Rows
        // from XML brought theirs along.
        label();
        if (c.line) AppendTaxpayerName(c.label, AgentCode, c.row.IdType(), c.row.IdNumber());
        run.refused << c.label << reason;
    }
}

namespace {

// Whether the gauge's text shows the line count at line n of total: at every line of a file of
// up to 200, else some 200 times over the run and at the last line (the gauge itself moves with
// every line), so that the text is not made anew for each line of a long file.
bool countShown(int n, int total)
{
    return n == total || (n - 1) % std::max(1, total / 200) == 0;
}

}  // namespace

std::optional<TIncomeImportResult> TIncomeProcess::importCheck(TImportRun& run)
{
    // These three values are the same for every line and importLine depends on them, so they are
    // set before the loop.
    run.columns = run.rule.ColumnCount();
    run.first = YMFirstDate(run.header.FFYF);
    run.last = YMLastDate(run.header.FFYF);
    const int total = run.mode == fmXml ? int(run.read.size()) : int(run.lines.size());
    run.total = total;
    run.accepted.reserve(total);   // a row is large: the list grows once, not by copies
    bool checked = false;
    const TIncomeRunResult done = RunIncomeProgress(run.gaugeCaption, run.gaugeName, [&](TProgressText& m, TProgressPos& pos) {
        // One transaction for the look-ups of every line, so that the database is locked once and
        // not for each statement; it ends committed whatever the check gives, as the statements
        // would have on their own.
        TDBTransaction reads;
        const auto endReads = qScopeGuard([&] {
            // If the transaction could not be started the check still runs, its look-ups then
            // going without it, and there is nothing to commit.
            if (reads.Started()) reads.Commit();
        });
        // The lines' taxpayers looked up in the register read once, where they are many.
        if (run.hooks && run.hooks->TaxpayerKind >= 0)
            Business->BeginTaxpayerLookups(run.header.KJYWRBM.isEmpty() ? AgentCode : run.header.KJYWRBM,
                                           run.hooks->TaxpayerKind, total);
        // Guards run in reverse order of their declaration: the look-ups end first, then the
        // transaction commits, also after a cancel or an exception.
        const auto endLookups = qScopeGuard([&] { Business->EndTaxpayerLookups(); });
        m = GetErrMsgByCode(6301042, QString::number(total));
        for (int n = 1; n <= total; ++n) {
            if (IncomeRunCancelled()) return false;
            TImportCandidate c = [&]() -> TImportCandidate {
                if (run.mode == fmXml) {
                    TXmlReadRow& r = run.read[n - 1];
                    // The row is moved out of run.read, so each XML row can be taken once.
                    return TImportCandidate{std::move(r.row), r.label, r.reason};
                }
                try {
                    return importLine(run, n);
                } catch (const std::exception&) {
                    // A line that throws becomes a refused candidate with its number, and the rest
                    // of the file is still checked.
                    return TImportCandidate{NewRow(), GetErrMsgByCode(6301062, QString::number(n)),
                                            GetErrMsgByCode(6301060), true};
                }
            }();
            if (countShown(n, total))
                m = GetErrMsgByCode(6301044, QString::number(n) + QLatin1Char('/') + QString::number(total));
            // The gauge moves with every line, even where the text above stays as it was.
            pos = IncomeRunPos(n, total);
            importCheckRow(run, c);
        }
        checked = true;
        return true;
    });
    // The refusals found so far are handed over before the result is looked at, so a cancelled or
    // failed check still lists them.
    run.messages << run.refused;
    if (done == TIncomeRunResult::Cancelled) return run.cancelled();
    if (done != TIncomeRunResult::Done || !checked) {
        run.messages << GetErrMsgByCode(6301059);
        return TIncomeImportResult::Stopped;
    }
    return std::nullopt;
}

// Sums up the check and lets the user decide about refused rows. With 50 rows and 48 accepted it
// asks whether to go on without 2; with none accepted it ends at once; with all accepted no
// question is asked.
std::optional<TIncomeImportResult> TIncomeProcess::importAsk(TImportRun& run)
{
    const int total = run.total;
    const QList<TIncomeRow>& accepted = run.accepted;
    QStringList& messages = run.messages;
    QString summary = msg2(6301050, QString::number(total), QString::number(accepted.size()));
    // Must come before the summary is added: the heading belongs only above a list that already
    // has entries.
    if (!messages.isEmpty()) messages.prepend(GetErrMsgByCode(6301051));   // the heading above the records
    messages << summary;
    run.message = GetErrMsgByCode(6301052, QString::number(total));
    if (accepted.size() != total) {
        const QString subtitle = msg2(6301053, YMToChnText(run.header.FFYF), kindWord(Kind, false));
        const QString count = QString::number(total - accepted.size());   // the questions name the number
        if (accepted.isEmpty()) {
            // showList governs only this closing list; the question about going on with the good
            // rows is asked in any case.
            if (run.showList) ShowIncomeMsgList(run.gaugeCaption, subtitle, GetErrMsgByCode(6301057, count), messages);
            return TIncomeImportResult::NoValidRow;
        }
        if (!AskContinueImport(run.gaugeCaption, subtitle, GetErrMsgByCode(6301056, count), messages))
            return TIncomeImportResult::UserStopped;
        // Kept in the run, since the save returns it only if everything was stored.
        run.result = TIncomeImportResult::SomeImported;
    }
    if (run.hooks && run.hooks->BeforeSave) {
        QString m;
        // The hook gets the list that will be saved. If it declines, nothing has been written yet,
        // and the result is the same as when the user stops.
        if (!run.hooks->BeforeSave(*this, run.accepted, m)) {
            if (!m.isEmpty()) run.message = m;
            return TIncomeImportResult::UserStopped;
        }
    }
    return std::nullopt;
}

// Tells whether the agent's month already holds rows under this flag. The answer starts as true
// and turns false only through a successful, empty query, so after a failed one each row is still
// looked up before it is stored.
bool TIncomeProcess::importMonthHasRows(const TImportRun& run)
{
    const TRec_Btxx& header = run.header;
    bool monthHasRows = true;
    TADOQuery q;
    if (ExecIncomeSQL(QStringLiteral("select 1 from ") + Table() +
                          QStringLiteral(" where kjywrbm = :agent and ffyf = :ffyf and cbbz = :cbbz limit 1"),
                      q, true,
                      TDBParams{{QStringLiteral("agent"), AgentCode}, {QStringLiteral("ffyf"), header.FFYF},
                                {QStringLiteral("cbbz"), RunFlag}}))
        monthHasRows = !q.IsEmpty();
    return monthHasRows;
}

// Finds out once for the whole import whether other data could depend on the new rows. When it
// says false, the save skips the recalculation for every row.
bool TIncomeProcess::importHasDependents(const TImportRun& run)
{
    if (Rules.DependentKinds().isEmpty()) return false;
    QSet<QString> periods;
    // Only the distinct months are kept, as 201112 from a start of 20111201, so a file of one
    // month costs one look-up.
    for (const TIncomeRow& row : run.accepted) periods.insert(DateToYMDStr(row.PeriodStart()).left(6));
    for (const QString& ym : periods) {
        bool blocking = true, any = true, own = true;
        Business->CheckMonthData(Kind.kindNo, AgentCode, run.header.FFYF, ym, blocking, any, own);
        if (any) return true;   // also when the look-up failed
    }
    return false;
}

// Stores all accepted rows or none of them. A cancel, a failing row or a failed commit leaves the
// worker early, and the transaction is then rolled back.
TIncomeImportResult TIncomeProcess::importSave(TImportRun& run)
{
    const QList<TIncomeRow>& accepted = run.accepted;
    const TIncomeImportHooks* hooks = run.hooks;
    int saved = 0;
    QString failure;        // the line of the list that says why nothing was stored
    bool cancelSeen = false;
    const TIncomeRunResult done = RunIncomeProgress(run.gaugeCaption, run.gaugeName, [&](TProgressText& m, TProgressPos& pos) {
        TDBTransaction tx;
        if (!tx.Started()) {
            failure = GetErrMsgByCode(6301059) + DBLastError();
            return false;
        }
        // Both answers are taken before the first row is stored and hold for the whole loop. This
        // works because the check refused duplicates, so a row saved earlier in the loop cannot be
        // the stored twin of a later one.
        const bool monthHasRows = importMonthHasRows(run);
        const bool dependents = importHasDependents(run);
        const int count = int(accepted.size());
        for (int k = 1; k <= count; ++k) {
            if (IncomeRunCancelled()) {
                cancelSeen = true;
                return false;   // the guard rolls back
            }
            if (countShown(k, count))
                m = GetErrMsgByCode(6301104, QString::number(k) + QLatin1Char('/') + QString::number(count));
            pos = IncomeRunPos(k, count);
            const TIncomeRow& row = accepted[k - 1];
            QString why;
            bool ok = false;
            try {
                // A hook that saves rows replaces the usual way entirely, including the choice
                // between update and insert.
                ok = hooks && hooks->SaveRow ? hooks->SaveRow(*this, row, why)
                                             : SaveImportedRow(*this, row, why, monthHasRows, dependents);
            } catch (const std::exception& e) {
                why = QString::fromUtf8(e.what());
            }
            if (!ok) {
                // The failing person is named, since the message from below need not say whose row
                // it was.
                failure = S("证照号码[") + row.IdNumber() + S("]：") + why;
                return false;
            }
            ++saved;
        }
        // The last moment to cancel: after the commit the rows stay.
        if (IncomeRunCancelled()) {
            cancelSeen = true;
            return false;
        }
        if (!tx.Commit()) {
            failure = GetErrMsgByCode(6301059) + DBLastError();
            return false;
        }
        return true;
    });
    // The flag covers a cancel noticed by the loop itself, whose return of false could otherwise
    // pass for a failed save.
    if (done == TIncomeRunResult::Cancelled || (done != TIncomeRunResult::Done && cancelSeen)) return run.cancelled();
    if (done != TIncomeRunResult::Done) {
        run.messages << GetErrMsgByCode(6301059);
        // The reason is added only if it says more than the general line just before it.
        if (!failure.isEmpty() && failure != run.messages.last()) run.messages << failure;
        run.message = GetErrMsgByCode(6301059);
        return TIncomeImportResult::Stopped;
    }
    // With 50 rows in the file and 2 refused, the text carries 50 and 48.
    run.message = msg2(6301058, QString::number(run.total), QString::number(saved));
    return run.result;
}

namespace {

// Writes the rows with the fields as tab text (the exports' text and Excel files alike), on the
// run's worker: the gauge steps with each row; a cancel leaves no file. False with the message
// (cancelled: IncomeRunNoFileText()).
bool writeFields(TIncomeBusiness& biz, const QList<TIncomeRow>& rows, const QList<TExportField>& fields,
                 bool trailingTab, const QString& fileName, QString& message, TProgressText& m, TProgressPos& pos)
{
    QStringList captions;
    for (const TExportField& f : fields) captions << f.caption;
    const int count = int(rows.size());
    auto step = [&](int i) {
        m = GetErrMsgByCode(6301069, QString::number(i) + QLatin1Char('/') + QString::number(count));
        pos = IncomeRunPos(i, count);
    };
    // The text is written whole at the end.
    const QString end = trailingTab ? QStringLiteral("\t\r\n") : QStringLiteral("\r\n");
    QString text = captions.join(QLatin1Char('\t')) + end;
    // Goes one round beyond the last row, so that a cancel is looked for once more after all rows
    // are ready and before the file is written.
    for (int i = 0; i <= count; ++i) {
        if (IncomeRunCancelled()) {
            message = IncomeRunNoFileText();
            return false;
        }
        if (i == count) break;
        QStringList cells;
        for (const TExportField& f : fields) cells << ExportFieldText(biz, rows[i], f);
        text += cells.join(QLatin1Char('\t')) + end;
        step(i + 1);
    }
    return writeWhole(fileName, ToGBK(text), message);
}

}  // namespace

// Writes the given rows in the chosen form. `message` is set ahead of each test, so an early
// return already carries its reason; it is cleared only on success, when doneMessage holds the
// number of rows.
TExportResult TIncomeProcess::ExportFile(const QList<TIncomeRow>& rows, const QString& fileName,
                                         const TRec_Btxx& header, int mode, QString& message,
                                         QString& doneMessage)
{
    message = GetErrMsgByCode(6301065);
    doneMessage = GetErrMsgByCode(6301066);
    if (rows.isEmpty()) return TExportResult::NotWritten;
    message = GetErrMsgByCode(6301067);
    // The stock options are entered and imported, never exported as a text or workbook.
    if (mode == fmXml ? !IncomeXmlLayout(Kind.kindNo) : !HasTextExport(Kind)) return TExportResult::NotWritten;
    // The worker writes its reason here, and it is used only if the run failed; a cancel has its
    // own text.
    QString failure = message;
    const TIncomeRunResult run = RunIncomeProgress(Kind.title, GetErrMsgByCode(6301068), [&](TProgressText& m, TProgressPos& pos) {
        m = GetErrMsgByCode(6301068);
        try {
            // The layout can be dereferenced because the test above turned away kinds without one.
            if (mode == fmXml) return WriteDetailXml(fileName, header, *IncomeXmlLayout(Kind.kindNo), rows, *Business, failure);
            return writeFields(*Business, rows, ExportFields(Kind), ExportEndsWithTab(Kind), fileName, failure, m, pos);
        } catch (const std::exception& e) {
            failure = GetErrMsgByCode(6301084) + QString::fromUtf8(e.what());
            return false;
        }
    });
    if (run != TIncomeRunResult::Done) {
        message = run == TIncomeRunResult::Cancelled ? IncomeRunNoFileText() : failure;
        return TExportResult::NotWritten;
    }
    doneMessage = GetErrMsgByCode(6301071, QString::number(rows.size()));
    message.clear();
    return TExportResult::Written;
}

// Reads a month from the table and exports it, whatever the page currently shows. A month must
// have six characters. Reading and writing are two progress runs, and a cancel in either leaves no
// new file.
TExportResult TIncomeProcess::ExportAll(const QString& month, const QString& fileName, const TRec_Btxx& header,
                                        int mode, QString& message)
{
    message = GetErrMsgByCode(6301065);
    if (month.size() != 6) return TExportResult::NotWritten;
    // Tab text only, whatever the file is named.
    if (mode != fmExcel && mode != fmText) {
        message = GetErrMsgByCode(6301067);
        return TExportResult::NotWritten;
    }
    // Its own query: the page's list and its last list query stay as they are. The month's rows
    // of its own period (the kinds whose list is the whole pay month: every period).
    QString sql = QStringLiteral("select * from ") + Table() +
                  QStringLiteral(" where kjywrbm = :agent and ffyf = :ffyf and cbbz = :cbbz");
    TDBParams params{{QStringLiteral("agent"), AgentCode}, {QStringLiteral("ffyf"), month},
                     {QStringLiteral("cbbz"), RunFlag}};
    // For 201112 only rows whose period starts on 2011-12-01 are taken, which leaves out rows paid
    // that month for another period.
    if (!Kind.listsWholeMonth) {
        sql += QStringLiteral(" and ") + IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :qsrq");
        params.append({QStringLiteral("qsrq"), IncomeDayValue(YMFirstDate(month))});
    }
    sql += QStringLiteral(" order by qsrq, zzlx, zzhm");
    QList<TIncomeRow> rows;
    QStringList skipped;
    QString failure;
    bool queried = false;
    const TIncomeRunResult read = RunIncomeProgress(Kind.title, GetErrMsgByCode(6301068), [&](TProgressText& m, TProgressPos&) {
        m = GetErrMsgByCode(6301068);
        TADOQuery q;
        if (!ExecIncomeSQL(sql, q, true, params)) {
            failure = GetErrMsgByCode(6301067) + QStringLiteral("\r\n") + DBLastError();
            return false;
        }
        // Set once the query has worked, so that later steps can tell an empty month from a month
        // that was not read.
        queried = true;
        for (q.First(); !q.Eof(); q.Next()) {
            if (IncomeRunCancelled()) return false;
            TIncomeRow row = Rules.NewRow();
            try {
                Rules.ReadRow(*Business, q, row);
            } catch (const std::exception&) {
                // An unreadable row does not stop the export; its ID number is noted and named in
                // the closing message.
                skipped << q.FieldByName(QStringLiteral("ZZHM")).AsString();
                continue;
            }
            // In a self-check run the exported income is the row's income plus what was declared
            // before: 300 and 5000 give 5300. Only the row in memory changes.
            if (SelfCheck()) row.SetValue(Kind.incomeColumn, row.Income() + row.DeclaredIncome());
            rows << row;
        }
        return true;
    });
    if (read == TIncomeRunResult::Cancelled) {
        message = IncomeRunNoFileText();
        return TExportResult::NotWritten;
    }
    if (read != TIncomeRunResult::Done || !queried) {
        message = failure.isEmpty() ? GetErrMsgByCode(6301067) : failure;
        return TExportResult::NotWritten;
    }
    if (rows.isEmpty()) return TExportResult::NotWritten;
    QString done;
    if (!Kind.monthExportLayout.isEmpty()) {
        // A layout of its own for the month export goes before the kind's usual fields, and its
        // lines end without an extra tab.
        const QList<TExportField> fields = layoutFields(Kind, Kind.monthExportLayout);
        QString why = GetErrMsgByCode(6301067);
        const TIncomeRunResult run = RunIncomeProgress(Kind.title, GetErrMsgByCode(6301068), [&](TProgressText& m, TProgressPos& pos) {
            m = GetErrMsgByCode(6301068);
            return writeFields(*Business, rows, fields, false, fileName, why, m, pos);
        });
        if (run != TIncomeRunResult::Done) {
            message = run == TIncomeRunResult::Cancelled ? IncomeRunNoFileText() : why;
            return TExportResult::NotWritten;
        }
        done = GetErrMsgByCode(6301071, QString::number(rows.size()));
    } else if (ExportFile(rows, fileName, header, mode, message, done) != TExportResult::Written) {
        // ExportFile has already put its reason into `message`.
        return TExportResult::NotWritten;
    }
    // A successful ExportFile leaves `message` empty, so the closing text is set here for both
    // ways of writing.
    message = done;
    if (!skipped.isEmpty())
        message += QStringLiteral("\r\n") + S("以下%1条记录无法读取，没有导出：").arg(skipped.size()) +
                   skipped.join(kListSep);
    return TExportResult::Written;
}
