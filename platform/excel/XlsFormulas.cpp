// The cells of an .xls workbook's first sheet: the workbook stream is taken out of the compound
// file by libgsf, and its BIFF records are walked here.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include "XlsFormulas.h"

#include "ExcelBook.h"
#include "f_Encoding.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

quint16 u16(const char* p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 u32(const char* p) { return quint32(u16(p)) | quint32(u16(p + 2)) << 16; }

double f64(const char* p)
{
    quint64 bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | quint8(p[i]);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// ----------------------------------------------------------------------------- the stream

template <typename T>
struct Unref {
    T* p = nullptr;
    ~Unref()
    {
        if (p)
            g_object_unref(p);
    }
};

// The bytes of the stream "Workbook" (or "Book", as BIFF5 names it), found ignoring letter case.
bool workbookStream(const QByteArray& file, QByteArray& out, QString& problem)
{
    static const bool initialised = (gsf_init(), true);   // once, whichever thread reads first
    (void)initialised;
    Unref<GsfInput> input{gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()),
                                               gsf_off_t(file.size()), FALSE)};
    GError* error = nullptr;
    Unref<GsfInfile> ole{input.p ? gsf_infile_msole_new(input.p, &error) : nullptr};
    if (!ole.p) {
        problem = error ? QString::fromUtf8(error->message) : QStringLiteral("无法打开复合文档");
        if (error)
            g_error_free(error);
        return false;
    }
    for (const char* wanted : {"Workbook", "Book"}) {
        const int n = gsf_infile_num_children(ole.p);
        for (int i = 0; i < n; ++i) {
            const char* name = gsf_infile_name_by_index(ole.p, i);
            if (!name || g_ascii_strcasecmp(name, wanted) != 0)
                continue;
            Unref<GsfInput> stream{gsf_infile_child_by_index(ole.p, i)};
            if (!stream.p)
                break;
            const gsf_off_t size = gsf_input_size(stream.p);
            if (size < 0 || size > gsf_off_t(file.size())) {
                problem = QStringLiteral("工作簿数据流的长度不正确");
                return false;
            }
            out.resize(qsizetype(size));
            if (size > 0 && !gsf_input_read(stream.p, size_t(size), reinterpret_cast<guint8*>(out.data()))) {
                problem = QStringLiteral("无法读取工作簿数据流");
                return false;
            }
            return true;
        }
    }
    problem = QStringLiteral("没有工作簿数据流");
    return false;
}

// ----------------------------------------------------------------------------- records

struct Record {
    quint16 type = 0;
    quint16 len = 0;
    const char* data = nullptr;
};

class Records {
public:
    Records(const QByteArray& s, qint64 from) : s_(s), pos_(from) {}
    bool next(Record& r)
    {
        if (pos_ < 0 || pos_ + 4 > s_.size())
            return false;
        const char* h = s_.constData() + pos_;
        r.type = u16(h);
        r.len = u16(h + 2);
        if (pos_ + 4 + r.len > s_.size())
            return false;
        r.data = h + 4;
        pos_ += 4 + r.len;
        return true;
    }
    // The type of the record after the one last read (0 at the end).
    quint16 peekType() const { return pos_ + 4 <= s_.size() ? u16(s_.constData() + pos_) : 0; }

private:
    const QByteArray& s_;
    qint64 pos_;
};

enum : quint16 {
    kBof = 0x0809, kBof4 = 0x0409, kBof3 = 0x0209, kEof = 0x000A, kContinue = 0x003C,
    kDateMode = 0x0022, kCodePage = 0x0042, kFormat = 0x041E, kXf = 0x00E0, kBoundSheet = 0x0085,
    kFormula = 0x0006, kFormula3 = 0x0206, kFormula4 = 0x0406, kString = 0x0207, kBoolErr = 0x0205,
    kNumber = 0x0203, kRk = 0x027E, kLabel = 0x0204, kLabelSst = 0x00FD, kBlank = 0x0201,
    kMulRk = 0x00BD, kMulBlank = 0x00BE, kRString = 0x00D6, kSst = 0x00FC, kRecalcId = 0x01C1,
};

