/*
 * Imports taxpayers from a text file or workbook into person tables whose rows are versions, each
 * holding from month SDYF to month BDYF. A run reads the lines, then takes each through
 * completion, checks and a look-up of the person, which leads to an insert, a revival of a removed
 * person or a refusal. Writes are gathered in blocks of one transaction, and an index of the
 * stored persons answers the look-ups without a query per line. That index has to follow what is
 * written and is read again when a block is lost. A revival reads the stored record before it
 * changes anything, because the snapshot and the neighbouring versions are built from it.
 */
#include "c_selfexam_process.h"

#include "Dorneth.h"
#include "ImportRunner.h"
#include "Palvere.h"
#include "f_BusinFunc.h"
#include "f_DateUtils.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"

#include <QDateTime>
#include <QHash>
#include <QFileInfo>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Chinese literals need this: QLatin1String would turn each byte of their UTF-8 form into a
// character of its own.
QString S(const char* t)
{
    return QString::fromUtf8(t);
}

const QString kSeparator = QString(73, QLatin1Char('-'));
// The texts a line's record takes, made once rather than for each line.
const QString kYes = S("是"), kNo = S("否"), kHas = S("有"), kNormal = S("正常"), kMale = S("男"), kFemale = S("女"),
              kOrdinary = S("普通");
// The methods that take a table name compare it with these two, in any case, before joining it
// into their SQL; another name ends the call without a query.
const QString kNsr = QStringLiteral("NSRJCXXZB");
const QString kWjry = QStringLiteral("WJRYJCXXB");

// The update time written with a version. A run writes one time for all its lines: reading the
// clock in local time looks the time zone up again each call, which dominated a long import.
thread_local QString tlRunStamp;

// Outside a run the stamp is empty and each call reads the clock, so rows written by a direct call
// carry their own times.
QString nowText()
{
    if (!tlRunStamp.isEmpty()) return tlRunStamp;
    // The milliseconds follow the seconds without a separator: 8:05:09 and 7 ms ends in
    // "08:05:09007".
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:sszzz"));
}

// Year, month and day have fixed widths here, so comparing two such texts as strings orders them
// as dates. CheckNsrxxGeneral relies on that.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The date as QDate::toString writes it in the form "yyyy-MM-dd" (digit by digit, without
// parsing the form for each line).
QString isoText(const QDate& d)
{
    return d.isValid() ? DateToIso(DateFromQt(d)) : QString();
}

// The flag handed to ExecADOQuery is false for statements without rows; open() passes true for
// selects and leaves the rows in the caller's query.
bool exec(const QString& sql, const TDBParams& p)
{
    TADOQuery q;
    return ExecADOQuery(sql, q, false, p);
}

bool open(const QString& sql, const TDBParams& p, TADOQuery& q)
{
    return ExecADOQuery(sql, q, true, p);
}

// QString::toUpper's text, without its look-ups for plain ASCII.
QString upperCase(const QString& t)
{
    // This pass looks for the first small letter. A text that has none, such as a card number of
    // digits, is then returned below without building a new string.
    qsizetype i = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= 0x80) return t.toUpper();
        if (c >= u'a' && c <= u'z') break;
    }
    if (i == t.size()) return t;
    QString u = t;
    for (QChar& c : u) {
        const char16_t x = c.unicode();
        // The first pass stopped at the first small letter, so a character beyond ASCII may still
        // follow it. The whole original text then goes to toUpper and the half-changed copy is
        // dropped.
        if (x >= 0x80) return t.toUpper();
        if (x >= u'a' && x <= u'z') c = QChar(char16_t(x - 32));
    }
    return u;
}

// The person's key: agent, ID type code and number.
TDBParams person(const QString& agent, const QString& zzlx, const QString& zzhm)
{
    return {{QStringLiteral("agent"), agent}, {QStringLiteral("zzlx"), zzlx.toInt()},
            {QStringLiteral("zzhm"), zzhm}};
}
// The parameter names here must stay those of person(). The blanks at both ends let the text stand
// directly between "where" and a following "and" or "order by".
const QString kPersonWhere = QStringLiteral(" kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm ");

// The default 9 is the value the checks here treat as an unrecognised name, so a code that is no
// number ends up as unrecognised instead of as a valid 0.
int toInt(const QString& code, int def = 9)
{
    bool ok = false;
    const int v = TextToInt(code, &ok);
    return ok ? v : def;
}

// A text that is no date becomes a null QVariant, so a row with an unreadable date can still be
// written, without that date. A text with dashes at the stored places, such as 2024-05-06, is
// handed on as it stands; other readable forms are rewritten.
QVariant dateValue(const QString& text)
{
    const QDate d = ParseDateText(NormalizeDateText(text.trimmed()));
    if (!d.isValid()) return QVariant();
    // A completed line's date is in the stored form already.
    if (text.size() == 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')) return text;
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

int gbk(const QString& t)
{
    return GbkLength(t);
}

// An empty text passes, and so it does in IsAlnumText and IsDigitsText. That suits the optional
// work number; where a value is required, as with the postcode, the caller tests for emptiness
// first.
bool allOf(const QString& t, bool (*pred)(QChar))
{
    for (QChar c : t)
        if (!pred(c)) return false;
    return true;
}
bool isAsciiAlnum(QChar c)
{
    // The limit of 128 is needed because isLetterOrNumber also accepts Chinese characters and
    // full-width digits.
    return c.unicode() < 128 && (c.isLetterOrNumber());
}
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A text turned into a number ("0" when it is none).
double number(const QString& t, bool* ok = nullptr)
{
    // A few plain digits are their value exactly, as toDouble reads them.
    const QStringView digits = QStringView(t).trimmed();
    if (!digits.isEmpty() && digits.size() <= 9 &&
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        if (ok) *ok = true;
        return TextToInt(digits);
    }
    bool good = false;
    // This reads the C locale without group separators: "12.5" gives 12.5, while "1,000" fails and
    // gives 0. A caller that must tell a real 0 from an unreadable text has to pass ok.
    const double v = t.trimmed().toDouble(&good);
    if (ok) *ok = good;
    return good ? v : 0;
}

// The other form of a resident card number (15 characters widened to 18, 18 narrowed to 15);
// empty for other ID types and lengths. Both forms name one person.
QString otherCardForm(const QString& zzlx, const QString& zzhm)
{
    // The number's length selects the conversion, so it has to come without blanks around it; the
    // type is trimmed here.
    if (zzlx.trimmed() != QLatin1String("10")) return QString();
    if (zzhm.size() == 15) return WidenIdNumber(zzhm);
    if (zzhm.size() == 18) return NarrowIdNumber(zzhm);
    return QString();
}

}  // namespace

// ---- Validators -------------------------------------------------------------------------------

bool IsAlnumText(const QString& t)
{
    return allOf(t, isAsciiAlnum);
}
bool IsDigitsText(const QString& t)
{
    return allOf(t, isDigit);
}
// Small letters fail, which is why CheckNsrxxGeneral hands over an upper-cased copy of the number.
bool IsForeignerCodeText(const QString& t)
{
    if (t.size() != 18) return false;
    for (QChar c : t)
        if (!isDigit(c) && !(c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) return false;
    return true;
}
// Full-width brackets are replaced in a local copy only, so the record keeps the number as it was
// typed. An empty text passes.
bool IsPhoneText(const QString& text)
{
    QString t = text;
    t.replace(S("（"), QStringLiteral("(")).replace(S("）"), QStringLiteral(")"));
    for (QChar c : t)
        if (!isDigit(c) && c != QLatin1Char('(') && c != QLatin1Char(')') && c != QLatin1Char('-')) return false;
    return true;
}
// The number may mix letters, digits and Chinese characters, so its GBK bytes are walked in pairs.
// Two letters or digits advance by two, and so does a Chinese character. A single letter before a
// Chinese character advances by one, which brings the walk back to the start of that character.
// Thus "a" plus one Chinese character takes a step of one and a step of two, while "1-" fails at
// once.
bool IsMilitaryIdText(const QString& text)
{
    if (text.trimmed().isEmpty()) return false;
    const QByteArray b = ToGBK(text.toLower());
    auto alnum = [](quint8 c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); };
    int i = 0;
    while (i < b.size()) {
        const quint8 c1 = quint8(b[i]);
        const bool missing = i + 1 >= b.size();
        const quint8 c2 = missing ? quint8('a') : quint8(b[i + 1]);
        if (alnum(c1) && alnum(c2)) i += 2;
        else if (c1 > 0xAF && c2 > 0xA0) i += 2;
        else if (c1 <= 0xAF && c2 >= 0xA1) i += 1;
        else return false;
    }
    return true;
}
// An empty address passes because the field is optional. Otherwise there must be exactly one at
// sign, not in first place, and a dot. These tests come before the character tests so that t[0]
// and the part before the at sign exist.
bool IsEmailText(const QString& t)
{
    if (t.isEmpty()) return true;
    const int at = t.indexOf(QLatin1Char('@'));
    if (at < 1 || t.count(QLatin1Char('@')) != 1 || !t.contains(QLatin1Char('.'))) return false;
    if (!isAsciiAlnum(t[0])) return false;
    for (int i = 1; i < at; ++i)
        if (!isAsciiAlnum(t[i]) && t[i] != QLatin1Char('-') && t[i] != QLatin1Char('_')) return false;
    QString s = t.mid(at + 1);
    const int d = int(t.count(QLatin1Char('.')));
    if (s.isEmpty() || s == QLatin1String(".")) return false;
    for (int k = 0; k < d - 1; ++k) {
        const int p = s.indexOf(QLatin1Char('.'));
        s = p < 0 ? QString() : s.mid(p + 1);
        if (s.isEmpty() || s == QLatin1String(".")) return false;
    }
    return true;
}

// ---- Rule and lines ----------------------------------------------------------------------------

int ParseNsrxxImportRule(const QString& ruleText, QList<TImpCofig>& mapping)
{
    const QString rule = ruleText.trimmed();
    if (rule.isEmpty() || (rule[0] != QLatin1Char('0') && rule[0] != QLatin1Char('1'))) return 0;
    const int result = rule[0] == QLatin1Char('1') ? 2 : 1;
    mapping.clear();
    const QString rest = rule.mid(2);
    const int k = GetColCount(rest, QLatin1Char('|'));
    // An entry's position in the rule is its column in the file. Entries with an empty caption are
    // kept so that the later ones do not shift; lineTargets passes over them.
    if (rule.size() >= 2 && rule[1] == QLatin1Char('|') && k > 0)
        for (int i = 0; i <= k; ++i) mapping << TImpCofig{GetCol(rest, i, QLatin1Char('|')), i};
    return result;
}

// Goes from the end so that a removal does not shift the lines still to be looked at. A line
// holding tabs and blanks alone counts as blank.
void RemoveBlankLines(QStringList& lines)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        QString t = lines[i];
        t.remove(QLatin1Char('\t'));
        if (t.trimmed().isEmpty()) lines.removeAt(i);
    }
}

