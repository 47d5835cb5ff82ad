/*
 * Loads numbered messages from XML into the shared table glsErrorMsg, finds entries by code or by
 * an outside system's code, and forms the text to show. InitErrorMsgList needs an existing table
 * and appends to it. The lookups return a position or -1, and the GetLastErrMsg functions pass the
 * entry at that position to FormMessage. Positions and entry pointers hold only while the table is
 * unchanged.
 */
#include "f_MsgErrorConst.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <pugixml.hpp>

namespace Message {

QList<TErrorMsg>* glsErrorMsg = nullptr;
int InforLocation = -1;

namespace {

QString childText(const pugi::xml_node& n, const char* name, bool* found = nullptr)
{
    // A missing child gives a null node whose text is empty, so only the found flag tells a
    // missing element from an empty one.
    pugi::xml_node c = n.child(name);
    if (found)
        *found = bool(c);
    return QString::fromUtf8(c.text().as_string());
}

bool toInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

QStringList splitParams(const QString& params, QChar separator)
{
    // Splitting an empty string would give one empty parameter, and FormMessage would then remove
    // the markers.
    if (params.isEmpty())
        return {};
    QStringList list = params.split(separator);
    if (list.last().isEmpty())
        list.removeLast();   // a closing separator adds no empty parameter
    return list;
}

// Banker's rounding of the midpoint, as the search was written.
int middle(int lo, int hi)
{
    const int sum = lo + hi;
    if (sum % 2 == 0)
        return sum / 2;
    // The sum is odd here, so the midpoint ends in .5 and goes to the even neighbour: 0 and 3 give
    // 2, 0 and 1 give 0. The result stays within lo..hi, which the binary search needs in order to
    // end.
    const int down = (sum - 1) / 2;
    return down % 2 == 0 ? down : down + 1;
}

// Matches "low..high" with both ends included, comparing as doubles: "150.5" lies in "100..199". A
// text without ".." or with a part that is not a number never matches.
bool numberInRange(const QString& range, const QString& code)
{
    const int at = int(range.indexOf(QStringLiteral("..")));
    if (at < 0)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const double low = range.left(at).trimmed().toDouble(&ok1);
    const double high = range.mid(at + 2).trimmed().toDouble(&ok2);
    const double v = code.trimmed().toDouble(&ok3);
    return ok1 && ok2 && ok3 && v >= low && v <= high;
}

const TErrorMsg* entryAt(int position)
{
    if (!glsErrorMsg || position < 0 || position >= glsErrorMsg->size())
        return nullptr;
    return &glsErrorMsg->at(position);
}

}  // namespace

bool InitErrorMsgList(const QString& file, QString& msg)
{
    if (!QFileInfo::exists(file)) {
        msg = QStringLiteral("错误代码：[0000001]\r\n初始化系统错误信息列表出错！错误信息文件不存在！");
        return false;
    }
    if (!glsErrorMsg) {
        msg = QStringLiteral("错误信息列表没有创建！");
        return false;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_file(QFile::encodeName(file).constData());
    if (!r) {
        msg = QStringLiteral("错误信息文件%1格式错误：%2").arg(file, QString::fromUtf8(r.description()));
        return false;
    }
    pugi::xml_node root = doc.document_element();
    if (!root || !root.first_child()) {
        msg = QStringLiteral("错误代码：[0000002]\r\n初始化系统错误信息列表出错！错误文件内容为空！");
        return false;
    }
    // Entries lacking CODE or TYPE are skipped silently, whereas a TYPE that is not an integer
    // stops the load.
    for (pugi::xml_node e : root.children("ERROR")) {
        if (!e.first_child() || !e.child("CODE") || !e.child("TYPE"))
            continue;
        TErrorMsg m;
        int v = 0;
        // An unreadable code does not drop the entry; it is stored under -1.
        m.Code = toInt(childText(e, "CODE"), v) ? v : -1;
        if (!toInt(childText(e, "TYPE"), v)) {
            msg = QStringLiteral("错误信息文件%1中代码%2的TYPE不是整数！").arg(file).arg(m.Code);
            return false;
        }
        m.Type = v;
        bool found = false;
        m.Msg = childText(e, "MSG", &found);
        if (!found)
            m.Msg = QStringLiteral("未知信息！");
        m.Reason = childText(e, "REASON");
        m.Solution = childText(e, "SOLUTION");
        // Only the low byte is kept, so 256 becomes 0 and hides the code. A missing or non-integer
        // value also gives 0.
        m.ShowCode = quint8(toInt(childText(e, "SHOWCODE"), v) ? (v & 0xFF) : 0);
        for (pugi::xml_node s : e.child("SYSTEMS").children()) {
            // Other elements inside SYSTEMS still take a place, as an empty pair.
            if (QString::fromUtf8(s.name()) == QLatin1String("SYSTEM"))
                m.Systems.emplace_back(childText(s, "SYSTEMNAME").left(100), childText(s, "SYSTEMCODE").left(100));
            else
                m.Systems.emplace_back(QString(), QString());
        }
        glsErrorMsg->append(m);
        const qsizetype n = glsErrorMsg->size();
        // Only the last two entries are compared, so this is no full sort: codes 3, 1, 2 end as 1,
        // 2, 3, but 2, 3, 1 end as 2, 1, 3.
        if (n > 1 && (*glsErrorMsg)[n - 1].Code < (*glsErrorMsg)[n - 2].Code)
            glsErrorMsg->swapItemsAt(n - 1, n - 2);
    }
    return true;
}

int GetIdCode(int code)
{
    if (!glsErrorMsg)
        return -1;
    // Works in any table order; with duplicate codes the first one wins.
    for (int i = 0; i < glsErrorMsg->size(); ++i)
        if (glsErrorMsg->at(i).Code == code)
            return i;
    return -1;
}

// Binary search that relies on ascending codes. It can miss an entry in an unsorted table, and
// with duplicates it may return any of them.
int GetIdCode_quick(int code)
{
    if (!glsErrorMsg || glsErrorMsg->isEmpty())
        return -1;
    int lo = 0, hi = int(glsErrorMsg->size()) - 1;
    while (lo <= hi) {
        const int mid = middle(lo, hi);
        const int c = glsErrorMsg->at(mid).Code;
        if (c == code)
            return mid;
        if (c < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int GetIdCodeBySystem(const QString& systemName, const QString& systemCode)
{
    if (!glsErrorMsg)
        return -1;
    for (int i = 0; i < glsErrorMsg->size(); ++i)
        for (const auto& [name, code] : glsErrorMsg->at(i).Systems)
            if (name == systemName && (code == systemCode || numberInRange(code, systemCode)))
                return i;
    return -1;
}

QString FormMessage(const TErrorMsg& entry, const QString& params, QChar separator)
{
    QString text = entry.Msg.trimmed();
    const QStringList p = splitParams(params, separator);
    // Without parameters the "%s" markers stay in the text.
    if (!p.isEmpty()) {
        QStringList segments;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = text.indexOf(QStringLiteral("%s"), from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            // The text is cut before anything is inserted, so a "%s" inside a parameter is not
            // taken for a marker.
            segments << text.mid(from, at - from);
            from = at + 2;
        }
        segments << text.mid(from);
        QString joined;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            joined += segments[i];
            // Markers without a parameter vanish: "A%sB%sC" with only x gives "AxBC".
            if (i < p.size())
                joined += p[i];
        }
        // Surplus parameters are appended at the end: x, y and z give "AxByCz".
        for (qsizetype i = segments.size(); i < p.size(); ++i)
            joined += p[i];
        text = joined;
    }
    // Runs after the parameters are in, so "#2" within a parameter also becomes a line break.
    text.replace(QStringLiteral("#2"), QStringLiteral("\r\n"));
    if (entry.ShowCode)
        text = QStringLiteral("错误代码：[%1]\r\n").arg(entry.Code) + text;
    return text;
}

QString GetLastErrMsg(int code, const QString& params, QString& reason, QString& solution, QChar separator)
{
    reason.clear();
    solution.clear();
    // Code 0 gives an empty text, not the one for an unknown code.
    if (code == 0)
        return QString();
    const TErrorMsg* e = entryAt(GetIdCode(code));
    if (!e)
        return QStringLiteral("未知信息");
    reason = e->Reason;
    solution = e->Solution;
    return FormMessage(*e, params, separator);
}

QString GetLastErrMsg(int code, const QString& params, QChar separator)
{
    QString r, s;
    return GetLastErrMsg(code, params, r, s, separator);
}

QString GetLastErrMsgBySystem(int position, const QString& params, QChar separator)
{
    // Takes a table position, as returned by GetIdCodeBySystem, not a message code.
    const TErrorMsg* e = entryAt(position);
    return e ? FormMessage(*e, params, separator) : QStringLiteral("未知信息");
}

QString GetLastErrMsg_quick(int code, const QString& params, QChar separator)
{
    const TErrorMsg* e = entryAt(GetIdCode_quick(code));
    return e ? FormMessage(*e, params, separator) : QStringLiteral("未知信息");
}

}  // namespace Message