bool isCellRecord(quint16 t)
{
    switch (t) {
    case kFormula: case kFormula3: case kFormula4: case kBoolErr: case kNumber: case kRk:
    case kLabel: case kLabelSst: case kBlank: case kMulRk: case kMulBlank: case kRString:
        return true;
    default:
        return false;
    }
}

QString errorCode(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#错误%1").arg(code);
    }
}

// How FreeXL shows a number of a cell format: as a date, a date and time, a time, or a number.
enum class DateKind { None, Date, DateTime, Time };

// FreeXL's reading of a format code: the letters of dates and times wherever they stand.
DateKind kindOfFormat(const QString& code)
{
    int y = 0, m = 0, d = 0, h = 0, s = 0;
    for (const QChar c : code) {
        switch (c.toLatin1()) {
        case 'Y': case 'y': ++y; break;
        case 'M': case 'm': ++m; break;
        case 'D': case 'd': ++d; break;
        case 'H': case 'h': ++h; break;
        case 'S': case 's': ++s; break;
        default: break;
        }
    }
    if (y && m && d && h)
        return DateKind::DateTime;
    if ((y && m) || (m && d))
        return DateKind::Date;
    if ((h && m) || (m && s))
        return DateKind::Time;
    return DateKind::None;
}

// FreeXL's choice for a cell format: the built-in date and time formats by number, the others
// by their code.
DateKind kindOfXf(quint16 xf, const std::vector<quint16>& xfFormats, const QHash<quint16, DateKind>& formats)
{
    if (xf >= xfFormats.size())
        return DateKind::None;
    const quint16 f = xfFormats[xf];
    if (f >= 14 && f <= 17)
        return DateKind::Date;
    if ((f >= 18 && f <= 21) || (f >= 45 && f <= 47))
        return DateKind::Time;
    if (f == 22)
        return DateKind::DateTime;
    return formats.value(f, DateKind::None);
}

QString numberText(double v, DateKind kind, bool date1904)
{
    switch (kind) {
    case DateKind::Date:
        return FormatExcelNumber(std::floor(v), QStringLiteral("yyyy-mm-dd"), date1904);
    case DateKind::DateTime:
        return FormatExcelNumber(v, QStringLiteral("yyyy-mm-dd hh:mm:ss"), date1904);
    case DateKind::Time:
        return FormatExcelNumber(v - std::floor(v), QStringLiteral("hh:mm:ss"), date1904);
    case DateKind::None:
        break;
    }
    return FormatExcelNumber(v, QString());
}

