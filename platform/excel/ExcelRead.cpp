// Reading the first sheet of a workbook: .xlsx through libzip and pugixml, .xls through FreeXL
// (with the values of its formula cells read beside it, and every cell read by the project's own
// reader of the workbook stream where FreeXL fails), tab-separated text named like a workbook as
// lines and fields.
#include "ExcelBook.h"
#include "XlsCheck.h"
#include "XlsFormulas.h"

#include "f_DateUtils.h"
#include "f_Encoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <freexl.h>
#include <pugixml.hpp>
#include <zip.h>

namespace {

// What a workbook may unpack to: the parts of an .xlsx read together (or a text file) stay
// within kMaxWorkbookBytes, and a part larger than kRatioFreeBytes unpacks to at most
// kMaxPackRatio times its packed size. Sheets as people save them pack about 5 to 30 to 1; a
// part packing far better is made to fill the memory, and is refused before it is unpacked.
constexpr qint64 kMaxWorkbookBytes = 256LL * 1024 * 1024;
constexpr qint64 kRatioFreeBytes = 1024 * 1024;
constexpr qint64 kMaxPackRatio = 100;
constexpr qint64 kMaxCells = 10LL * 1000 * 1000;         // cells of the used range
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

struct Failure {
    TWorkbookError code;
    QString message;
};

QString shortName(const QString& file) { return QFileInfo(file).fileName(); }

Failure damaged(const QString& file, const QString& detail = QString())
{
    QString m = QStringLiteral("Excel文件[%1]已损坏，无法读取").arg(shortName(file));
    if (!detail.isEmpty())
        m += QStringLiteral("（%1）").arg(detail);
    return {TWorkbookError::Damaged, m + QStringLiteral("。")};
}

Failure locked(const QString& file)
{
    return {TWorkbookError::Damaged, QStringLiteral("Excel文件[%1]设有密码保护，无法读取。").arg(shortName(file))};
}

// One cell as read: sheet row and column (1-based), what it holds and its displayed text.
struct RawCell {
    int row;
    int column;
    TWorkbookCellKind kind;
    QString text;
    double number = 0;   // the value of a Number cell
};

// Whether a cell has a value: a text to show, or a formula whose result is not known.
bool hasValue(const RawCell& c) { return !c.text.isEmpty() || c.kind == TWorkbookCellKind::Uncalculated; }

// ----------------------------------------------------------------------------- used range

bool buildSheet(std::vector<RawCell>& cells, const TWorkbookReadOptions& opt, TWorkbookSheet& sheet,
                Failure& fail, const QString& file)
{
    int r0 = kMaxRows + 1, c0 = kMaxColumns + 1, r1 = 0, c1 = 0;
    bool textsOnly = true;
    for (const RawCell& c : cells) {
        if (!hasValue(c))
            continue;
        textsOnly = textsOnly && c.kind == TWorkbookCellKind::Text;
        r0 = qMin(r0, c.row);
        r1 = qMax(r1, c.row);
        c0 = qMin(c0, c.column);
        c1 = qMax(c1, c.column);
    }
    if (r1 == 0) {
        sheet.rowCount = sheet.columnCount = 0;
        return true;
    }
    const int rows = r1 - r0 + 1, cols = c1 - c0 + 1;
    if (qint64(rows) * cols > kMaxCells) {
        fail = {TWorkbookError::TooLarge,
                QStringLiteral("Excel文件[%1]的数据区域过大（%2行×%3列），无法读取。").arg(shortName(file)).arg(rows).arg(cols)};
        return false;
    }
    sheet.firstRow = r0;
    sheet.firstColumn = c0;
    sheet.rowCount = rows;
    sheet.columnCount = cols;
    const int take = opt.maxRows >= 0 ? qMin(rows, opt.maxRows) : rows;
    const auto before = [](const RawCell& a, const RawCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    if (!std::is_sorted(cells.begin(), cells.end(), before))   // files list rows in order as a rule
        std::stable_sort(cells.begin(), cells.end(), before);
    sheet.rows.reserve(take);
    const QStringList blank = [&] {
        QStringList l;
        l.reserve(cols);
        for (int i = 0; i < cols; ++i)
            l.append(QString());
        return l;
    }();
    // what each cell holds, kept unless every cell is a text; the numbers of a row in its order
    if (!textsOnly) {
        sheet.kinds.assign(size_t(take) * size_t(cols), TWorkbookCellKind::Blank);
        sheet.rowNumbers.reserve(size_t(take));
    }
    std::vector<double> rowValues(textsOnly ? 0 : size_t(cols));
    size_t k = 0;
    for (int i = 0; i < take; ++i) {
        const int r = r0 + i;
        if (opt.progress && !opt.progress(i + 1, rows)) {
            fail = {TWorkbookError::Cancelled, QStringLiteral("读取Excel文件已取消。")};
            return false;
        }
        QStringList line = blank;
        TWorkbookCellKind* kinds = textsOnly ? nullptr : sheet.kinds.data() + size_t(i) * size_t(cols);
        while (k < cells.size() && cells[k].row < r)
            ++k;
        bool numbers = false;
        while (k < cells.size() && cells[k].row == r) {
            RawCell& cell = cells[k++];
            const int c = cell.column - c0;
            if (c < 0 || c >= cols || !hasValue(cell))
                continue;
            line[c] = std::move(cell.text);
            if (kinds) {
                kinds[c] = cell.kind;
                rowValues[size_t(c)] = cell.number;
                numbers = numbers || cell.kind == TWorkbookCellKind::Number;
            }
        }
        if (kinds) {
            sheet.rowNumbers.push_back(unsigned(sheet.numbers.size()));
            for (int c = 0; numbers && c < cols; ++c)
                if (kinds[c] == TWorkbookCellKind::Number)
                    sheet.numbers.push_back(rowValues[size_t(c)]);
        }
        sheet.rows.append(std::move(line));
    }
    return true;
}

// ----------------------------------------------------------------------------- .xlsx

class Zip {
public:
    explicit Zip(const QString& file)
    {
        int error = 0;
        z_ = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    }
    ~Zip()
    {
        if (z_)
            zip_discard(z_);
    }
    bool isOpen() const { return z_ != nullptr; }
    qint64 unpacked() const { return unpacked_; }

    // The unpacked part, found ignoring letter case (part names of a package are case-blind).
    bool read(const QString& name, QByteArray& out, Failure& fail, const QString& file) const
    {
        QString n = name;
        if (n.startsWith(u'/'))
            n.remove(0, 1);
        const zip_int64_t idx = zip_name_locate(z_, n.toUtf8().constData(), ZIP_FL_NOCASE);
        if (idx < 0)
            return false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z_, zip_uint64_t(idx), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            fail = damaged(file);
            return false;
        }
        // sizes as the package states them, checked before anything is unpacked; reading stops
        // at the stated size, so a part cannot give more than it claims
        const qint64 size = qint64(st.size);
        if (size < 0 || size > kMaxWorkbookBytes - unpacked_) {
            fail = damaged(file, QStringLiteral("解压后超过%1MB").arg(kMaxWorkbookBytes / (1024 * 1024)));
            return false;
        }
        if (size > kRatioFreeBytes &&
            (!(st.valid & ZIP_STAT_COMP_SIZE) || qint64(st.comp_size) <= 0 || size / kMaxPackRatio > qint64(st.comp_size))) {
            fail = damaged(file, QStringLiteral("压缩比异常"));
            return false;
        }
        unpacked_ += size;
        zip_file_t* f = zip_fopen_index(z_, zip_uint64_t(idx), 0);
        if (!f) {
            fail = damaged(file, QString::fromUtf8(zip_strerror(z_)));
            return false;
        }
        out.resize(qsizetype(st.size));
        zip_int64_t got = 0;
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n2 = zip_fread(f, out.data() + got, st.size - zip_uint64_t(got));
            if (n2 <= 0)
                break;
            got += n2;
        }
        const bool ok = got == zip_int64_t(st.size);
        if (!ok)
            fail = damaged(file, QString::fromUtf8(zip_file_strerror(f)));
        zip_fclose(f);
        return ok;
    }
    bool has(const QString& name) const
    {
        QString n = name;
        if (n.startsWith(u'/'))
            n.remove(0, 1);
        return zip_name_locate(z_, n.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

private:
    zip_t* z_ = nullptr;
    mutable qint64 unpacked_ = 0;   // stated sizes of the parts read so far
};

const char* localName(const pugi::xml_node& n)
{
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node& n, const char* local) { return std::strcmp(localName(n), local) == 0; }

pugi::xml_node child(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && is(c, local))
            return c;
    return pugi::xml_node();
}

const char* attr(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* colon = std::strrchr(name, ':');
        if (std::strcmp(colon ? colon + 1 : name, local) == 0)
            return a.value();
    }
    return "";
}

