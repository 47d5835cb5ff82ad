/*
 * Turns a tax formula document into rate tables and works out the tax of one amount from them.
 * parseDocument decodes the bytes, lets Reader check and collect items, periods and brackets,
 * trial-compiles the formulas and only then stamps the tables with a serial. compute narrows the
 * tables to an item variant, a month's list and one bracket, then evaluate runs that bracket's
 * formula. evaluate keeps compiled formulas per thread and uses the serial to notice that other
 * tables came in. rateTable makes the same selection but stops at the list and reports its rates.
 * Refusals come back as false or nullptr with the reason filled in.
 */
#include "VashelEngine.h"

#include "f_MathUtils.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <muParser.h>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Source of VashelTables::serial. It is raised before use, so the first document gets 1 and 0
// stays free to mean "nothing cached yet" in ThreadCache.
std::atomic<std::uint64_t> gSerial{0};

// Standard variables every formula may use; any other name is a parameter of the call.
enum StdVar { kYnssde, kSl, kSskcs, kKce, kQzd, kLow, kStdCount };
// Order must match StdVar, because the position found here is the index into Compiled::vars. The
// names are in lower case because normaliseFormula lowers the formula text before it is compared
// with them.
const char* const kStdNames[kStdCount] = {"ynssde", "sl", "sskcs", "kce", "qzd", "low"};

// The zero test also catches negative zero, which would otherwise print as "-0". Fifteen
// significant digits keep binary noise out of the text, so 0.1 gives "0.1".
QString numberText(double v)
{
    if (v == 0) return QStringLiteral("0");
    return QString::number(v, 'g', 15);
}

// An attribute of the element, or else the text of its child element of that name.
QString field(const pugi::xml_node& node, const char* name)
{
    // An attribute that is present wins even when its value is empty; the child element is then
    // not looked at.
    if (pugi::xml_attribute a = node.attribute(name)) return QString::fromUtf8(a.value()).trimmed();
    if (pugi::xml_node c = node.child(name)) return QString::fromUtf8(c.text().get()).trimmed();
    return {};
}

bool readNumber(const QString& text, double& v)
{
    bool ok = false;
    v = text.toDouble(&ok);
    return ok && std::isfinite(v);
}

// Cuts a period date down to its month: "20110901" gives 201109. An empty text or one of another
// length clears ok and yields 0.
int periodMonth(const QString& ymd, bool& ok)
{
    ok = (ymd.size() == 8 || ymd.size() == 6);
    for (QChar c : ymd) ok = ok && c.isDigit();
    return ok ? ymd.left(6).toInt() : 0;
}

// Gives muParser plain ASCII operators. Lowering the names here matches parseParams, which lowers
// parameter names too, so evaluate can compare them directly.
std::string normaliseFormula(const QString& text)
{
    // Names compare without letter case; full-width operators typed into a document count too.
    QString t = text.toLower();
    t.replace(QChar(0xFF08), QLatin1Char('(')).replace(QChar(0xFF09), QLatin1Char(')'));
    t.replace(QChar(0xFF0A), QLatin1Char('*')).replace(QChar(0x00D7), QLatin1Char('*'));
    t.replace(QChar(0xFF0B), QLatin1Char('+')).replace(QChar(0xFF0D), QLatin1Char('-'));
    t.replace(QChar(0xFF0F), QLatin1Char('/')).replace(QChar(0x00F7), QLatin1Char('/'));
    return t.trimmed().toStdString();
}

// A formula with the storage its variables live in. The parser keeps raw pointers into vars and
// params, so an object must stay at its address once compiled; ThreadCache therefore holds it
// through unique_ptr.
struct Compiled {
    mu::Parser parser;
    double vars[kStdCount] = {};
    // Each value has its own heap cell, so the address given to DefineVar survives when the vector
    // grows.
    std::vector<std::pair<std::string, std::unique_ptr<double>>> params;
};

