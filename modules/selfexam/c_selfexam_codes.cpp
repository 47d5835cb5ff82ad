/*
 * Converts taxpayer values between names and codes, and checks and reshapes date, ID-number and
 * full-width texts. The dictionary lookups read lists owned by a TSelfExamCodes object, so the
 * matching loader must run first; until then they find nothing. The fixed vocabularies need no
 * loading, because each conversion function keeps its own table. Date texts pass from
 * NormalizeDateText through ParseDateText, which decides what counts as a date, and ValidDateText
 * joins the two.
 */
#include "c_selfexam_codes.h"

#include "Palvere.h"
#include "c_taxdata_build.h"
#include "f_Encoding.h"

#include <algorithm>

namespace {

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// The shared result for no match. IsForeignOrNoDomicile relies on it differing from "156" and "1".
const QString kUnknown = QStringLiteral("9");

// A document dictionary read by the dictionary package's loader.
class TDocumentList : public TBMZD {
public:
    bool Load(const QString& typeId, const QString& kind, const char* nameAttr, const char* codeAttr,
              const QString& agent)
    {
        // Entry 0 is the prompt, so a document that yields one entry holds no real value and
        // counts as a failed load.
        return loadDocument(typeId, kind, nameAttr, codeAttr, agent) && Count() > 1;
    }
};

// Name (or code) to code over a list; the prompt entry is no value.
QString listCode(const TBMZD* list, const QString& text)
{
    if (!list) return kUnknown;
    const QString t = text.trimmed();
    if (t.isEmpty() || t == kBMZDPromptBM) return kUnknown;
    // Names are tried before codes, so a text that is one entry's name and another's code resolves
    // by name. Both loops start at 1 to pass over the prompt entry.
    for (int i = 1; i < list->MCList().size(); ++i)
        if (list->MCList()[i] == t) return list->BMList()[i];
    for (int i = 1; i < list->BMList().size(); ++i)
        if (list->BMList()[i] == t) return t;
    return kUnknown;
}

QString listName(const TBMZD* list, const QString& code)
{
    if (!list) return kUnknown;
    const QString t = code.trimmed();
    // The two lists are parallel: index i in one belongs to index i in the other.
    for (int i = 1; i < list->BMList().size(); ++i)
        if (list->BMList()[i] == t) return list->MCList()[i];
    return kUnknown;
}

struct TPair {
    const char* code;
    const char* name;
};

// A fixed vocabulary, its texts made once.
class TFixedList {
public:
    // Searches run in the order of the pairs and the first match wins. A code may stand twice with
    // different names, as in YesNoCode, where 有 and 是 both give "1".
    TFixedList(std::initializer_list<TPair> pairs)
    {
        for (const TPair& p : pairs) pairs_.append({QLatin1String(p.code), S(p.name)});
    }
    // Name or code to code.
    QString Code(const QString& text) const
    {
        const QStringView t = QStringView(text).trimmed();
        // the texts are a character or a few: compared in place
        auto same = [t](const QString& s) { return t.size() == s.size() && std::equal(t.begin(), t.end(), s.begin()); };
        for (const auto& [code, name] : pairs_)
            if (same(code) || same(name)) return code;
        return kUnknown;
    }
    QString Name(const QString& code) const
    {
        const QString t = code.trimmed();
        bool number = false;
        t.toInt(&number);
        // Text that is no number leaves at once, but a number must still match as text: "010"
        // passes here, equals no "10" and ends as "9".
        if (!number) return kUnknown;
        for (const auto& [c, name] : pairs_)
            if (t == c) return name;
        return kUnknown;
    }

private:
    QList<std::pair<QString, QString>> pairs_;
};

}  // namespace

TSelfExamCodes::TSelfExamCodes() = default;
TSelfExamCodes::~TSelfExamCodes() = default;

bool TSelfExamCodes::LoadCountryCodes(const QString& agent)
{
    auto l = std::make_unique<TDocumentList>();
    const bool ok = l->Load(QStringLiteral("1007"), S("国家地区"), "Gjjc", "Gjdm", agent);
    // The new list replaces the old one even when loading failed, so a failed reload does not keep
    // the earlier entries. The other two loaders work the same way.
    countries_ = std::move(l);
    return ok;
}

bool TSelfExamCodes::LoadEducationCodes(const QString& agent)
{
    auto l = std::make_unique<TDocumentList>();
    const bool ok = l->Load(QStringLiteral("1013"), S("学历"), "Xlmc", "Xldm", agent);
    education_ = std::move(l);
    return ok;
}

bool TSelfExamCodes::LoadOccupationCodes(const QString& agent)
{
    auto l = std::make_unique<TDocumentList>();
    const bool ok = l->Load(QStringLiteral("1014"), S("职业"), "Zymc", "Zydm", agent);
    occupations_ = std::move(l);
    return ok;
}