// Texts of a package escape characters XML cannot hold as _xHHHH_.
QString unescapeOoxml(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == u'_' && i + 6 < s.size() && s.at(i + 1) == u'x' && s.at(i + 6) == u'_') {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s.at(i);
    }
    return out;
}

// The text of a string item: its own <t> or the <t> of each run, phonetic runs left out.
QString itemText(const pugi::xml_node& si)
{
    QString out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (is(c, "t"))
            out += QString::fromUtf8(c.child_value());
        else if (is(c, "r"))
            out += QString::fromUtf8(child(c, "t").child_value());
    }
    return unescapeOoxml(out);
}

// How many start tags of that local name the bytes hold (counted before a document is built,
// which costs far more memory per element than its text; tags inside comments count too).
qint64 countStartTags(const QByteArray& bytes, const char* local)
{
    const size_t len = std::strlen(local);
    qint64 n = 0;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr) {
        ++p;
        const char* name = p;
        while (p < end && *p != '>' && *p != '/' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            ++p;
        const char* colon = static_cast<const char*>(std::memchr(name, ':', size_t(p - name)));
        const char* ln = colon ? colon + 1 : name;
        if (size_t(p - ln) == len && std::memcmp(ln, local, len) == 0)
            ++n;
    }
    return n;
}

bool parseXml(pugi::xml_document& doc, QByteArray& bytes, const QString& part, Failure& fail, const QString& file)
{
    const pugi::xml_parse_result r =
        doc.load_buffer_inplace(bytes.data(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!r) {
        fail = damaged(file, QStringLiteral("%1: %2").arg(part, QString::fromUtf8(r.description())));
        return false;
    }
    return true;
}

// Relationship targets of a part: id -> (type, target resolved against the part's folder).
struct Rel {
    QString type;
    QString target;
};

QString resolve(const QString& base, const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = base.isEmpty() ? QStringList() : base.split(u'/');
    for (const QString& p : target.split(u'/')) {
        if (p == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != u"." && !p.isEmpty()) {
            parts.append(p);
        }
    }
    return parts.join(u'/');
}

QHash<QString, Rel> readRels(const Zip& zip, const QString& part, Failure& fail, const QString& file, bool& ok)
{
    QHash<QString, Rel> out;
    ok = true;
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : part.left(slash);
    const QString relsName = (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") +
                             part.mid(slash + 1) + QStringLiteral(".rels");
    QByteArray bytes;
    if (!zip.read(relsName, bytes, fail, file)) {
        ok = fail.code == TWorkbookError::None;
        return out;
    }
    pugi::xml_document doc;
    if (!parseXml(doc, bytes, relsName, fail, file)) {
        ok = false;
        return out;
    }
    for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element || !is(r, "Relationship"))
            continue;
        if (QString::fromUtf8(attr(r, "TargetMode")) == u"External")
            continue;
        out.insert(QString::fromUtf8(attr(r, "Id")),
                   {QString::fromUtf8(attr(r, "Type")), resolve(folder, QString::fromUtf8(attr(r, "Target")))});
    }
    return out;
}

