// Settings files with the semantics of the Windows profile functions, and the registry of the
// current user kept in a settings file of our own.
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>

namespace {

// Reads and changes settings files and a registry-like store through one in-memory model, IniText.
// Each call loads the whole file anew, so nothing is cached between calls. Typed readers go
// through readTyped and readRaw, typed writers turn their value into text for writeRaw, and the
// registry functions use the same model in UTF-8 with escaped names and tagged values. Code that
// changes a file holds this lock from load to save, or a change made in between would be lost;
// reads do not take it.
QMutex g_iniLock;   // one writer at a time inside the process

// Covers tabs, a stray '\r' and other control characters, but not wide Unicode blanks such as
// U+3000, which stay part of a name or value.
bool isBlank(QChar c) { return c.unicode() <= 0x20; }

QString trimBlank(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b).toString();
}

// One settings file in memory, line by line. Each line keeps the bytes it was read with (and its
// own line end), and only the lines a write changes or adds are encoded again: a line in another
// encoding than the file's, or bytes the encoding does not hold, pass through untouched.
class IniText {
public:
    // Utf8Bom and Utf8 decode alike; they differ only on save, where the mark is written back.
    enum class Enc { Gbk, Utf8Bom, Utf8 };

    // `plain` is the encoding assumed when the file has no byte order mark; a mark overrides it.
    bool load(const QString& path, Enc plain = Enc::Gbk)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = f.readAll();
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            enc_ = Enc::Utf8Bom;
            // Left in place, the mark would stand before the '[' of a first header and hide that
            // section.
            bytes.remove(0, 3);
        } else {
            enc_ = plain == Enc::Utf8 ? Enc::Utf8 : Enc::Gbk;
        }
        // Decides the line end for added lines: one "\r\n" anywhere selects it, and so does a
        // settings file without any line break. A new, empty registry file gets "\n".
        crlf_ = bytes.contains("\r\n") || (plain == Enc::Gbk && !bytes.contains('\n'));
        lines_.clear();
        raw_.clear();
        // '\n' never occurs inside a GB18030 or UTF-8 character, so lines split on bytes
        qsizetype from = 0;
        while (from < bytes.size()) {
            qsizetype nl = bytes.indexOf('\n', from);
            const bool last = nl < 0;
            if (last)
                nl = bytes.size();
            Raw r;
            r.kept = true;
            r.bytes = bytes.mid(from, nl - from);
            // For "a\r\nb" the first round stores "a" with "\r\n" and the second stores "b" with
            // no end. A '\r' at the very end of the file stays in the line's bytes, and a file
            // that ends in '\n' gets no extra empty line.
            if (!last) {
                r.eol = "\n";
                if (r.bytes.endsWith('\r')) {
                    r.bytes.chop(1);
                    r.eol = "\r\n";
                }
            }
            // lines_ and raw_ must stay the same length and order, since save pairs them by index.
            lines_.append(decode(r.bytes));
            raw_.append(r);
            from = nl + 1;
        }
        return true;
    }

    bool save(const QString& path) const
    {
        const QByteArray eol = crlf_ ? QByteArray("\r\n") : QByteArray("\n");
        QByteArray bytes;
        if (enc_ == Enc::Utf8Bom)
            bytes = "\xEF\xBB\xBF";
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            const Raw& r = raw_.at(i);
            if (r.kept) {
                bytes += r.bytes;
                // a last line without its end gets one only when lines follow it
                bytes += r.eol.isEmpty() && i + 1 < lines_.size() ? eol : r.eol;
            } else {
                // A changed or added line always gets the file's line end, even as the last one.
                bytes += encode(lines_.at(i));
                bytes += eol;
            }
        }
        // QSaveFile writes beside the target and replaces it only at commit, so a failure before
        // that leaves the old file as it was.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        if (f.write(bytes) != bytes.size()) {
            f.cancelWriting();
            return false;
        }
        return f.commit();
    }

    // Expects text without leading blanks; keyValue passes the trimmed key.
    static bool isComment(const QString& trimmed) { return trimmed.startsWith(u';'); }

    static bool sectionName(const QString& line, QString& name)
    {
        const QString t = trimBlank(line);
        if (!t.startsWith(u'['))
            return false;
        qsizetype close = t.indexOf(u']');
        // For "[Main]" the bracket closes at 5, so 4 characters from 1 give "Main". Without a
        // closing bracket the rest of the line is the name; text behind the bracket is ignored.
        name = trimBlank(QStringView(t).mid(1, close < 0 ? -1 : close - 1));
        return true;
    }

    // Splits at the first '=', so "path=a=b" has the value "a=b". Lines without '=', with an empty
    // key or starting with ';' are not values.
    static bool keyValue(const QString& line, QString& key, QString& value)
    {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return false;
        key = trimBlank(QStringView(line).left(eq));
        if (key.isEmpty() || isComment(key))
            return false;
        value = trimBlank(QStringView(line).mid(eq + 1));
        // One matching pair of quotes is removed, after trimming, so blanks inside the quotes
        // survive. The size test keeps a lone quote from counting as its own partner.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return true;
    }

    // [first, last) lines of the first section of that name (after its header); -1 when absent.
    qsizetype findSection(const QString& section, qsizetype& end) const
    {
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            QString name;
            if (sectionName(lines_.at(i), name) && name.compare(section, Qt::CaseInsensitive) == 0) {
                // With the header at index 3 and the next header at 6, the result is 4 and `end`
                // is 6. A header directly followed by another gives an empty range, not -1. Later
                // sections of the same name are not looked at.
                end = i + 1;
                while (end < lines_.size()) {
                    QString other;
                    if (sectionName(lines_.at(end), other))
                        break;
                    ++end;
                }
                return i + 1;
            }
        }
        return -1;
    }

    // The result is an index into lines_, not relative to `begin`. The first match wins, whatever
    // its case; pass null for `value` when only the place matters.
    qsizetype findKey(qsizetype begin, qsizetype end, const QString& key, QString* value) const
    {
        for (qsizetype i = begin; i < end; ++i) {
            QString k, v;
            if (keyValue(lines_.at(i), k, v) && k.compare(key, Qt::CaseInsensitive) == 0) {
                if (value)
                    *value = v;
                return i;
            }
        }
        return -1;
    }

    bool read(const QString& section, const QString& key, QString& value) const
    {
        qsizetype end = 0;
        const qsizetype begin = findSection(section, end);
        // `value` is left alone when the section or the key is missing.
        return begin >= 0 && findKey(begin, end, key, &value) >= 0;
    }

    // False when the file already holds that line: nothing to save.
    bool write(const QString& section, const QString& key, QString value)
    {
        // a line break in a value would start a new line of the file
        value.replace(u'\r', u' ').replace(u'\n', u' ');
        // The line is written without blanks around '=', and the comparison below is on the whole
        // line, so an existing "Key = 1" is rewritten as "Key=1" although it reads the same.
        const QString line = key + u'=' + value;
        qsizetype end = 0;
        const qsizetype begin = findSection(section, end);
        if (begin < 0) {
            insertLine(lines_.size(), u'[' + section + u']');
            insertLine(lines_.size(), line);
            return true;
        }
        const qsizetype at = findKey(begin, end, key, nullptr);
        if (at >= 0) {
            if (lines_.at(at) == line)
                return false;
            lines_[at] = line;
            // A fresh Raw has `kept` false, so save encodes the new text instead of writing the
            // old bytes.
            raw_[at] = Raw();
            return true;
        }
        qsizetype insert = end;
        while (insert > begin && trimBlank(lines_.at(insert - 1)).isEmpty())
            --insert;
        insertLine(insert, line);
        return true;
    }

    // Removes the first match only; if the key is repeated, its next occurrence is what later
    // reads find. False means nothing changed, so there is nothing to save.
    bool remove(const QString& section, const QString& key)
    {
        qsizetype end = 0;
        const qsizetype begin = findSection(section, end);
        if (begin < 0)
            return false;
        const qsizetype at = findKey(begin, end, key, nullptr);
        if (at < 0)
            return false;
        lines_.removeAt(at);
        raw_.removeAt(at);
        return true;
    }

    // Gives "key=value" texts in file order, rebuilt from the trimmed and unquoted parts, so they
    // can differ from the lines in the file.
    QStringList sectionValues(const QString& section) const
    {
        QStringList out;
        qsizetype end = 0;
        const qsizetype begin = findSection(section, end);
        if (begin < 0)
            return out;
        QStringList seen;
        for (qsizetype i = begin; i < end; ++i) {
            QString k, v;
            if (!keyValue(lines_.at(i), k, v))
                continue;
            if (seen.contains(k, Qt::CaseInsensitive))
                continue;   // a repeated key reads as its first value
            seen.append(k);
            out.append(k + u'=' + v);
        }
        return out;
    }

    QStringList sections() const
    {
        QStringList out;
        for (const QString& l : lines_) {
            QString name;
            // Names that differ only in case count as one and keep their first spelling, in line
            // with findSection, which reads only the first such section.
            if (sectionName(l, name) && !out.contains(name, Qt::CaseInsensitive))
                out.append(name);
        }
        return out;
    }