// Compiles one formula; false with muParser's message when the text is no expression.
bool compile(const std::string& expr, Compiled& c, QString& reason)
{
    try {
        c.parser.SetExpr(expr);
        // Taken as a copy because the loop below changes the parser through DefineVar while
        // walking the names.
        const mu::varmap_type used = c.parser.GetUsedVar();   // names the formula refers to
        for (const auto& [name, ptr] : used) {
            (void)ptr;
            int known = -1;
            for (int i = 0; i < kStdCount; ++i)
                if (name == kStdNames[i]) known = i;
            if (known >= 0) {
                c.parser.DefineVar(name, &c.vars[known]);
            } else {
                // A name outside the standard set becomes a parameter that the caller must supply.
                // The 0 is only a placeholder for the trial run; evaluate refuses the call if no
                // value arrives for it.
                c.params.emplace_back(name, std::make_unique<double>(0));
                c.parser.DefineVar(name, c.params.back().second.get());
            }
        }
        // The result is dropped; only an exception matters, since it marks a text that does not
        // parse.
        c.parser.Eval();   // forces the byte code now; values are all 0 here
        return true;
    } catch (const mu::Parser::exception_type& e) {
        reason = QString::fromStdString(e.GetMsg());
        return false;
    }
}

// Per-thread compiled formulas of the tables last used on this thread.
struct ThreadCache {
    std::uint64_t serial = 0;
    // Parallel to VashelTables::formulas; an entry stays null until this thread first needs that
    // formula.
    std::vector<std::unique_ptr<Compiled>> formulas;
};
thread_local ThreadCache tCache;

}  // namespace

// ---------------------------------------------------------------- tables

const VashelItem* VashelTables::item(const QString& code, const QString& level) const
{
    // The code is tried as given first and trimmed only on a miss. With a single variant the level
    // is ignored. With several, the first one listing the level wins, and if none does, the first
    // in document order is used. The pointer returned lives only as long as the tables.
    auto it = byCode.constFind(code);
    if (it == byCode.constEnd()) it = byCode.constFind(code.trimmed());
    if (it == byCode.constEnd() || it->empty()) return nullptr;
    if (it->size() == 1) return &items[it->front()];
    const QString lv = level.trimmed();
    for (int i : *it)
        if (items[i].cases.contains(lv)) return &items[i];
    return &items[it->front()];
}

const std::vector<VashelBracket>* VashelTables::brackets(const VashelItem& it, int month,
                                                         const VashelPeriod** period) const
{
    // Both end months are included and the first matching period in document order wins. A dated
    // list takes precedence over the undated one, which serves only months no period covers. A
    // matching period may hold no brackets, so callers test for an empty list as well as for
    // nullptr.
    for (const VashelPeriod& p : it.periods)
        if (p.fromMonth <= month && month <= p.toMonth) {
            if (period) *period = &p;
            return &p.brackets;
        }
    if (period) *period = nullptr;
    return it.legacy.empty() ? nullptr : &it.legacy;
}

// ---------------------------------------------------------------- reading a document

namespace vashel {

namespace {

// Working state of one document read. It fills the tables it refers to, and after a false result
// they are half built and must be dropped, as parseDocument does.
struct Reader {
    VashelTables& t;
    QHash<QString, int> formulaIndex;
    QString reason;

    // Brackets with the same formula text share one entry, so it is compiled once per thread
    // however many brackets use it. An empty text gives -1, which compute refuses only when a tax
    // has to be calculated.
    int formulaOf(const QString& text)
    {
        if (text.isEmpty()) return -1;
        auto it = formulaIndex.constFind(text);
        if (it != formulaIndex.constEnd()) return *it;
        int idx = int(t.formulas.size());
        t.formulas.push_back({text, normaliseFormula(text)});
        formulaIndex.insert(text, idx);
        return idx;
    }