// The value of a date cell, ISO 8601 as a package writes it ("1956-04-22",
// "1956-04-22T08:30:00.000Z", "08:30:00"): the date and time as written, a zone designator left
// aside as a spreadsheet program leaves it; a time alone is that part of day 0.
bool isoCellDate(const char* value, TDateTime& out)
{
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4}-\\d{1,2}-\\d{1,2})?(?:(?:^|[T ])(\\d{1,2}:\\d{2}(?::\\d{2})?)(?:\\.(\\d+))?(?:Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const QRegularExpressionMatch m = iso.match(QString::fromLatin1(value).trimmed());
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(2) == 0))
        return false;
    QString text = m.capturedLength(1) > 0 ? m.captured(1) : QStringLiteral("1899-12-30");
    if (m.capturedLength(2) > 0) {
        text += u' ' + m.captured(2);
        if (m.capturedLength(3) > 0)
            text += u'.' + m.captured(3).left(3);
    }
    return TryIsoToDateTime(text, out);
}

int columnOf(const char* ref, int& row)
{
    int col = 0;
    const char* p = ref;
    while (*p >= 'A' && *p <= 'Z') {
        col = col * 26 + (*p - 'A' + 1);
        if (col > kMaxColumns)
            return -1;
        ++p;
    }
    row = 0;
    while (*p >= '0' && *p <= '9') {
        row = row * 10 + (*p - '0');
        if (row > kMaxRows)
            return -1;
        ++p;
    }
    return *p == 0 ? col : -1;
}

// A large sheet is parsed a slice of about this many bytes at a time, so that no document of the
// whole sheet is built: its nodes would take several times the part's own size.
constexpr qsizetype kSheetSlice = 1 << 20;