private:
    struct Raw {
        bool kept = false;   // false: a line written here, encoded on save
        QByteArray bytes;    // the line as read, without its end
        QByteArray eol;      // its end as read ("\r\n", "\n", or none on the last line)
        Raw() = default;
    };

    // The decoded text serves for searching. A character lost in decoding does no harm to an
    // unchanged line, because save writes its stored bytes.
    QString decode(const QByteArray& bytes) const
    {
        return enc_ == Enc::Gbk ? FromGB18030(bytes) : QString::fromUtf8(bytes);
    }
    QByteArray encode(const QString& text) const
    {
        return enc_ == Enc::Gbk ? ToGB18030(text) : text.toUtf8();
    }
    // New lines must come in through here, so that both lists shift together.
    void insertLine(qsizetype at, const QString& text)
    {
        lines_.insert(at, text);
        raw_.insert(at, Raw());
    }

    QStringList lines_;        // the lines as text, for finding sections and keys
    QList<Raw> raw_;           // the same lines as bytes
    Enc enc_ = Enc::Gbk;
    // Applies to lines written here and to a former last line that had no end; the others keep
    // their own.
    bool crlf_ = true;
};

// Two separate answers: the result says whether the file could be read, `found` whether it holds
// the key.
bool readRaw(const QString& file, const QString& section, const QString& key, QString& value, bool& found)
{
    found = false;
    if (!QFileInfo(file).isFile())
        return false;
    IniText ini;
    if (!ini.load(file))
        return false;
    found = ini.read(section, key, value);
    return true;
}