// Each loader fills its own list, so one failure does not stop the others. A caller that must know
// about a failure calls the loaders singly.
void TSelfExamCodes::LoadAll(const QString& agent)
{
    LoadCountryCodes(agent);
    LoadOccupationCodes(agent);
    LoadEducationCodes(agent);
}

QString TSelfExamCodes::CountryCode(const QString& text) const { return listCode(countries_.get(), text); }
QString TSelfExamCodes::EducationCode(const QString& text) const { return listCode(education_.get(), text); }
QString TSelfExamCodes::OccupationCode(const QString& text) const { return listCode(occupations_.get(), text); }
QString TSelfExamCodes::CountryName(const QString& code) const { return listName(countries_.get(), code); }
QString TSelfExamCodes::EducationName(const QString& code) const { return listName(education_.get(), code); }
QString TSelfExamCodes::OccupationName(const QString& code) const { return listName(occupations_.get(), code); }

QString TSelfExamCodes::CountryDisplayName(const QString& code) const
{
    const QString n = CountryName(code.trimmed());
    return n == kUnknown ? QString() : n;
}

int TSelfExamCodes::CountryCount() const
{
    // The prompt entry is taken off; max keeps a list without entries at 0 instead of -1.
    return countries_ ? std::max(0, int(countries_->BMList().size()) - 1) : 0;
}

int TSelfExamCodes::OccupationCount() const
{
    return occupations_ ? std::max(0, int(occupations_->BMList().size()) - 1) : 0;
}

// ---- Fixed vocabularies ------------------------------------------------------------------------

#define ID_TYPES {"10", "身份证"}, {"99", "外籍人编码"}, {"30", "军官证"}, {"40", "士兵证"}
// Defines one conversion function whose table is built on its first call and kept. The pairs come
// in as variadic arguments because the preprocessor splits at the commas inside braces;
// __VA_ARGS__ puts them together again.
#define FIXED(function, op, ...)                         \
    QString function(const QString& t)                   \
    {                                                    \
        static const TFixedList list{__VA_ARGS__};       \
        return list.op(t);                               \
    }
FIXED(IdTypeCode, Code, ID_TYPES)
FIXED(IdTypeName, Name, ID_TYPES, {"50", "特别证件"})
FIXED(StatusCode, Code, {"0", "正常"}, {"1", "非正常"})
FIXED(StatusName, Name, {"0", "正常"}, {"1", "非正常"})
FIXED(YesNoCode, Code, {"1", "有"}, {"1", "是"}, {"0", "无"}, {"0", "否"})
FIXED(YesNoName, Name, {"0", "否"}, {"1", "是"})
FIXED(DomicileName, Name, {"0", "无"}, {"1", "有"})
FIXED(SexCode, Code, {"1", "男"}, {"2", "女"})
QString SexName(const QString& c) { return c.trimmed() == QLatin1String("2") ? S("女") : S("男"); }
FIXED(PostLevelCode, Code, {"1", "高层"}, {"2", "中层"}, {"3", "普通"})
FIXED(PostLevelName, Name, {"1", "高层"}, {"2", "中层"}, {"3", "普通"})
FIXED(PermitCode, Code, {"1", "居留证"}, {"2", "回乡证"}, {"3", "台胞证"})
FIXED(PermitName, Name, {"1", "居留证"}, {"2", "回乡证"}, {"3", "台胞证"}, {"4", "-请选择-"})
#undef FIXED
#undef ID_TYPES

// ---- Helpers -------------------------------------------------------------------------------

bool IsForeignOrNoDomicile(const TSelfExamCodes& codes, const QString& gj, const QString& sfyzs)
{
    // With the country list not loaded, CountryCode gives "9" and the result is true for everyone.
    // Country "156" with "是" gives false.
    return !(codes.CountryCode(gj) == QLatin1String("156") && YesNoCode(sfyzs) == QLatin1String("1"));
}

int TextToInt(QStringView text, bool* ok)
{
    // Nine digits give at most 999999999, which fits an int, so the loop needs no overflow check.
    // Empty and longer texts go to Qt, which reports failure through ok.
    if (text.isEmpty() || text.size() > 9) return text.toInt(ok);
    int v = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return text.toInt(ok);
        v = v * 10 + (c.unicode() - '0');
    }
    if (ok) *ok = true;
    return v;
}