// The next tag "<name" or "</name" (closing) of local name `local`, any prefix, at or after
// `from`; -1 when there is none.
qsizetype nextTag(const QByteArray& b, qsizetype from, const char* local, bool closing)
{
    const size_t len = std::strlen(local);
    const char* const begin = b.constData();
    const char* const end = begin + b.size();
    for (const char* p = begin + qMax<qsizetype>(from, 0);
         (p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr; ++p) {
        const char* n = p + 1;
        if (closing) {
            if (n >= end || *n != '/')
                continue;
            ++n;
        }
        const char* q = n;
        while (q < end && *q != '>' && *q != '/' && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n' && *q != ':')
            ++q;
        if (q < end && *q == ':')
            n = ++q;
        while (q < end && *q != '>' && *q != '/' && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n')
            ++q;
        if (q < end && size_t(q - n) == len && std::memcmp(n, local, len) == 0)
            return p - begin;
    }
    return -1;
}

// Where the contents of a sheet's <sheetData> element lie: from the end of its first start tag to
// the start of the last end tag. Not found when the part is laid out otherwise (no sheetData, an
// empty one): such a part is parsed whole.
struct SheetDataSpan {
    bool found = false;
    qsizetype begin = 0, end = 0;
};

SheetDataSpan sheetDataSpan(const QByteArray& b)
{
    SheetDataSpan s;
    const qsizetype open = nextTag(b, 0, "sheetData", false);   // near the part's start
    if (open < 0)
        return s;
    const qsizetype gt = b.indexOf('>', open);
    if (gt < 0 || b.at(gt - 1) == '/')
        return s;
    // its end tag, near the part's end: "</sheetData>" or "</prefix:sheetData>"
    qsizetype close = b.lastIndexOf("sheetData>");
    if (close <= gt)
        return s;
    if (b.at(close - 1) == ':') {
        --close;
        while (close > gt && b.at(close - 1) != '<' && b.at(close - 1) != '/' && b.at(close - 1) != '>')
            --close;
    }
    if (close < gt + 3 || b.at(close - 1) != '/' || b.at(close - 2) != '<')
        return s;
    close -= 2;
    s.found = true;
    s.begin = gt + 1;
    s.end = close;
    return s;
}

bool readXlsx(const QString& file, TWorkbookSheet& sheet, const TWorkbookReadOptions& opt, Failure& fail)
{
    Zip zip(file);
    if (!zip.isOpen()) {
        fail = damaged(file);
        return false;
    }
    // the workbook part, from the package relationships
    bool ok = true;
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const auto pkgRels = readRels(zip, QString(), fail, file, ok);
    if (!ok)
        return false;
    for (const Rel& r : pkgRels)
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = r.target;
    QByteArray wbBytes;
    if (!zip.read(workbookPart, wbBytes, fail, file)) {
        if (fail.code == TWorkbookError::None)
            fail = {TWorkbookError::NotWorkbook,
                    QStringLiteral("文件[%1]不是有效的Excel工作簿。").arg(shortName(file))};
        return false;
    }
    pugi::xml_document wb;
    if (!parseXml(wb, wbBytes, workbookPart, fail, file))
        return false;
    const auto wbRels = readRels(zip, workbookPart, fail, file, ok);
    if (!ok)
        return false;
    const pugi::xml_node wbRoot = wb.document_element();
    const auto flag = [&](const char* element, const char* name) {
        const QString v = QString::fromUtf8(attr(child(wbRoot, element), name)).toLower();
        return v == u"1" || v == u"true";
    };
    const bool date1904 = flag("workbookPr", "date1904");
    // a workbook to be calculated when it is opened: its formulas' stored numbers 0 are placeholders
    const bool placeholders = flag("calcPr", "fullCalcOnLoad");
    QString sheetPart;
    for (pugi::xml_node s = child(child(wbRoot, "sheets"), "sheet"); s; s = s.next_sibling()) {
        if (s.type() != pugi::node_element || !is(s, "sheet"))
            continue;
        const Rel rel = wbRels.value(QString::fromUtf8(attr(s, "id")));
        if (!rel.type.endsWith(QLatin1String("/worksheet")))
            continue;
        sheetPart = rel.target;
        sheet.name = QString::fromUtf8(attr(s, "name"));
        break;
    }
    if (sheetPart.isEmpty() || !zip.has(sheetPart)) {
        fail = {TWorkbookError::NoSheet, QStringLiteral("Excel文件[%1]中没有工作表。").arg(shortName(file))};
        return false;
    }

    // A part named by a relationship; `found` is false when the package lacks it. Shared strings
    // beyond the cell limit could never all be used and are refused before the document is built.
    auto loadPart = [&](const QString& part, QByteArray& bytes, pugi::xml_document& doc, bool& found,
                        bool sharedStrings) {
        found = zip.read(part, bytes, fail, file);
        if (!found)
            return fail.code == TWorkbookError::None;
        if (sharedStrings && countStartTags(bytes, "si") > kMaxCells) {
            fail = damaged(file, QStringLiteral("共享字符串超过%1个").arg(kMaxCells));
            return false;
        }
        return parseXml(doc, bytes, part, fail, file);
    };

    // shared strings and number formats
    QStringList shared;
    QList<QString> xfFormats;   // format code of each cell style
    for (const Rel& r : wbRels) {
        const bool isShared = r.type.endsWith(QLatin1String("/sharedStrings"));
        if (!isShared && !r.type.endsWith(QLatin1String("/styles")))
            continue;
        QByteArray bytes;
        pugi::xml_document doc;
        bool found = false;
        if (!loadPart(r.target, bytes, doc, found, isShared))
            return false;
        if (!found)
            continue;
        if (isShared) {
            for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling())
                if (si.type() == pugi::node_element && is(si, "si"))
                    shared.append(itemText(si));
        } else {
            const pugi::xml_node root = doc.document_element();
            QHash<int, QString> custom;
            for (pugi::xml_node f = child(child(root, "numFmts"), "numFmt"); f; f = f.next_sibling())
                if (f.type() == pugi::node_element && is(f, "numFmt"))
                    custom.insert(std::atoi(attr(f, "numFmtId")), QString::fromUtf8(attr(f, "formatCode")));
            for (pugi::xml_node x = child(child(root, "cellXfs"), "xf"); x; x = x.next_sibling()) {
                if (x.type() != pugi::node_element || !is(x, "xf"))
                    continue;
                const int id = std::atoi(attr(x, "numFmtId"));
                xfFormats.append(custom.contains(id) ? custom.value(id) : BuiltinExcelFormat(id));
            }
        }
    }

    // the styles whose format shows dates or times (in any of its sections)
    QList<bool> xfDates;
    xfDates.reserve(xfFormats.size());
    for (const QString& f : xfFormats)
        xfDates.append(!f.isEmpty() && (!ExcelDateText(1, f, date1904).isNull() || !ExcelDateText(0, f, date1904).isNull()));

    QByteArray sheetBytes;
    if (!zip.read(sheetPart, sheetBytes, fail, file))
        return false;
    std::vector<RawCell> cells;
    int rowNo = 0;
    // The cells of the rows from `first` on, appended to `cells`.
    const auto takeRows = [&](pugi::xml_node first) {
        for (pugi::xml_node r = first; r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element || !is(r, "row"))
                continue;
            const char* rAttr = attr(r, "r");
            rowNo = *rAttr ? std::atoi(rAttr) : rowNo + 1;
            if (rowNo < 1 || rowNo > kMaxRows) {
                fail = damaged(file, QStringLiteral("行号%1").arg(rowNo));
                return false;
            }
            int colNo = 0;
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || !is(c, "c"))
                    continue;
                const char* ref = attr(c, "r");
                if (*ref) {
                    int refRow = 0;
                    colNo = columnOf(ref, refRow);
                    if (colNo < 1 || refRow != rowNo) {
                        fail = damaged(file, QStringLiteral("单元格%1").arg(QString::fromUtf8(ref)));
                        return false;
                    }
                } else if (++colNo > kMaxColumns) {
                    fail = damaged(file);
                    return false;
                }
                const char* type = attr(c, "t");
                auto typeIs = [type](const char* t) { return std::strcmp(type, t) == 0; };
                const pugi::xml_node v = child(c, "v");
                const bool formula = bool(child(c, "f"));
                // a formula reads as its stored result; one saved without a result has none to
                // take (nor has a library's placeholder, told below)
                if (formula && (!v || (!typeIs("str") && !*v.child_value()))) {
                    cells.push_back({rowNo, colNo, TWorkbookCellKind::Uncalculated, QString()});
                    continue;
                }
                QString text;
                TWorkbookCellKind kind = TWorkbookCellKind::Text;
                double num = 0;
                if (typeIs("s")) {
                    if (!v)
                        continue;
                    char* end = nullptr;
                    const char* digits = v.child_value();
                    const long idx = std::strtol(digits, &end, 10);
                    if (end == digits || *end || idx < 0 || idx >= shared.size()) {
                        fail = damaged(file, QStringLiteral("共享字符串%1").arg(QString::fromUtf8(digits)));
                        return false;
                    }
                    text = shared.at(idx);
                } else if (typeIs("inlineStr")) {
                    text = itemText(child(c, "is"));
                } else if (typeIs("str")) {
                    text = unescapeOoxml(QString::fromUtf8(v.child_value()));
                } else if (typeIs("e")) {
                    kind = formula ? TWorkbookCellKind::FormulaError : TWorkbookCellKind::Error;
                    text = QString::fromUtf8(v.child_value());
                } else if (typeIs("b")) {
                    if (!v)
                        continue;
                    kind = TWorkbookCellKind::Boolean;
                    text = std::strcmp(v.child_value(), "0") == 0 ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
                } else {
                    if (!v || !*v.child_value())
                        continue;
                    const int style = std::atoi(attr(c, "s"));
                    const QString fmt = style >= 0 && style < xfFormats.size() ? xfFormats.at(style) : QString();
                    const bool dateStyle = style >= 0 && style < xfDates.size() && xfDates.at(style);
                    if (typeIs("d")) {
                        TDateTime t = 0;
                        if (!isoCellDate(v.child_value(), t)) {
                            fail = damaged(file, QStringLiteral("日期%1").arg(QString::fromUtf8(v.child_value())));
                            return false;
                        }
                        // the serial day: in the 1900 system day 60 is the 29th of February 1900
                        // that never was; a time alone is a part of day 0
                        num = t >= 0 && t < 1 ? t : date1904 ? t - 1462 : t < 61 ? t - 1 : t;
                        kind = TWorkbookCellKind::Date;
                        // a date cell is a date whatever its format; shown as one where it shows none
                        if (dateStyle)
                            text = ExcelDateText(num, fmt, date1904);
                        if (text.isNull())
                            text = ExcelDateText(num, num == std::floor(num) ? QStringLiteral("yyyy-mm-dd")
                                                     : num < 1 && num >= 0 ? QStringLiteral("hh:mm:ss")
                                                     : QStringLiteral("yyyy-mm-dd hh:mm:ss"), date1904);
                    } else {
                        char* end = nullptr;
                        num = std::strtod(v.child_value(), &end);
                        if (!end || *end) {
                            fail = damaged(file, QStringLiteral("数值%1").arg(QString::fromUtf8(v.child_value())));
                            return false;
                        }
                        kind = TWorkbookCellKind::Number;
                        if (fmt == u"@") {
                            text = FormatExcelNumber(num, QString(), date1904);
                        } else {
                            // dates and times in one form whatever their format, as from an .xls
                            if (dateStyle)
                                text = ExcelDateText(num, fmt, date1904);
                            if (text.isNull())
                                text = FormatExcelNumber(num, fmt, date1904);
                            else
                                kind = TWorkbookCellKind::Date;
                        }
                        // The number 0 is what libraries store for every formula they write without
                        // calculating it, and they ask for the workbook to be calculated on
                        // opening: there it is no result. (A spreadsheet program drops that
                        // request when it saves the results it calculated.)
                        if (formula && placeholders && std::strcmp(v.child_value(), "0") == 0)
                            kind = TWorkbookCellKind::Uncalculated;
                    }
                }
                cells.push_back({rowNo, colNo, kind, std::move(text), num});
            }
        }
        return true;
    };
    // The whole part as one document: a part laid out otherwise, or one whose slices do not parse
    // (a comment or CDATA across a cut, a second sheetData), read from the package again, since
    // its slices were parsed where they lay.
    const auto readWhole = [&](bool again) {
        if (again) {
            cells.clear();
            rowNo = 0;
            sheetBytes.clear();
            if (!zip.read(sheetPart, sheetBytes, fail, file))
                return false;
        }
        pugi::xml_document doc;
        return parseXml(doc, sheetBytes, sheetPart, fail, file) &&
               takeRows(child(child(doc.document_element(), "sheetData"), "row"));
    };
    const SheetDataSpan span = sheetDataSpan(sheetBytes);
    // The part around the rows must parse on its own, as it does when the part is read whole.
    const bool sliced = span.found && [&] {
        QByteArray outer = sheetBytes.left(span.begin) + sheetBytes.mid(span.end);
        pugi::xml_document doc;
        return bool(doc.load_buffer_inplace(outer.data(), size_t(outer.size()), pugi::parse_default));
    }();
    if (!sliced)
        return readWhole(false) && buildSheet(cells, opt, sheet, fail, file);
    // the rows a slice at a time: each slice is whole <row> elements, parsed where it lies
    for (qsizetype pos = span.begin; pos < span.end;) {
        qsizetype cut = pos + kSheetSlice;
        cut = cut >= span.end ? span.end : nextTag(sheetBytes, cut, "row", false);
        if (cut < 0 || cut > span.end)
            cut = span.end;
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(sheetBytes.data() + pos, size_t(cut - pos),
                                     pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment))
            return readWhole(true) && buildSheet(cells, opt, sheet, fail, file);
        if (!takeRows(doc.first_child()))
            return false;
        pos = cut;
    }
    return buildSheet(cells, opt, sheet, fail, file);
}

