// The declaration files: frame, names, and the five builders (agent, taxpayers, withholding
// report, restricted-share transfers, foreign personnel). Every file is GBK XML written chunk by
// chunk; a value that GBK cannot hold stops the file with a message naming the person.
#include "f_HttpInvoker.h"

#include "Kestrine.h"
#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"

#include <QFile>
#include <QHash>
#include <QStringEncoder>

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Writes the XML declaration files of an exchange into TempPath and lists the finished ones in
// RequestFiles. BuildCategoryFile picks the builder; a builder opens its file through
// openDeclFile, reads its rows from the database and writes them inside writeDeclFile, which turns
// exceptions into the operator's message. Some files are composed as QString and converted by
// TDeclFile; the taxpayer file and the withholding report run from TForwardQuery through TGbkLine
// as bytes. The builders share members such as Run, AttrList and Query, so two of them cannot run
// at once on one object.
const QString kDeclarationLine = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n");

// A text GBK cannot hold, raised while a file is written; carries who the row belongs to.
struct GbkError {
    // Goes straight into the operator's message, so it names the person or unit in a way the
    // operator can find.
    QString who;
    QChar bad;
};

// Finds the character to show in the message, after an encoder has already reported that the text
// does not fit. A null QChar means that each character passed by itself.
QChar firstNonGbk(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one character of two units, because half a pair is no
        // character on its own. The loop then steps over both units.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        if (!IsGbkEncodable(one))
            return text.at(i);
        i += n - 1;
    }
    return QChar();
}

// The open declaration file: GBK chunks streamed through the file's buffer (no more than that
// buffer and one row are held in memory).
class TDeclFile {
public:
    explicit TDeclFile(const QString& path)
        : file_(path)
        , enc_("GBK")
    {
    }
    bool open() { return file_.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    // Writes a chunk of text; `who` names the person or unit it belongs to.
    void write(const QString& chunk, const QString& who)
    {
        // A QString picks this overload and a callable the template below, so the call does not
        // come back to itself.
        write(chunk, [&] { return who; });
    }
    // The same with the name made only when it is needed.
    template <class Who> void write(const QString& chunk, Who who)
    {
        // The chunk is encoded whole before anything is written, so a chunk with a bad character
        // leaves none of its bytes in the file.
        const QByteArray bytes = enc_.encode(chunk);
        if (enc_.hasError())
            throw GbkError { who(), firstNonGbk(chunk) };
        // A short write, as on a full disk, is an error too. guardedWrite catches it and shows the
        // builder's own failure text, not this one.
        if (file_.write(bytes) != bytes.size())
            throw std::runtime_error(file_.errorString().toStdString());
    }
    // Bytes already in GBK.
    void writeBytes(QByteArrayView bytes)
    {
        // The encoding is not checked here: the bytes come from TGbkLine, which has already
        // refused what GBK cannot hold. They go into the same file as write's chunks, so the order
        // of the calls is the order in the file.
        if (file_.write(bytes.data(), bytes.size()) != bytes.size())
            throw std::runtime_error(file_.errorString().toStdString());
    }
    void close()
    {
        // The flush comes first because data still in the buffer can fail to reach the disk, and
        // QFile's close() returns nothing that would tell of it.
        if (!file_.flush())
            throw std::runtime_error(file_.errorString().toStdString());
        file_.close();
    }

private:
    QFile file_;
    QStringEncoder enc_; // one converter per file; the first error ends the file
};

// The value goes in as it stands, so callers pass it through esc unless it is a fixed text, a date
// or an amount the code has formed. The 4 in the reserve is the blank, the equals sign and the two
// quotes.
QString attr(const char* name, const QString& value)
{
    const QLatin1String n(name);
    QString s;
    s.reserve(n.size() + value.size() + 4);
    s += QLatin1Char(' ');
    s += n;
    s += QLatin1String("=\"");
    s += value;
    s += QLatin1Char('"');
    return s;
}

// An element's text composed in one buffer: "<NAME", the attributes, and the end given.
class TTag {
public:
    explicit TTag(const char* name)
    {
        s_.reserve(1024);
        s_ += QLatin1Char('<');
        s_ += QLatin1String(name);
    }
    TTag& a(const char* name, const QString& value)
    {
        s_ += QLatin1Char(' ');
        s_ += QLatin1String(name);
        s_ += QLatin1String("=\"");
        s_ += value;
        s_ += QLatin1Char('"');
        return *this;
    }
    QString end(const char* tail)
    {
        s_ += QLatin1String(tail);
        return s_;
    }

private:
    QString s_;
};

// The progress text of a builder: set when its run of ">" changes (every ten rows).
void progress(const QString& text, int& counter)
{
    const int next = counter + 1; // the text is made only for the rows that show it
    // With the counter at 0, 9 or 19 the text is made; in between only the counter moves on. When
    // the text is made the counter is not advanced here but handed to WaitMsg as it is.
    if (next != 1 && next % 10 != 0) {
        counter = next;
        return;
    }
    gsPCurrentMsg = TComBuisin::WaitMsg(text, counter);
}

QString esc(const QString& v)
{
    return EncodeXMLText(v);
}

// Reads the current row's columns by name (the names are literals of the builders, looked up
// once each); a missing column is an error of the build.
class TRow {
public:
    explicit TRow(TADOQuery& q)
        : q_(q)
    {
    }
    TField field(const char* name)
    {
        // The index is kept under the address of the name, not its letters, so name must be a
        // string literal. A buffer reused for another name would have the same address and give
        // the first name's column.
        auto it = idx_.constFind(static_cast<const void*>(name));
        int i = 0;
        if (it == idx_.constEnd()) {
            i = q_.FieldIndex(QLatin1String(name));
            idx_.insert(static_cast<const void*>(name), i);
        } else {
            i = *it;
        }
        // The index is kept even when the column was not found, so this test serves the first
        // look-up and the later ones alike.
        if (i < 0)
            throw std::runtime_error(std::string("no column ") + name);
        return q_.Fields(i);
    }
    // The column's text as the database package gives it (numbers in general form, 15 digits).
    QString s(const char* name)
    {
        const TField f = field(name);
        const QVariant v = f.Value();
        // Text and whole numbers are settled at once. A double leaves the switch to be formatted
        // below; anything else is empty when null, or else the package's own text.
        switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString();
        case QMetaType::LongLong:
        case QMetaType::Int:
            return QString::number(v.toLongLong());
        case QMetaType::Double:
            break;
        default:
            return v.isNull() ? QString() : f.AsString();
        }
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return f.AsString();
        // A whole number below 1e15 is printed without a fraction: 5000.0 gives "5000". The bound
        // keeps the value well inside what qint64 holds before it is cast.
        if (std::fabs(d) < 1e15 && d == std::floor(d))
            return QString::number(qint64(d));
        char buf[64];
        // Fifteen digits hide the binary remainder: 0.1 + 0.2 gives "0.3". to_chars does not
        // depend on the locale, so the decimal point is a dot.
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
        const QString text = QString::fromLatin1(buf, r.ptr - buf);
        return text.contains(QLatin1Char('e')) ? f.AsString() : text; // exponent forms: the package's own
    }
    double f(const char* name) { return field(name).AsFloat(); }

private:
    TADOQuery& q_;
    QHash<const void*, int> idx_;
};

// "yyyyMMdd" of a date's text; empty when empty or not a date.
QString ymdString(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    // The stored form "YYYY-MM-DD..." directly; anything else through the general reader.
    if (t.size() >= 10 && t.at(4) == u'-' && t.at(7) == u'-'
        && (t.size() == 10 || t.at(10) == u' ' || t.at(10) == u'T')) {
        bool a = false, b = false, c = false;
        const int y = QStringView(t).left(4).toInt(&a), m = QStringView(t).mid(5, 2).toInt(&b),
                  d = QStringView(t).mid(8, 2).toInt(&c);
        // "2024-02-29 08:00" gives "20240229". "2023-02-29" has the right form but is no day, so
        // it ends as empty and is not offered to the general reader below.
        if (a && b && c && QDate::isValid(y, m, d)) {
            QString out;
            out.reserve(8);
            out += QStringView(t).left(4);
            out += QStringView(t).mid(5, 2);
            out += QStringView(t).mid(8, 2);
            return out;
        }
        return QString();
    }
    TDateTime d = 0;
    if (!TryIsoToDateTime(t, d)) {
        // A text the general reader refuses may still be eight digits in a row: "20240131" is
        // returned as it is. The size test keeps out "20240131x", whose first eight characters
        // alone would pass.
        const QDate qd = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
        return qd.isValid() && t.size() == 8 ? t : QString();
    }
    return DateToQt(d).toString(QStringLiteral("yyyyMMdd"));
}