    // Reads one bracket list, checks it and leaves it ordered by lower bound. Missing low,
    // deduction, rate or quick deduction count as 0, while a missing max makes the bracket open.
    // Level numbers in the messages follow document order, before sorting.
    bool brackets(const pugi::xml_node& list, const QString& where, std::vector<VashelBracket>& out)
    {
        int n = 0;
        for (pugi::xml_node b = list.child("design_formulas"); b; b = b.next_sibling("design_formulas")) {
            ++n;
            const QString at = where + QStringLiteral("第%1级").arg(n);
            VashelBracket k;
            const QString low = field(b, "low"), max = field(b, "max");
            if (!readNumber(low.isEmpty() ? QStringLiteral("0") : low, k.low))
                return fail(at + QStringLiteral("的下限[%1]不是数值").arg(low));
            if (max.isEmpty()) {
                k.open = true;
                // Infinity lets the overlap check below work unchanged: any bracket sorted after
                // an open one starts below its max and is refused, so an open bracket can only be
                // the last.
                k.max = std::numeric_limits<double>::infinity();
            } else if (!readNumber(max, k.max)) {
                return fail(at + QStringLiteral("的上限[%1]不是数值").arg(max));
            } else if (k.max <= k.low) {
                return fail(at + QStringLiteral("的上限不大于下限"));
            }
            const QString kce = field(b, "jsgs_kce"), sl = field(b, "jsgs_sl"), qd = field(b, "jsgs_sskcs");
            if (!readNumber(kce.isEmpty() ? QStringLiteral("0") : kce, k.kce))
                return fail(at + QStringLiteral("的扣除额[%1]不是数值").arg(kce));
            // Rates are fractions: "0.2" is accepted for 20 %, while "20" is refused.
            if (!readNumber(sl.isEmpty() ? QStringLiteral("0") : sl, k.rate) || k.rate < 0 || k.rate > 1)
                return fail(at + QStringLiteral("的税率[%1]不是0到1之间的小数").arg(sl));
            if (!readNumber(qd.isEmpty() ? QStringLiteral("0") : qd, k.quick))
                return fail(at + QStringLiteral("的速算扣除数[%1]不是数值").arg(qd));
            k.jsgs = field(b, "jsgs");
            k.formula = formulaOf(k.jsgs);
            k.kceText = numberText(k.kce);
            k.rateText = numberText(k.rate);
            k.quickText = numberText(k.quick);
            out.push_back(std::move(k));
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const VashelBracket& a, const VashelBracket& b) { return a.low < b.low; });
        // Neighbours may touch, since the lower bound is exclusive: a max of 1500 followed by a
        // low of 1500 passes, a low of 1400 does not. Gaps are let through; compute refuses an
        // amount that falls into one.
        for (size_t i = 1; i < out.size(); ++i)
            if (out[i].low < out[i - 1].max)
                return fail(where + QStringLiteral("的税率级距相互重叠"));
        return true;
    }

    // Returns false so that a check can record its reason and leave in one statement.
    bool fail(const QString& r)
    {
        reason = r;
        return false;
    }