// ----------------------------------------------------------------------------- .xls

QString freexlErrorText(int rc)
{
    return QStringLiteral("错误码%1").arg(rc);
}

// An .xlsx saved with a password is a compound file like an .xls, holding the stream
// "EncryptedPackage" (its directory name is written in UTF-16).
bool isEncryptedPackage(const QByteArray& bytes)
{
    static const QByteArray kName = [] {
        QByteArray b;
        for (char c : QByteArray("EncryptedPackage")) {
            b += c;
            b += '\0';
        }
        return b;
    }();
    return bytes.contains(kName);
}

// The first sheet as FreeXL reads it from `bytes`, the cells `own` holds taking the place of
// FreeXL's. False with `fail` set when the file is not to be read at all (a password, too many
// cells), or with `fail` unset and FreeXL's error code when FreeXL could not read it.
bool readWithFreexl(const QByteArray& bytes, TXlsSheetCells& own, TWorkbookSheet& sheet, std::vector<RawCell>& cells,
                    Failure& fail, int& error, const QString& file)
{
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/xls-XXXXXX.xls"));
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
        fail = damaged(file, copy.errorString());
        return false;
    }
    const void* h = nullptr;
    int rc = freexl_open(QFile::encodeName(copy.fileName()).constData(), &h);
    // (FreeXL may also answer a file it gave up on with no error and no handle)
    if (rc != FREEXL_OK || !h) {
        if (h)
            freexl_close(h);
        error = rc;
        return false;
    }
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{h};

    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        fail = locked(file);
        return false;
    }
    unsigned int count = 0;
    if ((rc = freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count)) != FREEXL_OK || count == 0) {
        error = rc;
        return false;
    }
    if ((rc = freexl_select_active_worksheet(h, 0)) != FREEXL_OK) {
        error = rc;
        return false;
    }
    const char* name = nullptr;
    if (freexl_get_worksheet_name(h, 0, &name) == FREEXL_OK && name)
        sheet.name = QString::fromUtf8(name);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if ((rc = freexl_worksheet_dimensions(h, &rows, &cols)) != FREEXL_OK) {
        error = rc;
        return false;
    }
    if (qint64(rows) * cols > kMaxCells) {
        fail = {TWorkbookError::TooLarge, QStringLiteral("Excel文件[%1]的数据区域过大，无法读取。").arg(shortName(file))};
        return false;
    }
    auto next = own.cells.begin();   // in sheet order, as the loop goes
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            while (next != own.cells.end() && (unsigned(next->row) < r || (unsigned(next->row) == r && next->column < c)))
                ++next;
            if (next != own.cells.end() && unsigned(next->row) == r && next->column == c) {
                cells.push_back({int(r) + 1, int(c) + 1, next->kind, std::move(next->text), next->number});
                ++next;
                continue;
            }
            FreeXL_CellValue v;
            if ((rc = freexl_get_cell_value(h, r, c, &v)) != FREEXL_OK) {
                error = rc;
                cells.clear();
                sheet.name.clear();
                return false;
            }
            switch (v.type) {
            case FREEXL_CELL_INT:
                cells.push_back({int(r) + 1, int(c) + 1, TWorkbookCellKind::Number, QString::number(v.value.int_value),
                                 double(v.value.int_value)});
                break;
            case FREEXL_CELL_DOUBLE:
                cells.push_back({int(r) + 1, int(c) + 1, TWorkbookCellKind::Number,
                                 FormatExcelNumber(v.value.double_value, QString()), v.value.double_value});
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cells.push_back({int(r) + 1, int(c) + 1, TWorkbookCellKind::Text, QString::fromUtf8(v.value.text_value)});
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cells.push_back({int(r) + 1, int(c) + 1, TWorkbookCellKind::Date, QString::fromUtf8(v.value.text_value)});
                break;
            default:
                break;
            }
        }
    }
    return true;
}