// Never creates a file: a missing one gives false. Writing a value that is already there counts as
// success.
bool writeRaw(const QString& file, const QString& section, const QString& key, const QString& value)
{
    QMutexLocker lock(&g_iniLock);
    if (!QFileInfo(file).isFile())
        return false;
    IniText ini;
    if (!ini.load(file))
        return false;
    if (!ini.write(section, key, value))
        return true; // unchanged: the file is not written again
    return ini.save(file);
}

bool parseDate(const QString& text, TDateTime& out)
{
    QString t = text.trimmed();
    // Both "2024/3/5" and "2024-3-5" are read, in the order year, month, day. Exactly three parts
    // are needed, and TryEncodeDate decides whether the day exists.
    t.replace(u'/', u'-');
    const QStringList p = t.split(u'-');
    if (p.size() != 3)
        return false;
    bool a, b, c;
    const int y = p[0].toInt(&a), m = p[1].toInt(&b), d = p[2].toInt(&c);
    return a && b && c && TryEncodeDate(y, m, d, out);
}

bool parseTime(const QString& text, TDateTime& out)
{
    const QStringList p = text.trimmed().split(u':');
    if (p.size() < 2 || p.size() > 3)
        return false;
    // `c` starts true because the seconds are optional: "8:30" has two parts and reads as 8:30:00.
    bool a, b, c = true;
    const int h = p[0].toInt(&a), mi = p[1].toInt(&b), s = p.size() == 3 ? p[2].toInt(&c) : 0;
    if (!a || !b || !c || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    out = EncodeTime(h, mi, s);
    return true;
}

bool parseDateTime(const QString& text, TDateTime& out)
{
    const QString t = text.trimmed();
    const qsizetype sp = t.indexOf(u' ');
    TDateTime d = 0, tm = 0;
    // A date without a time is accepted and gives the date alone.
    if (sp < 0)
        return parseDate(t, out);
    if (!parseDate(t.left(sp), d) || !parseTime(t.mid(sp + 1), tm))
        return false;
    // In a Delphi date-time the fraction counts away from zero, also for negative days: day -2 at
    // 06:00 is -2.25, not -1.75.
    out = d < 0 ? d - tm : d + tm;
    return true;
}

// `value` is set to the default before anything can fail, so callers can use it whatever the
// result. The result is false only when the file is missing or unreadable; an absent key or a text
// that does not convert still gives true, with the default.
template <class T, class Conv>
bool readTyped(const QString& file, const QString& section, const QString& key, T def, T& value, Conv conv)
{
    QString text;
    bool found = false;
    value = def;
    if (!readRaw(file, section, key, text, found))
        return false;
    // The converter fills a local, so a conversion that stops halfway cannot disturb the default.
    T v{};
    if (found && conv(text, v))
        value = v;
    return true;
}

}  // namespace