    // Reads one item variant. Several elements may carry the same code; they are kept as separate
    // variants and told apart by their cases.
    bool item(const pugi::xml_node& n)
    {
        VashelItem it;
        it.id = field(n, "id");
        it.name = field(n, "sdxm");
        it.code = field(n, "sdxm_bm");
        it.sfhs = field(n, "sf_hs");
        it.caseText = field(n, "case");
        static const QRegularExpression separators(QStringLiteral("[,;|，\\s]+"));
        // Any run of separators counts as one, so "1, 2;3" gives the levels 1, 2 and 3 with no
        // empty entries.
        it.cases = it.caseText.split(separators, Qt::SkipEmptyParts);
        if (it.code.isEmpty())
            return fail(QStringLiteral("所得项目[%1]没有所得项目编码").arg(it.name));
        const QString where = QStringLiteral("所得项目[%1]").arg(it.code);
        const QString qzd = field(n, "qzd");
        if (!qzd.isEmpty() && !readNumber(qzd, it.qzd))
            return fail(where + QStringLiteral("的起征点[%1]不是数值").arg(qzd));
        if (pugi::xml_node f = n.child("formulas"))
            if (!brackets(f, where, it.legacy)) return false;
        for (pugi::xml_node v = n.child("formulas_v2"); v; v = v.next_sibling("formulas_v2")) {
            VashelPeriod p;
            p.qsrq = field(v, "qsrq");
            p.zzrq = field(v, "zzrq");
            bool ok1 = false, ok2 = false;
            p.fromMonth = periodMonth(p.qsrq, ok1);
            p.toMonth = periodMonth(p.zzrq, ok2);
            const QString at = where + QStringLiteral("%1至%2").arg(p.qsrq, p.zzrq);
            if (!ok1 || !ok2 || p.fromMonth > p.toMonth)
                return fail(at + QStringLiteral("的起止日期不正确"));
            if (!brackets(v, at, p.brackets)) return false;
            it.periods.push_back(std::move(p));
        }
        if (it.legacy.empty() && it.periods.empty())
            return fail(where + QStringLiteral("没有税率级距"));
        // The index must be taken before the push below, when the current size is still the
        // position the new item will get; the code must also be read before the item is moved
        // away.
        t.byCode[it.code].push_back(int(t.items.size()));
        t.items.push_back(std::move(it));
        return true;
    }
};

// Reads the head of the file as Latin-1, which maps every byte to a character, so the ASCII
// declaration can be searched before the real encoding is known. Gives an empty text when none is
// declared.
QString xmlEncoding(const QByteArray& bytes)
{
    static const QRegularExpression re(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes.left(200)));
    return m.hasMatch() ? m.captured(1).trimmed().toUpper() : QString();
}

}  // namespace

std::shared_ptr<const VashelTables> parseDocument(const QString& xml, QString& reason)
{
    reason.clear();
    if (xml.trimmed().isEmpty()) {
        reason = QStringLiteral("个人所得税计算公式文件为空");
        return nullptr;
    }
    const QByteArray utf8 = xml.toUtf8();
    pugi::xml_document doc;
    // The encoding is forced to UTF-8 because the buffer was just made from a QString; a GBK
    // declaration still standing in the text no longer describes these bytes.
    const pugi::xml_parse_result r = doc.load_buffer(utf8.constData(), size_t(utf8.size()),
                                                     pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        reason = QStringLiteral("个人所得税计算公式文件格式有误：%1（第%2个字节）")
                     .arg(QString::fromUtf8(r.description()))
                     .arg(r.offset);
        return nullptr;
    }
    pugi::xml_node root = doc.document_element();
    const QString lxid = QString::fromUtf8(root.child("HEAD").child("LxID").text().get()).trimmed();
    // Only a differing id is refused; a document without an LxID goes on to the item checks.
    if (!lxid.isEmpty() && lxid != QLatin1String("1002")) {
        reason = QStringLiteral("配置文件[%1]不是个人所得税计算公式文件").arg(lxid);
        return nullptr;
    }
    auto tables = std::make_shared<VashelTables>();
    Reader rd{*tables, {}, {}};
    for (pugi::xml_node n = root.child("individual_income_tax"); n; n = n.next_sibling("individual_income_tax"))
        if (!rd.item(n)) {
            reason = rd.reason;
            return nullptr;
        }
    if (tables->items.empty()) {
        reason = QStringLiteral("个人所得税计算公式文件中没有所得项目的计算公式");
        return nullptr;
    }
    // Every formula must compile before the document replaces the tables in force.
    for (const VashelFormula& f : tables->formulas) {
        // A throwaway compile that only proves the formula. The object used for calculating is
        // built later by evaluate, on each thread that needs it.
        Compiled c;
        QString why;
        if (!compile(f.expr, c, why)) {
            reason = QStringLiteral("计算公式[%1]不正确：%2").arg(f.text, why);
            return nullptr;
        }
    }
    // Assigned last, so a refused document uses up no serial. The atomic increment gives documents
    // loaded at the same time different numbers, which the per-thread caches depend on.
    tables->serial = ++gSerial;
    return tables;
}