bool readXls(const QString& file, TWorkbookSheet& sheet, const TWorkbookReadOptions& opt, Failure& fail)
{
    // FreeXL trusts the file's structure: it reads only a copy whose structure was checked
    // first, so that the file cannot change between the check and the reading
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        fail = damaged(file, in.errorString());
        return false;
    }
    if (in.size() > kMaxWorkbookBytes) {
        fail = damaged(file, QStringLiteral("超过%1MB").arg(kMaxWorkbookBytes / (1024 * 1024)));
        return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    QString reason;
    switch (CheckXlsStructure(bytes, reason)) {
    case TXlsCheck::Sound:
        break;
    case TXlsCheck::Encrypted:
        fail = locked(file);
        return false;
    case TXlsCheck::Damaged:
        fail = isEncryptedPackage(bytes) ? locked(file) : damaged(file, reason);
        return false;
    }
    // FreeXL gives formula cells no value and error constants as 1: those cells are read here
    TXlsSheetCells own;
    if (ReadXlsCellValues(bytes, false, own, reason) != TXlsValues::Read) {
        fail = damaged(file, reason);
        return false;
    }
    std::vector<RawCell> cells;
    int freexlError = FREEXL_OK;
    if (readWithFreexl(bytes, own, sheet, cells, fail, freexlError, file))
        return buildSheet(cells, opt, sheet, fail, file);
    if (fail.code != TWorkbookError::None)
        return false;
    // A file FreeXL cannot open, though its structure is sound (some writers lay out the
    // compound file in ways FreeXL does not follow): every cell is read from the workbook stream.
    TXlsSheetCells all;
    if (ReadXlsCellValues(bytes, true, all, reason) != TXlsValues::Read) {
        fail = damaged(file, reason.isEmpty() ? freexlErrorText(freexlError) : reason);
        return false;
    }
    if (!all.sheetFound) {
        fail = Failure{TWorkbookError::NoSheet, QStringLiteral("Excel文件[%1]中没有工作表。").arg(shortName(file))};
        return false;
    }
    sheet = TWorkbookSheet();
    sheet.name = all.name;
    cells.clear();
    cells.reserve(all.cells.size());
    for (TXlsCellValue& c : all.cells) {
        if (qint64(c.row) >= kMaxRows || c.column >= kMaxColumns) {
            fail = damaged(file, QStringLiteral("单元格%1%2").arg(ExcelColumnName(c.column + 1)).arg(c.row + 1));
            return false;
        }
        cells.push_back({c.row + 1, c.column + 1, c.kind, std::move(c.text), c.number});
    }
    return buildSheet(cells, opt, sheet, fail, file);
}

