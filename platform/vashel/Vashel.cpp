/*
 * Answers tax calculations and rate table queries from one parsed document shared by the whole
 * process. A Get_Xml_Jsgs_Pchar_Ready call parses a document and swaps it in; each thread then
 * works on its own reference to those immutable tables and takes the lock only after a new load.
 * The month and the last error belong to the calling thread, so set_jsgs_sdyf has to run on the
 * same thread as the Get_YouSe calls that depend on it. Vashel_Compute and get_jsgs_sl take the
 * month as an argument instead.
 */
#include "Vashel.h"
#include "VashelEngine.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

std::mutex gMutex;
std::shared_ptr<const VashelTables> gTables;   // the document in force, guarded by gMutex
// Starts at 0 like tVersion, so before the first load the two agree and current() returns null
// without locking.
std::atomic<std::uint64_t> gVersion{0};        // bumped on every load
QString gLoadedText;                           // the document in force, as it was handed over
QByteArray gLoadedBytes;

thread_local std::shared_ptr<const VashelTables> tTables;   // this thread's view of gTables
thread_local std::uint64_t tVersion = 0;
thread_local int tMonth = 0;
thread_local QString tLastError;

// Normally costs one atomic read. The returned pointer is kept alive by tTables, so it holds until
// this thread calls current() again, even if another thread installs a new document meanwhile.
const VashelTables* current()
{
    const std::uint64_t v = gVersion.load(std::memory_order_acquire);
    if (v != tVersion) {
        std::lock_guard<std::mutex> lock(gMutex);
        tTables = gTables;
        // Read again under the lock because a further load may have come in since v was read: with
        // v at 3 and a load making it 4, both the tables and the number taken here are those of 4.
        // Relaxed order is enough, as the counter is only raised under this mutex.
        tVersion = gVersion.load(std::memory_order_relaxed);
    }
    return tTables.get();
}

bool install(std::shared_ptr<const VashelTables> tables, const QString& reason, const QString& text,
             const QByteArray& bytes)
{
    // A document that does not parse changes nothing shared: the earlier tables stay in force and
    // only this thread's error text is set.
    if (!tables) {
        tLastError = reason;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gTables = std::move(tables);
        // One of the two copies is always empty, since each overload passes only the form it was
        // given. The same document handed over in the other form is therefore parsed again.
        gLoadedText = text;
        gLoadedBytes = bytes;
        gVersion.fetch_add(1, std::memory_order_release);
    }
    tLastError.clear();
    return true;
}

// Callers hand the same document over again and again (an import does it for every row): the
// tables in force already are that document, so nothing is read again.
template <class T>
bool alreadyLoaded(const T& doc, const T& loaded)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // The empty check matters because the copy of the unused form is empty, so an empty document
    // would match it and pass for loaded. loaded refers to the global itself, so it may be read
    // only under this lock.
    if (!gTables || doc.isEmpty() || doc != loaded) return false;
    tLastError.clear();
    return true;
}

const QString& noTables()
{
    static const QString text = QStringLiteral("个人所得税计算公式尚未加载");
    return text;
}

// Writes cents as "1234.56" into `out`, reusing its storage (the hot path formats two numbers a
// call and would otherwise allocate for each).
void centsText(double v, QString& out)
{
    // Written as a negated range so that NaN lands here too. Inside the range v * 100 stays below
    // 9e17, which fits a long long.
    if (!(v > -9e15 && v < 9e15)) {
        out = QString::number(v, 'f', 2);
        return;
    }
    // Digits are written backwards from the end of buf. For -0.05, c is -5 and u is 5, giving "5",
    // "0", the point, "0" from the loop and then the sign. A value such as -0.001 rounds to 0 and
    // comes out as "0.00" without a sign.
    long long c = std::llround(v * 100.0);
    char buf[32];
    char* p = buf + sizeof buf;
    const bool neg = c < 0;
    unsigned long long u = neg ? 0ull - static_cast<unsigned long long>(c) : static_cast<unsigned long long>(c);
    *--p = char('0' + u % 10); u /= 10;
    *--p = char('0' + u % 10); u /= 10;
    *--p = '.';
    // do-while, so that at least one digit stands before the point even when u is already 0.
    do { *--p = char('0' + u % 10); u /= 10; } while (u);
    if (neg) *--p = '-';
    const int n = int(buf + sizeof buf - p);
    out.resize(n);
    QChar* d = out.data();
    for (int i = 0; i < n; ++i) d[i] = QLatin1Char(p[i]);
}

void intText(int v, QString& out)
{
    centsText(v, out);
    // Drops the point and the two decimals: 7 is first written as "7.00" and ends up as "7".
    out.chop(3);
}

// A number text as the callers write it ("1234.5", " 12 ", "-3", "1e3"); false for anything else.
bool amountOf(const QString& text, double& v)
{
    const QChar* s = text.constData();
    qsizetype b = 0, e = text.size();
    while (b < e && s[b].isSpace()) ++b;
    while (e > b && s[e - 1].isSpace()) --e;
    // More than 63 characters is refused, which keeps the copy below within buf.
    if (e == b || e - b > 63) return false;
    char buf[64];
    qsizetype n = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = s[i].unicode();
        // Lets through only the characters of a decimal number. This keeps out "inf" and "nan",
        // which from_chars would accept, and makes the narrowing to char lossless.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return false;
        buf[n++] = char(c);
    }
    const char* first = buf;
    // from_chars does not accept a leading plus.
    if (*first == '+') ++first;
    const auto r = std::from_chars(first, buf + n, v);
    // The whole text has to be consumed: "12-3" parses as 12 but stops at the second sign and is
    // refused. "1e999" is refused as out of range.
    return r.ec == std::errc() && r.ptr == buf + n && std::isfinite(v);
}

}  // namespace