QDate ParseDateText(const QString& text)
{
    // Three parts between two '-'.
    const QStringView t = QStringView(text).trimmed();
    const qsizetype first = t.indexOf(QLatin1Char('-'));
    const qsizetype second = first < 0 ? -1 : t.indexOf(QLatin1Char('-'), first + 1);
    // Exactly two separators are required; a third one refuses the text.
    if (second < 0 || t.indexOf(QLatin1Char('-'), second + 1) >= 0) return {};
    const QStringView year = t.first(first), month = t.sliced(first + 1, second - first - 1), day = t.sliced(second + 1);
    bool a = false, b = false, c = false;
    const int y = TextToInt(year, &a), m = TextToInt(month, &b), d = TextToInt(day, &c);
    // The year needs four characters, month and day one or two: "2011-1-5" passes, "11-01-05" does
    // not.
    if (!a || !b || !c || year.size() != 4 || month.isEmpty() || month.size() > 2 || day.isEmpty() || day.size() > 2)
        return {};
    // A day outside the calendar, such as 2011-02-30, gives an invalid QDate, which IsValidDate
    // turns into false.
    return QDate(y, m, d);
}

bool IsValidDate(const QString& text)
{
    return ParseDateText(text).isValid();
}

QString NormalizeDateText(const QString& text)
{
    // Separators come before the length test because "2011.1.5" also has eight characters. Only
    // the first kind found is replaced, so "2011.01/05" becomes "2011-01/05", which ParseDateText
    // then refuses.
    for (const QString sep : {QStringLiteral("."), QStringLiteral("/")}) {
        if (text.contains(sep)) {
            QString r = ReplaceFirst(text, sep, QStringLiteral("-"));
            if (r.contains(sep)) r = ReplaceFirst(r, sep, QStringLiteral("-"));
            return r;
        }
    }
    if (text.size() == 8 && !text.contains(QLatin1Char('-')))
        return text.left(4) + QLatin1Char('-') + text.mid(4, 2) + QLatin1Char('-') + text.mid(6, 2);
    return text;
}

QString ValidDateText(const QString& text)
{
    const QString r = NormalizeDateText(text);
    // Returns the normalised text without padding: "2011/1/5" gives "2011-1-5".
    return IsValidDate(r) ? r : QString();
}

QDate MonthToDate(const QString& ym)
{
    // Text that is not numeric gives month 0 and so an invalid date.
    return QDate(ym.left(4).toInt(), ym.mid(4, 2).toInt(), 1);
}

QString NextMonthText(const QDate& date)
{
    // Counts from the first of the month and carries the year: 2011-12-31 gives "201201". An
    // invalid date gives an empty text.
    return QDate(date.year(), date.month(), 1).addMonths(1).toString(QStringLiteral("yyyyMM"));
}

QString WidenIdNumber(const QString& id15)
{
    if (id15.size() != 15) return {};
    const QString first17 = id15.left(6) + QStringLiteral("19") + id15.mid(6);
    const QChar check = IdCheckChar(first17);
    return check.isNull() ? QString() : first17 + check;
}

QString NarrowIdNumber(const QString& id18)
{
    const QStringView v(id18);
    QString id;
    id.reserve(15);
    // Leaves out the two century digits at index 6 and 7 and the final check character: 6 + 9 =
    // 15. The length is not tested here, and since the century is lost, WidenIdNumber restores
    // only numbers with "19".
    id.append(v.left(6)).append(v.mid(8, 9));
    return id;
}

QString IdNumberBirthDate(const QString& id18)
{
    // The direct read below needs indexes up to 13; mid tolerates a shorter text. Neither path
    // checks the date: "19800215" at index 6 becomes "1980-02-15".
    if (id18.size() < 14)
        return id18.mid(6, 4) + QLatin1Char('-') + id18.mid(10, 2) + QLatin1Char('-') + id18.mid(12, 2);
    const QChar* d = id18.constData();
    const QChar date[10] = {d[6], d[7], d[8], d[9], QLatin1Char('-'), d[10], d[11], QLatin1Char('-'), d[12], d[13]};
    return QString(date, 10);
}

QString FoldFullWidth(const QString& text)
{
    // Plain ASCII has no full-width form to fold.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) return text;
    const QByteArray bytes = ToGBK(text);
    // The limit counts GBK bytes, not characters: nine full-width digits are 18 bytes and stay as
    // they are, ten are folded.
    if (bytes.size() <= 18) return text;
    QByteArray out;
    out.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        const auto b = quint8(bytes[i]);
        if ((b == 0xA3 || b == 0xA1) && i + 1 < bytes.size()) {
            // In row A3 the second byte is the ASCII code plus 0x80: A3 B1 gives 0x31, "1". A pair
            // from row A1 is dropped whole.
            if (b == 0xA3) out.append(char(quint8(bytes[i + 1]) - 0x80));
            ++i;
            continue;
        }
        // Copying pairs together keeps the loop on character boundaries; otherwise a second byte
        // of A1 or A3 would be taken for the start of a full-width form.
        out.append(char(b));
        // The second byte of another double-byte character is kept with it.
        if (b >= 0x81 && i + 1 < bytes.size()) out.append(bytes[++i]);
    }
    return FromGBK(out);
}