// ----------------------------------------------------------------------------- text

// Whether a character may stand in text as people save it: no control characters but tab,
// line ends, form feed and the old end mark, no DEL.
bool isTextChar(char16_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r' || c == 0x0C || c == 0x1A;
    return c != 0x7F && c != 0xFFFE && c != 0xFFFF;
}

// Text as people save it: a valid UTF-8, UTF-16 (with or without its byte-order mark) or
// GBK/GB18030 form of characters isTextChar allows. A binary file renamed like a workbook fails
// here. `head` is the start of the file only, so a character may be cut off at its end.
bool looksLikeText(const QByteArray& head)
{
    const TTextEncoding enc = DetectTextEncoding(head, true);
    if (enc == TTextEncoding::Utf16LE || enc == TTextEncoding::Utf16BE) {
        QStringDecoder dec(enc == TTextEncoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = dec.decode(QByteArrayView(head).sliced(TextBomLength(head)));
        return !dec.hasError() && std::all_of(text.begin(), text.end(), [](QChar c) { return isTextChar(c.unicode()); });
    }
    for (const char ch : head) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0xFF || (b < 0x80 && !isTextChar(b)))
            return false;
    }
    if (enc == TTextEncoding::Utf8)
        return true;
    QStringDecoder dec("GB18030");
    const QString text = dec.decode(head);
    Q_UNUSED(text);
    return dec.isValid() && !dec.hasError();
}


// A name that promises an Office Open XML workbook (a zip package).
bool isZipWorkbookName(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm");
}