std::shared_ptr<const VashelTables> parseDocument(const QByteArray& bytes, QString& reason)
{
    const QString enc = xmlEncoding(bytes);
    if (enc == QLatin1String("GBK") || enc == QLatin1String("GB2312") || enc == QLatin1String("GB18030")) {
        // GB18030 covers GBK and GB2312, so one decoder serves all three declarations.
        QStringDecoder dec("GB18030");
        if (!dec.isValid()) {
            reason = QStringLiteral("无法识别计算公式文件的字符编码[%1]").arg(enc);
            return nullptr;
        }
        // Storing into a QString runs the decoder; hasError is meaningful only after that, so the
        // order of these two steps matters.
        const QString text = dec.decode(bytes);
        if (dec.hasError()) {
            reason = QStringLiteral("计算公式文件含有不合法的%1字符").arg(enc);
            return nullptr;
        }
        return parseDocument(text, reason);
    }
    // Anything not declared as one of the GB encodings is read as UTF-8, and invalid bytes refuse
    // the document instead of turning into replacement characters.
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString text = dec.decode(bytes);
    if (dec.hasError()) {
        reason = QStringLiteral("计算公式文件含有不合法的UTF-8字符");
        return nullptr;
    }
    return parseDocument(text, reason);
}

// ---------------------------------------------------------------- look-ups

double roundCents(double v) { return DecimalRound(v, 2); }

// "2011-09-15" becomes "2011" plus "09", and "20110915" loses its last two digits; both give
// 201109. "2011-9" has six characters but fails the digit test, and "201113" fails the month
// range, so both give 0.
int parseMonth(const QString& text)
{
    QString t = text.trimmed();
    if (t.size() >= 7 && (t[4] == QLatin1Char('-') || t[4] == QLatin1Char('/') || t[4] == QLatin1Char('.')))
        t = t.left(4) + t.mid(5, 2);
    else if (t.size() == 8)
        t = t.left(6);
    if (t.size() != 6) return 0;
    for (QChar c : t)
        if (!c.isDigit()) return 0;
    const int ym = t.toInt();
    const int m = ym % 100;
    return (m >= 1 && m <= 12 && ym / 100 > 0) ? ym : 0;
}

// Splits at "/" and then at the first comma: "Ab, 3/cd,+2.5/" gives ab = 3 and cd = 2.5. Blank
// pieces are skipped, so an empty text succeeds with no pairs. Repeated names are all kept, in
// order. After a refusal, out may still hold the pairs read before the bad one.
bool parseParams(const QString& text, std::vector<std::pair<std::string, double>>& out, QString& reason)
{
    out.clear();
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype end = i;
        while (end < n && s[end] != QLatin1Char('/')) ++end;
        qsizetype b = i, e = end;
        // Advanced before the blank test below, so that its continue cannot stay on the same
        // piece.
        i = end + 1;
        while (b < e && s[b].isSpace()) ++b;
        while (e > b && s[e - 1].isSpace()) --e;
        if (b == e) continue;
        qsizetype comma = b;
        while (comma < e && s[comma] != QLatin1Char(',')) ++comma;
        std::string name;
        for (qsizetype k = b; k < comma; ++k) {
            const char16_t c = s[k].toLower().unicode();
            // An emptied name makes the piece fail, so a name with non-ASCII characters is refused
            // rather than shortened.
            if (c > 0x7f) { name.clear(); break; }
            if (c != u' ' && c != u'\t') name.push_back(char(c));
        }
        char buf[64];
        qsizetype len = 0;
        bool ok = comma < e && !name.empty();
        for (qsizetype k = comma + 1; ok && k < e; ++k) {
            const char16_t c = s[k].unicode();
            if (c == u' ' || c == u'\t') continue;
            // Leaves at most 63 characters for a number; a longer one is refused, not cut off.
            if (c > 0x7f || len >= 63) ok = false;
            else buf[len++] = char(c);
        }
        double v = 0;
        if (ok) {
            const char* first = buf;
            // from_chars does not accept a leading plus sign, so it is stepped over here.
            if (len && *first == '+') ++first;
            const auto r = std::from_chars(first, buf + len, v);
            // The whole text must be consumed, so "3x" is refused although its start is a number.
            ok = len > 0 && r.ec == std::errc() && r.ptr == buf + len && std::isfinite(v);
        }
        if (!ok) {
            reason = QStringLiteral("计算参数[%1]不正确").arg(QStringView(s + b, e - b).toString());
            return false;
        }
        out.emplace_back(std::move(name), v);
    }
    return true;
}

