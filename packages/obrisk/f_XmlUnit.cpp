#include "f_XmlUnit.h"

#include "f_SysUnit.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

bool isTrimmed(QChar c) { return c.unicode() <= 0x20; }

QString trimCtl(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimmed(s.at(b)))
        ++b;
    while (e > b && isTrimmed(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// A start tag: the opening mark "<T" directly followed by a blank or by '>'.
qsizetype findStart(const QString& x, const QString& open, qsizetype from)
{
    qsizetype p = from;
    while (true) {
        p = x.indexOf(open, p);
        if (p < 0)
            return -1;
        const qsizetype after = p + open.size();
        if (after < x.size() && (x.at(after) == u' ' || x.at(after) == u'>'))
            return p;
        p = after;
    }
}

QStringList attributeList(const QString& attrText, bool& has)
{
    QStringList list;
    has = !attrText.isEmpty();
    if (!has)
        return list;
    QString s = trimCtl(attrText);
    while (true) {
        const qsizetype eq = s.indexOf(u'=');
        if (eq < 0)
            break;
        const QString name = s.left(eq);
        QString rest = trimCtl(s.mid(eq + 1)).mid(1);   // drop the opening quotation mark
        const qsizetype q = rest.indexOf(u'"');
        if (q < 0) {
            list.append(name + u'=' + rest);
            break;
        }
        list.append(name + u'=' + rest.left(q));
        s = trimCtl(rest.mid(q + 1));
    }
    return list;
}

// Finds the first element of the tag at or after `from`; returns the end of its outer text, or
// -1. Each search goes on from where it stopped: the next end tag is looked for again only once
// the walk has passed it, the next start tag only once it was counted, so a text is read once
// however many start tags of the name it holds.
qsizetype scanElement(const QString& x, const QString& tag, qsizetype from, TXmlNode& node)
{
    node = TXmlNode();
    const QString open = u'<' + tag;
    const QString endTag = QStringLiteral("</") + tag + u'>';
    const qsizetype start = findStart(x, open, from);
    if (start < 0)
        return -1;
    const qsizetype afterMark = start + open.size();
    const qsizetype gt = x.indexOf(u'>', afterMark);
    if (gt < 0)
        return -1;
    const qsizetype innerStart = gt + 1;
    qsizetype pos = innerStart;
    qsizetype e = x.indexOf(endTag, pos);
    qsizetype s = e < 0 ? -1 : findStart(x, open, pos);
    int depth = 0;
    while (true) {
        if (e < 0)
            return -1;
        if (s >= 0 && s < e) {
            ++depth;
            pos = s + open.size();
            s = findStart(x, open, pos);
            if (e < pos)
                e = x.indexOf(endTag, pos);
        } else if (depth > 0) {
            --depth;
            pos = e + endTag.size();
            e = x.indexOf(endTag, pos);
            if (s >= 0 && s < pos)
                s = findStart(x, open, pos);
        } else {
            const qsizetype end = e + endTag.size();
            node.Position = 1;
            node.OuterText = x.mid(start, end - start);
            node.InnerText = x.mid(innerStart, e - innerStart);
            node.AttrList = attributeList(trimCtl(x.mid(afterMark, gt - afterMark)), node.HasAttrList);
            return end;
        }
    }
}

// ------------------------------------------------------------------ the element list
//
// The list is defined by removal: take the first element, remove every copy of its outer text
// (letter case ignored) from the text, and start again. Done literally that costs a pass over
// the text per element. Here the elements are visited once, in order, and the removals that
// earlier elements make inside a later one are worked out from the later element's own text:
// a copy of a listed text can only lie inside one element (it opens and closes like one), and
// the removal of the j-th listed text happens at "time" j, after the earlier ones. Every pair of
// start and end tags of the name inside an element (letter case ignored) is a span that may be
// removed; a span is removed at the first time j at which its text, less what was removed inside
// it before j, equals the j-th listed text. What is left of the element after all earlier times
// is the next listed element, unless the element itself went at one of them.
// This gives the removal rule's list for every text whose tags of the name, in any letter case,
// pair up; it does not follow text that only becomes a tag when a span is cut out of its middle.

constexpr quint64 kMod = (quint64(1) << 61) - 1;
constexpr quint64 kBase = 1000000007;

quint64 mulMod(quint64 a, quint64 b)
{
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    quint64 r = quint64(p & kMod) + quint64(p >> 61);
    r = (r & kMod) + (r >> 61);
    return r >= kMod ? r - kMod : r;
}

quint64 addMod(quint64 a, quint64 b)
{
    const quint64 r = a + b;
    return r >= kMod ? r - kMod : r;
}

quint64 subMod(quint64 a, quint64 b) { return a >= b ? a - b : a + kMod - b; }

char16_t foldUnit(char16_t c)
{
    if (QChar::isSurrogate(c))
        return c;
    const char32_t f = QChar::toCaseFolded(char32_t(c));
    return f <= 0xFFFF ? char16_t(f) : c;
}

QString foldText(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < s.size(); ++i)
        d[i] = foldUnit(s.at(i).unicode());
    return out;
}

// Hashes of the prefixes of one folded text, and the powers of the base they need.
class Hasher {
public:
    void reset(const QString& folded)
    {
        const qsizetype n = folded.size();
        prefix_.assign(size_t(n) + 1, 0);
        while (qsizetype(pow_.size()) <= n)
            pow_.push_back(pow_.empty() ? 1 : mulMod(pow_.back(), kBase));
        for (qsizetype i = 0; i < n; ++i)
            prefix_[size_t(i) + 1] = addMod(mulMod(prefix_[size_t(i)], kBase), quint64(folded.at(i).unicode()) + 1);
    }
    quint64 range(qsizetype b, qsizetype e) const
    {
        return subMod(prefix_[size_t(e)], mulMod(prefix_[size_t(b)], pow_[size_t(e - b)]));
    }
    // the hash of a followed by b, b being `lenB` long
    quint64 join(quint64 a, quint64 b, qsizetype lenB) const { return addMod(mulMod(a, pow_[size_t(lenB)]), b); }

private:
    std::vector<quint64> prefix_;
    std::vector<quint64> pow_;
};

// The texts listed so far: their folded forms, hashes, and indexes by length.
struct Listed {
    std::vector<QString> folded;
    std::vector<quint64> hash;
    QHash<qsizetype, std::vector<int>> byLength;   // length -> times (1-based), ascending
    QHash<quint64, std::vector<int>> byHash;       // hash -> times, ascending
    int count() const { return int(folded.size()); }
    void add(const QString& f, quint64 h)
    {
        folded.push_back(f);
        hash.push_back(h);
        byLength[f.size()].push_back(count());
        byHash[h].push_back(count());
    }
    // whether a time in (from, until] is in the list
    static std::vector<int>::const_iterator within(const std::vector<int>& times, int from, int until)
    {
        const auto t = std::upper_bound(times.begin(), times.end(), from);
        return t != times.end() && *t <= until ? t : times.end();
    }
};

struct Removal {
    int time;
    qsizetype b, e;       // the range removed, in the element's text
    qsizetype removed;    // characters that leave the text at that time
};

struct Span {
    qsizetype b = 0, e = 0;
    std::vector<int> children;
    int time = INT_MAX;            // when the whole span goes; INT_MAX: never
    std::vector<Removal> inside;   // what leaves it before that, by time
};

// The span's text less the removals made up to `upTo`, as a hash and (when asked) a text.
quint64 versionHash(const Span& p, int upTo, const Hasher& h, const QString& folded, QString* text)
{
    std::vector<std::pair<qsizetype, qsizetype>> cut;
    for (const Removal& r : p.inside)
        if (r.time <= upTo)
            cut.emplace_back(r.b, r.e);
    std::sort(cut.begin(), cut.end());
    quint64 hash = 0;
    qsizetype at = p.b;
    auto keep = [&](qsizetype e) {
        if (e > at) {
            hash = h.join(hash, h.range(at, e), e - at);
            if (text)
                *text += QStringView(folded).mid(at, e - at);
        }
    };
    for (const auto& [b, e] : cut) {
        if (e <= at)
            continue;   // inside a range already cut
        keep(b);
        at = e;
    }
    keep(p.e);
    return hash;
}

// Works out when the span goes, from the removals inside it (its children's, already known).
void settle(Span& p, const std::vector<Span>& spans, const Listed& listed, const Hasher& h,
            const QString& folded)
{
    for (int c : p.children) {
        const Span& child = spans[size_t(c)];
        qsizetype before = 0;
        for (const Removal& r : child.inside) {
            p.inside.push_back(r);
            before += r.removed;
        }
        if (child.time != INT_MAX)
            p.inside.push_back({child.time, child.b, child.e, (child.e - child.b) - before});
    }
    std::stable_sort(p.inside.begin(), p.inside.end(), [](const Removal& a, const Removal& b) { return a.time < b.time; });
    const int last = listed.count();
    qsizetype length = p.e - p.b;
    size_t k = 0;
    int from = 0;   // the version holds for times from + 1 .. until
    while (from < last) {
        while (k < p.inside.size() && p.inside[k].time <= from)
            length -= p.inside[k++].removed;
        const int until = k < p.inside.size() ? std::min(p.inside[k].time, last) : last;
        // a listed text of that length first, then of that hash, then the text itself
        const auto byLength = listed.byLength.constFind(length);
        if (byLength != listed.byLength.cend() && Listed::within(*byLength, from, until) != byLength->end()) {
            const auto byHash = listed.byHash.constFind(versionHash(p, from, h, folded, nullptr));
            if (byHash != listed.byHash.cend()) {
                for (auto t = Listed::within(*byHash, from, until); t != byHash->end() && *t <= until; ++t) {
                    QString text;
                    versionHash(p, from, h, folded, &text);
                    if (text == listed.folded[size_t(*t - 1)]) {
                        p.time = *t;
                        p.inside.erase(p.inside.begin() + qsizetype(k), p.inside.end());
                        return;
                    }
                }
            }
        }
        from = until;
    }
}

// The spans of one element: every pair of start and end tags of the name, letter case ignored,
// nested as they open and close; span 0 is the whole element.
std::vector<Span> spansOf(const QString& folded, const QString& open, const QString& endTag)
{
    std::vector<Span> spans(1);
    spans[0].b = 0;
    spans[0].e = folded.size();
    std::vector<int> stack;
    std::vector<std::pair<qsizetype, bool>> tags;   // position, is a start tag
    const QString endCheck = endTag;
    qsizetype s = findStart(folded, open, 0), e = folded.indexOf(endCheck, 0);
    while (s >= 0 || e >= 0) {
        if (s >= 0 && (e < 0 || s < e)) {
            tags.emplace_back(s, true);
            s = findStart(folded, open, s + open.size());
        } else {
            tags.emplace_back(e, false);
            e = folded.indexOf(endCheck, e + endCheck.size());
        }
    }
    std::vector<std::pair<qsizetype, qsizetype>> pairs;
    std::vector<qsizetype> opened;
    for (const auto& [pos, isStart] : tags) {
        if (isStart) {
            opened.push_back(pos);
        } else if (!opened.empty()) {
            pairs.emplace_back(opened.back(), pos + endCheck.size());
            opened.pop_back();
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    stack.push_back(0);
    for (const auto& [b, e2] : pairs) {
        if (b == 0 && e2 == folded.size())
            continue;   // the element itself
        while (stack.size() > 1 && spans[size_t(stack.back())].e <= b)
            stack.pop_back();
        Span p;
        p.b = b;
        p.e = e2;
        spans.push_back(p);
        const int idx = int(spans.size()) - 1;
        spans[size_t(stack.back())].children.push_back(idx);
        stack.push_back(idx);
    }
    return spans;
}

// Every pair of start and end tags of the name in the whole text, letter case ignored, paired as
// they open and close: the start tags' positions in order and, for each, the end of its span
// (-1 when it never closes). Worked out once, when a gap first holds such a start tag.
struct TextPairs {
    std::vector<qsizetype> starts, ends;
    void build(const QString& text, const QString& open, const QString& endTag)
    {
        const QString folded = foldText(text);
        std::vector<size_t> opened;
        qsizetype s = findStart(folded, open, 0), e = folded.indexOf(endTag, 0);
        while (s >= 0 || e >= 0) {
            if (s >= 0 && (e < 0 || s < e)) {
                opened.push_back(starts.size());
                starts.push_back(s);
                ends.push_back(-1);
                s = findStart(folded, open, s + open.size());
            } else {
                if (!opened.empty()) {
                    ends[opened.back()] = e + endTag.size();
                    opened.pop_back();
                }
                e = folded.indexOf(endTag, e + endTag.size());
            }
        }
    }
    // The first start tag in [from, to) whose span reaches past `to`, or -1.
    size_t wrapping(qsizetype from, qsizetype to) const
    {
        for (auto i = size_t(std::lower_bound(starts.begin(), starts.end(), from) - starts.begin());
             i < starts.size() && starts[i] < to; ++i)
            if (ends[i] > to)
                return i;
        return size_t(-1);
    }
};

}  // namespace

TXmlNode GetFirstElementNode(const QString& text, const QString& tag)
{
    TXmlNode node;
    scanElement(text, tag, 0, node);
    return node;
}

QList<TXmlNode> GetElementNodeList(const QString& text, const QString& tag)
{
    QList<TXmlNode> out;
    Listed listed;
    Hasher hasher;
    const QString foldedOpen = foldText(QString(u'<' + tag));
    const QString foldedEnd = foldText(QString(QStringLiteral("</") + tag + u'>'));
    // A start tag of the name in another letter case between the elements may open a span that
    // holds the elements after it: such a span goes whole when, less what went inside it, it is a
    // copy of a text listed before (its elements with it); otherwise its elements are listed as
    // they come. It cannot go while its own elements are being listed: each of them is shorter
    // than what is left of it. A start tag whose span closes in the gap, or never, holds none.
    TextPairs pairs;
    bool paired = false;
    auto gapOpens = [&](qsizetype from, qsizetype to) {
        const QString gap = foldText(QStringView(text).mid(from, to - from));
        return findStart(gap, foldedOpen, 0) >= 0;
    };
    // Whether the span [b, e) went whole at one of the times listed so far.
    auto spanGone = [&](qsizetype b, qsizetype e) {
        if (listed.count() == 0)
            return false;
        const QString folded = foldText(QStringView(text).mid(b, e - b));
        hasher.reset(folded);
        std::vector<Span> spans = spansOf(folded, foldedOpen, foldedEnd);
        for (size_t i = spans.size(); i-- > 0;)
            settle(spans[i], spans, listed, hasher, folded);
        return spans[0].time != INT_MAX;
    };
    const QString exactOpen = u'<' + tag;
    qsizetype pos = 0;
    while (true) {
        TXmlNode node;
        const qsizetype end = scanElement(text, tag, pos, node);
        // The element's start, or a start tag that never closes: that ends the list unless a
        // span that went takes it along.
        const qsizetype at = end >= 0 ? end - node.OuterText.size() : findStart(text, exactOpen, pos);
        if (at < 0)
            break;
        if (end < 0 || gapOpens(pos, at)) {
            if (!paired) {
                pairs.build(text, foldedOpen, foldedEnd);
                paired = true;
            }
            const size_t w = pairs.wrapping(pos, end >= 0 ? at : at + 1);
            if (w != size_t(-1)) {
                const qsizetype b = pairs.starts[w], e = pairs.ends[w];
                if (spanGone(b, e)) {
                    pos = e;
                    continue;
                }
                if (b < at) {
                    pos = b + 1;
                    continue;
                }
            }
            if (end < 0)
                break;
        }
        pos = end;
        const QString folded = foldText(node.OuterText);
        hasher.reset(folded);
        if (listed.count() == 0) {
            node.Position = 1;
            listed.add(folded, hasher.range(0, folded.size()));
            out.append(node);
            continue;
        }
        std::vector<Span> spans = spansOf(folded, foldedOpen, foldedEnd);
        // children come after their parents, so settling from the back settles them first
        for (size_t i = spans.size(); i-- > 0;)
            settle(spans[i], spans, listed, hasher, folded);
        const Span& whole = spans[0];
        if (whole.time != INT_MAX)
            continue;   // a copy of a listed text went with it
        if (!whole.inside.empty()) {
            // what is left of the element once the copies inside it went
            std::vector<std::pair<qsizetype, qsizetype>> cut;
            for (const Removal& r : whole.inside)
                cut.emplace_back(r.b, r.e);
            std::sort(cut.begin(), cut.end());
            QString left;
            qsizetype at = 0;
            for (const auto& [b, e] : cut) {
                if (e <= at)
                    continue;
                left += QStringView(node.OuterText).mid(at, b - at);
                at = e;
            }
            left += QStringView(node.OuterText).mid(at);
            if (scanElement(left, tag, 0, node) < 0)
                continue;
        }
        node.Position = listed.count() + 1;
        const QString f = foldText(node.OuterText);
        hasher.reset(f);
        listed.add(f, hasher.range(0, f.size()));
        out.append(node);
    }
    return out;
}

QString GetAttribute(const TXmlNode& node, const QString& name)
{
    for (const QString& line : node.AttrList) {
        const qsizetype eq = line.indexOf(u'=');
        const QString n = eq < 0 ? line : line.left(eq);
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return QString();
}

QString BuildXMLNode(const QString& name, const QString& value)
{
    return u'<' + name + u'>' + value + QStringLiteral("</") + name + u'>';
}

QString EncodeXMLText(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

QString DecodeXMLText(const QString& text)
{
    static const struct { QLatin1String entity; QChar ch; } kEntities[] = {
        {QLatin1String("&amp;"), u'&'},  {QLatin1String("&lt;"), u'<'},
        {QLatin1String("&gt;"), u'>'},   {QLatin1String("&quot;"), u'"'},
        {QLatin1String("&apos;"), u'\''},
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == u'&') {
            bool done = false;
            for (const auto& e : kEntities) {
                if (QStringView(text).mid(i).startsWith(e.entity, Qt::CaseInsensitive)) {
                    out += e.ch;
                    i += e.entity.size();
                    done = true;
                    break;
                }
            }
            if (done)
                continue;
        }
        out += text.at(i++);
    }
    return out;
}