// Starts a line's record without the presets of InitTaxpayerRecord, leaving CompleteRecord to
// decide what a missing cell becomes.
TNsrxxInfo NewLineRecord()
{
    TNsrxxInfo r;
    r.YLBX = r.YLOBX = r.SYBX = r.ZFGJJ = 1;
    r.SFGRJD = QStringLiteral("0");
    return r;
}

// These presets are names, not codes: a record holds the readable names, and the codes are made
// when it is written. ReviveTaxpayer fills a record here before reading, so the presets stand if
// no stored row is found.
void InitTaxpayerRecord(TNsrxxInfo& r)
{
    r = TNsrxxInfo();
    r.ZZLX = S("身份证");
    r.GJ = S("中国");
    r.XB = S("男");
    r.CSNY = today();
    r.SFGD = S("否");
    r.SFGY = S("是");
    r.NSRZT = S("正常");
    r.SFYZS = S("有");
    r.GRGBZE = QStringLiteral("0");
    r.XDGJM = S("否");
    r.YJLJSJ = r.RJSJ = today();
    r.YLBX = r.YLOBX = r.SYBX = r.ZFGJJ = r.GXBZ = r.DRBZ = 1;
}

// The day is taken once, so the lines of a long import are all measured against the same date,
// also past midnight.
TNsrxxImportProcess::TNsrxxImportProcess(const TSelfExamCodes& codes, double shareCapital, const TRunState& run)
    : Run(run), codes_(codes), shareCapital_(shareCapital), today_(today())
{
}

TNsrxxImportProcess::~TNsrxxImportProcess() = default;

QString TNsrxxImportProcess::msg(int code, const QString& param) const
{
    return GetLastErrMsg(code, param);
}

// Judges by the country and the domicile text alone, so both must be filled in before the answer
// means something. Order matters for callers: CheckNsrxxGeneral overwrites the domicile.
bool TNsrxxImportProcess::IsForeign(const TNsrxxInfo& rec) const
{
    return IsForeignOrNoDomicile(codes_, rec.GJ, rec.SFYZS);
}

// Resolves captions to record fields once, so that reading a line needs no text comparison.
// Unknown captions are dropped without a message. If two columns carry the same caption both are
// kept, and readCells lets the later one overwrite the earlier, even with an empty cell.
QList<TNsrxxImportProcess::TLineTarget> TNsrxxImportProcess::lineTargets(const QList<TImpCofig>& mapping)
{
    struct TTarget {
        QString caption;
        QString TNsrxxInfo::*field;
    };
    static const QList<TTarget> targets = [] {
        const std::pair<const char*, QString TNsrxxInfo::*> list[] = {
            {"工号", &TNsrxxInfo::GH},         {"姓名", &TNsrxxInfo::XM},           {"英文姓名", &TNsrxxInfo::XMYW},
            {"*性别", &TNsrxxInfo::XB},        {"*出生年月", &TNsrxxInfo::CSNY},    {"*证照类型", &TNsrxxInfo::ZZLX},
            {"*证照号码", &TNsrxxInfo::ZZHM},  {"*国家或地区", &TNsrxxInfo::GJ},    {"*是否股东", &TNsrxxInfo::SFGD},
            {"*是否雇员", &TNsrxxInfo::SFGY},  {"*是否有住所", &TNsrxxInfo::SFYZS}, {"学历", &TNsrxxInfo::XL},
            {"职业", &TNsrxxInfo::ZY},         {"职务", &TNsrxxInfo::ZW},           {"个人股本额", &TNsrxxInfo::GRGBZE},
            {"工作单位", &TNsrxxInfo::GZDW},   {"电子邮件地址", &TNsrxxInfo::DZYJ}, {"联系电话", &TNsrxxInfo::DH},
            {"*邮政编码", &TNsrxxInfo::YZBM},  {"*通信地址", &TNsrxxInfo::ZZ},      {"户籍所在地", &TNsrxxInfo::HJSZD},
        };
        QList<TTarget> t;
        for (const auto& [caption, field] : list) t << TTarget{S(caption), field};
        return t;
    }();
    QList<TLineTarget> found;
    for (const TImpCofig& m : mapping) {
        if (m.caption.isEmpty()) continue;
        for (const TTarget& t : targets)
            if (m.caption == t.caption) {
                found << TLineTarget{m.column, t.field};
                break;
            }
        // The insurance captions are recognised; their flags are always 1 (completion).
    }
    return found;
}

// A line shorter than the mapping gives empty texts for its missing cells, which CompleteRecord or
// the checks then deal with. The birth date is normalised here, before its validity is tested.
void TNsrxxImportProcess::readCells(const QStringList& cells, const QList<TLineTarget>& targets, TNsrxxInfo& r)
{
    for (const TLineTarget& t : targets) {
        QString v = t.column >= 0 && t.column < cells.size() ? cells[t.column].trimmed() : QString();
        if (t.field == &TNsrxxInfo::CSNY) v = NormalizeDateText(v);
        r.*(t.field) = v;
    }
}

// Resolves the mapping on each call, which suits a single line. The run calls lineTargets once and
// passes the result to readCells for its lines.
void TNsrxxImportProcess::ReadLine(const QString& line, const QList<TImpCofig>& mapping, TNsrxxInfo& r) const
{
    readCells(SplitTextFields(line), lineTargets(mapping), r);
}

// Fills gaps before the checks, so that a line is refused for what no default can supply. An
// unrecognised occupation, post or country is replaced by its default just as an empty one is, and
// a sex that is not recognised becomes male.
void TNsrxxImportProcess::CompleteRecord(TNsrxxInfo& r) const
{
    r.YLBX = r.YLOBX = r.SYBX = r.ZFGJJ = 1;
    // Full-width digits have to be folded first: the length test and the card number's date and
    // sex digits below read this text.
    r.ZZHM = FoldFullWidth(r.ZZHM);
    if (r.ZY.isEmpty() || codes_.OccupationCode(r.ZY) == QLatin1String("9"))
        r.ZY = codes_.OccupationName(QStringLiteral("020000"));
    if (r.ZW.isEmpty() || PostLevelCode(r.ZW) == QLatin1String("9")) r.ZW = kOrdinary;
    if (r.GJ.isEmpty() || codes_.CountryCode(r.GJ) == QLatin1String("9")) r.GJ = codes_.CountryName(QStringLiteral("156"));
    if (SexCode(r.XB) == QLatin1String("9")) r.XB = kMale;
    // The fixed date covers a missing or unreadable cell. For a resident card it is replaced below
    // by the date in the number, so it remains mainly for other ID types.
    if (!IsValidDate(r.CSNY)) r.CSNY = QStringLiteral("1980-01-01");
    // For a resident card the number outranks the cells: birth date and sex are taken from it even
    // when the line gives other values. A 15-character number is widened in a copy, and the record
    // keeps its own form.
    if (IdTypeCode(r.ZZLX) == QLatin1String("10") && (r.ZZHM.size() == 15 || r.ZZHM.size() == 18)) {
        const QString full = r.ZZHM.size() == 15 ? WidenIdNumber(r.ZZHM) : r.ZZHM;
        if (full.size() == 18) {
            r.CSNY = IdNumberBirthDate(full);
            // Index 16 is the 17th digit of the long form; an even one means female. A 17th digit
            // of 4 gives female, a 7 gives male.
            r.XB = QStringLiteral("02468").contains(full[16]) ? kFemale : kMale;
        }
    }
    r.NSRZT = kNormal;
    r.GXBZ = 1;
    r.WYSBH.clear();
    r.ZFDD = -1;
    // This has to follow the completion of the country above, since an empty one would still be
    // undecided.
    r.DRBZ = IsForeign(r) ? 0 : 1;
    bool ok = false;
    const double g = number(r.GRGBZE, &ok);
    // The share amount survives only for a shareholder with a readable amount of at least 0. A
    // shareholder whose amount is reset here is refused later by CheckNsrxxShareholder.
    if (r.GRGBZE.trimmed().isEmpty() || YesNoCode(r.SFGD) != QLatin1String("1") || !ok || g < 0)
        r.GRGBZE = QStringLiteral("0");
}

// ---- Checks ------------------------------------------------------------------------------------

bool TNsrxxImportProcess::CheckNsrxxRow(TNsrxxInfo& r, QString& text) const
{
    return CheckNsrxxGeneral(r, text) && CheckNsrxxShareholder(r, text) && CheckNsrxxEmployee(r, text) &&
           CheckNsrxxNonEmployee(r, text);
}

// Collects the faults it finds instead of stopping at the first, and succeeds when the text has
// not grown. The caller may therefore pass a text that already holds something. It also changes
// the record: the shareholder and employee flags are rewritten as plain yes or no, and two further
// fields are set.
bool TNsrxxImportProcess::CheckNsrxxGeneral(TNsrxxInfo& r, QString& text) const
{
    const QString before = text;
    auto add = [&](const QString& t) { text += t + QStringLiteral("\r\n"); };
    const QString now = today_;
    for (auto [field, what] : {std::pair{&TNsrxxInfo::SFGD, "是否股东导入有误！"}, std::pair{&TNsrxxInfo::SFGY, "是否雇员导入有误！"}}) {
        const QString c = YesNoCode(r.*field);
        if (c == QLatin1String("9")) add(S(what));
        else r.*field = c == QLatin1String("1") ? kYes : kNo;
    }
    // The domicile is set without looking at the cell. checkRecord has already turned away persons
    // without one, a test that could not be made after this line.
    r.SFYZS = kHas;
    if (r.XM.trimmed().isEmpty()) add(msg(6200133));
    r.XDGJM = kNo;
    if (r.XM.trimmed().size() > 40 || gbk(r.XMYW.trimmed()) > 100) add(msg(6200134));
    // An unknown type is reported and the checks go on, so that the user sees the line's other
    // faults in the same pass.
    const QString type = IdTypeCode(r.ZZLX);
    if (type != QLatin1String("10") && type != QLatin1String("30") && type != QLatin1String("40") &&
        type != QLatin1String("99"))
        add(msg(6200135));
    if (r.ZZHM.isEmpty()) {
        add(msg(6200136));
    } else {
        // Checked in upper case in a copy, so a small final x is no fault. The record keeps its
        // spelling until collectLine raises it just before the insert.
        const QString id = r.ZZHM.trimmed().toUpper();
        if (gbk(id) > 32) add(msg(6200138));
        if (type == QLatin1String("10")) {
            QString check;
            if (ValidateIdCardNumber(id, check)) {
                const QString full = id.size() == 15 ? WidenIdNumber(id) : id;
                if (IdNumberBirthDate(full) > now) add(msg(6200139));
            } else {
                // The validator's text brings its own line end, so it is appended as it is.
                text += check;
            }
        } else if (type == QLatin1String("30") && !IsMilitaryIdText(id)) {
            add(msg(6200140));
        } else if (type == QLatin1String("40") && !IsMilitaryIdText(id)) {
            add(msg(6200141));
        } else if (type == QLatin1String("99") && !IsForeignerCodeText(id)) {
            add(msg(6200162));
        }
    }
    // A line of type 99 is refused here in each case; the form of its number was checked above so
    // that both messages can appear together.
    if (type == QLatin1String("99")) add(msg(6200089));
    const QString csny = r.CSNY.trimmed();
    if (IsValidDate(csny)) {
        // The date is brought to fixed width before it is compared as text. Compared raw,
        // "2024-5-6" would sort after "2024-12-01".
        if (isoText(ParseDateText(NormalizeDateText(csny))) > now) add(msg(6200172));
    } else {
        add(msg(6200170));
    }
    const QString mail = r.DZYJ.trimmed();
    if (!r.DZYJ.isEmpty()) {
        if (gbk(mail) > 50) add(msg(6200142));
        if (!IsEmailText(mail)) add(msg(6200143));
    }
    const QString dh = r.DH.trimmed();
    if (!dh.isEmpty()) {
        if (gbk(dh) > 32) add(S("电话号码超过32个字符的长度！"));
        if (!IsPhoneText(dh)) add(msg(6200144));
    }
    const QString zz = r.ZZ.trimmed();
    if (zz.isEmpty()) add(msg(6200145));
    else if (gbk(zz) > 80) add(msg(6200146));
    const QString yzbm = r.YZBM.trimmed();
    if (yzbm.isEmpty()) add(msg(6200147));
    else if (yzbm.size() != 6 || !IsDigitsText(yzbm)) add(msg(6200148));
    return text == before;
}