// Runs the bracket's formula and returns the unrounded value. The bracket must come from these
// tables and have a formula index of 0 or more, which compute checks beforehand. With ynssde 5000,
// sl 0.2 and sskcs 555, the formula "ynssde*sl-sskcs" gives 1000 - 555 = 445.
bool evaluate(const VashelTables& tables, const VashelItem& item, const VashelBracket& b, double amount,
              const std::vector<std::pair<std::string, double>>& params, double& value, QString& reason)
{
    ThreadCache& cache = tCache;
    // A thread caches one set of tables at a time. Indexes from another document would point at
    // other formulas, so a changed serial discards everything.
    if (cache.serial != tables.serial) {
        cache.formulas.clear();
        cache.formulas.resize(tables.formulas.size());
        cache.serial = tables.serial;
    }
    std::unique_ptr<Compiled>& c = cache.formulas[size_t(b.formula)];
    if (!c) {
        auto fresh = std::make_unique<Compiled>();
        if (!compile(tables.formulas[size_t(b.formula)].expr, *fresh, reason)) {
            reason = QStringLiteral("计算公式[%1]不正确：%2").arg(b.jsgs, reason);
            return false;
        }
        // Stored only after a successful compile, so a failure leaves the slot null and no
        // half-prepared parser is reused.
        c = std::move(fresh);
    }
    // All standard variables are rewritten on each call, because the compiled object is shared by
    // every bracket with this formula text and still holds the previous call's values.
    c->vars[kYnssde] = amount;
    c->vars[kSl] = b.rate;
    c->vars[kSskcs] = b.quick;
    c->vars[kKce] = b.kce;
    c->vars[kQzd] = item.qzd;
    c->vars[kLow] = b.low;
    // Each parameter the formula names must be given, otherwise the value of an earlier call would
    // slip in. The first of several equal names counts, and supplied names the formula does not
    // use are ignored.
    for (auto& [name, slot] : c->params) {
        bool found = false;
        for (const auto& [pn, pv] : params)
            if (pn == name) {
                *slot = pv;
                found = true;
                break;
            }
        if (!found) {
            reason = QStringLiteral("计算公式[%1]缺少参数[%2]").arg(b.jsgs, QString::fromStdString(name));
            return false;
        }
    }
    try {
        value = c->parser.Eval();
    } catch (const mu::Parser::exception_type& e) {
        reason = QStringLiteral("计算公式[%1]计算出错：%2").arg(b.jsgs, QString::fromStdString(e.GetMsg()));
        return false;
    }
    // A division by zero in muParser normally yields infinity or NaN rather than an exception, so
    // it is caught here.
    if (!std::isfinite(value)) {
        reason = QStringLiteral("计算公式[%1]的计算结果不是有效数值").arg(b.jsgs);
        return false;
    }
    return true;
}