// "yyyyMMdd" of a date column; empty when empty or not a date.
QString ymd(const TField& f)
{
    return ymdString(f.AsString());
}

// The same on the UTF-8 text of a column: the stored form "YYYY-MM-DD" read in place.
QByteArray ymdText(QByteArrayView t)
{
    // Reads n digits from a position and refuses any other character, blanks and signs included.
    // The positions lie inside the text because the caller tests its size first.
    const auto digits = [&](int from, int n, int& out) {
        out = 0;
        for (int i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    // The size is tested before single characters are read, so a short text is not read past its
    // end. A time after a blank or a T is allowed and dropped.
    if ((t.size() == 10 || (t.size() > 10 && (t[10] == ' ' || t[10] == 'T'))) && t[4] == '-' && t[7] == '-'
        && digits(0, 4, y) && digits(5, 2, m) && digits(8, 2, d)) {
        if (!QDate::isValid(y, m, d))
            return QByteArray();
        // The array is not filled beforehand, so the three copies must cover all of it: 4
        // characters of the year, 2 of the month and 2 of the day make 8.
        QByteArray out(8, Qt::Uninitialized);
        char* o = out.data();
        std::memcpy(o, t.data(), 4);
        std::memcpy(o + 4, t.data() + 5, 2);
        std::memcpy(o + 6, t.data() + 8, 2);
        return out;
    }
    if (t.isEmpty())
        return QByteArray();
    // Any other form takes the slower way through ymdString, so dates stored in another form are
    // still read.
    return ymdString(QString::fromUtf8(t)).toUtf8();
}

// Rows are gathered up to this size, 262144 bytes, before they go to the file. The builders test
// it after a whole row, so a stretch can run past it by one row.
constexpr qsizetype kFlushBytes = 256 * 1024;

// One stretch of a file's rows as GBK bytes, composed from the database's UTF-8 values: ASCII
// passes as it is, any other text goes through the GBK converter. Values are escaped.
class TGbkLine {
public:
    TGbkLine()
        : enc_("GBK", QStringConverter::Flag::Stateless)
    {
        // The extra 16 KiB leave room for the row that crosses kFlushBytes, so that it fits
        // without the buffer being moved.
        b_.reserve(kFlushBytes + 16 * 1024);
    }
    // The text is neither escaped nor converted, so it must be plain ASCII markup written in the
    // code.
    void raw(std::string_view text) { b_.append(text); }
    template <class Who> void attr(std::string_view name, QByteArrayView utf8, Who who)
    {
        b_ += ' ';
        b_.append(name);
        b_.append("=\"", 2);
        // One look at every byte: plain ASCII (the usual case) is copied as it stands.
        uchar seen = 0;
        // Joining the classes leaves one value for the whole text: 0 for plain ASCII, 1 for ASCII
        // with markup characters in it, 2 or 3 as soon as a byte of 0x80 or above occurs.
        for (char c : utf8)
            seen |= kClass[uchar(c)];
        if (seen == 0) {
            b_.append(utf8.data(), size_t(utf8.size()));
        } else if (seen == kMarkup) {
            // Escaping adds only ASCII, so this text needs no converter and goes straight into the
            // buffer.
            escapeInto(b_, utf8);
        } else {
            tmp_.clear();
            // The escaping is done on the UTF-8 bytes. All bytes of a multi-byte character are
            // 0x80 or above, so none of them can be taken for a markup character.
            escapeInto(tmp_, utf8);
            const QString text = QString::fromUtf8(tmp_.data(), qsizetype(tmp_.size()));
            const QByteArray g = enc_.encode(text);
            // The name and the opening quote are already in the buffer when this throws, so the
            // line must not be written afterwards. The exception ends the builder before that can
            // happen.
            if (enc_.hasError())
                throw GbkError { who(), firstNonGbk(text) };
            b_.append(g.constData(), size_t(g.size()));
        }
        b_ += '"';
    }
    qsizetype size() const { return qsizetype(b_.size()); }
    // A view into the buffer, not a copy: it has to be written before reset or a further row
    // changes the buffer.
    QByteArrayView bytes() const { return QByteArrayView(b_.data(), qsizetype(b_.size())); }
    void reset() { b_.clear(); } // keeps the buffer for the next stretch

private:
    static constexpr uchar kMarkup = 1;
    static constexpr uchar kWide = 2;
    static constexpr auto kClass = [] {
        std::array<uchar, 256> t {};
        for (int c = 0x80; c < 256; ++c)
            t[size_t(c)] = kWide;
        for (char c : { '&', '<', '>', '"', '\'' })
            t[uchar(c)] = kMarkup;
        return t;
    }();
    static void escapeInto(std::string& out, QByteArrayView v)
    {
        // from marks the first byte not yet copied. For "a&b" the loop copies "a" and the entity
        // and sets from to 2; the append after the loop adds "b".
        qsizetype from = 0;
        for (qsizetype i = 0; i < v.size(); ++i) {
            std::string_view entity;
            switch (v[i]) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            case '\'': entity = "&apos;"; break;
            default: continue;
            }
            out.append(v.data() + from, size_t(i - from)).append(entity);
            from = i + 1;
        }
        out.append(v.data() + from, size_t(v.size() - from));
    }
    std::string b_;
    std::string tmp_;
    QStringEncoder enc_; // the first text GBK cannot hold ends the file
};

// "yyyyMMdd" of a text date with "-" between year, month and day; empty when it is none.
QString dashYmd(const QString& text)
{
    // A time after the first blank is cut off. Month and day may have one digit: "2024-1-5 10:00"
    // gives "20240105".
    const QStringList p = text.trimmed().section(QLatin1Char(' '), 0, 0).split(QLatin1Char('-'));
    if (p.size() != 3)
        return QString();
    bool a = false, b = false, c = false;
    const QDate d(p[0].toInt(&a), p[1].toInt(&b), p[2].toInt(&c));
    return a && b && c && d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

// A fixed-point amount of four decimals without trailing zeros ("0" for nothing).
QString dec4(double v)
{
    // 12.5 becomes "12.5000" and loses its zeros; 100 becomes "100.0000", then "100." and "100".
    // The zeros of 100 itself are kept because the loop stops at the point.
    QString s = QString::number(RoundTo(v, -4), 'f', 4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // A negative amount too small to show can come out as "-0.0000", which the steps above cut to
    // "-0"; the file gets "0".
    if (s == QLatin1String("-0") || s.isEmpty())
        s = QStringLiteral("0");
    return s;
}

QString today8()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QString gbkMessage(const GbkError& e)
{
    return QStringLiteral("“%1”的信息中含有不能用GBK编码的字符“%2”，申报文件不能生成，请修改后重新申报！")
        .arg(e.who, QString(e.bad));
}

// Runs the writing of a builder: a character GBK cannot hold gives the message naming the
// person, any other error the builder's own failure text.
template <class Body> bool guardedWrite(QString& message, const QString& failure, Body&& body)
{
    try {
        // A false from the body is passed on unchanged, together with the message the body has
        // set. Only exceptions get their text here.
        return body();
    } catch (const GbkError& e) {
        message = gbkMessage(e);
    } catch (const std::exception&) {
        message = failure;
    }
    return false;
}

// The writing of a declaration file to its end: the body writes inside the guard, the file is
// closed inside it too (a failed flush is the builder's failure), and only a file written whole
// is listed for the envelope.
template <class Body>
bool writeDeclFile(TComBuisin& com, std::unique_ptr<TDeclFile>& file, const QString& name, QString& message,
    const QString& failure, Body&& body)
{
    if (!guardedWrite(message, failure, [&]() -> bool {
            if (!body())
                return false;
            // Looked at only after the body has run, because BuildSBWJ_Kjywrxxb_New opens its file
            // inside the body and the pointer is null until then.
            if (file)
                file->close();
            return true;
        }))
        return false;
    com.RequestFiles << name;
    return true;
}

QString personOf(TRow& r, const char* nameColumn)
{
    return QStringLiteral("%1（证照号码：%2）").arg(r.s(nameColumn), r.s("ZZHM"));
}

QString agentWho()
{
    return QStringLiteral("%1（扣缴义务人）").arg(gsCurrentEnterpriseName);
}

TDBParams agentAnd(const QString& agent, const QString& wysbh)
{
    return { { QStringLiteral("agent"), agent }, { QStringLiteral("wysbh"), wysbh } };
}

// Prepares the file of a kind in TempPath: deletes an older one, opens it, registers it for
// deletion at the end of the exchange.
bool openDeclFile(
    TComBuisin& com, int kind, QString& name, std::unique_ptr<TDeclFile>& file, QString& message)
{
    // SBFileName puts the current time into the name, so it is asked once and the name handed
    // back. A second call could name another file.
    name = com.SBFileName(kind);
    const QString path = com.TempPath + name;
    QFile::remove(path);
    // Registered before it is opened, so a file whose writing fails later, or that turns out not
    // to be needed, is covered as well.
    com.OwnTempFile(name);
    file = std::make_unique<TDeclFile>(path);
    if (!file->open()) {
        message = QStringLiteral("不能创建申报文件%1！").arg(name);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Row selects of the files whose rows of one month keep the order they were stored in

namespace {

// The column that gives the stored order: the desktop database's row id; SQL Server and Oracle
// have no such column (Oracle's ROWID is a place, not an order) and use the tables' ID key, which
// is the same as the row id on the desktop database.
QString storedOrder(int dbType, const QString& alias)
{
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    // The dot comes only with an alias: "r" gives "r.rowid" for type 0 and "r.id" for the others,
    // and an empty alias gives the bare column.
    return prefix + (dbType == 0 ? QStringLiteral("rowid") : QStringLiteral("id"));
}

} // namespace

QString KjsdsbgbRowsSQL(int dbType)
{
    // The report builder reads these columns by position through its Col enum, so a column added,
    // dropped or moved here must be changed there too. Sorting by ffyf keeps the rows of a month
    // together, which the RECORD elements rely on.
    return QStringLiteral("SELECT r.ffyf, r.nsrxm, r.zzlx, r.zzhm, r.sdxm, r.qsrq, r.zzrq, r.sre, r.ylbx, "
                          "r.ylobx, r.sybx, r.zfgjj, r.qtmssd, r.msxmhj, r.bzssd, r.fykcbz, r.yxkcsy, "
                          "r.zykcdjze, r.ynssde, r.sl, r.sskcs, r.ynse, r.jmse, r.sjynse, r.bz, r.bs "
                          "FROM kjsdsbgb r WHERE r.kjywrbm = :agent AND r.wysbh = :wysbh ORDER BY r.ffyf DESC, ")
        + storedOrder(dbType, QStringLiteral("r"));
}

QString XsgzrsdbRowsSQL(int dbType)
{
    // The builder takes these columns by name through TRow, so their order is free. The sort by
    // ffyf is still needed, since a new RECORD starts at each change of the month.
    return QStringLiteral(
               "SELECT * FROM xsgzrsdb WHERE kjywrbm = :agent AND wysbh = :wysbh ORDER BY ffyf DESC, ")
        + storedOrder(dbType, QString());
}

// ---------------------------------------------------------------------------------------------
// Frame and names

QString TComBuisin::SBFileName(int kind)
{
    // Kind 3 gives "SB_0603_", then the agent and 17 digits of the time down to the millisecond.
    // The kind is filled in first, and the two other values then take %2 and %3.
    return QStringLiteral("SB_06%1_%2_%3.XML")
        .arg(kind, 2, 10, QLatin1Char('0'))
        .arg(Run.Agent,
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")));
}

void TComBuisin::BuildSBWJHead(const QString& wjlx, const QString& wysbh, const QString& czytfse,
    const QString& clientVersion, const QString& sblx, const QString& sbcs)
{
    // Whatever AttrList held is lost. The order of the entries is the order of the attributes in
    // BTXX, and the caller must turn them into text before it uses the list again.
    AttrList.clear();
    AttrList << QStringLiteral("KJYWRBM=") + Run.Agent
             << QStringLiteral("KJYWRMC=") + gsCurrentEnterpriseName
             << QStringLiteral("SWDJZH=") + gsCurrentEnterpriseSwdjzh
             << QStringLiteral("FFYF=") + Run.AccountantYM
             << QStringLiteral("SBRQ=") + DateToFormatStr(Today());
    // An optional value that is empty is left out altogether, so the file has no such attribute
    // rather than an empty one.
    if (!wysbh.isEmpty())
        AttrList << QStringLiteral("WYSBH=") + wysbh;
    if (!czytfse.isEmpty())
        AttrList << QStringLiteral("CZYTFSE=") + czytfse;
    AttrList << QStringLiteral("WJLX=") + wjlx << QStringLiteral("FILEVERSION=1.02");
    if (!clientVersion.isEmpty())
        AttrList << QStringLiteral("CLIENTVERSION=") + clientVersion;
    if (!sblx.isEmpty())
        AttrList << QStringLiteral("SBLX=") + sblx;
    if (!sbcs.isEmpty())
        AttrList << QStringLiteral("SBCS=") + sbcs;
    AttrList << QStringLiteral("TBRQ=") + today8();
}

namespace {

// The attributes of AttrList as text, every value escaped once.
QString attrListText(const QStringList& list)
{
    QString s;
    for (const QString& line : list) {
        // Only the first equals sign parts name and value, so "DZXX=a=b" gives DZXX the value
        // "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        s += QLatin1Char(' ') + line.left(eq) + QStringLiteral("=\"") + esc(line.mid(eq + 1))
            + QLatin1Char('"');
    }
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Agent registration file

bool TComBuisin::BuildSBWJ_Kjywrxxb_New(QString& message)
{
    message.clear();
    BuildSBWJHead(QStringLiteral("1"));
    // The head is made into text now, because AttrList is cleared and filled again for the row
    // below.
    const QString head = QStringLiteral("<BTXX") + attrListText(AttrList) + QStringLiteral(" />");
    if (!ExecADOQuery(QStringLiteral("SELECT * FROM kjywrxxb WHERE kjywrbm = :agent"), Query, true,
            TDBParams { { QStringLiteral("agent"), Run.Agent } })) {
        message = GetLastErrMsg(1004031);
        return false;
    }
    if (Query.IsEmpty()) {
        // An agent without a row is no failure: true is returned, no file is made and none is
        // listed.
        Query.Close();
        return true;
    }
    int counter = 0;
    gsPCurrentMsg = WaitMsg(QStringLiteral("正在组织扣缴义务人基础信息表申报数据，请稍等 "), counter);
    QString name;
    std::unique_ptr<TDeclFile> file;
    return writeDeclFile(
        *this, file, name, message, QStringLiteral("写扣缴义务人基础信息节点错误！"), [&]() -> bool {
            TRow r(Query);
            AttrList.clear();
            AttrList << QStringLiteral("KJYWRBM=") + Run.Agent
                     << QStringLiteral("KJYWRMC=") + gsCurrentEnterpriseName
                     << QStringLiteral("KJYWRDZ=") + r.s("dz") << QStringLiteral("YZBM=") + r.s("yzbm")
                     << QStringLiteral("LXDH=") + r.s("dh") << QStringLiteral("DZXX=") + r.s("dzxx")
                     << QStringLiteral("CWFZR=") + r.s("cwfzr") << QStringLiteral("FRXM=") + r.s("frdb")
                     << QStringLiteral("ZGSWJG=") + r.s("zgswjg") << QStringLiteral("SWDJZH=") + r.s("nsrsbh")
                     << QStringLiteral("HY=") + r.s("hy") << QStringLiteral("JJLX=") + r.s("djzclx")
                     << QStringLiteral("GSGBZE=") + FormatFloat(QStringLiteral("0.00"), r.f("gsgbze"))
                     << QStringLiteral("ZGSWJGMC=") + r.s("zgswjgmc")
                     << QStringLiteral("SFSS=") + r.s("sfss");
            const QString row = QStringLiteral("<ROW") + attrListText(AttrList) + QStringLiteral(" />");
            // The row is already text, so Query can be closed here. r still refers to it and must
            // not be read any more.
            Query.Close();
            // The file is created only now, so an error while the columns are read leaves no file
            // behind.
            if (!openDeclFile(*this, 1, name, file, message))
                return false;
            file->write(kDeclarationLine + QStringLiteral("<DZSBB><SB_KJYWRJBXX>") + head, agentWho());
            file->write(row + QStringLiteral("</SB_KJYWRJBXX></DZSBB>"), agentWho());
            return true;
        });
}

// ---------------------------------------------------------------------------------------------
// Taxpayer file

bool TComBuisin::BuildSBWJ_Nsrxxb_New(const QString& wysbh, QString& message)
{
    QString name;
    std::unique_ptr<TDeclFile> file;
    // Opened before the query runs. When there is no taxpayer the file stays empty and unlisted,
    // and goes with the other files registered for deletion.
    if (!openDeclFile(*this, 2, name, file, message))
        return false;
    const QString head = QStringLiteral("<BTXX") + attr("KJYWRBM", esc(Run.Agent))
        + attr("KJYWRMC", esc(gsCurrentEnterpriseName)) + attr("SWDJZH", esc(gsCurrentEnterpriseSwdjzh))
        + attr("FFYF", esc(Run.AccountantYM)) + attr("SBRQ", today8()) + attr("WJLX", QStringLiteral("2"))
        + attr("FILEVERSION", QStringLiteral("1.02")) + QStringLiteral(" />");
    // Read forward straight from the database and written as GBK bytes, as the report is.
    TForwardQuery q;
    QString why;
    // Rows with sfgd 0 are taken only when gj is '156' and sfyzs is 1. The loop below relies on
    // this: it writes a row that is no shareholder as an ordinary one without testing again. sfysc
    // = 1 lets a row in whatever its wysbh.
    if (!q.Open(QStringLiteral("SELECT xm, zzlx, zzhm, gj, xb, zz, dh, yzbm, dzyj, gsgbze, grgbze, hjszd, nsrzt, "
                               "sdyf, cbbz, csny, xl, zy, zw, ylbx, ylobx, sybx, zfgjj, sfgy, sfyzs, gzdw, sfgd "
                               "FROM nsrjcxxzb WHERE kjywrbm = :agent AND (wysbh = :wysbh OR sfysc = 1) "
                               "AND scbz = 0 AND NOT (sfgd = 0 AND NOT (gj = '156' AND sfyzs = 1)) "
                               "AND COALESCE(bdyf, '') <> '000000' ORDER BY sdyf, cbbz"),
            agentAnd(Run.Agent, wysbh), why)) {
        message = GetLastErrMsg(6312025);
        return false;
    }
    enum Col {
        // The values are positions in the select above, counted from 0, so both lists must be
        // changed together.
        XM, ZZLX, ZZHM, GJ, XB, ZZ, DH, YZBM, DZYJ, GSGBZE, GRGBZE, HJSZD, NSRZT, SDYF, CBBZ, CSNY, XL, ZY, ZW,
        YLBX, YLOBX, SYBX, ZFGJJ, SFGY, SFYZS, GZDW, SFGD
    };
    // The attributes in file order: (attribute, column).
    static const std::pair<const char*, int> kShareholder[] = { { "XM", XM }, { "ZZLX", ZZLX }, { "ZZHM", ZZHM },
        { "GJ", GJ }, { "XB", XB }, { "ZZ", ZZ }, { "DH", DH }, { "YZBM", YZBM }, { "DZYJ", DZYJ },
        { "GSGBZE", GSGBZE }, { "GRGBZE", GRGBZE }, { "HJSZD", HJSZD }, { "NSRZT", NSRZT }, { "SDYF", SDYF },
        { "CBBZ", CBBZ } };
    // LXDH takes the column that kShareholder writes as DH. XM and CSRQ are missing here because
    // the loop writes them itself, ahead of this list.
    static const std::pair<const char*, int> kOrdinary1[] = { { "XB", XB }, { "XL", XL }, { "ZY", ZY },
        { "ZW", ZW }, { "ZZLX", ZZLX }, { "ZZHM", ZZHM }, { "DZYJ", DZYJ }, { "LXDH", DH }, { "YZBM", YZBM },
        { "ZZ", ZZ }, { "YLBX", YLBX }, { "YLOBX", YLOBX }, { "SYBX", SYBX }, { "ZFGJJ", ZFGJJ },
        { "HJSZD", HJSZD }, { "SFGY", SFGY }, { "SFYZS", SFYZS }, { "GZDW", GZDW }, { "NSRZT", NSRZT },
        { "SDYF", SDYF }, { "CBBZ", CBBZ } };
    if (!q.Next()) { // no taxpayer: no file
        // Next gives false at the end of the rows and on an error alike, and only Error tells them
        // apart. Without this test a failed read would pass for an agent with no taxpayers.
        if (q.Error().isEmpty())
            return true;
        message = GetLastErrMsg(6312025);
        return false;
    }
    return writeDeclFile(
        *this, file, name, message, QStringLiteral("写股东投资者信息及普通纳税人节点错误！"), [&]() -> bool {
            file->write(kDeclarationLine + QStringLiteral("<DZSBB><NSRJCXX>") + head, agentWho());
            bool ordinaryOpen = false, anyShareholder = false;
            int counter = 0;
            // Ordinary taxpayers are flushed as they come, while shareholders gather in a second
            // buffer until the end. GDTZZ follows PTNSR in the file, and one pass over the rows
            // has to fill both.
            TGbkLine line, shareholders;
            shareholders.raw("<GDTZZ>");
            const auto who = [&] {
                return QStringLiteral("%1（证照号码：%2）")
                    .arg(QString::fromUtf8(q.Text(XM)), QString::fromUtf8(q.Text(ZZHM)));
            };
            // The first row was already fetched by the test for an empty result, so the body runs
            // before Next is called again. A plain while loop would lose that row.
            do {
                progress(QStringLiteral("正在组织纳税人员基础信息表申报数据，请稍等 "), counter);
                bool ordinary = true;
                if (q.Text(SFGD) == "1") {
                    shareholders.raw("<ROW");
                    for (const auto& [attribute, col] : kShareholder)
                        shareholders.attr(attribute, q.Text(col), who);
                    shareholders.raw(" />");
                    anyShareholder = true;
                    // A shareholder also appears among the ordinary taxpayers when gj is 156 and
                    // sfyzs is 1, so one row can be written to both lists.
                    ordinary = q.Text(GJ) == "156" && q.Text(SFYZS) == "1";
                }
                // The continue goes to the loop's condition, so the next row is still fetched.
                if (!ordinary)
                    continue;
                if (!ordinaryOpen) {
                    line.raw("<PTNSR>");
                    ordinaryOpen = true;
                }
                line.raw("<ROW");
                line.attr("XM", q.Text(XM), who);
                line.attr("CSRQ", ymdText(q.Text(CSNY)), who);
                for (const auto& [attribute, col] : kOrdinary1)
                    line.attr(attribute, q.Text(col), who);
                line.raw(" /> ");
                if (line.size() >= kFlushBytes) {
                    file->writeBytes(line.bytes());
                    line.reset();
                }
            } while (q.Next());
            // The loop ends on a read error too. Failing here keeps a file with only part of the
            // taxpayers out of RequestFiles.
            if (!q.Error().isEmpty()) {
                message = GetLastErrMsg(6312025);
                return false;
            }
            if (ordinaryOpen)
                line.raw("</PTNSR>");
            // Writes what has gathered since the last flush. With shareholders only, this buffer
            // is empty and nothing is added to the file.
            file->writeBytes(line.bytes());
            if (anyShareholder) {
                shareholders.raw("</GDTZZ>");
                file->writeBytes(shareholders.bytes());
            }
            file->write(QStringLiteral("</NSRJCXX></DZSBB>"), agentWho());
            return true;
        });
}

// ---------------------------------------------------------------------------------------------
// Withholding report file

namespace {

// The agent's taxpayer versions in force (state 0, not deleted), read once and kept by ID type and
// number: a report row takes nationality, occupation and post from the latest version (highest ID)
// whose months cover the row's month. Numbers and months compare as stored texts, ASCII letters
// without regard to case, as the columns' collation does.
class TVersionsInForce {
public:
    struct Version {
        qint64 id = 0;
        // Both months belong to the span. They compare as text, which gives the order of time only
        // while all are written in one form, as 202401 and 202412 are.
        std::string from, to; // months, lower case
        std::string gj, zy, zw;
    };
    bool load(const TDBParams& agent, QString& why)
    {
        // the table of persons made at the size of the register once, not grown row by row
        TForwardQuery n;
        if (!n.Open(QStringLiteral("SELECT count(*) FROM nsrjcxxzb WHERE kjywrbm = :agent"), agent, why))
            return false;
        // A person can have several versions, so the count is an upper limit and not the number of
        // persons. The max keeps a negative number from turning into a huge size.
        if (n.Next())
            byPerson_.reserve(size_t(std::max(0.0, n.Number(0))));
        n.Close();
        TForwardQuery q;
        if (!q.Open(QStringLiteral("SELECT id, zzlx, zzhm, sdyf, bdyf, gj, zy, zw FROM nsrjcxxzb WHERE kjywrbm = "
                                   ":agent AND nsrzt = 0 AND scbz = 0 AND zzlx IS NOT NULL AND zzhm IS NOT NULL "
                                   "AND sdyf IS NOT NULL AND bdyf IS NOT NULL"),
                agent, why))
            return false;
        while (q.Next()) {
            Version v;
            // The positions follow the select: 0 is the id, 1 and 2 make the key, 3 and 4 are the
            // months sdyf and bdyf, and 5 to 7 are the values the report takes.
            v.id = q.Value(0).toLongLong();
            foldInto(v.from, q.Text(3));
            foldInto(v.to, q.Text(4));
            v.gj.assign(q.Text(5).data(), size_t(q.Text(5).size()));
            v.zy.assign(q.Text(6).data(), size_t(q.Text(6).size()));
            v.zw.assign(q.Text(7).data(), size_t(q.Text(7).size()));
            keyInto(key_, q.Text(1), q.Text(2));
            // The first version of a person creates the entry and later ones join it. Nothing is
            // sorted, since find looks at all versions of the person.
            byPerson_[key_].push_back(std::move(v));
        }
        // A read error also ends the loop. load then fails although part of the versions is
        // already held, and the object must not be used.
        why = q.Error();
        return why.isEmpty();
    }
    // The version of the person for the month; nullptr when none holds.
    const Version* find(QByteArrayView zzlx, QByteArrayView zzhm, QByteArrayView month) const
    {
        // The look-up writes to key_ and month_ although the method is const, so one object must
        // not be asked from two threads at once.
        keyInto(key_, zzlx, zzhm);
        const auto it = byPerson_.find(key_);
        if (it == byPerson_.end())
            return nullptr;
        foldInto(month_, month);
        const Version* best = nullptr;
        // With id 5 for 202401 to 202406 and id 9 for 202405 to 202412, month 202405 gives id 9
        // and month 202403 gives id 5. The pointer stays good as long as load is not called again.
        for (const Version& v : it->second)
            if (v.from <= month_ && v.to >= month_ && (!best || v.id > best->id))
                best = &v;
        return best;
    }

private:
    static char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    static void foldInto(std::string& out, QByteArrayView text)
    {
        out.assign(text.data(), size_t(text.size()));
        for (char& c : out)
            c = fold(c);
    }
    static void keyInto(std::string& k, QByteArrayView zzlx, QByteArrayView zzhm)
    {
        k.assign(zzlx.data(), size_t(zzlx.size()));
        // The null byte keeps the two parts apart: without it type 1 with number 23 and type 12
        // with number 3 would make the same key. Only the number is folded; the type is taken as
        // it stands.
        k += '\0';
        for (char c : zzhm)
            k += fold(c);
    }
    std::unordered_map<std::string, std::vector<Version>> byPerson_;
    // the key and the month of the last look-up, kept for their storage
    mutable std::string key_, month_;
};

bool GetCztfYjse(const QString& agent, const QString& wysbh, double& paid, QString& message)
{
    // Set first, so a month without a row in cztfyjseb counts as nothing paid and is no failure. A
    // failed query, or a declaration with no row in sbzb, returns false.
    paid = 0;
    message.clear();
    TADOQuery q;
    if (!ExecADOQuery(
            QStringLiteral("SELECT DISTINCT sbyf FROM sbzb WHERE wysbh = :wysbh AND kjywrbm = :agent"), q,
            true, agentAnd(agent, wysbh))) {
        message = QStringLiteral("取当前申报月份信息时出错！");
        return false;
    }
    if (q.IsEmpty()) {
        message = QStringLiteral("系统尚未生成申报数据！");
        return false;
    }
    // The amount is looked up for the month stored with the declaration, not for the month in Run.
    const QString month = q.FieldByName(QStringLiteral("sbyf")).AsString();
    TADOQuery t;
    if (!ExecADOQuery(QStringLiteral("SELECT dyyjse FROM cztfyjseb WHERE kjywrbm = :agent AND ffyf = :month"),
            t, true,
            TDBParams {
                { QStringLiteral("agent"), agent }, { QStringLiteral("month"), month } })) {
        message = QStringLiteral("取财政统发当月已缴税额信息时出错！");
        return false;
    }
    if (!t.IsEmpty())
        paid = RoundTo(t.FieldByName(QStringLiteral("dyyjse")).AsFloat(), -4);
    return true;
}

bool GetSblxSbcs(const QString& agent, const QString& wysbh, int& type, int& count, QString& message)
{
    // The caller also gets these defaults, type 0 and count 1, when sbzb has no row for the
    // declaration.
    type = 0;
    count = 1;
    message.clear();
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT sblx, sbcs FROM sbzb WHERE kjywrbm = :agent AND wysbh = :wysbh"),
            q, true, agentAnd(agent, wysbh))) {
        message = QStringLiteral("从申报总表中取申报类型和申报次数时出错！");
        return false;
    }
    if (q.IsEmpty())
        return true;
    const QString sblx = q.FieldByName(QStringLiteral("sblx")).AsString().trimmed();
    const QString sbcs = q.FieldByName(QStringLiteral("sbcs")).AsString().trimmed();
    // When both are blank the starting values are also written back to sbzb, so that the table
    // agrees with what the file will say. type and count already hold them.
    if (sblx.isEmpty() && sbcs.isEmpty()) {
        TADOQuery u;
        if (!ExecADOQuery(QStringLiteral(
                              "UPDATE sbzb SET sblx = 0, sbcs = 1 WHERE kjywrbm = :agent AND wysbh = :wysbh"),
                u, false, agentAnd(agent, wysbh))) {
            message = QStringLiteral("初始化申报类型和申报次数时出错！");
            return false;
        }
        return true;
    }
    type = StrToIntDef(sblx, 0);
    count = StrToIntDef(sbcs, 0);
    return true;
}

const TDataVO* mainFrameParams()
{
    const TMainFrameInfo* info = GetMainFrameInfo();
    return info ? info->Params : nullptr;
}

} // namespace

bool TComBuisin::BuildSBWJ_Kjsdsbgb_New(const QString& wysbh, QString& message)
{
    QString name;
    std::unique_ptr<TDeclFile> file;
    if (!openDeclFile(*this, 3, name, file, message))
        return false;
    // Both limits are fetched once, ahead of the rows. The second is asked for the year before:
    // SDYF 202403 gives 2023. A limit that is not valid matters only if a row needs it, so it is
    // tested there.
    const TZfgjjLimit monthCap = GetZfgjjLimit(Run.Agent, Run.SDYF, false, QString());
    const TZfgjjLimit yearCap = GetZfgjjLimit(Run.Agent, Run.SDYF, true, QString::number(Run.SDYF.left(4).toInt() - 1));
    double paid = 0;
    int sblx = 0, sbcs = 1;
    if (!GetCztfYjse(Run.Agent, wysbh, paid, message) || !GetSblxSbcs(Run.Agent, wysbh, sblx, sbcs, message))
        return false;
    // These pointers may be null, so each use in the head has its own fallback text.
    const TDataVO* params = mainFrameParams();
    const TMainFrameInfo* info = GetMainFrameInfo();
    TDataVO* company = GetCompanyInfoVO();
    const QString head = QStringLiteral("<BTXX") + attr("KJYWRBM", esc(Run.Agent))
        + attr("KJYWRMC", esc(gsCurrentEnterpriseName)) + attr("SWDJZH", esc(gsCurrentEnterpriseSwdjzh))
        + attr("SBRQ", today8()) + attr("WYSBH", esc(wysbh)) + attr("WJLX", QStringLiteral("3"))
        + attr("FILEVERSION", QStringLiteral("1.02")) + attr("CLIENTVERSION", esc(gsAppVersion))
        + attr("PORTALVERSION",
            esc(params ? params->getStringParameter(QStringLiteral("innerver"), QStringLiteral("V1.1.021"))
                       : QStringLiteral("V1.1.021")))
        + attr("PORTALVERSIONOld", esc(info ? info->Version : QString()))
        + attr("XZQHDM",
            esc(company ? company->getStringParameter(QStringLiteral("XZQHDM"), QString()) : QString()))
        + attr("TBRQ", today8()) + QStringLiteral(" />");
    // Thousands of rows: read forward straight from the database and written as GBK bytes.
    TVersionsInForce versions;
    TForwardQuery q;
    QString why;
    // The versions are loaded in full before the report rows are opened, since each row needs a
    // look-up among them. Both failures give the same message; the text in why is not shown.
    if (!versions.load({ { QStringLiteral("agent"), Run.Agent } }, why) || !q.Open(KjsdsbgbRowsSQL(gdtLocalDBType), agentAnd(Run.Agent, wysbh), why)) {
        message = GetLastErrMsg(6312007);
        return false;
    }
    // The columns in the order of the select.
    enum Col {
        // FFYF is position 0 and BS is 25, in step with KjsdsbgbRowsSQL. A column out of step
        // would put a wrong amount under a right name without any error.
        FFYF, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, SRE, YLBX, YLOBX, SYBX, ZFGJJ, QTMSSD, MSXMHJ, BZSSD,
        FYKCBZ, YXKCSY, ZYKCDJZE, YNSSDE, SL, SSKCS, YNSE, JMSE, SJYNSE, BZ, BS
    };
    // The amounts as they stand, in file order: (attribute, column).
    static const std::pair<const char*, int> kAmounts1[] = { { "SRE", SRE }, { "YLBX", YLBX },
        { "YLOBX", YLOBX }, { "SYBX", SYBX } };
    // Two attributes are named differently from their columns: YXKCDSF takes YXKCSY, and ZYKCJZE
    // takes ZYKCDJZE.
    static const std::pair<const char*, int> kAmounts2[] = { { "QTMSSD", QTMSSD }, { "MSXMHJ", MSXMHJ },
        { "BZSSD", BZSSD }, { "FYKCBZ", FYKCBZ }, { "YXKCDSF", YXKCSY }, { "ZYKCJZE", ZYKCDJZE },
        { "YNSSDE", YNSSDE } };
    // There are three lists because ZFGJJ stands between the first and the second, and SL between
    // the second and the third.
    static const std::pair<const char*, int> kAmounts3[] = { { "SSKCS", SSKCS }, { "YNSE", YNSE },
        { "JMSE", JMSE }, { "SJYNSE", SJYNSE }, { "BZ", BZ }, { "BS", BS } };
    return writeDeclFile(
        *this, file, name, message, QStringLiteral("写扣缴报告表信息节点错误！"), [&]() -> bool {
            file->write(kDeclarationLine + QStringLiteral("<DZSBB><SB_KJGRSDSBGB>") + head
                    + QStringLiteral("<RECORDS>"),
                agentWho());
            QByteArray previous;
            int rows = 0, counter = 0;
            TGbkLine line;
            const auto who = [&] {
                return QStringLiteral("%1（证照号码：%2）")
                    .arg(QString::fromUtf8(q.Text(XM)), QString::fromUtf8(q.Text(ZZHM)));
            };
            while (q.Next()) {
                progress(QStringLiteral("正在组织扣缴所得税报告表申报数据，请稍等 "), counter);
                const QByteArrayView ffyf = q.Text(FFYF);
                // Rows come sorted by month, so a change of month ends one RECORD and opens the
                // next: 202403, 202403, 202402 makes two. The test for the first row is needed
                // because an empty month would equal the empty previous.
                if (rows == 0 || ffyf != previous) {
                    if (rows != 0)
                        line.raw("</RECORD>");
                    // Only the RECORD of Run's own month carries the type and the paid amount
                    // fetched above; any other month gets "2" and "0". SBCS is the same in all of
                    // them.
                    const bool current = ffyf == Run.AccountantYM.toUtf8();
                    line.raw("<RECORD");
                    line.attr("FFYF", ffyf, who);
                    line.attr("SBLX", current ? QByteArray::number(sblx) : QByteArray("2"), who);
                    line.attr("CZYTFSE", current ? dec4(paid).toLatin1() : QByteArray("0"), who);
                    line.attr("SBCS", QByteArray::number(sbcs), who);
                    line.raw(">");
                    // ffyf is a view that owns nothing, so the month is copied to be there still
                    // when the next row is read.
                    previous = ffyf.toByteArray();
                }
                ++rows;
                const QString item = QString::fromUtf8(q.Text(SDXM));
                const double fundValue = q.Number(ZFGJJ);
                QByteArray deductible;
                if (ZfgjjNeedsCap(item, fundValue)) {
                    // Item 0106 is measured by the year's limit and the other items by the
                    // month's. LimitZfgjj gets both values, so this choice only decides which of
                    // them has to be valid.
                    const TZfgjjLimit& cap = item == QLatin1String("0106") ? yearCap : monthCap;
                    if (!cap.Valid) {
                        message
                            = QStringLiteral("无法计算住房公积金扣除限额（综合参数配置信息缺失或有误），"
                                             "不能生成%1的扣缴报告表数据。请先下载系统配置信息后重新申报！")
                                  .arg(who());
                        // The message is complete, so the body returns false. An exception would
                        // put the builder's general failure text in its place.
                        return false;
                    }
                    deductible = LimitZfgjj(item, QString::fromUtf8(q.Text(ZFGJJ)), fundValue, monthCap.Value,
                        yearCap.Value)
                                     .toUtf8();
                } else {
                    deductible = q.Text(ZFGJJ).toByteArray();
                }
                line.raw("<ROW");
                line.attr("XM", q.Text(XM), who);
                line.attr("ZZLX", q.Text(ZZLX), who);
                line.attr("ZZHM", q.Text(ZZHM), who);
                line.attr("SDXM", q.Text(SDXM), who);
                line.attr("QSRQ", ymdText(q.Text(QSRQ)), who);
                line.attr("ZZRQ", ymdText(q.Text(ZZRQ)), who);
                for (const auto& [name, col] : kAmounts1)
                    line.attr(name, q.Text(col), who);
                // The amount as stored. The part that may be deducted goes out separately as
                // ZYKCZFGJJ at the end of the row.
                line.attr("ZFGJJ", q.Text(ZFGJJ), who);
                for (const auto& [name, col] : kAmounts2)
                    line.attr(name, q.Text(col), who);
                // The column holds a percentage and the file gets a fraction: 20 becomes 0.2 and 3
                // becomes 0.03.
                line.attr("SL", dec4(q.Number(SL) / 100.0).toLatin1(), who);
                for (const auto& [name, col] : kAmounts3)
                    line.attr(name, q.Text(col), who);
                // load leaves out versions with a null ID type or number, so a row with a null
                // there, or in its month, is not looked up. GJ, ZY and ZW are then written empty,
                // as for a person with no version in force.
                const TVersionsInForce::Version* person = q.IsNull(ZZLX) || q.IsNull(ZZHM) || q.IsNull(FFYF)
                    ? nullptr
                    : versions.find(q.Text(ZZLX).toByteArray(), q.Text(ZZHM).toByteArray(), q.Text(FFYF));
                const auto view = [](const std::string& t) { return QByteArrayView(t.data(), qsizetype(t.size())); };
                line.attr("GJ", person ? view(person->gj) : QByteArrayView(), who);
                line.attr("ZY", person ? view(person->zy) : QByteArrayView(), who);
                const QByteArrayView zw = person ? view(person->zw) : QByteArrayView();
                // A ZW of 0, or one that is no number, is written as an empty attribute.
                line.attr("ZW", zw.isEmpty() || StrToIntDef(QString::fromUtf8(zw), 0) == 0 ? QByteArrayView() : zw,
                    who);
                line.attr("ZYKCZFGJJ", deductible, who);
                line.raw("/>");
                if (line.size() >= kFlushBytes) {
                    file->writeBytes(line.bytes());
                    line.reset();
                }
            }
            // A broken read must not pass for the end of the report, or a file with rows missing
            // would be listed.
            if (!q.Error().isEmpty()) {
                message = GetLastErrMsg(6312007);
                return false;
            }
            file->writeBytes(line.bytes());
            // Without rows no RECORD was opened, so none is closed. The file then has an empty
            // RECORDS element and is listed all the same.
            file->write((rows != 0 ? QStringLiteral("</RECORD>") : QString())
                    + QStringLiteral("</RECORDS></SB_KJGRSDSBGB></DZSBB>"),
                agentWho());
            return true;
        });
}

// ---------------------------------------------------------------------------------------------
// Restricted-share transfer file

bool TComBuisin::BuildCategoryFile(int category, const QString& wysbh, QString& message)
{
    // The category is not in every case the file's kind: 22 leads to the file whose kind and WJLX
    // are 36. A category without a builder returns true and leaves message and RequestFiles as
    // they were.
    switch (category) {
    case 1:
        return BuildSBWJ_Kjywrxxb_New(message);
    case 2:
        return BuildSBWJ_Nsrxxb_New(wysbh, message);
    case 3:
        return BuildSBWJ_Kjsdsbgb_New(wysbh, message);
    case 20:
        return BuildSBWJ_Wjryjbxx_New(wysbh, message);
    case 22:
        return BuildSBWJ_Xsgzrsd(wysbh, message);
    default:
        return true;
    }
}

bool TComBuisin::BuildSBWJ_Xsgzrsd(const QString& wysbh, QString& message)
{
    QString name;
    std::unique_ptr<TDeclFile> file;
    if (!openDeclFile(*this, 36, name, file, message))
        return false;
    // The head is written in a guard of its own, which neither closes nor lists the file. The rows
    // follow in writeDeclFile on the same open file.
    if (!guardedWrite(message, QStringLiteral("写限售股转让收入申报表节点错误！"), [&]() -> bool {
            file->write(kDeclarationLine + QStringLiteral("<DZSBB>\r\n<SB_XSGZRSDKJBGB>\r\n<BTXX")
                    + attr("KJYWRBM", esc(Run.Agent)) + attr("KJYWRMC", esc(gsCurrentEnterpriseName))
                    + attr("SWDJZH", esc(gsCurrentEnterpriseSwdjzh)) + attr("SBRQ", today8())
                    + attr("WYSBH", esc(wysbh)) + attr("WJLX", QStringLiteral("36"))
                    + attr("FILEVERSION", QStringLiteral("1.02")) + attr("CLIENTVERSION", esc(gsAppVersion))
                    + attr("TBRQ", today8()) + QStringLiteral("/>\r\n<RECORDS>"),
                agentWho());
            return true;
        }))
        return false;
    TADOQuery q;
    if (!ExecADOQuery(XsgzrsdbRowsSQL(gdtLocalDBType), q, true, agentAnd(Run.Agent, wysbh))) {
        // The file holds only its head at this point. It is not listed, and openDeclFile has
        // already registered it for deletion.
        message = GetLastErrMsg(6312007);
        return false;
    }
    return writeDeclFile(
        *this, file, name, message, QStringLiteral("写限售股转让收入申报表节点错误！"), [&]() -> bool {
            QString previous;
            int rows = 0, counter = 0;
            TRow r(q);
            for (q.First(); !q.Eof(); q.Next()) {
                progress(QStringLiteral("正在组织限售股转让收入申报数据，请稍等 "), counter);
                const QString ffyf = r.s("FFYF");
                QString chunk;
                if (ffyf != previous) {
                    // The end tag belongs to the RECORD before, so it is left out when no row has
                    // been written yet.
                    if (rows != 0)
                        chunk += QStringLiteral("</RECORD>");
                    chunk += QStringLiteral("<RECORD") + attr("FFYF", esc(ffyf)) + QStringLiteral(">");
                }
                ++rows;
                previous = ffyf;
                // ZRSRE and KJSE are sums of two columns, 1000.5 and 200.25 giving "1200.75", and
                // SL is turned from percent into a fraction. The other columns go out as TRow::s
                // gives them.
                chunk += QStringLiteral("<ROW") + attr("XM", esc(r.s("XM"))) + attr("ZZLX", esc(r.s("ZZLX")))
                    + attr("ZZHM", esc(r.s("ZZHM"))) + attr("ZQZHH", esc(r.s("ZQZH")))
                    + attr("GPDM", esc(r.s("GPDM"))) + attr("GPMC", esc(r.s("GPMC")))
                    + attr("MGJSJG", esc(r.s("MGJSJG"))) + attr("ZRGS", esc(r.s("ZRGS")))
                    + attr("ZRSRE", dec4(r.f("SJZRSRE") + r.f("YSBSRE"))) + attr("XSGYZ", esc(r.s("XSGYZ")))
                    + attr("HLSF", esc(r.s("HLSF"))) + attr("XSGYZXJ", esc(r.s("YZSFHJ")))
                    + attr("YNSSDE", esc(r.s("YNSSDE"))) + attr("SL", dec4(r.f("SL") / 100.0))
                    + attr("KJSE", dec4(r.f("SJYNSE") + r.f("CBYNSE"))) + QStringLiteral("/>");
                // Each row is written as one chunk, so a character GBK cannot hold is reported
                // with the name of this very person.
                file->write(chunk, personOf(r, "XM"));
            }
            file->write((rows != 0 ? QStringLiteral("</RECORD>") : QString())
                    + QStringLiteral("</RECORDS></SB_XSGZRSDKJBGB></DZSBB>"),
                agentWho());
            return true;
        });
}

// ---------------------------------------------------------------------------------------------
// Foreign personnel file

bool TComBuisin::BuildSBWJ_Wjryjbxx_New(const QString& wysbh, QString& message)
{
    // The persons of this agent whose versions belong to the declaration, each once.
    const QString pairs = QStringLiteral(
        "FROM wjryjcxxb wjr INNER JOIN nsrjcxxzb zb ON zb.kjywrbm = wjr.kjywrbm AND zb.zzlx = wjr.zzlx "
        "AND zb.zzhm = wjr.zzhm AND zb.sdyf = wjr.sdyf WHERE zb.kjywrbm = :agent AND (zb.wysbh = :wysbh OR "
        "zb.sfysc = 1) "
        "AND zb.scbz = 0 AND COALESCE(zb.bdyf, '') <> '000000' AND COALESCE(wjr.bdyf, '') <> '000000'");
    TADOQuery persons;
    // Only columns of wjr are selected, so several matching rows of nsrjcxxzb fold into one
    // person.
    if (!ExecADOQuery(QStringLiteral("SELECT DISTINCT wjr.* ") + pairs, persons, true, agentAnd(Run.Agent, wysbh))) {
        message = GetLastErrMsg(6312007);
        return false;
    }
    if (persons.IsEmpty()) {
        // Having no person is no failure: true is returned and no file is made, but message is
        // filled, so a caller must go by the result and not by the message.
        message = GetLastErrMsg(6312025);
        return true;
    }
    // Entry and exit records of those persons, of this agent only, each once.
    TADOQuery trips;
    // pairs is used again inside EXISTS, so the trips are limited to the persons selected above. A
    // change to its conditions therefore moves both queries together.
    if (!ExecADOQuery(
            QStringLiteral("SELECT DISTINCT rc.* FROM wjryrcxxb rc WHERE rc.kjywrbm = :agent AND EXISTS "
                           "(SELECT 1 ")
                + pairs + QStringLiteral(" AND zb.zzlx = rc.zzlx AND zb.zzhm = rc.zzhm) ORDER BY rc.zzhm"),
            trips, true, agentAnd(Run.Agent, wysbh))) {
        message = GetLastErrMsg(6312007);
        return false;
    }
    // The three sections are composed in memory first. The file is opened only after each row has
    // passed the check, so bad data leaves no file behind.
    QString body, units, records;
    if (!guardedWrite(message, QStringLiteral("写外籍人员信息节点错误！"), [&]() -> bool {
            int counter = 0;
            TRow r(persons);
            body = QStringLiteral("<JBXX>");
            for (persons.First(); !persons.Eof(); persons.Next()) {
                progress(QStringLiteral("正在组织外籍人员基础信息表申报数据，请稍等 "), counter);
                const QString who = personOf(r, "XMZW");
                QString row = QStringLiteral("<ROW") + attr("ZWXM", esc(r.s("XMZW")))
                    + attr("YWXM", esc(r.s("XMYW"))) + attr("ZZLX", esc(r.s("ZZLX")))
                    + attr("ZZHM", esc(r.s("ZZHM"))) + attr("HZHM", esc(r.s("HZHM")))
                    + attr("XB", esc(r.s("XB"))) + attr("CSNY", ymd(r.field("CSNY")))
                    + attr("GJ", esc(r.s("GJ"))) + attr("XDGJM", esc(r.s("XDGJM")))
                    + attr("CSDZW", esc(r.s("CSDZW"))) + attr("CSDYW", esc(r.s("CSDYW")))
                    + attr("JWDZZW", esc(r.s("JWDZZW"))) + attr("JWDZYW", esc(r.s("JWDZYW")))
                    + attr("JLZLX", esc(r.s("JLZLX"))) + attr("JLZHM", esc(r.s("JLZHM")))
                    + attr("LDJYZHM", esc(r.s("LDJYZHM"))) + attr("ZY", esc(r.s("ZY")))
                    + attr("JNZW", esc(r.s("JNZW"))) + attr("JWZW", esc(r.s("JWZW")))
                    + attr("RZQX", esc(r.s("RZQX"))) + attr("YJZHSJ", esc(r.s("YJZHSJ")))
                    + attr("YJLJSJ", dashYmd(r.s("YJLJSJ"))) + attr("JWPQDWZWMC", esc(r.s("JWPQDWMCZW")))
                    + attr("JWPQDWYWMC", esc(r.s("JWPQDWMCYW"))) + attr("JWPQDWZWDZ", esc(r.s("JWPQDWDZZW")))
                    + attr("JWPQDWYWDZ", esc(r.s("JWPQDWDZYW"))) + attr("SFGY", esc(r.s("SFGY")))
                    + attr("NSRZT", esc(r.s("NSRZT"))) + attr("SDYF", esc(r.s("SDYF")))
                    + attr("CBBZ", esc(r.s("CBBZ"))) + attr("SFXZ", esc(r.s("SFXZ")))
                    + attr("JNRZDWDZ", esc(r.s("LXDZ"))) + attr("JNRZDWYZBM", esc(r.s("YZBM")))
                    + attr("JNRZDWDH", esc(r.s("LXDH"))) + attr("LXDZ", esc(r.s("LXDZ")))
                    + attr("YZBM", esc(r.s("YZBM"))) + attr("LXDH", esc(r.s("LXDH"))) + QStringLiteral(" />");
                QString unitRows;
                // A person gives none, one or two unit rows: one when JNRZDW is filled and one
                // when JNSPDWMC is. ZZLX and ZZHM are repeated in them to tie the unit to the
                // person.
                if (!r.s("JNRZDW").trimmed().isEmpty())
                    unitRows += QStringLiteral("<ROW") + attr("ZZLX", esc(r.s("ZZLX")))
                        + attr("ZZHM", esc(r.s("ZZHM"))) + attr("DWMC", esc(r.s("JNRZDW")))
                        + attr("SWDJZH", esc(r.s("JNRZDWSWDJH"))) + attr("DWDZ", esc(r.s("JNRZDWDZ")))
                        + attr("YZBM", esc(r.s("JNRZDWYZBM"))) + attr("DWDH", esc(r.s("JNRZDWDH")))
                        + QStringLiteral(" />");
                if (!r.s("JNSPDWMC").trimmed().isEmpty())
                    unitRows += QStringLiteral("<ROW") + attr("ZZLX", esc(r.s("ZZLX")))
                        + attr("ZZHM", esc(r.s("ZZHM"))) + attr("DWMC", esc(r.s("JNSPDWMC")))
                        + attr("SWDJZH", esc(r.s("JNSPDWSWDJH"))) + attr("DWDZ", esc(r.s("JNSPDWDZ")))
                        + attr("YZBM", esc(r.s("JNSPDWYZBM"))) + attr("DWDH", esc(r.s("JNSPDWDH")))
                        + QStringLiteral(" />");
                // Tested here and not only at the writing, because there the sections go out as
                // one chunk under the agent's name and the person could no longer be named.
                if (!IsGbkEncodable(row + unitRows))
                    throw GbkError { who, firstNonGbk(row + unitRows) };
                body += row;
                units += unitRows;
            }
            body += QStringLiteral("</JBXX>");
            TRow t(trips);
            for (trips.First(); !trips.Eof(); trips.Next()) {
                const QString ljsj = t.s("LJSJ");
                // LJSJ goes through dashYmd, which also takes a month or day of one digit, while
                // RJSJ goes through ymd. Either gives an empty attribute for a text that is no
                // date.
                const QString row = QStringLiteral("<ROW") + attr("ZZLX", esc(t.s("ZZLX")))
                    + attr("ZZHM", esc(t.s("ZZHM"))) + attr("RJSJ", ymd(t.field("RJSJ")))
                    + attr("LJSJ", ljsj.trimmed().isEmpty() ? QString() : dashYmd(ljsj))
                    + QStringLiteral(" />");
                // A trip is reported by its ID number alone, in place of the name and number that
                // a person's row gives.
                if (!IsGbkEncodable(row))
                    throw GbkError { QStringLiteral("证照号码%1").arg(t.s("ZZHM")), firstNonGbk(row) };
                records += row;
            }
            return true;
        }))
        return false;
    const QString head = QStringLiteral("<BTXX") + attr("KJYWRBM", esc(Run.Agent))
        + attr("KJYWRMC", esc(gsCurrentEnterpriseName)) + attr("SWDJZH", esc(gsCurrentEnterpriseSwdjzh))
        + attr("FFYF", esc(Run.AccountantYM)) + attr("SBRQ", today8()) + attr("WJLX", QStringLiteral("20"))
        + attr("FILEVERSION", QStringLiteral("1.02")) + QStringLiteral(" />");
    QString name;
    std::unique_ptr<TDeclFile> file;
    if (!openDeclFile(*this, 20, name, file, message))
        return false;
    return writeDeclFile(
        *this, file, name, message, QStringLiteral("保存外籍人员基础信息申报文件失败！"), [&]() -> bool {
            file->write(kDeclarationLine + QStringLiteral("<DZSBB><WJRYXX>") + head, agentWho());
            // QTRZDWXX and CRJJL are left out whole when they have no rows. JBXX is there in each
            // file, since an empty list of persons has already returned above.
            file->write(body
                    + (units.isEmpty() ? QString()
                                       : QStringLiteral("<QTRZDWXX>") + units + QStringLiteral("</QTRZDWXX>"))
                    + (records.isEmpty() ? QString()
                                         : QStringLiteral("<CRJJL>") + records + QStringLiteral("</CRJJL>"))
                    + QStringLiteral("</WJRYXX></DZSBB>"),
                agentWho());
            return true;
        });
}