// Applies unless the shareholder flag is a clear no.
bool TNsrxxImportProcess::CheckNsrxxShareholder(TNsrxxInfo& r, QString& text) const
{
    if (YesNoCode(r.SFGD) == QLatin1String("0")) return true;
    const QString before = text;
    const double g = number(r.GRGBZE);
    // The allowance of 0.00005 absorbs rounding at the upper limit: with a capital of 100 an
    // amount of 100.00004 passes and 100.0001 does not. Anything below 0.0001 counts as zero,
    // which also catches the "0" that CompleteRecord puts in place of an unreadable amount.
    if (g > shareCapital_ + 0.00005 || std::fabs(g) < 0.0001) text += msg(6200083) + QStringLiteral("\r\n");
    if (r.HJSZD.isEmpty()) text += msg(6200033) + QStringLiteral("\r\n");
    return text == before;
}

// The work number may be empty, since the empty text passes the character test and is not held by
// anyone. Otherwise no other person may hold it. Because the index learns of each insert, two
// lines of one file with the same number collide here too.
bool TNsrxxImportProcess::CheckNsrxxEmployee(TNsrxxInfo& r, QString& text) const
{
    if (YesNoCode(r.SFGY) == QLatin1String("0")) return true;
    const QString before = text;
    auto add = [&](const QString& t) { text += t + QStringLiteral("\r\n"); };
    if (!IsAlnumText(r.GH)) add(msg(6200155));
    if (gbk(r.GH.trimmed()) > 20) add(msg(6200154));
    if (workNumberTaken(IdTypeCode(r.ZZLX), r.ZZHM.trimmed(), r.GH.trimmed())) add(msg(6200156));
    if (codes_.OccupationCode(r.ZY) == QLatin1String("9")) add(msg(6200042));
    if (r.HJSZD.isEmpty()) add(msg(6200033));
    else if (gbk(r.HJSZD.trimmed()) > 80) add(msg(6200150));
    return text == before;
}

// Concerns persons who are neither employee nor shareholder. They need a work unit, and their
// HJSZD is emptied in the record itself, so a value in the file does not reach the table.
bool TNsrxxImportProcess::CheckNsrxxNonEmployee(TNsrxxInfo& r, QString& text) const
{
    if (YesNoCode(r.SFGY) == QLatin1String("1") || YesNoCode(r.SFGD) == QLatin1String("1")) return true;
    const QString before = text;
    const QString gzdw = r.GZDW.trimmed();
    if (gzdw.isEmpty()) text += msg(6200045) + QStringLiteral("\r\n");
    else if (gbk(gzdw) > 80) text += msg(6200158) + QStringLiteral("\r\n");
    r.HJSZD.clear();
    return text == before;
}

// The tests run from coarse to fine, length, digits and date, check character, and stop at the
// first failure, because each one reads parts the former made sure of. The short form is widened
// first so that one set of tests serves both.
bool TNsrxxImportProcess::ValidateIdCardNumber(const QString& number, QString& text)
{
    QString id = number.trimmed();
    if (id.size() == 15) id = WidenIdNumber(id);
    if (id.size() != 18) {
        text += GetLastErrMsg(6200129) + QLatin1Char('\r');
        return false;
    }
    const QString first17 = id.left(17);
    // The digit test stands first so that the birth date is cut only from digits.
    if (!IsDigitsText(first17) || !IsValidDate(IdNumberBirthDate(id))) {
        text += GetLastErrMsg(6200132) + QLatin1Char('\r');
        return false;
    }
    const QChar check = IdCheckChar(first17);
    // The last character is raised before comparing, so a small x is accepted for X. On a mismatch
    // the message names the character that was expected.
    if (check != id.at(17).toUpper()) {
        text += GetLastErrMsg(6200132, QString(check)) + S("校验位应为") + QString(check) + QLatin1Char('\r');
        return false;
    }
    return true;
}

// Answers "taken" for an unknown table or a failed read, so doubt leads to a refusal and not to
// one number for two persons. An empty number is free. Only versions with NSRZT 0 are looked at,
// so a number held by a person in another state can be given again.
bool TNsrxxImportProcess::IsWorkNumberTaken(const QString& zzlx, const QString& zzhm, const QString& gh, const QString& table) const
{
    if (gh.isEmpty()) return false;
    if (table.compare(kNsr, Qt::CaseInsensitive) != 0 && table.compare(kWjry, Qt::CaseInsensitive) != 0) return true;
    TADOQuery q;
    if (!open(QStringLiteral("select zzlx, zzhm from ") + table +
                  QStringLiteral(" where gh = :gh and nsrzt = 0 and kjywrbm = :agent limit 1"),
              {{QStringLiteral("gh"), gh}, {QStringLiteral("agent"), Run.Agent}}, q))
        return true;
    if (q.IsEmpty()) return false;
    // The same person: the number as written or its other form, letters in any case.
    const QString held = q.AsString(QStringLiteral("zzhm")).trimmed();
    const QString other = otherCardForm(zzlx, zzhm.trimmed());
    const bool same = held.compare(zzhm.trimmed(), Qt::CaseInsensitive) == 0 ||
                      (!other.isEmpty() && held.compare(other, Qt::CaseInsensitive) == 0);
    // The same number under another ID type is another person, so both parts have to agree before
    // the holder counts as the person asked about.
    return !same || q.AsString(QStringLiteral("zzlx")).trimmed() != zzlx.trimmed();
}

// ---- Look-up and insert ------------------------------------------------------------------------

int TNsrxxImportProcess::FindTaxpayerState(const QString& zzlx, const QString& zzhm) const
{
    TADOQuery q;
    TDBParams p = person(Run.Agent, zzlx, zzhm);
    p.append({QStringLiteral("m"), Run.SDYF});
    if (!open(QStringLiteral("select scbz from NSRJCXXZB where") + kPersonWhere +
                  QStringLiteral("and sdyf <= :m and bdyf >= :m limit 1"),
              p, q) ||
        q.IsEmpty())
        return -1;
    return q.FieldByName(QStringLiteral("scbz")).AsInteger();
}

// Asks for both forms of a card number in one query. found receives the form the table holds, and
// later statements for this person must use it, as they match the number by its text.
int TNsrxxImportProcess::FindTaxpayerState(const QString& zzlx, const QString& zzhm, const QString& other, QString& found) const
{
    found = zzhm;
    if (other.isEmpty()) return FindTaxpayerState(zzlx, zzhm);
    TADOQuery q;
    TDBParams p{{QStringLiteral("agent"), Run.Agent}, {QStringLiteral("zzlx"), zzlx.toInt()},
                {QStringLiteral("a"), zzhm}, {QStringLiteral("b"), other}, {QStringLiteral("m"), Run.SDYF}};
    if (!open(QStringLiteral("select zzhm, scbz from NSRJCXXZB where kjywrbm = :agent and zzlx = :zzlx and "
                             "zzhm in (:a, :b) and sdyf <= :m and bdyf >= :m"),
              p, q))
        return -1;
    int state = -1;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString h = q.AsString(QStringLiteral("zzhm"));
        // The number as written goes before its other form.
        if (h.compare(zzhm, Qt::CaseInsensitive) == 0) {
            found = zzhm;
            return q.FieldByName(QStringLiteral("scbz")).AsInteger();
        }
        // A row under the other form is only remembered, and the loop goes on in case the number
        // as written follows.
        if (state == -1) {
            state = q.FieldByName(QStringLiteral("scbz")).AsInteger();
            found = h;
        }
    }
    return state;
}

// The result says whether the question could be answered; an empty start with true means there is
// no later version. min() over no rows still gives one row, holding null, which also reads as
// empty.
bool TNsrxxImportProcess::GetNextVersionStart(const QString& zzlx, const QString& zzhm, const QString& table, QString& start) const
{
    start.clear();
    if (table.compare(kNsr, Qt::CaseInsensitive) != 0 && table.compare(kWjry, Qt::CaseInsensitive) != 0) return false;
    TADOQuery q;
    TDBParams p = person(Run.Agent, zzlx, zzhm);
    p.append({QStringLiteral("m"), Run.SDYF});
    if (!open(QStringLiteral("select min(sdyf) as s from ") + table + QStringLiteral(" where") + kPersonWhere +
                  QStringLiteral("and sdyf > :m"),
              p, q))
        return false;
    if (!q.IsEmpty()) start = q.AsString(QStringLiteral("s")).trimmed();
    return true;
}

// Writes a first version from the run's month, for a person who has none covering it. The period
// ends before a later version begins: for 202405 with a next version from 202409 it ends at
// 202408, and a BLZZYF of 202406 would cut it to 202406. Overlapping periods would let one month
// match two versions.
bool TNsrxxImportProcess::InsertNsrjcxx(const TNsrxxInfo& r, QString* error) const
{
    const QString zzlx = IdTypeCode(r.ZZLX);
    QString end = Run.SFBL ? Run.BLZZYF : QStringLiteral("999999");
    QString next;
    if (!nextVersionStart(zzlx, r.ZZHM, next)) return false;
    if (!next.isEmpty()) {
        const QString before = PrevMonthText(next);
        // Months are fixed-width digit texts, so the smaller text is the earlier month.
        end = Run.SFBL ? std::min(before, Run.BLZZYF) : before;
    }
    const QString dqyf = Run.SBLX == 1 && Run.CBBZ == 0 ? gsDQYF : QString();
    // The adjustments go into a copy, and the caller's record stays as it was checked.
    TNsrxxInfo rec = r;
    rec.BMID = gsBMID;
    rec.BMXX.clear();
    rec.WYSBH.clear();
    rec.NSRZT = kNormal;
    rec.GXBZ = 1;
    if (!InsertNsrjcxxVersion(zzlx, r.ZZHM, Run.SDYF, 0, rec, Run.CBBZ, dqyf, end)) {
        if (error) *error = DBLastError();
        return false;
    }
    return true;
}