// Selects item, list and bracket in turn, then calculates. out is reset at once, so after a
// refusal it holds just the amount, with bracket 0 and no tax. On success bracketOut points into
// the tables and must not outlive them.
bool compute(const VashelTables& tables, int month, const QString& itemCode, const QString& level,
             double amount, const std::vector<std::pair<std::string, double>>& params,
             VashelResult& out, QString& reason, const VashelBracket** bracketOut)
{
    out = VashelResult{};
    out.amount = amount;
    if (bracketOut) *bracketOut = nullptr;
    if (month <= 0) {
        reason = QStringLiteral("没有设置所得月份");
        return false;
    }
    if (!std::isfinite(amount)) {
        reason = QStringLiteral("应纳税所得额不是有效数值");
        return false;
    }
    const VashelItem* it = tables.item(itemCode, level);
    if (!it) {
        reason = QStringLiteral("没有所得项目[%1]的计算公式").arg(itemCode);
        return false;
    }
    const std::vector<VashelBracket>* list = tables.brackets(*it, month);
    if (!list || list->empty()) {
        reason = QStringLiteral("所得项目[%1]没有适用于%2月份的税率表").arg(itemCode).arg(month);
        return false;
    }
    // An amount at or below the lowest bracket's lower bound is answered with that bracket's
    // rate and quick deduction (callers may apply the rate to another base) and no tax; so is
    // any amount of 0 or less.
    const VashelBracket* b = nullptr;
    int index = 0;
    if (amount <= list->front().low) {
        b = &list->front();
        index = 1;
    } else {
        // The lower bound is exclusive and the upper inclusive: with brackets 0 to 1500 and 1500
        // to 4500, an amount of 1500 belongs to the first and 1500.01 to the second.
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].low < amount && (amount <= (*list)[i].max || (*list)[i].open)) {
                b = &(*list)[i];
                index = int(i) + 1;
                break;
            }
    }
    if (!b) {
        reason = QStringLiteral("所得项目[%1]的应纳税所得额%2不在任何税率级距内")
                     .arg(itemCode, QString::number(amount, 'f', 2));
        return false;
    }
    double tax = 0;
    // The second test keeps the formula from running for an amount answered by the shortcut above,
    // as with 500 when the first bracket starts at 800.
    if (amount > 0 && amount > b->low) {
        if (b->formula < 0) {
            reason = QStringLiteral("所得项目[%1]第%2级没有计算公式").arg(itemCode).arg(index);
            return false;
        }
        if (!evaluate(tables, *it, *b, amount, params, tax, reason)) return false;
        tax = roundCents(tax);
    }
    // Filled in only once no refusal is possible, so rates never accompany a false result.
    out.bracket = index;
    out.tax = tax;
    out.rate = b->rate;
    out.quickDeduction = b->quick;
    out.deduction = b->kce;
    if (bracketOut) *bracketOut = b;
    reason.clear();
    return true;
}

bool rateTable(const VashelTables& tables, int month, const QString& itemCode, QString& answer, QString& reason)
{
    answer.clear();
    if (month <= 0) {
        reason = QStringLiteral("所得月份不正确");
        return false;
    }
    // The level is fixed at "1", so an item with several variants answers with the one serving
    // level 1, or its first variant if none does.
    const VashelItem* it = tables.item(itemCode, QStringLiteral("1"));
    if (!it) {
        reason = QStringLiteral("没有所得项目[%1]的计算公式").arg(itemCode);
        return false;
    }
    const VashelPeriod* period = nullptr;
    const std::vector<VashelBracket>* list = tables.brackets(*it, month, &period);
    if (!list || list->empty()) {
        reason = QStringLiteral("所得项目[%1]没有适用于%2月份的税率表").arg(itemCode).arg(month);
        return false;
    }
    QStringList rates;
    for (const VashelBracket& b : *list) {
        // Turns the fraction into percent, rounded to four decimals first and then printed with
        // two: 0.03 gives "3.00" and 0.035 gives "3.50". Removing zeros stops at the point, so
        // "10.00" becomes "10." and then "10", keeping its own zero.
        QString r = QString::number(std::round(b.rate * 1e6) / 1e4, 'f', 2);
        while (r.endsWith(QLatin1Char('0'))) r.chop(1);
        if (r.endsWith(QLatin1Char('.'))) r.chop(1);
        // Compared as finished texts, so a rate used by several brackets is listed once, in
        // bracket order.
        if (!rates.contains(r)) rates << r;
    }
    // The period's dates serve as the table's identity, as in "20110901-20111231"; the undated
    // list has none and is reported as "formulas".
    const QString version = period ? period->qsrq + QLatin1Char('-') + period->zzrq : QStringLiteral("formulas");
    answer = QStringLiteral("bb=") + version + QStringLiteral(";sl=") + rates.join(QLatin1Char('\n'));
    reason.clear();
    return true;
}

}  // namespace vashel