bool IniFileIsExist(const QString& file) { return QFileInfo(file).isFile(); }

// A missing file is reported to the user; one that cannot be opened gives false without a message.
bool IniSectionIsExist(const QString& file, const QString& section)
{
    if (!IniFileIsExist(file)) {
        ObriskShowMessage(file + QStringLiteral("不存在！"));
        return false;
    }
    IniText ini;
    if (!ini.load(file))
        return false;
    qsizetype end = 0;
    return ini.findSection(section, end) >= 0;
}

void IniDeleteKey(const QString& file, const QString& section, const QString& key)
{
    if (!IniFileIsExist(file)) {
        ObriskShowMessage(file + QStringLiteral("不存在！"));   // never under the lock: it may wait for the user
        return;
    }
    QMutexLocker lock(&g_iniLock);
    // Asked again because the file can disappear between the first check and the lock; no message
    // this time, since the lock is held.
    if (!IniFileIsExist(file))
        return;
    IniText ini;
    // The file is saved only when a line was really removed.
    if (ini.load(file) && ini.remove(section, key))
        ini.save(file);
}

bool ReadIniValueStr(const QString& file, const QString& section, const QString& key,
                     const QString& def, QString& value)
{
    // Any text converts, so the default stands only for an absent key; a key with nothing behind
    // '=' gives an empty value.
    return readTyped<QString>(file, section, key, def, value, [](const QString& t, QString& v) {
        v = t;
        return true;
    });
}

bool ReadIniValueInt(const QString& file, const QString& section, const QString& key, int def, int& value)
{
    // Hexadecimal texts count as well: "$1F" reads as 31.
    return readTyped<int>(file, section, key, def, value, [](const QString& t, int& v) {
        return TryStrToInt(t, v);
    });
}

bool ReadIniValueBool(const QString& file, const QString& section, const QString& key, bool def, bool& value)
{
    return readTyped<bool>(file, section, key, def, value, [](const QString& t, bool& v) {
        int i = 0;
        // Reads an integer, any non-zero one being true. A word such as "True" does not convert
        // and leaves the default.
        if (!TryStrToInt(t, i))
            return false;
        v = i != 0;
        return true;
    });
}

bool ReadIniValueFloat(const QString& file, const QString& section, const QString& key, double def, double& value)
{
    return readTyped<double>(file, section, key, def, value, [](const QString& t, double& v) {
        return TryStrToFloat(t, v);
    });
}