// ---- Period versions ---------------------------------------------------------------------------

bool TNsrxxImportProcess::ReadCurrentVersion(const QString& zzlx, const QString& zzhm, const QString& table, QString& start,
                                             QString& end, QString& dqyf, QString& cbbz) const
{
    end = Run.SFBL ? Run.BLZZYF : QStringLiteral("999999");
    dqyf.clear();
    if (table.compare(kNsr, Qt::CaseInsensitive) != 0 && table.compare(kWjry, Qt::CaseInsensitive) != 0) return false;
    TADOQuery q;
    TDBParams p = person(Run.Agent, zzlx, zzhm);
    p.append({QStringLiteral("m"), Run.SDYF});
    if (!open(QStringLiteral("select sdyf, bdyf, dqyf, cbbz from ") + table + QStringLiteral(" where") + kPersonWhere +
                  QStringLiteral("and sdyf <= :m and bdyf >= :m limit 1"),
              p, q))
        return false;
    if (!q.IsEmpty()) {
        start = q.AsString(QStringLiteral("sdyf")).trimmed();
        end = q.AsString(QStringLiteral("bdyf")).trimmed();
        dqyf = q.AsString(QStringLiteral("dqyf")).trimmed();
        cbbz = q.AsString(QStringLiteral("cbbz")).trimmed();
    }
    return true;
}

// A snapshot is a version starting in the month with the end 000000, which keeps it out of the
// look-ups by month. A failed read answers false, like a missing one.
bool TNsrxxImportProcess::HasSnapshotVersion(const QString& zzlx, const QString& zzhm, int cbbz, const QString* dqyf) const
{
    TADOQuery q;
    TDBParams p = person(Run.Agent, zzlx, zzhm);
    p.append({QStringLiteral("m"), Run.SDYF});
    QString sql = QStringLiteral("select 1 from NSRJCXXZB where") + kPersonWhere +
                  QStringLiteral("and sdyf = :m and bdyf = '000000'");
    // A negative flag asks for a snapshot of the month whatever run kept it.
    if (cbbz >= 0) {
        sql += QStringLiteral(" and cbbz = :cbbz");
        p.append({QStringLiteral("cbbz"), cbbz});
    }
    // A null pointer means the value does not matter, while a pointer to an empty text asks for
    // rows whose DQYF is empty. coalesce makes a stored null count as empty.
    if (dqyf) {
        sql += QStringLiteral(" and coalesce(dqyf, '') = :dqyf");
        p.append({QStringLiteral("dqyf"), *dqyf});
    }
    return open(sql + QStringLiteral(" limit 1"), p, q) && !q.IsEmpty();
}

namespace {

// Appends the columns every taxpayer version takes from a record (codes of its names).
void appendVersionValues(TDBParams& p, const TSelfExamCodes& codes, const TNsrxxInfo& r)
{
    auto code = [](const QString& c) { return toInt(c); };
    auto add = [&p](const QString& name, QVariant value) { p.emplaceBack(TDBParam{name, std::move(value)}); };
    add(QStringLiteral("gh"), r.GH);
    add(QStringLiteral("xm"), r.XM);
    add(QStringLiteral("xmyw"), r.XMYW);
    add(QStringLiteral("gj"), codes.CountryCode(r.GJ));
    add(QStringLiteral("xb"), code(SexCode(r.XB)));
    add(QStringLiteral("csny"), dateValue(r.CSNY));
    add(QStringLiteral("zz"), r.ZZ);
    add(QStringLiteral("dh"), r.DH);
    add(QStringLiteral("hjszd"), r.HJSZD);
    add(QStringLiteral("yzbm"), r.YZBM);
    add(QStringLiteral("dzyj"), r.DZYJ);
    add(QStringLiteral("sfgd"), code(YesNoCode(r.SFGD)));
    add(QStringLiteral("sfgy"), code(YesNoCode(r.SFGY)));
    add(QStringLiteral("sfyzs"), code(YesNoCode(r.SFYZS)));
    add(QStringLiteral("gzdw"), r.GZDW);
    add(QStringLiteral("xdgjm"), code(YesNoCode(r.XDGJM)));
    add(QStringLiteral("nsrzt"), code(StatusCode(r.NSRZT)));
    add(QStringLiteral("zy"), codes.OccupationCode(r.ZY));
    add(QStringLiteral("zw"), code(PostLevelCode(r.ZW)));
    add(QStringLiteral("gxbz"), r.GXBZ);
    add(QStringLiteral("drbz"), r.DRBZ);
    add(QStringLiteral("gxsj"), nowText());
    add(QStringLiteral("grgbze"), number(r.GRGBZE));
    add(QStringLiteral("xl"), codes.EducationCode(r.XL));
    add(QStringLiteral("ylbx"), r.YLBX);
    add(QStringLiteral("ylobx"), r.YLOBX);
    add(QStringLiteral("sybx"), r.SYBX);
    add(QStringLiteral("zfgjj"), r.ZFGJJ);
    add(QStringLiteral("sfgrjd"), toInt(YesNoCode(r.SFGRJD), 0));
}


}  // namespace

// Start, end and CBBZ must all match, so one version changes and the month's snapshot or a version
// of another run stays untouched. The end has to be the one ReadCurrentVersion returned. The type
// is needed as a code, since person() turns it into a number.
bool TNsrxxImportProcess::UpdateTaxpayerVersion(const QString& zzlx, const QString& zzhm, const QString& start, int scbz,
                                                const TNsrxxInfo& r, int keyCbbz, const QString& dqyf,
                                                const QString& keyEnd) const
{
    TDBParams p;
    p.reserve(40);
    appendVersionValues(p, codes_, r);
    p += person(Run.Agent, zzlx, zzhm);
    p += TDBParams{{QStringLiteral("scbz"), scbz},  {QStringLiteral("dqyf"), dqyf},
                   {QStringLiteral("start"), start}, {QStringLiteral("kend"), keyEnd},
                   {QStringLiteral("kcbbz"), keyCbbz}};
    return exec(QStringLiteral("update NSRJCXXZB set GH = :gh, XM = :xm, XMYW = :xmyw, GJ = :gj, XB = :xb, "
                               "CSNY = :csny, ZZ = :zz, DH = :dh, HJSZD = :hjszd, YZBM = :yzbm, DZYJ = :dzyj, "
                               "SFGD = :sfgd, SFGY = :sfgy, SFYZS = :sfyzs, GZDW = :gzdw, XDGJM = :xdgjm, "
                               "NSRZT = :nsrzt, PYM = '', ZY = :zy, ZW = :zw, GXBZ = :gxbz, SCBZ = :scbz, "
                               "DRBZ = :drbz, GXSJ = :gxsj, GRGBZE = :grgbze, XL = :xl, YLBX = :ylbx, "
                               "YLOBX = :ylobx, SYBX = :sybx, ZFGJJ = :zfgjj, DQYF = :dqyf, SFGRJD = :sfgrjd "
                               "where") +
                    kPersonWhere + QStringLiteral("and sdyf = :start and bdyf = :kend and cbbz = :kcbbz"),
                p);
}

// Shortens the version covering the month by giving it a new end. This must run before a new
// version of the same month is inserted, because the condition goes by the month and would match
// that one as well.
bool TNsrxxImportProcess::CloseTaxpayerVersion(const QString& table, const QString& zzlx, const QString& zzhm,
                                               const QString& month, int scbz, int keyCbbz, const QString& dqyf,
                                               const QString& newEnd) const
{
    if (table.compare(kNsr, Qt::CaseInsensitive) != 0 && table.compare(kWjry, Qt::CaseInsensitive) != 0) return false;
    TDBParams p = person(Run.Agent, zzlx, zzhm);
    p += TDBParams{{QStringLiteral("m"), month},     {QStringLiteral("scbz"), scbz}, {QStringLiteral("k"), keyCbbz},
                   {QStringLiteral("dqyf"), dqyf},   {QStringLiteral("e"), newEnd}};
    return exec(QStringLiteral("update ") + table +
                    QStringLiteral(" set bdyf = :e, dqyf = :dqyf, scbz = :scbz where") + kPersonWhere +
                    QStringLiteral("and sdyf <= :m and bdyf >= :m and cbbz = :k"),
                p);
}

// Writes one row without looking for overlaps; the callers arrange the periods. The record's names
// become codes here, and the share capital comes from the process, not from the record.
bool TNsrxxImportProcess::InsertNsrjcxxVersion(const QString& zzlx, const QString& zzhm, const QString& start, int scbz,
                                               const TNsrxxInfo& r, int cbbz, const QString& dqyf, const QString& end) const
{
    // One list for the thread's inserts: its room is kept from one line to the next.
    thread_local TDBParams p;
    // The list outlives the call, so the values of the previous insert have to be taken out first.
    p.clear();
    // 29 values from appendVersionValues and the 12 below make 41.
    p.reserve(41);
    appendVersionValues(p, codes_, r);
    p.emplaceBack(TDBParam{QStringLiteral("agent"), Run.Agent});
    // The type may come as a name or as a code: a text for which IdTypeCode gives nothing is used
    // as the code itself.
    p.emplaceBack(TDBParam{QStringLiteral("zzlx"), toInt(IdTypeCode(zzlx).isEmpty() ? zzlx : IdTypeCode(zzlx))});
    p.emplaceBack(TDBParam{QStringLiteral("zzhm"), zzhm});
    p.emplaceBack(TDBParam{QStringLiteral("bmxx"), r.BMXX});
    p.emplaceBack(TDBParam{QStringLiteral("wysbh"), r.WYSBH});
    p.emplaceBack(TDBParam{QStringLiteral("gsgbze"), shareCapital_});
    p.emplaceBack(TDBParam{QStringLiteral("bmid"), r.BMID});
    p.emplaceBack(TDBParam{QStringLiteral("scbz"), scbz});
    p.emplaceBack(TDBParam{QStringLiteral("sdyf"), start});
    p.emplaceBack(TDBParam{QStringLiteral("bdyf"), end});
    p.emplaceBack(TDBParam{QStringLiteral("dqyf"), dqyf});
    p.emplaceBack(TDBParam{QStringLiteral("cbbz"), cbbz});
    // Columns in the order of the values, which binds them without a search by name.
    return exec(QStringLiteral("insert into NSRJCXXZB (GH, XM, XMYW, GJ, XB, CSNY, ZZ, DH, HJSZD, YZBM, DZYJ, SFGD, "
                               "SFGY, SFYZS, GZDW, XDGJM, NSRZT, ZY, ZW, GXBZ, DRBZ, GXSJ, GRGBZE, XL, YLBX, YLOBX, "
                               "SYBX, ZFGJJ, SFGRJD, KJYWRBM, ZZLX, ZZHM, BMXX, WYSBH, GSGBZE, BMID, SCBZ, SDYF, BDYF, "
                               "DQYF, CBBZ, PYM) values (:gh, :xm, :xmyw, :gj, :xb, :csny, :zz, :dh, :hjszd, :yzbm, "
                               ":dzyj, :sfgd, :sfgy, :sfyzs, :gzdw, :xdgjm, :nsrzt, :zy, :zw, :gxbz, :drbz, :gxsj, "
                               ":grgbze, :xl, :ylbx, :ylobx, :sybx, :zfgjj, :sfgrjd, :agent, :zzlx, :zzhm, :bmxx, "
                               ":wysbh, :gsgbze, :bmid, :scbz, :sdyf, :bdyf, :dqyf, :cbbz, '')"),
                p);
}