bool readText(const QString& file, TWorkbookSheet& sheet, const TWorkbookReadOptions& opt, Failure& fail)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        fail = damaged(file, f.errorString());
        return false;
    }
    if (f.size() > kMaxWorkbookBytes) {
        fail = {TWorkbookError::TooLarge, QStringLiteral("文件[%1]过大，无法读取。").arg(shortName(file))};
        return false;
    }
    // the encoding comes from the bytes (byte-order mark, valid UTF-8, else GBK/GB18030); a
    // quoted field reads without its quotes
    std::vector<RawCell> cells;
    int row = 0;
    for (const QString& line : TextFileLines(f.readAll())) {
        ++row;
        const QStringList fields = SplitTextFields(line);
        int col = 0;
        for (QStringView field : fields) {
            ++col;
            if (!field.isEmpty())
                cells.push_back({row, col, TWorkbookCellKind::Text, field.toString()});
        }
    }
    sheet.name = QFileInfo(file).completeBaseName();
    return buildSheet(cells, opt, sheet, fail, file);
}

}  // namespace

TWorkbookKind DetectWorkbookKind(const QString& file)
{
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        return TWorkbookKind::Unknown;
    const QByteArray head = f.read(64 * 1024);
    if (head.startsWith("PK\x03\x04"))
        return TWorkbookKind::Xlsx;
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return TWorkbookKind::Xls;
    if (!looksLikeText(head))
        return TWorkbookKind::Unknown;
    const QByteArray start = head.trimmed().left(64).toLower();
    if (start.startsWith("<"))   // markup (a web page or an XML sheet) is no workbook we read
        return TWorkbookKind::Unknown;
    return TWorkbookKind::Text;
}

bool ReadWorkbookFirstSheet(const QString& file, TWorkbookSheet& sheet, QString& err,
                            const TWorkbookReadOptions& options, TWorkbookError* code)
{
    sheet = TWorkbookSheet();
    err.clear();
    Failure fail{TWorkbookError::None, QString()};
    bool ok = false;
    if (!QFileInfo(file).isFile()) {
        fail = {TWorkbookError::FileMissing, QStringLiteral("文件[%1]不存在！").arg(file)};
    } else {
        switch (DetectWorkbookKind(file)) {
        case TWorkbookKind::Xlsx:
            ok = readXlsx(file, sheet, options, fail);
            break;
        case TWorkbookKind::Xls:
            ok = readXls(file, sheet, options, fail);
            break;
        case TWorkbookKind::Text:
            // An .xlsx is always a zip package: text under that name is a mistaken file, not
            // an export (text exports named .xls are common and read as text).
            if (isZipWorkbookName(file)) {
                fail = {TWorkbookError::NotWorkbook,
                        QStringLiteral("文件[%1]不是有效的Excel工作簿：其内容是文本。请在Excel中另存为工作簿，"
                                       "或将扩展名改为.txt后按文本文件导入。")
                            .arg(shortName(file))};
                break;
            }
            ok = readText(file, sheet, options, fail);
            break;
        case TWorkbookKind::Unknown:
            fail = {TWorkbookError::NotWorkbook, QStringLiteral("文件[%1]不是有效的Excel工作簿。").arg(shortName(file))};
            break;
        }
    }
    if (!ok) {
        sheet = TWorkbookSheet();
        err = fail.message.isEmpty() ? damaged(file).message : fail.message;
        if (fail.code == TWorkbookError::None)
            fail.code = TWorkbookError::Damaged;
    }
    if (code)
        *code = ok ? TWorkbookError::None : fail.code;
    return ok;
}

bool TakeWorkbookCell(const TWorkbookSheet& sheet, int row, int column, const QString& digits, const QString& file,
                      QString& text, QString& problem)
{
    problem.clear();
    text = row >= 0 && row < sheet.rows.size() ? sheet.rows[row].value(column) : QString();
    const auto refuse = [&](const QString& what) {
        const int sheetRow = sheet.firstRow + row, sheetColumn = sheet.firstColumn + column;
        problem = QStringLiteral("Excel文件[%1]").arg(shortName(file)) +
                  QStringLiteral("第%1行第%2列（%3）")
                      .arg(sheetRow)
                      .arg(sheetColumn)
                      .arg(ExcelColumnName(sheetColumn) + QString::number(sheetRow)) +
                  what + QStringLiteral("。");
        return false;
    };
    switch (sheet.kind(row, column)) {
    case TWorkbookCellKind::Error:
        return refuse(QStringLiteral("的值为错误值%1，无法读取").arg(text));
    case TWorkbookCellKind::FormulaError:
        return refuse(QStringLiteral("的公式结果为错误值%1，无法读取").arg(text));
    case TWorkbookCellKind::Uncalculated:
        return refuse(QStringLiteral("的公式未经计算，请用电子表格程序打开并保存后再导入"));
    case TWorkbookCellKind::Number:
        if (!digits.isEmpty()) {
            // a spreadsheet program keeps 15 significant digits of a number: a longer one has
            // lost the rest, whatever its format shows
            const double v = sheet.number(row, column);
            if (!std::isfinite(v) || std::fabs(v) >= 1e15)
                return refuse(QStringLiteral("的%1以数值保存，已丢失位数，请将该列设为文本格式后重新输入").arg(digits));
            if (v == std::floor(v))
                text = QString::number(qint64(v));
        }
        return true;
    default:
        return true;
    }
}

bool ReadWorkbookFirstSheet(const QString& file, QList<QStringList>& rows, QString& err)
{
    TWorkbookSheet sheet;
    rows.clear();
    if (!ReadWorkbookFirstSheet(file, sheet, err))
        return false;
    rows = std::move(sheet.rows);
    return true;
}