bool ReadIniValueDateTime(const QString& file, const QString& section, const QString& key, TDateTime def,
                          TDateTime& value)
{
    return readTyped<TDateTime>(file, section, key, def, value, parseDateTime);
}

bool ReadIniValueDate(const QString& file, const QString& section, const QString& key, TDateTime def,
                      TDateTime& value)
{
    // Takes a date alone; a text with a time behind it does not convert and gives the default.
    return readTyped<TDateTime>(file, section, key, def, value, parseDate);
}

bool ReadIniValueTime(const QString& file, const QString& section, const QString& key, TDateTime def,
                      TDateTime& value)
{
    return readTyped<TDateTime>(file, section, key, def, value, parseTime);
}

bool WriteIniValueString(const QString& file, const QString& section, const QString& key, const QString& value)
{
    return writeRaw(file, section, key, value);
}

bool WriteIniValueInt(const QString& file, const QString& section, const QString& key, int value)
{
    return writeRaw(file, section, key, QString::number(value));
}

bool WriteIniValueBool(const QString& file, const QString& section, const QString& key, bool value)
{
    // Must stay a number, because ReadIniValueBool does not understand words.
    return writeRaw(file, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool WriteIniValueFloat(const QString& file, const QString& section, const QString& key, double value)
{
    // Keeps 15 significant digits, so a double that needs more comes back slightly rounded.
    return writeRaw(file, section, key, FloatToStr(value));
}

bool WriteIniValueDateTime(const QString& file, const QString& section, const QString& key, TDateTime value)
{
    // The text must stay in a form parseDateTime reads: date parts split by '-' or '/', a blank,
    // then time parts split by ':'. Otherwise reading it back gives the default.
    return writeRaw(file, section, key, DateTimeToFormatStr(value));
}

bool WriteIniValueDate(const QString& file, const QString& section, const QString& key, TDateTime value)
{
    return writeRaw(file, section, key, DateToFormatStr(value));
}

bool WriteIniValueTime(const QString& file, const QString& section, const QString& key, TDateTime value)
{
    return writeRaw(file, section, key, TimeToFormatStr(value));
}

// Replaces the list. A file without that section gives true and an empty list; on false the list
// is untouched.
bool ReadIniSectionValue(const QString& file, const QString& section, QStringList& list)
{
    if (!IniFileIsExist(file))
        return false;
    IniText ini;
    if (!ini.load(file))
        return false;
    list = ini.sectionValues(section);
    return true;
}

bool ReadIniSections(const QString& file, QStringList& sections)
{
    if (!IniFileIsExist(file))
        return false;
    IniText ini;
    if (!ini.load(file))
        return false;
    sections = ini.sections();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Registry

namespace {

// Value names and key paths are percent-encoded so that no character of theirs can change the
// file's structure; every value carries its type in front of its encoded text.
QString regEsc(const QString& s) { return QString::fromLatin1(s.toUtf8().toPercentEncoding("\\/ ")); }

// False stands for no file, no such value, or an entry without a type tag; callers answer it with
// their default or with 0. Path and name must be escaped just as regWrite does it, or the entry is
// not found.
bool regRead(const QString& path, const QString& name, QString& type, QByteArray& data)
{
    const QString file = RegistryFilePath();
    if (!QFileInfo(file).isFile())
        return false;
    IniText ini;
    QString raw;
    if (!ini.load(file, IniText::Enc::Utf8) || !ini.read(regEsc(path), regEsc(name), raw))
        return false;
    // The first colon ends the type. Colons of the data are stored as "%3A", so they cannot be
    // mistaken for it.
    const qsizetype colon = raw.indexOf(u':');
    if (colon < 0)
        return false;
    type = raw.left(colon);
    data = QByteArray::fromPercentEncoding(raw.mid(colon + 1).toLatin1());
    return true;
}

void regWrite(const QString& path, const QString& name, const QString& type, const QByteArray& data)
{
    QMutexLocker lock(&g_iniLock);
    const QString file = RegistryFilePath();
    QDir().mkpath(QFileInfo(file).absolutePath());
    IniText ini;
    // IniText can only load a file that exists, so the first write creates an empty one. The lock
    // is already held, so two threads cannot both start from nothing.
    if (!QFileInfo(file).isFile()) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            throw ERegistryError("registry file cannot be created");
        f.close();
    }
    if (!ini.load(file, IniText::Enc::Utf8))
        throw ERegistryError("registry file cannot be read");
    // The text "a=b" of type sz is stored as "sz:a%3Db". Blanks and quotes of the data are encoded
    // too, which protects them from the trimming and unquoting in keyValue.
    ini.write(regEsc(path), regEsc(name), type + u':' + QString::fromLatin1(data.toPercentEncoding()));
    if (!ini.save(file))
        throw ERegistryError("registry file cannot be written");
}

// A value stored under another type throws instead of falling back to the default.
void checkType(const QString& actual, const char* wanted)
{
    if (actual != QLatin1String(wanted))
        throw ERegistryError("invalid data type of a registry value");
}

}  // namespace

// Worked out on each call, so a change of the environment takes effect at once. cleanPath removes
// the double slash left by a base that ends in one.
QString RegistryFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/wexo/registry.ini"));
}

QString ReadRegValueStr(const QString& root, const QString& key, const QString& name, const QString& def)
{
    QString type;
    QByteArray data;
    // Root and key are joined without a separator, so one of them has to bring it, the same way
    // for reading and writing. An empty text is stored as "sz:" and is found as empty; it does not
    // give the default.
    if (!regRead(root + key, name, type, data))
        return def;
    checkType(type, "sz");
    return QString::fromUtf8(data);
}

int ReadRegValueInt(const QString& root, const QString& key, const QString& name, int def)
{
    QString type;
    QByteArray data;
    if (!regRead(root + key, name, type, data))
        return def;
    checkType(type, "dword");
    bool ok = false;
    // The number is kept as decimal text; anything else under this tag throws.
    const int v = data.toInt(&ok);
    if (!ok)
        throw ERegistryError("invalid data of a registry value");
    return v;
}

bool ReadRegValueBool(const QString& root, const QString& key, const QString& name, bool def)
{
    // Booleans are stored as dword 0 or 1, so any non-zero dword reads as true.
    return ReadRegValueInt(root, key, name, def ? 1 : 0) != 0;
}

// Returns the number of bytes copied. 0 means either no such value or an empty one.
int ReadRegValueBin(const QString& root, const QString& key, const QString& name, void* buffer, int size)
{
    QString type;
    QByteArray data;
    if (!regRead(root + key, name, type, data))
        return 0;
    checkType(type, "bin");
    // Checked before the copy: a value that does not fit throws and leaves the buffer untouched,
    // rather than being cut.
    if (data.size() > size)
        throw ERegistryError("registry value longer than the buffer");
    if (!data.isEmpty())
        std::memcpy(buffer, data.constData(), size_t(data.size()));
    return int(data.size());
}

void WriteRegValueString(const QString& root, const QString& key, const QString& name, const QString& value)
{
    // The type tags written here and below must match the ones the read functions pass to
    // checkType.
    regWrite(root + key, name, QStringLiteral("sz"), value.toUtf8());
}

void WriteRegValueInt(const QString& root, const QString& key, const QString& name, int value)
{
    regWrite(root + key, name, QStringLiteral("dword"), QByteArray::number(value));
}

void WriteRegValueBool(const QString& root, const QString& key, const QString& name, bool value)
{
    WriteRegValueInt(root, key, name, value ? 1 : 0);
}

void WriteRegValueBin(const QString& root, const QString& key, const QString& name, const void* buffer, int size)
{
    // A negative size is taken as 0 and stores an empty value; QByteArray would otherwise read it
    // as "up to the first zero byte".
    regWrite(root + key, name, QStringLiteral("bin"),
             QByteArray(static_cast<const char*>(buffer), qMax(0, size)));
}