// Writes the foreigner's row that goes with a version in the main table, with the same period and
// marks. Some fields have other column names here: XM goes to XMZW, ZZ to LXDZ, DH to LXDH and ZW
// to JNZW.
bool TNsrxxImportProcess::InsertWjryjcxxVersion(const QString& zzlx, const QString& zzhm, const QString& start, int scbz,
                                                const TNsrxxInfo& r, int cbbz, const QString& dqyf, const QString& end) const
{
    // A permit name that is not recognised is stored as 4, unlike the other names, whose
    // unrecognised code 9 is stored as it is.
    const QString permit = PermitCode(r.JLZLX);
    TDBParams p{{QStringLiteral("agent"), Run.Agent},
                {QStringLiteral("gh"), r.GH},
                {QStringLiteral("xm"), r.XM},
                {QStringLiteral("xmyw"), r.XMYW},
                {QStringLiteral("zzlx"), toInt(IdTypeCode(zzlx))},
                {QStringLiteral("zzhm"), zzhm.trimmed()},
                {QStringLiteral("hzhm"), r.HZHM},
                {QStringLiteral("xb"), toInt(SexCode(r.XB))},
                {QStringLiteral("csny"), dateValue(r.CSNY)},
                {QStringLiteral("gj"), codes_.CountryCode(r.GJ)},
                {QStringLiteral("xdgjm"), toInt(YesNoCode(r.XDGJM))},
                {QStringLiteral("jlzlx"), permit == QLatin1String("9") ? 4 : permit.toInt()},
                {QStringLiteral("jlzhm"), r.JLZHM},
                {QStringLiteral("lxdz"), r.ZZ},
                {QStringLiteral("yzbm"), r.YZBM},
                {QStringLiteral("lxdh"), r.DH},
                {QStringLiteral("zy"), codes_.OccupationCode(r.ZY)},
                {QStringLiteral("jnzw"), toInt(PostLevelCode(r.ZW))},
                {QStringLiteral("jwzw"), toInt(PostLevelCode(r.JWZW))},
                {QStringLiteral("rjsj"), dateValue(r.RJSJ)},
                {QStringLiteral("zfdd"), r.ZFDD},
                {QStringLiteral("sfgy"), toInt(YesNoCode(r.SFGY))},
                {QStringLiteral("nsrzt"), toInt(StatusCode(r.NSRZT))},
                {QStringLiteral("wysbh"), r.WYSBH},
                {QStringLiteral("gxbz"), r.GXBZ},
                {QStringLiteral("drbz"), r.DRBZ},
                {QStringLiteral("scbz"), scbz},
                {QStringLiteral("sdyf"), start},
                {QStringLiteral("bdyf"), end},
                {QStringLiteral("dqyf"), dqyf},
                {QStringLiteral("cbbz"), cbbz},
                {QStringLiteral("gxsj"), nowText()}};
    // The foreigner's own texts, as read back or entered.
    const std::pair<const char*, const QString*> texts[] = {
        {"CSDZW", &r.CSDZW},
        {"CSDYW", &r.CSDYW},
        {"JWDZZW", &r.JWDZZW},
        {"JWDZYW", &r.JWDZYW},
        {"LDJYZHM", &r.LDJYZHM},
        {"RZQX", &r.RZQX},
        {"YJZHSJ", &r.YJZHSJ},
        {"YJLJSJ", &r.YJLJSJ},
        {"JNRZDW", &r.JNRZDW},
        {"JNRZDWDZ", &r.JNRZDWDZ},
        {"JNRZDWSWDJH", &r.JNRZDWSWDJH},
        {"JNRZDWYZBM", &r.JNRZDWYZBM},
        {"JNRZDWDH", &r.JNRZDWDH},
        {"JNSPDWMC", &r.JNSPDWMC},
        {"JNSPDWDZ", &r.JNSPDWDZ},
        {"JNSPDWSWDJH", &r.JNSPDWSWDJH},
        {"JNSPDWYZBM", &r.JNSPDWYZBM},
        {"JNSPDWDH", &r.JNSPDWDH},
        {"JWPQDWMCZW", &r.JWPQDWMCZW},
        {"JWPQDWMCYW", &r.JWPQDWMCYW},
        {"JWPQDWDZZW", &r.JWPQDWDZZW},
        {"JWPQDWDZYW", &r.JWPQDWDZYW},
    };
    QString columns = QStringLiteral("KJYWRBM, GH, XMZW, XMYW, ZZLX, ZZHM, HZHM, XB, CSNY, GJ, XDGJM, JLZLX, JLZHM, "
                                     "LXDZ, YZBM, LXDH, ZY, JNZW, JWZW, RJSJ, ZFDD, SFGY, NSRZT, WYSBH, GXBZ, DRBZ, "
                                     "SCBZ, SDYF, BDYF, DQYF, CBBZ, GXSJ, SFXZ");
    QString values = QStringLiteral(":agent, :gh, :xm, :xmyw, :zzlx, :zzhm, :hzhm, :xb, :csny, :gj, :xdgjm, :jlzlx, "
                                    ":jlzhm, :lxdz, :yzbm, :lxdh, :zy, :jnzw, :jwzw, :rjsj, :zfdd, :sfgy, :nsrzt, "
                                    ":wysbh, :gxbz, :drbz, :scbz, :sdyf, :bdyf, :dqyf, :cbbz, :gxsj, 1");
    // One list supplies the column, the placeholder and the value together, so the three cannot
    // drift apart. A further text column needs just an entry in the list.
    for (const auto& [column, value] : texts) {
        columns += QStringLiteral(", ") + QLatin1String(column);
        values += QStringLiteral(", :") + QString::fromLatin1(column).toLower();
        p.append({QString::fromLatin1(column).toLower(), *value});
    }
    return exec(QStringLiteral("insert into WJRYJCXXB (") + columns + QStringLiteral(") values (") + values +
                    QLatin1Char(')'),
                p);
}

// A resident gets one row. A foreigner gets a second one, and the entry and exit list is replaced.
// That list has no month, so there is one per person and the last call decides what it holds; a
// revival therefore inserts its new record last. Several statements are involved, so the caller
// needs a transaction around them.
bool TNsrxxImportProcess::InsertTaxpayerVersion(const QString& zzlx, const QString& zzhm, const QString& start, int scbz,
                                                const TNsrxxInfo& rec, int cbbz, const QString& dqyf, const QString& end,
                                                QString* error) const
{
    if (!InsertNsrjcxxVersion(zzlx, zzhm, start, scbz, rec, cbbz, dqyf, end)) {
        if (error) *error = msg(6200020);
        return false;
    }
    if (!IsForeign(rec)) return true;
    if (!InsertWjryjcxxVersion(zzlx, zzhm, start, scbz, rec, cbbz, dqyf, end)) {
        if (error) *error = msg(6200022);
        return false;
    }
    return DeleteEntryExitRows(IdTypeCode(zzlx), zzhm) && InsertEntryExitRows(IdTypeCode(zzlx), zzhm, rec.Crjjl);
}

bool TNsrxxImportProcess::InsertEntryExitRows(const QString& zzlx, const QString& zzhm, const QList<TCRJJL>& list) const
{
    bool ok = true;
    for (const TCRJJL& e : list) {
        TDBParams p = person(Run.Agent, zzlx, zzhm.trimmed());
        p += TDBParams{{QStringLiteral("r"), dateValue(e.RJSJ)}, {QStringLiteral("l"), dateValue(e.LJSJ)},
                       {QStringLiteral("g"), nowText()}};
        // The statement stands before "&& ok" so that it runs even after an earlier row failed; a
        // single failure still makes the result false.
        ok = exec(QStringLiteral("insert into WJRYRCXXB (KJYWRBM, ZZLX, ZZHM, RJSJ, LJSJ, GXSJ) values "
                                 "(:agent, :zzlx, :zzhm, :r, :l, :g)"),
                  p) && ok;
    }
    return ok;
}

// Removes the versions covering the run's month and leaves earlier, later and snapshot versions in
// place.
bool TNsrxxImportProcess::DeleteTaxpayerVersion(const QString& table, const QString& zzlx, const QString& zzhm) const
{
    if (table.compare(kNsr, Qt::CaseInsensitive) != 0 && table.compare(kWjry, Qt::CaseInsensitive) != 0) return false;
    TDBParams p = person(Run.Agent, zzlx, zzhm);
    p.append({QStringLiteral("m"), Run.SDYF});
    return exec(QStringLiteral("delete from ") + table + QStringLiteral(" where") + kPersonWhere +
                    QStringLiteral("and sdyf <= :m and bdyf >= :m"),
                p);
}

// Takes no month: the person's whole entry and exit list goes.
bool TNsrxxImportProcess::DeleteEntryExitRows(const QString& zzlx, const QString& zzhm) const
{
    return exec(QStringLiteral("delete from WJRYRCXXB where") + kPersonWhere, person(Run.Agent, zzlx, zzhm));
}

// Stops at the first failure and leaves the earlier deletions done, so it belongs inside the
// caller's transaction.
bool TNsrxxImportProcess::DeleteCurrentVersions(const QString& zzlx, const QString& zzhm) const
{
    return DeleteTaxpayerVersion(kNsr, zzlx, zzhm) && DeleteTaxpayerVersion(kWjry, zzlx, zzhm) &&
           DeleteEntryExitRows(zzlx, zzhm);
}

// ---- Revival -----------------------------------------------------------------------------------