// An RK value: a number in four bytes (an integer or the high half of a double, either perhaps
// a hundredth of it).
double rkValue(quint32 rk)
{
    double v;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

class Reader {
public:
    Reader(const QByteArray& stream, bool allCells, TXlsSheetCells& out) : s_(stream), all_(allCells), out_(out) {}

    // False when the stream is unsound.
    bool read(QString& problem)
    {
        Records rec(s_, 0);
        Record r;
        if (!rec.next(r) || r.len < 2) {
            problem = QStringLiteral("数据流为空");
            return false;
        }
        if (r.type == kBof4 || r.type == kBof3) {
            if (all_) {   // its cells are FreeXL's to read
                problem = QStringLiteral("Excel 4.0或更早的格式，请在Excel中另存为Excel 97-2003或更新的格式");
                return false;
            }
            out_.sheetFound = true;
            readOldSheet(rec);   // a BIFF3 or BIFF4 file: one sheet, no globals
            return true;
        }
        if (r.type != kBof) {
            problem = QStringLiteral("数据流不以BOF记录开始");
            return false;
        }
        biff8_ = u16(r.data) == 0x0600;
        qint64 sheetAt = -1;
        while (rec.next(r) && r.type != kEof) {
            const char* d = r.data;
            switch (r.type) {
            case kDateMode:
                if (r.len >= 2)
                    date1904_ = u16(d) == 1;
                break;
            case kCodePage:
                if (r.len >= 2)
                    codePage_ = u16(d);
                break;
            case kRecalcId:
                calculated_ = true;
                break;
            case kXf:
                if (r.len >= 4)
                    xfFormats_.push_back(u16(d + 2));
                break;
            case kFormat:
                if (r.len >= 3) {
                    const QString code = biff8_ ? unicodeText(d + 2, r.len - 2, nullptr) : byteText(d + 3, qMin<int>(quint8(d[2]), r.len - 3));
                    if (!formats_.contains(u16(d)))
                        formats_.insert(u16(d), kindOfFormat(code));
                }
                break;
            case kBoundSheet:
                if (sheetAt < 0 && r.len >= 8) {
                    sheetAt = u32(d);
                    const int chars = quint8(d[6]);
                    out_.name = biff8_ ? shortUnicodeText(d + 6, r.len - 6) : byteText(d + 7, qMin(chars, r.len - 7));
                }
                break;
            case kSst:
                if (all_)
                    readSst(r, rec);
                break;
            default:
                break;
            }
        }
        if (sheetAt < 0)
            return true;   // no sheet
        Records sheet(s_, sheetAt);
        if (!sheet.next(r) || r.type != kBof) {
            problem = QStringLiteral("工作表位置%1不正确").arg(sheetAt);
            return false;
        }
        out_.sheetFound = true;
        // every cell of the sheet is read only from a sheet that ends as it should
        if (!readSheet(sheet) && all_) {
            problem = badString_ >= 0 ? QStringLiteral("共享字符串%1不存在").arg(badString_) : QStringLiteral("工作表数据不完整");
            return false;
        }
        return true;
    }

private:
    // A text of BIFF8 (a character count, a flags byte, the characters in one or two bytes each)
    // from `len` bytes; a string whose characters run on into CONTINUE records takes them from
    // `more`, each with a flags byte of its own.
    QString unicodeText(const char* p, int len, Records* more) const
    {
        if (len < 3)
            return QString();
        return characters(u16(p), quint8(p[2]), p + 3, len - 3, more);
    }

    // A text of a sheet name: a one-byte character count, then a flags byte and the characters.
    QString shortUnicodeText(const char* p, int len) const
    {
        if (len < 2)
            return QString();
        return characters(quint8(p[0]), quint8(p[1]), p + 2, len - 2, nullptr);
    }

    QString characters(int chars, quint8 flags, const char* at, int left, Records* more) const
    {
        QString out;
        out.reserve(chars);
        for (;;) {
            const int width = (flags & 1) ? 2 : 1;
            const int here = qMin(chars, left / width);
            if (width == 2)
                for (int i = 0; i < here; ++i)
                    out += QChar(char16_t(u16(at + 2 * i)));
            else
                for (int i = 0; i < here; ++i)
                    out += QChar(char16_t(quint8(at[i])));
            chars -= here;
            if (chars == 0 || !more || more->peekType() != kContinue)
                break;
            Record c;
            if (!more->next(c) || c.len < 1)
                break;
            flags = quint8(c.data[0]);
            at = c.data + 1;
            left = c.len - 1;
        }
        return out;
    }

    // A text of BIFF5 and older in the workbook's code page.
    QString byteText(const char* p, int len) const
    {
        const QByteArray b(p, qMax(0, len));
        return codePage_ == 936 ? FromGBK(b) : QString::fromLatin1(b);
    }

    // The shared strings: the SST record and its CONTINUE records read as one run of bytes, in
    // which a string's characters that run on into the next record start with a flags byte.
    void readSst(const Record& first, Records& rec)
    {
        std::vector<Record> parts{first};
        while (rec.peekType() == kContinue) {
            Record c;
            if (!rec.next(c))
                break;
            parts.push_back(c);
        }
        size_t part = 0;
        int pos = 8;   // total and unique counts
        const auto left = [&] { return int(parts[part].len) - pos; };
        // moves on to the next record when this one is used up; false at the end of the table
        const auto ensure = [&] {
            while (part < parts.size() && left() <= 0) {
                ++part;
                pos = 0;
            }
            return part < parts.size();
        };
        const auto skip = [&](qint64 n) {
            while (n > 0 && ensure()) {
                const int here = int(qMin<qint64>(n, left()));
                pos += here;
                n -= here;
            }
        };
        const auto take16 = [&](quint16& v) {
            if (!ensure() || left() < 2)
                return false;
            v = u16(parts[part].data + pos);
            pos += 2;
            return true;
        };
        const quint32 unique = first.len >= 8 ? u32(first.data + 4) : 0;
        shared_.reserve(int(qMin<quint32>(unique, 1u << 20)));
        while (quint32(shared_.size()) < unique) {
            quint16 chars = 0;
            if (!take16(chars) || !ensure())
                break;
            quint8 flags = quint8(parts[part].data[pos++]);
            quint16 runs = 0;
            quint32 ext = 0;
            if ((flags & 8) && !take16(runs))
                break;
            if (flags & 4) {
                quint16 lo = 0, hi = 0;
                if (!take16(lo) || !take16(hi))
                    break;
                ext = quint32(lo) | quint32(hi) << 16;
            }
            QString text;
            text.reserve(chars);
            int remaining = chars;
            while (remaining > 0) {
                if (left() <= 0) {   // the characters go on in the next record, after a flags byte
                    if (++part >= parts.size() || parts[part].len < 1)
                        break;
                    flags = quint8(parts[part].data[0]);
                    pos = 1;
                }
                const int width = (flags & 1) ? 2 : 1;
                const int here = qMin(remaining, left() / width);
                if (here <= 0)
                    break;
                const char* at = parts[part].data + pos;
                for (int i = 0; i < here; ++i)
                    text += QChar(char16_t(width == 2 ? u16(at + 2 * i) : quint8(at[i])));
                pos += here * width;
                remaining -= here;
            }
            shared_.append(text);
            if (remaining > 0)
                break;
            skip(qint64(runs) * 4 + ext);
        }
    }

    void add(int row, int col, TWorkbookCellKind kind, QString text, double number = std::nan(""))
    {
        out_.cells.push_back({row, col, kind, std::move(text), number});
    }

    void addNumber(int row, int col, quint16 xf, double v)
    {
        const DateKind kind = kindOfXf(xf, xfFormats_, formats_);
        add(row, col, kind == DateKind::None ? TWorkbookCellKind::Number : TWorkbookCellKind::Date,
            numberText(v, kind, date1904_), v);
    }

    // False when the records end before the sheet's EOF.
    bool readSheet(Records& rec)
    {
        int depth = 1;   // charts embedded in the sheet bring BOF ... EOF of their own
        bool pending = false;   // a formula of a text result waits for its STRING record
        int pendingRow = 0, pendingCol = 0;
        Record r;
        while (depth > 0 && rec.next(r)) {
            if (r.type == kBof || r.type == kBof4 || r.type == kBof3) {
                ++depth;
                continue;
            }
            if (r.type == kEof) {
                --depth;
                continue;
            }
            if (depth != 1)
                continue;
            const char* d = r.data;
            if (pending && (isCellRecord(r.type) || r.type == kString)) {
                pending = false;
                if (r.type == kString) {
                    add(pendingRow, pendingCol, TWorkbookCellKind::Text,
                        biff8_ ? unicodeText(d, r.len, &rec) : byteText(d + 2, qMin<int>(r.len >= 2 ? u16(d) : 0, r.len - 2)));
                    continue;
                }
                add(pendingRow, pendingCol, TWorkbookCellKind::Uncalculated, QString());
            }
            switch (r.type) {
            case kFormula:
                if (r.len >= 14)
                    readFormula(d, pending, pendingRow, pendingCol);
                break;
            case kBoolErr:
                if (r.len >= 8) {
                    if (d[7])
                        add(u16(d), u16(d + 2), TWorkbookCellKind::Error, errorCode(quint8(d[6])));
                    else
                        add(u16(d), u16(d + 2), TWorkbookCellKind::Boolean, d[6] ? QStringLiteral("1") : QStringLiteral("0"));
                }
                break;
            case kNumber:
                if (all_ && r.len >= 14)
                    addNumber(u16(d), u16(d + 2), u16(d + 4), f64(d + 6));
                break;
            case kRk:
                if (all_ && r.len >= 10)
                    addNumber(u16(d), u16(d + 2), u16(d + 4), rkValue(u32(d + 6)));
                break;
            case kMulRk:
                if (all_ && r.len >= 6) {
                    const int row = u16(d), col = u16(d + 2);
                    for (int i = 0; 4 + 6 * (i + 1) <= r.len - 2; ++i)
                        addNumber(row, col + i, u16(d + 4 + 6 * i), rkValue(u32(d + 6 + 6 * i)));
                }
                break;
            case kLabel:
            case kRString:
                if (all_ && r.len >= 8) {
                    const QString text = biff8_ ? unicodeText(d + 6, r.len - 6, nullptr)
                                                : byteText(d + 8, qMin<int>(u16(d + 6), r.len - 8));
                    add(u16(d), u16(d + 2), TWorkbookCellKind::Text, text);
                }
                break;
            case kLabelSst:
                if (all_ && r.len >= 10) {
                    const quint32 i = u32(d + 6);
                    if (i >= quint32(shared_.size())) {   // a text that is not there: no cell to make up
                        badString_ = int(qMin<quint32>(i, 0x7FFFFFFF));
                        return false;
                    }
                    add(u16(d), u16(d + 2), TWorkbookCellKind::Text, shared_.at(int(i)));
                }
                break;
            default:
                break;
            }
        }
        if (pending)
            add(pendingRow, pendingCol, TWorkbookCellKind::Uncalculated, QString());
        return depth == 0;
    }

    void readFormula(const char* d, bool& pending, int& pendingRow, int& pendingCol)
    {
        const int row = u16(d), col = u16(d + 2);
        if (u16(d + 12) != 0xFFFF) {
            const double v = f64(d + 6);
            if (!std::isfinite(v))
                add(row, col, TWorkbookCellKind::Uncalculated, QString());
            else
                addNumber(row, col, u16(d + 4), v);
            return;
        }
        switch (quint8(d[6])) {
        case 0:   // text: in the STRING record that follows
            pending = true;
            pendingRow = row;
            pendingCol = col;
            break;
        case 1:
            add(row, col, TWorkbookCellKind::Boolean, d[8] ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case 2:
            add(row, col, TWorkbookCellKind::FormulaError, errorCode(quint8(d[8])));
            break;
        case 3:   // the empty text, or a library's placeholder where nothing calculated it
            add(row, col, calculated_ ? TWorkbookCellKind::Text : TWorkbookCellKind::Uncalculated, QString());
            break;
        default:
            add(row, col, TWorkbookCellKind::Uncalculated, QString());
        }
    }

    // The formulas of a BIFF3 or BIFF4 sheet are not read: they have no result to take.
    void readOldSheet(Records& rec)
    {
        Record r;
        while (rec.next(r) && r.type != kEof)
            if ((r.type == kFormula3 || r.type == kFormula4 || r.type == kFormula) && r.len >= 4)
                add(u16(r.data), u16(r.data + 2), TWorkbookCellKind::Uncalculated, QString());
    }

    const QByteArray& s_;
    const bool all_;
    TXlsSheetCells& out_;
    bool biff8_ = true;
    bool date1904_ = false;
    bool calculated_ = false;
    int badString_ = -1;   // the index of a shared string a cell names but the table lacks
    quint16 codePage_ = 1252;
    std::vector<quint16> xfFormats_;
    QHash<quint16, DateKind> formats_;
    QStringList shared_;
};

}  // namespace

QString ExcelColumnName(int column)
{
    QString name;
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return name;
}

TXlsValues ReadXlsCellValues(const QByteArray& file, bool allCells, TXlsSheetCells& out, QString& problem)
{
    out = TXlsSheetCells();
    problem.clear();
    QByteArray stream;
    if (!workbookStream(file, stream, problem))
        return TXlsValues::Damaged;
    if (!Reader(stream, allCells, out).read(problem)) {
        out = TXlsSheetCells();
        return TXlsValues::Damaged;
    }
    const auto before = [](const TXlsCellValue& a, const TXlsCellValue& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    std::vector<TXlsCellValue>& cells = out.cells;
    if (!std::is_sorted(cells.begin(), cells.end(), before))
        std::stable_sort(cells.begin(), cells.end(), before);
    return TXlsValues::Read;
}
