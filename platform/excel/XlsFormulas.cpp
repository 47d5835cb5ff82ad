// Formula results and error constants of an .xls workbook's first sheet: the workbook stream is
// taken out of the compound file by libgsf, and its BIFF records are walked here.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include "XlsFormulas.h"

#include "ExcelBook.h"
#include "f_Encoding.h"

#include <QHash>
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
    kMulRk = 0x00BD, kMulBlank = 0x00BE, kRString = 0x00D6,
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

struct Bad {
    QString problem;
};

class Reader {
public:
    Reader(const QByteArray& stream, std::vector<TXlsCellValue>& cells) : s_(stream), cells_(cells) {}

    // Throws Bad for a cell whose value cannot be had; false when the stream is unsound.
    bool read(QString& problem)
    {
        Records rec(s_, 0);
        Record r;
        if (!rec.next(r) || r.len < 2) {
            problem = QStringLiteral("数据流为空");
            return false;
        }
        if (r.type == kBof4 || r.type == kBof3)
            return readOldSheet(rec);   // a BIFF3 or BIFF4 file: one sheet, no globals
        if (r.type != kBof) {
            problem = QStringLiteral("数据流不以BOF记录开始");
            return false;
        }
        biff8_ = u16(r.data) == 0x0600;
        qint64 sheetAt = -1;
        std::vector<quint16> xfFormats;
        QHash<quint16, DateKind> formats;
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
            case kXf:
                if (r.len >= 4)
                    xfFormats.push_back(u16(d + 2));
                break;
            case kFormat:
                if (r.len >= 3) {
                    const QString code = biff8_ ? unicodeText(d + 2, r.len - 2, nullptr) : byteText(d + 3, qMin<int>(quint8(d[2]), r.len - 3));
                    if (!formats.contains(u16(d)))
                        formats.insert(u16(d), kindOfFormat(code));
                }
                break;
            case kBoundSheet:
                if (sheetAt < 0 && r.len >= 4)
                    sheetAt = u32(d);
                break;
            default:
                break;
            }
        }
        if (sheetAt < 0)
            return true;   // no sheet: FreeXL says so
        Records sheet(s_, sheetAt);
        if (!sheet.next(r) || r.type != kBof) {
            problem = QStringLiteral("工作表位置%1不正确").arg(sheetAt);
            return false;
        }
        readSheet(sheet, xfFormats, formats);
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
        int chars = u16(p);
        quint8 flags = quint8(p[2]);
        const char* at = p + 3;
        int left = len - 3;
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

    void add(int row, int col, QString text) { cells_.push_back({row, col, std::move(text)}); }

    [[noreturn]] static void refuse(int row, int col, const QString& error)
    {
        throw Bad{FormulaCellProblem(row + 1, col + 1, error)};
    }

    void readSheet(Records& rec, const std::vector<quint16>& xfFormats, const QHash<quint16, DateKind>& formats)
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
                    add(pendingRow, pendingCol,
                        biff8_ ? unicodeText(d, r.len, &rec) : byteText(d + 2, qMin<int>(r.len >= 2 ? u16(d) : 0, r.len - 2)));
                    continue;
                }
                refuse(pendingRow, pendingCol, QString());
            }
            if (r.type == kFormula && r.len >= 14) {
                const int row = u16(d), col = u16(d + 2);
                if (u16(d + 12) != 0xFFFF) {
                    const double v = f64(d + 6);
                    if (!std::isfinite(v))
                        refuse(row, col, QString());
                    add(row, col, numberText(v, kindOfXf(u16(d + 4), xfFormats, formats), date1904_));
                    continue;
                }
                switch (quint8(d[6])) {
                case 0:   // text: in the STRING record that follows
                    pending = true;
                    pendingRow = row;
                    pendingCol = col;
                    break;
                case 1:
                    add(row, col, d[8] ? QStringLiteral("1") : QStringLiteral("0"));
                    break;
                case 2:
                    refuse(row, col, errorCode(quint8(d[8])));
                case 3:   // the empty text
                    add(row, col, QString());
                    break;
                default:
                    refuse(row, col, QString());
                }
            } else if (r.type == kBoolErr && r.len >= 8 && d[7]) {
                add(u16(d), u16(d + 2), errorCode(quint8(d[6])));
            }
        }
        if (pending)
            refuse(pendingRow, pendingCol, QString());
    }

    // The formulas of a BIFF3 or BIFF4 sheet are not read: the file is refused at the first.
    bool readOldSheet(Records& rec)
    {
        Record r;
        while (rec.next(r) && r.type != kEof)
            if ((r.type == kFormula3 || r.type == kFormula4 || r.type == kFormula) && r.len >= 4)
                throw Bad{FormulaCellProblem(u16(r.data) + 1, u16(r.data + 2) + 1, QString()) +
                          QStringLiteral("（请在Excel中另存为Excel 97-2003或更新的格式）")};
        return true;
    }

    const QByteArray& s_;
    std::vector<TXlsCellValue>& cells_;
    bool biff8_ = true;
    bool date1904_ = false;
    quint16 codePage_ = 1252;
};

}  // namespace

QString ExcelColumnName(int column)
{
    QString name;
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return name;
}

QString FormulaCellProblem(int row, int column, const QString& error)
{
    const QString cell = QStringLiteral("第%1行第%2列（%3%4）").arg(row).arg(column).arg(ExcelColumnName(column)).arg(row);
    return error.isEmpty() ? cell + QStringLiteral("的公式没有保存计算结果")
                           : cell + QStringLiteral("的公式结果为错误值%1").arg(error);
}

TXlsValues ReadXlsCellValues(const QByteArray& file, std::vector<TXlsCellValue>& cells, QString& problem)
{
    cells.clear();
    problem.clear();
    QByteArray stream;
    if (!workbookStream(file, stream, problem))
        return TXlsValues::Damaged;
    try {
        if (!Reader(stream, cells).read(problem)) {
            cells.clear();
            return TXlsValues::Damaged;
        }
    } catch (const Bad& bad) {
        cells.clear();
        problem = bad.problem;
        return TXlsValues::BadCell;
    }
    const auto before = [](const TXlsCellValue& a, const TXlsCellValue& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    if (!std::is_sorted(cells.begin(), cells.end(), before))
        std::stable_sort(cells.begin(), cells.end(), before);
    return TXlsValues::Read;
}