bool TNsrxxImportProcess::ReadTaxpayerRecord(const QString& zzlx, const QString& zzhm, TNsrxxInfo& r) const
{
    TADOQuery q;
    TDBParams p = person(Run.Agent, zzlx, zzhm);
    p.append({QStringLiteral("m"), Run.SDYF});
    if (!open(QStringLiteral("select * from NSRJCXXZB where") + kPersonWhere +
                  QStringLiteral("and sdyf <= :m and bdyf >= :m limit 1"),
              p, q))
        return false;
    auto t = [&](const char* c) { return q.AsString(QLatin1String(c)).trimmed(); };
    if (!q.IsEmpty()) {
        r.GH = t("GH");
        r.KJYWRBM = Run.Agent;
        r.ZZLX = IdTypeName(t("ZZLX"));
        r.ZZHM = t("ZZHM");
        r.XM = t("XM");
        r.PYM = t("PYM");
        r.XMYW = t("XMYW");
        r.GJ = codes_.CountryName(t("GJ"));
        r.XB = SexName(t("XB"));
        // The first ten characters drop a time of day from the stored text. A date that still
        // cannot be read is kept as it was found.
        const QDate d = ParseDateText(t("CSNY").left(10));
        r.CSNY = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : t("CSNY");
        r.ZZ = t("ZZ");
        r.DH = t("DH");
        r.HJSZD = t("HJSZD");
        r.YZBM = t("YZBM");
        r.DZYJ = t("DZYJ");
        r.SFGRJD = t("SFGRJD");
        r.SFGD = t("SFGD") == QLatin1String("1") ? S("是") : S("否");
        r.SFGY = t("SFGY") == QLatin1String("1") ? S("是") : S("否");
        r.XDGJM = t("XDGJM") == QLatin1String("1") ? S("是") : S("否");
        r.SFYZS = t("SFYZS") == QLatin1String("1") ? S("有") : S("无");
        r.NSRZT = StatusName(t("NSRZT"));
        r.ZY = codes_.OccupationName(t("ZY"));
        r.ZW = PostLevelName(t("ZW"));
        r.XL = codes_.EducationName(t("XL"));
        r.GZDW = t("GZDW");
        r.GXBZ = t("GXBZ").toInt();
        r.DRBZ = t("DRBZ").toInt();
        r.SCBZ = t("SCBZ").toInt();
        r.BMID = t("BMID");
        r.BMXX = t("BMXX");
        r.WYSBH = t("WYSBH");
        r.GRGBZE = t("GRGBZE");
        r.YLBX = t("YLBX").toInt();
        r.YLOBX = t("YLOBX").toInt();
        r.SYBX = t("SYBX").toInt();
        r.ZFGJJ = t("ZFGJJ").toInt();
    }
    // Decided on the country and domicile just read. A resident ends here, and the foreigner's
    // tables are not queried.
    if (!IsForeign(r)) {
        r.XDGJM = S("否");
        return true;
    }
    r.HJSZD.clear();
    TADOQuery w;
    if (!open(QStringLiteral("select * from WJRYJCXXB where") + kPersonWhere +
                  QStringLiteral("and sdyf <= :m and bdyf >= :m limit 1"),
              p, w))
        return false;
    if (!w.IsEmpty()) {
        auto f = [&](const char* c) { return w.AsString(QLatin1String(c)).trimmed(); };
        r.XMYW = f("XMYW");
        r.CSDZW = f("CSDZW");
        r.CSDYW = f("CSDYW");
        r.JWDZZW = f("JWDZZW");
        r.JWDZYW = f("JWDZYW");
        r.JLZLX = PermitName(f("JLZLX"));
        r.JLZHM = f("JLZHM");
        r.HZHM = f("HZHM");
        r.LDJYZHM = f("LDJYZHM");
        r.JWZW = PostLevelName(f("JWZW"));
        r.RZQX = f("RZQX");
        r.YJZHSJ = f("YJZHSJ");
        r.YJLJSJ = f("YJLJSJ");
        r.JNRZDW = f("JNRZDW");
        r.JNRZDWSWDJH = f("JNRZDWSWDJH");
        r.JNRZDWDZ = f("JNRZDWDZ");
        r.JNRZDWYZBM = f("JNRZDWYZBM");
        r.JNRZDWDH = f("JNRZDWDH");
        r.JNSPDWMC = f("JNSPDWMC");
        r.JNSPDWSWDJH = f("JNSPDWSWDJH");
        r.JNSPDWDZ = f("JNSPDWDZ");
        r.JNSPDWYZBM = f("JNSPDWYZBM");
        r.JNSPDWDH = f("JNSPDWDH");
        r.JWPQDWMCZW = f("JWPQDWMCZW");
        r.JWPQDWMCYW = f("JWPQDWMCYW");
        r.JWPQDWDZZW = f("JWPQDWDZZW");
        r.JWPQDWDZYW = f("JWPQDWDZYW");
        r.ZFDD = f("ZFDD").toInt();
    }
    TADOQuery e;
    // A fresh parameter list is used because this statement has no month to bind.
    if (!open(QStringLiteral("select rjsj, ljsj from WJRYRCXXB where") + kPersonWhere + QStringLiteral("order by rjsj"),
              person(Run.Agent, zzlx, zzhm), e))
        return false;
    r.Crjjl.clear();
    for (e.First(); !e.Eof(); e.Next())
        r.Crjjl << TCRJJL{e.AsString(QStringLiteral("rjsj")).left(10), e.AsString(QStringLiteral("ljsj")).left(10)};
    return true;
}

// Brings a removed person back with the imported data. The stored record is read first, as the
// branches below copy it into snapshots and side versions. SFBL is tested before the other
// settings, so it decides whatever CBBZ and SBLX say. An exception counts as a failure like the
// rest and may leave error empty.
bool TNsrxxImportProcess::ReviveTaxpayer(const QString& zzlx, const QString& zzhm, TNsrxxInfo& rec, QString* error)
{
    try {
        TNsrxxInfo stored;
        InitTaxpayerRecord(stored);
        if (!ReadTaxpayerRecord(zzlx, zzhm, stored)) return false;
        // The number of the stored version is carried over, because CompleteRecord emptied it in
        // the imported one.
        rec.WYSBH = stored.WYSBH;
        bool ok = false;
        if (Run.SFBL) ok = reviveNormal(zzlx, zzhm, stored, rec, false, error);
        else if (Run.CBBZ == 2) ok = reviveSelfCheck(zzlx, zzhm, stored, rec, error);
        else if (Run.SBLX == 0) ok = reviveNormal(zzlx, zzhm, stored, rec, false, error);
        else if (Run.SBLX == 1) ok = reviveNormal(zzlx, zzhm, stored, rec, true, error);
        else return false;
        if (!ok) return false;
        SetSBBUpdateStatus(Run, 2, true);
        if (IsForeign(rec)) SetSBBUpdateStatus(Run, 20, true);
        return true;
    } catch (...) {
        return false;
    }
}

// Puts the new data in force from the run's month up to the old version's end. A version of 202401
// to 999999 revived in 202405 becomes 202401 to 202404 with the old data, followed by 202405 to
// 999999 with the new. If the version starts in that very month there is nothing before it to
// keep, and it is updated in place.
bool TNsrxxImportProcess::reviveNormal(const QString& zzlx, const QString& zzhm, const TNsrxxInfo& stored,
                                       const TNsrxxInfo& rec, bool correction, QString* error)
{
    QString s = Run.SDYF, e, d, c;
    if (!ReadCurrentVersion(zzlx, zzhm, kNsr, s, e, d, c)) return false;
    TDBTransaction tran;
    if (!tran.Started()) return false;
    bool ok = true;
    const QString prev = PrevMonthText(Run.SDYF);
    const QString newDqyf = correction ? gsDQYF : QString();
    // A correction first keeps the stored state as the month's snapshot, unless one with CBBZ 0
    // exists already. A second correction in the month thus does not replace the first state with
    // a corrected one.
    if (correction && !HasSnapshotVersion(zzlx, zzhm, 0))
        ok = InsertTaxpayerVersion(zzlx, zzhm, Run.SDYF, stored.SCBZ, stored, 0, d, QStringLiteral("000000"), error);
    if (ok && s != Run.SDYF) {
        const QString closeDqyf = correction ? d : QString();
        // The old version has to be closed before the new one is inserted, which would otherwise
        // match the same condition on the month. For a resident the second call finds no row to
        // change.
        ok = CloseTaxpayerVersion(kNsr, zzlx, zzhm, Run.SDYF, 1, 0, closeDqyf, prev) &&
             CloseTaxpayerVersion(kWjry, zzlx, zzhm, Run.SDYF, 1, 0, closeDqyf, prev) &&
             InsertTaxpayerVersion(zzlx, zzhm, Run.SDYF, 0, rec, 0, newDqyf, e, error);
    } else if (ok) {
        ok = UpdateTaxpayerVersion(zzlx, zzhm, Run.SDYF, 0, rec, 0, newDqyf, e);
        // A person who was a foreigner and no longer is one must not keep a row in the foreigners'
        // table for this month.
        if (ok && IsForeign(stored) && !IsForeign(rec)) ok = DeleteTaxpayerVersion(kWjry, zzlx, zzhm);
        ok = ok && DeleteEntryExitRows(zzlx, zzhm) && InsertEntryExitRows(zzlx, zzhm, rec.Crjjl);
    }
    return ok && tran.Commit();
}

// Changes one month only, by splitting the stored version around it. A version of 202401 to 202412
// checked in 202405 becomes 202401 to 202404 and 202406 to 202412 with the old data, and 202405
// alone with the new data and CBBZ 2. Where the month is the first or last of the period, that
// side is left out.
bool TNsrxxImportProcess::reviveSelfCheck(const QString& zzlx, const QString& zzhm, const TNsrxxInfo& stored,
                                          const TNsrxxInfo& rec, QString* error)
{
    QString s = Run.SDYF, e, d, c;
    if (!ReadCurrentVersion(zzlx, zzhm, kNsr, s, e, d, c)) return false;
    TDBTransaction tran;
    if (!tran.Started()) return false;
    const QString m = Run.SDYF, prev = PrevMonthText(m), next = NextMonthText(MonthToDate(m));
    bool ok = true;
    if (s < m) ok = InsertTaxpayerVersion(zzlx, zzhm, s, 1, stored, 0, QString(), prev, error);
    if (ok && m < e) ok = InsertTaxpayerVersion(zzlx, zzhm, next, 1, stored, 0, QString(), e, error);
    // One snapshot of the person and month a self-check keeps: the one its cancel puts back
    // (the month's, of this current month). A second revival of the month finds it; a snapshot
    // a correction run kept is not this run's and does not stand in for it.
    if (ok && !HasSnapshotVersion(zzlx, zzhm, -1, &gsDQYF))
        ok = InsertTaxpayerVersion(zzlx, zzhm, m, stored.SCBZ, stored, c.toInt(), gsDQYF, QStringLiteral("000000"),
                                   error);
    // The deletion goes by the month, so it takes the original version and passes over the side
    // versions and the snapshot written just before. It must come before the insert, or it would
    // remove the new version too.
    ok = ok && DeleteCurrentVersions(zzlx, zzhm) && InsertTaxpayerVersion(zzlx, zzhm, m, 0, rec, 2, gsDQYF, m, error);
    return ok && tran.Commit();
}

// ---- The run's index of stored persons ---------------------------------------------------------
//
// A run reads the agent's taxpayer versions once and keeps, per person, the removal mark of the
// version covering the month and the start of the next version, and per work number the persons
// holding it in a version of normal state; each line written updates it. Keys follow the
// columns' case-blind comparison.

struct TNsrxxImportProcess::TPersonIndex {
    QString agent, month;   // the run's agent and income month
    struct TPerson {
        QString zzhm;          // the number as stored
        int state = -1;        // SCBZ of the version covering the month; -1 none
        QString next;          // smallest SDYF after the month; empty none
        QStringList ghs;       // work numbers of its versions of normal state (upper case)
    };
    // The two maps mirror each other: a work number in a person's ghs has that person's key in
    // holders, and the reverse. addRow and clearPerson change both sides together.
    QHash<QString, TPerson> persons;
    QHash<QString, QStringList> holders;     // work number -> person keys