bool Get_Xml_Jsgs_Pchar_Ready(const QString& xml)
{
    if (alreadyLoaded(xml, gLoadedText)) return true;
    QString reason;
    auto t = vashel::parseDocument(xml, reason);
    return install(std::move(t), reason, xml, QByteArray());
}

bool Get_Xml_Jsgs_Pchar_Ready(const QByteArray& xmlBytes)
{
    if (alreadyLoaded(xmlBytes, gLoadedBytes)) return true;
    QString reason;
    auto t = vashel::parseDocument(xmlBytes, reason);
    return install(std::move(t), reason, QString(), xmlBytes);
}

bool Get_Xml_Jsgs_Pchar_Ready(const char* xml)
{
    // A null pointer becomes an empty array, which is never taken as already loaded and so goes to
    // the parser.
    return Get_Xml_Jsgs_Pchar_Ready(xml ? QByteArray(xml) : QByteArray());
}

bool set_jsgs_sdyf(const QString& month)
{
    // Stored before the check, so a bad month also wipes the one set earlier. Get_YouSe then
    // refuses on this thread until a valid month is set, and does not go on with the old one.
    tMonth = vashel::parseMonth(month);
    if (!tMonth) {
        tLastError = QStringLiteral("所得月份[%1]不正确").arg(month);
        return false;
    }
    return true;
}

bool set_jsgs_sdyf(const char* month)
{
    return set_jsgs_sdyf(QString::fromUtf8(month ? month : ""));
}

// Reports through reason and leaves the thread's month and last error alone, so it can be mixed
// with the calls that depend on them. out is reset first and holds no values of an earlier call
// when this one refuses.
bool Vashel_Compute(const QString& month, const QString& item, const QString& level, double amount,
                    const QString& params, VashelResult& out, QString& reason)
{
    out = VashelResult{};
    const VashelTables* t = current();
    if (!t) {
        reason = noTables();
        return false;
    }
    const int ym = vashel::parseMonth(month);
    if (!ym) {
        reason = QStringLiteral("所得月份[%1]不正确").arg(month);
        return false;
    }
    std::vector<std::pair<std::string, double>> p;
    if (!params.isEmpty() && !vashel::parseParams(params, p, reason)) return false;
    return vashel::compute(*t, ym, item, level, amount, p, out, reason);
}

bool Get_YouSe(const QString& item, const QString& level, const QString& amount, const QString& params,
               QString& r5, QString& r6, QString& r7, QString& r8, QString& r9, QString& r10)
{
    QString reason;
    // Every refusal leaves the same picture: the reason in r5 and in the thread's last error, the
    // other five answers empty. r5 therefore holds a bracket number only when the call returns
    // true.
    auto refuse = [&](const QString& why) {
        tLastError = why;
        r5 = why;
        r6.clear(); r7.clear(); r8.clear(); r9.clear(); r10.clear();
        return false;
    };
    const VashelTables* t = current();
    if (!t) return refuse(noTables());
    if (!tMonth) return refuse(QStringLiteral("没有设置所得月份"));
    double a = 0;
    if (!amountOf(amount, a)) return refuse(QStringLiteral("应纳税所得额[%1]不是数值").arg(amount));
    // Kept per thread so that its storage is reused from call to call; it has to be cleared
    // because the values of the previous call are still in it.
    thread_local std::vector<std::pair<std::string, double>> p;
    p.clear();
    if (!params.isEmpty() && !vashel::parseParams(params, p, reason)) return refuse(reason);
    VashelResult res;
    const VashelBracket* b = nullptr;
    if (!vashel::compute(*t, tMonth, item, level, a, p, res, reason, &b)) return refuse(reason);
    static const QString zero = QStringLiteral("0");
    intText(res.bracket, r5);
    centsText(res.amount, r6);
    centsText(res.tax, r7);
    // b stays null when compute names no bracket, and the three texts are then "0".
    r8 = b ? b->kceText : zero;
    r9 = b ? b->rateText : zero;
    r10 = b ? b->quickText : zero;
    if (!tLastError.isEmpty()) tLastError.clear();
    return true;
}

bool get_jsgs_sl(const QString& month, const QString& item, QString& answer)
{
    answer.clear();
    const VashelTables* t = current();
    if (!t) {
        tLastError = noTables();
        return false;
    }
    QString reason;
    if (!vashel::rateTable(*t, vashel::parseMonth(month), item, answer, reason)) {
        tLastError = reason;
        return false;
    }
    tLastError.clear();
    return true;
}

bool get_jsgs_sl(const char* month, const char* item, char* buffer, int capacity)
{
    if (!buffer || capacity <= 0) return false;
    // Zeroing the whole buffer first means a refused call leaves an empty string, and it also
    // supplies the terminator for the copy below.
    std::memset(buffer, 0, size_t(capacity));
    QString answer;
    if (!get_jsgs_sl(QString::fromUtf8(month ? month : ""), QString::fromUtf8(item ? item : ""), answer))
        return false;
    const QByteArray bytes = answer.toUtf8();
    // Counts UTF-8 bytes, not characters, and keeps one for the terminator: a capacity of 10 takes
    // at most 9 bytes. An answer that is too long is refused whole and not cut off.
    if (bytes.size() >= capacity) {
        tLastError = QStringLiteral("税率表答复超出缓冲区长度");
        return false;
    }
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    return true;
}

QString Vashel_LastError()
{
    return tLastError;
}

// Stays true once a document has been loaded, because install never puts null tables in force.
bool Vashel_IsReady()
{
    return current() != nullptr;
}