    // The number is raised to capitals and the type written as a plain integer, so spellings that
    // differ in case or in leading zeros of the type meet in one key. Type 10 gives "10|" followed
    // by the number.
    static QString key(const QString& zzlx, const QString& zzhm)
    {
        const QString number = upperCase(zzhm.trimmed());
        // An int needs at most 11 characters with its sign, so the buffer suffices and no
        // temporary string is made for each look-up.
        char type[16];
        const auto end = std::to_chars(type, type + sizeof type, TextToInt(zzlx)).ptr;
        QString k;
        k.reserve((end - type) + 1 + number.size());
        k.append(QLatin1StringView(type, end - type)).append(QLatin1Char('|')).append(number);
        return k;
    }
    // The work numbers are released first, because they are read from the entry that is erased
    // last. Other holders of a number stay; a number without holders loses its entry.
    void clearPerson(const QString& k)
    {
        auto it = persons.find(k);
        if (it == persons.end()) return;
        for (const QString& g : std::as_const(it->ghs)) {
            auto h = holders.find(g);
            if (h == holders.end()) continue;
            h->removeAll(k);
            if (h->isEmpty()) holders.erase(h);
        }
        persons.erase(it);
    }
    // Merges one version into the person's entry. With the month 202405, a version 202401 to
    // 202406 supplies the state and one from 202409 the next start. A state once set is not
    // replaced, and next only moves earlier, so the first covering row counts and rows may be
    // added in turn. Work numbers are gathered from versions of past and future months too.
    void addRow(const QString& zzlx, const QString& zzhm, const QString& gh, int nsrzt, int scbz, const QString& sdyf,
                const QString& bdyf)
    {
        const QString k = key(zzlx, zzhm);
        TPerson& p = persons[k];
        if (p.zzhm.isEmpty()) p.zzhm = zzhm;
        if (p.state == -1 && sdyf <= month && bdyf >= month) p.state = scbz;
        if (sdyf > month && (p.next.isEmpty() || sdyf < p.next)) p.next = sdyf;
        const QString g = gh.trimmed().toUpper();
        if (nsrzt == 0 && !g.isEmpty() && !p.ghs.contains(g)) {
            p.ghs << g;
            holders[g] << k;
        }
    }
    // Reads the rows of one person (all persons when zzhm is empty) into the index.
    bool read(const QString& zzlx = QString(), const QString& zzhm = QString())
    {
        TADOQuery q;
        QString sql = QStringLiteral("select zzlx, zzhm, gh, nsrzt, scbz, sdyf, bdyf from NSRJCXXZB where kjywrbm = :agent");
        TDBParams p{{QStringLiteral("agent"), agent}};
        if (!zzhm.isEmpty()) {
            sql += QStringLiteral(" and zzlx = :zzlx and zzhm = :zzhm");
            p << TDBParam{QStringLiteral("zzlx"), zzlx.toInt()} << TDBParam{QStringLiteral("zzhm"), zzhm};
        }
        if (!ExecADOQuery(sql + QStringLiteral(" order by id"), q, true, p)) return false;
        // The fields are looked up by name once and then read for each row, which saves seven
        // searches per version.
        const TField& fl = q.FieldByName(QStringLiteral("zzlx"));
        const TField& fh = q.FieldByName(QStringLiteral("zzhm"));
        const TField& fg = q.FieldByName(QStringLiteral("gh"));
        const TField& fn = q.FieldByName(QStringLiteral("nsrzt"));
        const TField& fs = q.FieldByName(QStringLiteral("scbz"));
        const TField& fa = q.FieldByName(QStringLiteral("sdyf"));
        const TField& fb = q.FieldByName(QStringLiteral("bdyf"));
        for (q.First(); !q.Eof(); q.Next())
            addRow(fl.AsString(), fh.AsString(), fg.AsString(), fn.AsInteger(), fs.AsInteger(), fa.AsString().trimmed(),
                   fb.AsString().trimmed());
        return true;
    }
};

// The new index is built aside and put in place after a complete read, so look-ups do not meet
// half of the agent's persons.
bool TNsrxxImportProcess::loadIndex()
{
    auto index = std::make_unique<TPersonIndex>();
    index->agent = Run.Agent;
    index->month = Run.SDYF;
    if (!index->read()) return false;
    index_ = std::move(index);
    return true;
}

// The old entry has to go before the rows are read again: addRow does not replace a state it
// already has, so a revived person would otherwise still look removed.
void TNsrxxImportProcess::refreshIndexedPerson(const QString& zzlx, const QString& zzhm)
{
    if (!index_) return;
    index_->clearPerson(TPersonIndex::key(zzlx, zzhm));
    // A failed read leaves no index: the run's later look-ups query the table.
    if (!index_->read(zzlx, zzhm)) index_.reset();
}

// Tries the number as written and then its other form, as the query does, and returns the stored
// spelling in found. An entry with state -1 has versions, but none covering the month, so the
// search goes on to the other form.
int TNsrxxImportProcess::personState(const QString& zzlx, const QString& zzhm, const QString& other, QString& found) const
{
    if (!index_) return FindTaxpayerState(zzlx, zzhm, other, found);
    found = zzhm;
    for (const QString& h : {zzhm, other}) {
        if (h.isEmpty()) continue;
        auto it = index_->persons.constFind(TPersonIndex::key(zzlx, h));
        if (it != index_->persons.constEnd() && it->state != -1) {
            found = it->zzhm;
            return it->state;
        }
    }
    return -1;
}

// A person missing from the index has no later version, so start comes back empty and the result
// is still true.
bool TNsrxxImportProcess::nextVersionStart(const QString& zzlx, const QString& zzhm, QString& start) const
{
    if (!index_) return GetNextVersionStart(zzlx, zzhm, kNsr, start);
    auto it = index_->persons.constFind(TPersonIndex::key(zzlx, zzhm));
    start = it == index_->persons.constEnd() ? QString() : it->next;
    return true;
}

// Compares all holders of the number, of which there may be several, with the person in both card
// forms. One who is somebody else is enough. Case does not matter, since numbers and keys are
// stored in capitals.
bool TNsrxxImportProcess::workNumberTaken(const QString& zzlx, const QString& zzhm, const QString& gh) const
{
    if (!index_) return IsWorkNumberTaken(zzlx, zzhm, gh, kNsr);
    if (gh.isEmpty()) return false;
    auto it = index_->holders.constFind(gh.trimmed().toUpper());
    if (it == index_->holders.constEnd()) return false;
    const QString self = TPersonIndex::key(zzlx, zzhm);
    const QString other = otherCardForm(zzlx, zzhm);
    // Without another form the own key is used twice, which keeps the comparison below free of a
    // special case.
    const QString selfOther = other.isEmpty() ? self : TPersonIndex::key(zzlx, other);
    for (const QString& k : *it)
        if (k != self && k != selfOther) return true;
    return false;
}

// Lets later lines of the same file see this person: a repeat finds state 0 and is refused, and
// the work number counts as held. The index stores no end month, so 999999 stands for the end
// actually written; it only has to cover the run's month.
void TNsrxxImportProcess::noteInserted(const QString& zzlx, const TNsrxxInfo& rec)
{
    if (!index_) return;
    // The new version: from the month, normal state, not removed.
    index_->addRow(zzlx, rec.ZZHM, rec.GH, 0, 0, Run.SDYF, QStringLiteral("999999"));
}

// ---- The run -----------------------------------------------------------------------------------

bool TNsrxxImportProcess::ImportNsrxxFromText(const QString& file, const QString& rule, QStringList& messages,
                                              TProgressText& progress, TProgressPos& position)
{
    return run(false, file, rule, messages, progress, position);
}

bool TNsrxxImportProcess::ImportNsrxxFromExcel(const QString& file, const QString& rule, QStringList& messages,
                                               TProgressText& progress, TProgressPos& position)
{
    return run(true, file, rule, messages, progress, position);
}

// Shared by both kinds of source. The messages already present are counted first, so that the
// summary can later be placed behind them and ahead of the run's own. The line limit is applied
// before anything is written.
bool TNsrxxImportProcess::run(bool excel, const QString& file, const QString& rule, QStringList& messages,
                              TProgressText& progress, TProgressPos& position)
{
    Total = Imported = Foreigners = 0;
    Wrote = false;
    const int head = int(messages.size());
    // The closing step of every road: the category is marked only when something was written.
    struct TClose {
        TNsrxxImportProcess& self;
        // A destructor covers the early returns and exceptions as well. The index goes because the
        // table may change after the run, and the time stamp because later calls on this thread
        // would otherwise go on writing it.
        ~TClose()
        {
            if (self.Wrote) SetSBBUpdateStatus(self.Run, 2, true);
            self.index_.reset();
            tlRunStamp.clear();
        }
    } closing{*this};
    // Set after the closing object exists, so that it is cleared whichever way the run ends.
    tlRunStamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:sszzz"));

    QList<QStringList> lines;
    QList<TImpCofig> mapping;
    if (!readLines(excel, file, rule, lines, mapping, messages)) return false;
    const int n = int(lines.size());
    if (!acceptLineCount(n, messages)) return false;
    Total = n;
    importLines(excel, lines, mapping, messages, progress, position);
    summarize(excel, n, head, messages);
    // A text run is reported as complete here. A workbook run leaves the position at the 90 that
    // importLines reached.
    if (!excel) {
        progress = S("数据导入已完成！");
        position = 100;
    }
    return true;
}

namespace {

// Whether the line of these cells, joined as JoinTextFields joins them, is blank once its tabs
// are removed (as RemoveBlankLines finds it): a cell that the joining quotes (one starting with
// a quote or holding a tab or a line end) makes it a line with quotes in it.
bool blankCells(const QStringList& cells)
{
    for (const QString& c : cells)
        for (const QChar ch : c)
            if (!ch.isSpace() || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))
                return false;
    return true;
}

}  // namespace

bool TNsrxxImportProcess::readLines(bool excel, const QString& file, const QString& rule, QList<QStringList>& lines,
                                    QList<TImpCofig>& mapping, QStringList& messages) const
{
    // The file as lines of tab-joined cells: text by the encoding its bytes show, a workbook
    // (.xls or .xlsx) read directly, its cells of the columns the rule maps taken as values.
    const int kind = ParseNsrxxImportRule(rule, mapping);
    QStringList captions;
    // The captions let the source know which columns are mapped and how they are used while it
    // reads.
    for (const TImpCofig& c : mapping) captions << c.caption;   // one per column, in order
    QString err;
    std::unique_ptr<TImportRowSource> src = OpenImportRows(file, err, kind == 2, CaptionColumnUses(captions));
    if (src) {
        // the cells of every line that is not blank; they are what SplitTextFields gives back
        // of the line JoinTextFields makes of them
        lines.reserve(src->RowCount());
        for (int i = 0; i < src->RowCount(); ++i) {
            QStringList cells = src->Row(i);
            if (!blankCells(cells)) lines << std::move(cells);
        }
    } else if (excel || !QFileInfo::exists(file)) {
        // An empty text file is a file without lines; anything else unreadable stops the run.
        messages << (err.isEmpty() ? msg(6200214) : err);
        return false;
    }
    // Tested after the file was opened, so an unreadable file is reported ahead of an unusable
    // rule.
    if (kind == 0) {
        messages << msg(6200215);
        return false;
    }
    // Blank lines are already gone, so the heading is the first line with content even if empty
    // lines stand above it.
    if (kind == 2 && !lines.isEmpty()) lines.removeFirst();
    return true;
}

// Both limits are exclusive: exactly giMaxRec lines are still imported, and exactly giPrompt lines
// raise no question. A refusal here comes before the first write, so there is nothing to undo.
bool TNsrxxImportProcess::acceptLineCount(int n, QStringList& messages) const
{
    // The question goes to the interface thread; the worker waits for the answer.
    auto ask = [this](const QString& question) {
        // A Confirm callback, when set, answers in place of the message box.
        if (Confirm) return Confirm(question);
        QCoreApplication* app = QCoreApplication::instance();
        // On the interface thread, or without an application object, the box is opened directly. A
        // blocking queued call from a thread to itself would wait for ever.
        if (!app || QThread::currentThread() == app->thread()) return ConfirmMsgBoxA(question);
        bool answer = false;
        // Capturing by reference works because this call returns after the answer has been stored.
        QMetaObject::invokeMethod(app, [&] { answer = ConfirmMsgBoxA(question); }, Qt::BlockingQueuedConnection);
        return answer;
    };
    if (n > giMaxRec) {
        messages << S("导入记录数超过") + QString::number(giMaxRec) + S("条，不能导入！");
        return false;
    }
    if (n > giPrompt &&
        !ask(S("您本次导入的申报明细信息超过") + QString::number(giPrompt) +
                        S("条，可能会持续一段时间，是否继续？"))) {
        messages << S("您已经取消了导入过程！");
        return false;
    }
    return true;
}

// The open block of a run: its transaction (none before the first write, or when it could not
// start) and the labels of the lines it wrote.
struct TNsrxxImportProcess::TLineBlock {
    std::optional<TDBTransaction> tran;
    QStringList labels;
};

// Takes the lines strictly in order, since each look-up depends on what the earlier lines wrote.
// Without an index the look-ups go to the table, more slowly but with the same course.
void TNsrxxImportProcess::importLines(bool excel, const QList<QStringList>& lines, const QList<TImpCofig>& mapping,
                                      QStringList& messages, TProgressText& progress, TProgressPos& position)
{
    const QList<TLineTarget> targets = lineTargets(mapping);
    const int n = int(lines.size());
    // Lines are written in blocks. A new person is one statement, which the database applies
    // whole or not at all; a revival runs in a savepoint of its own. A block whose commit fails
    // has lost its lines: they are counted again as not imported, with their refusal.
    loadIndex();
    // Room for the persons the lines add, so that the index does not grow along them.
    if (index_) {
        index_->persons.reserve(index_->persons.size() + n);
        index_->holders.reserve(index_->holders.size() + n);
    }
    TLineBlock block;
    const QString importing = S("正在导入...");
    for (int i = 0; i < n; ++i) {
        progress = importing;
        // Counts lines handled, not lines imported. The first of three lines gives 30 for a
        // workbook and 33 for a text file. With no lines the loop is not entered, so there is no
        // division by zero.
        position = int(std::lround((i + 1) * (excel ? 90.0 : 100.0) / n));
        QString label;
        TNsrxxInfo r = readRecord(lines[i], targets, label);
        if (!checkRecord(r)) {
            // The number counts the lines left after blank lines and the heading were taken out,
            // so it can be smaller than the row seen in the file.
            const QString where = msg(6200217, QString::number(i + 1));
            messages << label << QString() << r.Message + QLatin1Char('\r') + where << kSeparator;
            // A line that fails the checks has written nothing, so the open block goes on.
            continue;
        }
        QString zzlx, key;
        const int state = lookUpPerson(r, zzlx, key);
        collectLine(block, r, label, zzlx, key, state, messages);
        // The block's size is measured in lines written; refused lines do not bring its commit
        // nearer.
        if (block.tran && block.labels.size() >= BlockSize) endBlock(block, messages);
    }
    // Commits the last block, which is usually not full. Its lines would otherwise be left without
    // a commit.
    endBlock(block, messages);
}

TNsrxxInfo TNsrxxImportProcess::readRecord(const QStringList& cells, const QList<TLineTarget>& targets,
                                           QString& label) const
{
    TNsrxxInfo r = NewLineRecord();
    readCells(cells, targets, r);
    static const QString name = S("姓名："), type = S("  证照类型："), number = S("  证照号码：");
    QString l;
    l.reserve(name.size() + r.XM.size() + type.size() + r.ZZLX.size() + number.size() + r.ZZHM.size());
    l.append(name).append(r.XM).append(type).append(r.ZZLX).append(number).append(r.ZZHM);
    // The label is made before completion, so messages show the person as the file gives them and
    // not with defaults filled in.
    label = std::move(l);
    CompleteRecord(r);
    return r;
}

// The foreigner test must come first, because the row check sets the domicile to present and would
// hide a person without one.
bool TNsrxxImportProcess::checkRecord(TNsrxxInfo& r) const
{
    if (IsForeign(r)) {
        r.Message = S("不能导入外籍人和无住所纳税人信息！");
        return false;
    }
    QString check;
    if (!CheckNsrxxRow(r, check)) {
        r.Message = check;
        return false;
    }
    return true;
}

// key receives the number as the table holds it, which may be the other card form. A state of 1
// leads to a revival, -1 to an insert, and another value means the person is present already.
int TNsrxxImportProcess::lookUpPerson(const TNsrxxInfo& r, QString& zzlx, QString& key) const
{
    zzlx = IdTypeCode(r.ZZLX);
    const QString other = otherCardForm(zzlx, r.ZZHM);
    return personState(zzlx, r.ZZHM, other, key);
}

// Decides what becomes of a checked line. Each road ends in one outcome: the line is counted and
// its label kept in the block, or its refusal is added to the messages. The label is kept because
// a written line can still be lost if the block's commit fails.
void TNsrxxImportProcess::collectLine(TLineBlock& block, TNsrxxInfo& r, const QString& label,
                                      const QString& zzlx, const QString& key, int state, QStringList& messages)
{
    auto refuse = [&](const QString& text) {
        r.Message = text;
        messages << label << QString() << text << kSeparator << QString();
    };
    auto written = [&] {
        ++Imported;
        block.labels << label;
    };
    // The transaction is opened late, by the first line that may write, so a file of persons
    // already present opens none. If it cannot start, the insert below fails its test of
    // block.tran and the line is reported.
    if (!block.tran && (state == 1 || state == -1)) {
        block.tran.emplace();
        if (!block.tran->Started()) block.tran.reset();
    }
    // A failed line ends its block: what the block wrote before it is kept, and a transaction the
    // database gave up cannot take the next lines.
    if (state == 1) {
        QString why;
        // The revival works on the stored form of the number, so a line with the long form revives
        // a person kept under the short one instead of adding a second.
        if (DBSavepoint([&] { return ReviveTaxpayer(zzlx, key, r, &why); })) {
            written();
            // A revival can change several versions, so the person is read again. An insert adds
            // one known version and needs no query.
            refreshIndexedPerson(zzlx, key);
        } else {
            // The revival rolled back whole: the person's index entry still holds.
            endBlock(block, messages);
            refuse(why.isEmpty() ? msg(6200216) : why + QStringLiteral("\r\n") + msg(6200216));
        }
    } else if (state != -1) {
        refuse(msg(6200216));
    } else if (!r.GH.trimmed().isEmpty() && YesNoCode(r.SFGY) != QLatin1String("1") &&
               workNumberTaken(zzlx, r.ZZHM.trimmed(), r.GH.trimmed())) {
        // Only a non-employee's work number is looked up here: the checks looked up an employee's.
        refuse(msg(6200156));
    } else {
        // Raised to capitals so that a card number ending in x is stored in one spelling.
        r.ZZHM = r.ZZHM.toUpper();
        if (block.tran && InsertNsrjcxx(r)) {
            written();
            noteInserted(zzlx, r);
        } else {
            // The block is ended before this line's message is added, so if its commit fails, the
            // lost lines are listed ahead of this one.
            endBlock(block, messages);
            r.Message = S("纳税人基础信息插入纳税人基础信息总表失败！");
            messages << label << QString() << r.Message << kSeparator;
        }
    }
}

// Commits what the block holds and leaves it empty for the next writing line. Without a
// transaction there is nothing to commit, and only the labels are cleared.
void TNsrxxImportProcess::endBlock(TLineBlock& block, QStringList& messages)
{
    // The change mark is written with the first block that writes lines, inside its
    // transaction: a run stopped after any block leaves its taxpayers marked for the build.
    const bool marking = block.tran && !block.labels.isEmpty() && !Wrote;
    if (marking) SetSBBUpdateStatus(Run, 2, true);
    // A block that was opened but wrote nothing is committed too; it just does not count as a
    // write.
    const bool committed = block.tran && block.tran->Commit();
    if (committed && !block.labels.isEmpty()) {
        Wrote = true;
        // Called after the commit, so the receiver can rely on the block's lines being stored.
        if (OnBlockCommitted) OnBlockCommitted();
    }
    if (block.tran && !committed) {
        // The mark went with the block: the held state is read again.
        if (marking) GetSBBUpdateStatus(Run);
        // The lines were counted when written, so they are taken off again: with 120 counted and
        // 50 in the lost block, 70 remain.
        Imported -= int(block.labels.size());
        for (const QString& l : std::as_const(block.labels))
            messages << l << QString() << S("纳税人基础信息插入纳税人基础信息总表失败！") << kSeparator;
        // What the index learnt from the lost lines is wrong now: it is read again.
        if (index_) loadIndex();
    }
    block.tran.reset();
    block.labels.clear();
}

// What is neither imported nor counted in Foreigners is reported as not imported: 100 lines with
// 90 imported and Foreigners at 0 give 10. The closing separator appears only when some line was
// left out.
void TNsrxxImportProcess::summarize(bool excel, int n, int head, QStringList& messages) const
{
    QStringList summary;
    summary << S("%1%2人，成功导入%3人，需要修改%4人，未导入%5人")
                   .arg(S("纳税人基础信息共有"))
                   .arg(n)
                   .arg(Imported)
                   .arg(Foreigners)
                   .arg(n - Imported - Foreigners)
            << QString() << msg(6200220);
    if (n != Imported) {
        if (excel) summary << QString() << msg(6200221) << QString() << kSeparator;
        else summary << QString() << kSeparator;
    }
    // The insertion point moves with k, which keeps the summary's own order. If the caller's list
    // held two messages before the run, the summary starts at index 2 and the line messages follow
    // it.
    for (int k = 0; k < summary.size(); ++k) messages.insert(head + k, summary[k]);
}
