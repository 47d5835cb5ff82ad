/*
 * Lists, checks, stores, removes and imports the persons of an agent, kept in NSRJCXXZB as
 * versions that are each valid from month SDYF to month BDYF. Check normalises an entry and
 * refuses bad ones; Save does not call it, so it has to run first, as Import does for each line.
 * Save, Remove and Import write inside one transaction and return before the commit on any
 * failure. In a self-check run Save and Remove first obtain a version limited to that month
 * through SelfCheckVersionOf, so other months keep their data. Removal only sets SCBZ, which the
 * reads filter on.
 */
#include "c_taxpayer_rules.h"

#include "CodeLookup.h"
#include "ColumnCatalog.h"
#include "Dorneth.h"
#include "c_bmzd_mgr.h"
#include "ExcelBook.h"
#include "ImportRunner.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <pugixml.hpp>

namespace TaxpayerRules {

namespace {

// The Chinese texts are plain char literals in UTF-8, so they are decoded explicitly and do not
// depend on the system's code page.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Picks the version in force in month :m. Months are YYYYMM texts of fixed width, so comparing
// them as text gives their order in time: 201101 to 999912 covers 201112, while a version held
// back with BDYF 000000 covers no month.
const QString kSelect = QStringLiteral(
    "select ID, GH, XM, ZZLX, ZZHM, GJ, XB, CSNY, SFGY, SFYZS, DH, ZZ from NSRJCXXZB where KJYWRBM = :a "
    "and SCBZ = 0 and SDYF <= :m and BDYF >= :m");

TTaxpayerEntry FromRow(TADOQuery& q)
{
    TTaxpayerEntry e;
    e.ID = q.FieldByName(QStringLiteral("ID")).AsInteger();
    e.GH = q.AsString(QStringLiteral("GH")).trimmed();
    e.XM = q.AsString(QStringLiteral("XM")).trimmed();
    e.ZZLX = q.FieldByName(QStringLiteral("ZZLX")).AsInteger();
    e.ZZHM = q.AsString(QStringLiteral("ZZHM")).trimmed();
    e.GJ = q.AsString(QStringLiteral("GJ")).trimmed();
    e.XB = q.FieldByName(QStringLiteral("XB")).AsInteger();
    // Ten characters keep the date and drop a time that may follow it, so "1980-01-02 00:00:00"
    // becomes "1980-01-02".
    e.CSNY = q.AsString(QStringLiteral("CSNY")).left(10);
    e.SFGY = q.FieldByName(QStringLiteral("SFGY")).AsInteger();
    e.SFYZS = q.FieldByName(QStringLiteral("SFYZS")).AsInteger();
    e.DH = q.AsString(QStringLiteral("DH"));
    e.ZZ = q.AsString(QStringLiteral("ZZ"));
    return e;
}

// The tables whose rows belong to a person by ID type and number: the wage kinds' and the
// non-wage tables that this installation has.
QStringList IncomeTables()
{
    QStringList out;
    // Several income kinds may name the same table, and it needs to be searched only once.
    for (const TIncomeKindDesc& k : IncomeKinds())
        if (!out.contains(k.table)) out << k.table;
    // These tables are optional, and a query on an absent one would fail, which HasIncomeRows
    // would report as an error and so block saving and removing.
    for (const char* t : {"FGZXJB", "XSGZRSDB", "KJSDSBGB"})
        if (TableIsExist(QLatin1String(t))) out << QLatin1String(t);
    return out;
}

// True when the person (agent, type, number) has a row in one of the income tables; false on
// failure too, with `err` set.
bool HasIncomeRows(const QString& agent, int zzlx, const QString& zzhm, QString& err)
{
    // Stops at the first table with a row. The table name cannot be a bound parameter and is put
    // into the statement directly, which is acceptable because it comes from IncomeTables and not
    // from input.
    for (const QString& t : IncomeTables()) {
        TADOQuery q;
        if (!ExecADOQuery(QStringLiteral("select 1 from %1 where KJYWRBM = :a and ZZLX = :t and ZZHM = :h limit 1").arg(t),
                          q, true,
                          TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("t"), zzlx}, {QStringLiteral("h"), zzhm}})) {
            err = S("查询纳税人收入数据时出错！");
            return false;
        }
        if (!q.IsEmpty()) return true;
    }
    return false;
}

// The value 2 also marks the stored rows of a self-check, as Store and SelfCheckVersionOf write it
// to CBBZ.
bool IsSelfCheckRun(const TRunState& run)
{
    return run.CBBZ == 2;
}

// The month `delta` months from a "YYYYMM" month.
QString MonthFrom(const QString& month, int delta)
{
    // Calculating on the first day of the month lets QDate carry over the year, so 201201 with
    // delta -1 gives 201112.
    return QDate(month.left(4).toInt(), month.mid(4, 2).toInt(), 1).addMonths(delta).toString(QStringLiteral("yyyyMM"));
}

// Leaves out unchanged when the text is neither a yes nor a no. Blank text counts as neither, so
// callers deal with it before they ask.
bool YesNo(const QString& text, int& out)
{
    const QString t = text.trimmed();
    if (t == S("是") || t == S("有") || t == QLatin1String("1")) out = 1;
    else if (t == S("否") || t == S("无") || t == QLatin1String("0")) out = 0;
    else return false;
    return true;
}

QString DateText(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    // Only eight characters without separators are split, so 19800102 becomes 1980-01-02. The test
    // for a dash matters because 1980/1/2 is eight characters long too.
    if (t.size() == 8 && !t.contains(QLatin1Char('-'))) t = t.left(4) + '-' + t.mid(4, 2) + '-' + t.mid(6, 2);
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    // An empty result means that the text is no date; Check relies on this to refuse it.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

}  // namespace

QList<QPair<int, QString>> IdTypes()
{
    return {{10, S("身份证")}, {30, S("军官证")}, {40, S("士兵证")}, {99, S("外籍人编码")}};
}

QString IdTypeName(int zzlx)
{
    for (const auto& t : IdTypes())
        if (t.first == zzlx) return t.second;
    // Type 50 has a name for messages although IdTypes does not offer it. Other unknown types are
    // shown as their number.
    return zzlx == 50 ? S("特别证件") : QString::number(zzlx);
}

// Accepts the name or the number of a type, which lets Check pass a stored code through here as
// text. Zero means unknown, and toInt also yields it when the lookup returns no number.
int IdTypeCode(const QString& text)
{
    const QString t = text.trimmed();
    for (const auto& p : IdTypes())
        if (t == p.second || t == QString::number(p.first)) return p.first;
    return TBMZDZZLX::CodeOfUsualName(t).toInt();
}

// Returns an empty list both when there is no configuration and when it cannot be parsed; Import
// takes that as missing configuration. Rows without a code are dropped.
QList<QPair<QString, QString>> Countries(const QString& agent)
{
    QList<QPair<QString, QString>> out;
    const QByteArray xml = GetConfigXML(QStringLiteral("1007"), agent).toUtf8();
    pugi::xml_document doc;
    if (xml.isEmpty() || !doc.load_buffer(xml.constData(), size_t(xml.size()))) return out;
    for (pugi::xml_node row : doc.document_element().child("Record").children()) {
        const QString code = QString::fromUtf8(row.attribute("Gjdm").value()).trimmed();
        if (!code.isEmpty()) out.append({code, QString::fromUtf8(row.attribute("Gjjc").value()).trimmed()});
    }
    return out;
}

// Names are compared through the whole list before codes are tried. An empty result means that the
// country is unknown.
QString CountryCode(const QList<QPair<QString, QString>>& countries, const QString& text)
{
    const QString t = text.trimmed();
    for (const auto& c : countries)
        if (t == c.second) return c.first;
    for (const auto& c : countries)
        if (t == c.first) return c.first;
    return QString();
}

bool IsValidResidentId(const QString& zzhm)
{
    if (zzhm.size() == 15) {
        // isDigit also accepts the digits of other scripts, which the comparison with '9' shuts
        // out. The 15-digit form is tested for digits alone, without the check character used for
        // 18.
        for (const QChar c : zzhm)
            if (!c.isDigit() || c.unicode() > '9') return false;
        return true;
    }
    if (zzhm.size() != 18) return false;
    // The check character is worked out from the first 17 characters. The last one is compared in
    // upper case, so a small x is accepted.
    const QChar check = IdCheckChar(zzhm.left(17));
    return !check.isNull() && check == zzhm[17].toUpper();
}

// Takes the birth date from position 6 and the sex from a digit near the end. The outputs are set
// only after the date has proved valid, so a refused number leaves them as they were.
bool ResidentIdBirthAndSex(const QString& zzhm, QString& csny, int& xb)
{
    QString date, sexDigit;
    if (zzhm.size() == 18) {
        date = zzhm.mid(6, 8);
        sexDigit = zzhm.mid(16, 1);
    } else if (zzhm.size() == 15) {
        // The 15-digit form has a two-digit year, so 800102 becomes 19800102.
        date = QStringLiteral("19") + zzhm.mid(6, 6);
        sexDigit = zzhm.mid(14, 1);
    } else {
        return false;
    }
    const QDate d = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    if (!d.isValid()) return false;
    csny = d.toString(QStringLiteral("yyyy-MM-dd"));
    // An odd digit gives 1 and an even one 2.
    xb = sexDigit.toInt() % 2 == 1 ? 1 : 2;
    return true;
}

bool List(const QString& agent, const QString& month, const QString& search, QList<TTaxpayerEntry>& out, QString& err)
{
    out.clear();
    QString sql = kSelect;
    TDBParams p{{QStringLiteral("a"), agent}, {QStringLiteral("m"), month}};
    const QString s = search.trimmed();
    if (!s.isEmpty()) {
        // The C++ literal turns the doubled backslash into a single one, which SQL then takes as
        // the escape character for the pattern built below with DBLikeEscape. One parameter serves
        // all three columns.
        sql += QStringLiteral(" and (GH like :s escape '\\' or XM like :s escape '\\' or ZZHM like :s escape '\\')");
        p.append({QStringLiteral("s"), QLatin1Char('%') + DBLikeEscape(s) + QLatin1Char('%')});
    }
    // The ID settles the order of rows with equal GH, so the list does not shift between reads.
    sql += QStringLiteral(" order by GH, ID");
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, p)) {
        err = S("读取纳税人信息时出错！");
        return false;
    }
    for (q.First(); !q.Eof(); q.Next()) out.append(FromRow(q));
    return true;
}

// Returns an empty text when the entry is acceptable, otherwise the message for the operator. It
// changes the entry on the way: texts are trimmed, the number is put in upper case and the birth
// date is rewritten, and Store then writes these values as they stand.
QString Check(TTaxpayerEntry& e, const TRunState& run, const QList<QPair<QString, QString>>& countries)
{
    e.GH = e.GH.trimmed();
    e.XM = e.XM.trimmed();
    e.ZZHM = e.ZZHM.trimmed().toUpper();
    e.GJ = e.GJ.trimmed();
    if (e.GH.isEmpty()) return S("工号不能为空！");
    if (e.XM.isEmpty()) return S("姓名不能为空！");
    if (IdTypeCode(QString::number(e.ZZLX)) == 0) return S("证照类型不正确！");
    if (e.ZZHM.isEmpty()) return S("证照号码不能为空！");
    if (CountryCode(countries, e.GJ).isEmpty()) return S("国籍不正确！");
    // For a resident ID the birth date and sex come from the number and replace whatever was
    // entered, so the row cannot contradict its own number.
    if (e.ZZLX == 10) {
        if (!IsValidResidentId(e.ZZHM)) return S("身份证号码不正确！");
        if (e.GJ != QLatin1String("156")) return S("持身份证的纳税人国籍应为中国！");
        QString csny;
        int xb = 0;
        if (!ResidentIdBirthAndSex(e.ZZHM, csny, xb)) return S("身份证号码不正确！");
        e.CSNY = csny;
        e.XB = xb;
    }
    if (e.ZZLX == 99 && e.GJ == QLatin1String("156")) return S("外籍人编码的纳税人国籍不能为中国！");
    // The birth date is optional. A given one is brought to yyyy-MM-dd, an empty one stays empty.
    if (!e.CSNY.isEmpty()) {
        const QString d = DateText(e.CSNY);
        if (d.isEmpty()) return S("出生日期不正确！");
        e.CSNY = d;
    }
    if (e.XB != 1 && e.XB != 2) return S("性别不正确！");
    if ((e.SFGY != 0 && e.SFGY != 1) || (e.SFYZS != 0 && e.SFYZS != 1)) return S("是否雇员或是否有住所不正确！");

    // The persons the entry could be taken for: in a self-check month those of that month alone
    // (the months after it keep their own versions), else those of the month and after it.
    TADOQuery q;
    // An ordinary entry reaches from its month to 999912, so it would also overlap a version that
    // starts later. With month 201112, a version from 201202 on is a conflict in an ordinary run
    // but not in a self-check run. The entry's own row is left out by its ID.
    if (!ExecADOQuery(QStringLiteral("select ID, GH, ZZLX, ZZHM from NSRJCXXZB where KJYWRBM = :a and SCBZ = 0 and ") +
                          (IsSelfCheckRun(run) ? QStringLiteral("SDYF <= :m and BDYF >= :m") : QStringLiteral("BDYF >= :m")) +
                          QStringLiteral(" and ID <> :id and ((ZZLX = :t and ZZHM = :h) or GH = :g)"),
                      q, true,
                      TDBParams{{QStringLiteral("a"), run.Agent}, {QStringLiteral("m"), run.SDYF},
                                {QStringLiteral("id"), e.ID}, {QStringLiteral("t"), e.ZZLX},
                                {QStringLiteral("h"), e.ZZHM}, {QStringLiteral("g"), e.GH}}))
        return S("读取纳税人信息时出错！");
    // The first row found decides the message, as both paths return. A row with the same type and
    // number is reported as the same person, even if its GH matches too.
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.FieldByName(QStringLiteral("ZZLX")).AsInteger() == e.ZZLX &&
            q.AsString(QStringLiteral("ZZHM")).trimmed().compare(e.ZZHM, Qt::CaseInsensitive) == 0)
            return S("证照类型为%1、证照号码为%2的纳税人已经存在！").arg(IdTypeName(e.ZZLX), e.ZZHM);
        return S("工号%1已被其他纳税人使用！").arg(e.GH);
    }
    return QString();
}

namespace {

// One stored entry; runs inside the caller's transaction. A new person is registered from the
// month on, or, in a self-check run, as the self-check version of that month alone.
bool Store(const TTaxpayerEntry& e, const TRunState& run, QString& err)
{
    const QString& agent = run.Agent;
    const QString& month = run.SDYF;
    const bool selfCheck = IsSelfCheckRun(run);
    // One list serves both statements. For month 201112 an ordinary new person gets the span
    // 201112 to 999912 with CBBZ 0 and DQYF 201112; a self-check one gets 201112 to 201112 with
    // CBBZ 2 and DQYF from gsDQYF.
    const TDBParams values{
        {QStringLiteral("gh"), e.GH},       {QStringLiteral("xm"), e.XM},       {QStringLiteral("t"), e.ZZLX},
        {QStringLiteral("h"), e.ZZHM},      {QStringLiteral("gj"), e.GJ},       {QStringLiteral("xb"), e.XB},
        {QStringLiteral("cs"), e.CSNY},     {QStringLiteral("gy"), e.SFGY},     {QStringLiteral("zs"), e.SFYZS},
        {QStringLiteral("dh"), e.DH},       {QStringLiteral("zz"), e.ZZ},       {QStringLiteral("a"), agent},
        {QStringLiteral("m"), month},       {QStringLiteral("id"), e.ID},
        {QStringLiteral("bd"), selfCheck ? month : QStringLiteral("999912")},
        {QStringLiteral("cb"), selfCheck ? 2 : 0},
        {QStringLiteral("dq"), selfCheck ? gsDQYF : month},
        {QStringLiteral("now"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
    TADOQuery q;
    if (e.ID == 0) {
        if (ExecADOQuery(QStringLiteral(
                             "insert into NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, XB, CSNY, ZZ, DH, SFGD, SFGY, SFYZS, "
                             "NSRZT, GXBZ, DRBZ, SCBZ, CBBZ, DQYF, GXSJ, SDYF, BDYF, SFYSC) values (:gh, :a, :t, :h, :xm, "
                             ":gj, :xb, :cs, :zz, :dh, 0, :gy, :zs, 0, 1, 1, 0, :cb, :dq, :now, :m, :bd, 0)"),
                         q, false, values))
            return true;
    } else {
        // The update leaves SDYF, BDYF, CBBZ and DQYF alone, so editing never moves the span of a
        // version. Save relies on this after it has switched to the self-check version.
        if (ExecADOQuery(QStringLiteral("update NSRJCXXZB set GH = :gh, ZZLX = :t, ZZHM = :h, XM = :xm, GJ = :gj, "
                                        "XB = :xb, CSNY = :cs, ZZ = :zz, DH = :dh, SFGY = :gy, SFYZS = :zs, GXBZ = 1, "
                                        "GXSJ = :now where ID = :id and KJYWRBM = :a and SCBZ = 0"),
                         q, false, values))
            return true;
    }
    err = S("保存纳税人信息时出错！");
    return false;
}

// A copy of the row `id` as a new row, the columns of `set` given their values; runs inside
// the caller's transaction.
bool CopyVersion(const QString& agent, int id, const QList<QPair<QString, QVariant>>& set, QString& err)
{
    TADOQuery shape;
    // The condition is never true: the query is run for its column names alone, so the copy
    // follows the columns the table really has.
    if (!ExecADOQuery(QStringLiteral("select * from NSRJCXXZB where 1 = 0"), shape, true)) {
        err = S("保存纳税人信息时出错！");
        return false;
    }
    QStringList columns, values;
    TDBParams p{{QStringLiteral("id"), id}, {QStringLiteral("a"), agent}};
    for (const QString& c : shape.FieldNames()) {
        // The new row must get an ID of its own from the database.
        if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) continue;
        columns << c;
        // A column normally selects itself from the source row. If set names it, a parameter takes
        // its place: with BDYF as the first entry of set, the select list has :v0 where BDYF would
        // stand.
        QString value = c;
        for (int i = 0; i < set.size(); ++i)
            if (set[i].first.compare(c, Qt::CaseInsensitive) == 0) {
                value = QStringLiteral(":v%1").arg(i);
                p.append({QStringLiteral("v%1").arg(i), set[i].second});
            }
        values << value;
    }
    TADOQuery q;
    // The insert also succeeds when no source row matches, so the row count is what shows that a
    // copy was made.
    if (!ExecADOQuery(QStringLiteral("insert into NSRJCXXZB (%1) select %2 from NSRJCXXZB where ID = :id and KJYWRBM = :a")
                          .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                      q, false, p) ||
        q.RowsAffected() != 1) {
        err = S("保存纳税人信息时出错！");
        return false;
    }
    return true;
}

// SQLite reports the last insert of the connection, so this must be called before another row is
// inserted. Zero stands for a failed read.
int LastRowId()
{
    TADOQuery q;
    return ExecADOQuery(QStringLiteral("select last_insert_rowid() as ID"), q, true)
               ? q.FieldByName(QStringLiteral("ID")).AsInteger()
               : 0;
}

// The self-check version of the person whose version `id` is in force in the self-check month,
// made when there is none yet: the months before and after the self-check month keep the
// version's data as versions of their own, the version is held back for the month (BDYF
// "000000", DQYF the current month) and a copy of it becomes the month's self-check version,
// whose ID `version` receives. Runs inside the caller's transaction.
bool SelfCheckVersionOf(const QString& agent, int id, const QString& month, int& version, QString& err)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("select SDYF, BDYF, CBBZ, DQYF from NSRJCXXZB where ID = :id and KJYWRBM = :a"), q,
                      true, TDBParams{{QStringLiteral("id"), id}, {QStringLiteral("a"), agent}}) ||
        q.IsEmpty()) {
        err = S("该纳税人不存在或已被删除！");
        return false;
    }
    const QString from = q.AsString(QStringLiteral("SDYF")).trimmed(), to = q.AsString(QStringLiteral("BDYF")).trimmed();
    // A version that does not cover the month cannot be split around it. This also refuses a
    // version already held back, whose BDYF of 000000 lies before any month.
    if (!(from <= month && month <= to)) {
        err = S("该纳税人不存在或已被删除！");
        return false;
    }
    // Without this reuse, each further save in the same self-check would hold back the version
    // just written and add another copy.
    if (q.FieldByName(QStringLiteral("CBBZ")).AsInteger() == 2 && from == month && to == month &&
        q.AsString(QStringLiteral("DQYF")).trimmed() == gsDQYF) {
        version = id;   // written in this self-check already
        return true;
    }
    const QString dq = gsDQYF;
    // With the span 201101 to 999912 and month 201112, these two lines add copies for 201101 to
    // 201111 and 201201 to 999912. They must run before the update below, since each copy takes
    // the end it does not set from the original row. A span that starts or ends in the month needs
    // no copy on that side.
    if (from < month && !CopyVersion(agent, id, {{QStringLiteral("BDYF"), MonthFrom(month, -1)}}, err)) return false;
    if (month < to && !CopyVersion(agent, id, {{QStringLiteral("SDYF"), MonthFrom(month, 1)}}, err)) return false;
    TADOQuery u;
    if (!ExecADOQuery(QStringLiteral("update NSRJCXXZB set SDYF = :m, BDYF = '000000', DQYF = :dq where ID = :id and "
                                     "KJYWRBM = :a"),
                      u, false,
                      TDBParams{{QStringLiteral("m"), month}, {QStringLiteral("dq"), dq}, {QStringLiteral("id"), id},
                                {QStringLiteral("a"), agent}}) ||
        !CopyVersion(agent, id,
                     {{QStringLiteral("SDYF"), month}, {QStringLiteral("BDYF"), month}, {QStringLiteral("CBBZ"), 2},
                      {QStringLiteral("DQYF"), dq}, {QStringLiteral("GXBZ"), 1}},
                     err)) {
        if (err.isEmpty()) err = S("保存纳税人信息时出错！");
        return false;
    }
    // The copy for the month was the last insert, so its ID is the one read here.
    version = LastRowId();
    return version != 0;
}

}  // namespace

bool Save(TTaxpayerEntry& e, const TRunState& run, QString& err)
{
    const QString& agent = run.Agent;
    TDBTransaction tran;
    if (!tran.Started()) {
        err = S("保存纳税人信息时出错！");
        return false;
    }
    // e.ID may be changed to that of a new version before the commit. Each later failure puts this
    // value back, so the caller's entry does not point to a row that was not kept.
    const int stored = e.ID;
    if (e.ID != 0) {
        // A person whose income rows are stored keeps the ID they are stored under.
        TADOQuery q;
        if (!ExecADOQuery(QStringLiteral("select ZZLX, ZZHM from NSRJCXXZB where ID = :id and KJYWRBM = :a and SCBZ = 0"), q,
                          true, TDBParams{{QStringLiteral("id"), e.ID}, {QStringLiteral("a"), agent}}) ||
            q.IsEmpty()) {
            err = S("该纳税人不存在或已被删除！");
            return false;
        }
        const int oldType = q.FieldByName(QStringLiteral("ZZLX")).AsInteger();
        const QString oldNumber = q.AsString(QStringLiteral("ZZHM")).trimmed();
        if (oldType != e.ZZLX || oldNumber.compare(e.ZZHM, Qt::CaseInsensitive) != 0) {
            // HasIncomeRows answers false for both no rows and a failed read, so err is emptied
            // first and looked at afterwards.
            err.clear();
            if (HasIncomeRows(agent, oldType, oldNumber, err)) {
                err = S("该纳税人已有收入数据，不能修改证照类型和证照号码！");
                return false;
            }
            if (!err.isEmpty()) return false;
        }
        // The version's ID goes straight into e.ID, so Store below updates the self-check version
        // and leaves the original row as it is.
        if (IsSelfCheckRun(run) && !SelfCheckVersionOf(agent, stored, run.SDYF, e.ID, err)) {
            e.ID = stored;
            return false;
        }
    }
    if (!Store(e, run, err)) {
        e.ID = stored;
        return false;
    }
    // Only a new person still has ID 0 here, and the insert in Store was the last one.
    if (e.ID == 0) e.ID = LastRowId();
    if (!tran.Commit()) {
        err = S("保存纳税人信息时出错！");
        e.ID = stored;
        return false;
    }
    WriteSysLog(S("纳税人信息：保存%1（%2）").arg(e.XM, e.GH));
    return true;
}

// The list is removed as a whole or not at all: one person with income rows ends the call before
// the commit, and those marked earlier in the loop are not committed either.
bool Remove(const QList<int>& ids, const TRunState& run, QString& err)
{
    const QString& agent = run.Agent;
    TDBTransaction tran;
    if (!tran.Started()) {
        err = S("删除纳税人信息时出错！");
        return false;
    }
    for (int id : ids) {
        TADOQuery q;
        if (!ExecADOQuery(QStringLiteral("select XM, ZZLX, ZZHM from NSRJCXXZB where ID = :id and KJYWRBM = :a"), q, true,
                          TDBParams{{QStringLiteral("id"), id}, {QStringLiteral("a"), agent}})) {
            err = S("删除纳税人信息时出错！");
            return false;
        }
        // An ID without a row is passed over and does not stop the others.
        if (q.IsEmpty()) continue;
        err.clear();
        if (HasIncomeRows(agent, q.FieldByName(QStringLiteral("ZZLX")).AsInteger(),
                          q.AsString(QStringLiteral("ZZHM")).trimmed(), err)) {
            err = S("纳税人%1已有收入数据，不能删除！").arg(q.AsString(QStringLiteral("XM")).trimmed());
            return false;
        }
        if (!err.isEmpty()) return false;
        // in a self-check month the person is removed from that month alone
        int version = id;
        if (IsSelfCheckRun(run) && !SelfCheckVersionOf(agent, id, run.SDYF, version, err)) {
            err = S("删除纳税人信息时出错！");
            return false;
        }
        TADOQuery u;
        // The row stays in the table and is only marked. In an ordinary run version is still the
        // given ID; in a self-check run it is the month's own copy.
        if (!ExecADOQuery(QStringLiteral("update NSRJCXXZB set SCBZ = 1, GXBZ = 1 where ID = :id and KJYWRBM = :a"), u,
                          false, TDBParams{{QStringLiteral("id"), version}, {QStringLiteral("a"), agent}})) {
            err = S("删除纳税人信息时出错！");
            return false;
        }
    }
    if (!tran.Commit()) {
        err = S("删除纳税人信息时出错！");
        return false;
    }
    return true;
}

namespace {

// The columns of the file's first line that the import reads, by their names (the others blank).
QStringList ImportedColumns(const QStringList& names)
{
    static const QStringList read = [] {
        QStringList l;
        for (const char* n : {"工号", "姓名", "证照类型", "证照号码", "国籍", "性别", "出生日期", "联系电话", "地址",
                              "是否雇员", "是否有住所"})
            l << S(n);
        return l;
    }();
    QStringList out;
    // Unread columns become blank instead of being left out, so that positions still match the
    // sheet: 姓名, 备注, 工号 gives 姓名, blank, 工号.
    for (const QString& n : names) out << (read.contains(n.trimmed()) ? n.trimmed() : QString());
    return out;
}

bool ReadLines(const QString& file, QList<QStringList>& rows, QString& err)
{
    if (!QFileInfo::exists(file)) {
        err = S("文件不存在！");
        return false;
    }
    if (DetectWorkbookKind(file) != TWorkbookKind::Unknown) {
        // the first line names the columns; the cells of those the import reads must hold values
        TWorkbookSheet sheet;
        if (!ReadWorkbookFirstSheet(file, sheet, err) ||
            !TakeImportCells(sheet, file, true, CaptionColumnUses(ImportedColumns(sheet.rows.value(0))), err)) {
            err = S("读取文件时出错：") + err;
            return false;
        }
        rows = std::move(sheet.rows);
        return true;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        err = S("读取文件时出错！");
        return false;
    }
    const QByteArray bytes = f.readAll();
    // A zero byte in a file that is not UTF-16 points to binary content. UTF-16 text has to be
    // excepted because its ASCII characters contain zero bytes.
    if (bytes.contains('\0') && !IsUtf16Text(bytes)) {
        err = S("文件格式不正确，请选择制表符分隔的文本文件或Excel文件！");
        return false;
    }
    // Blank lines are dropped only at the end. Those in between stay, so that a row's index still
    // leads to its line number in the messages of Import.
    for (const QString& line : TextFileLines(bytes)) rows.append(SplitTextFields(line));
    while (!rows.isEmpty() && rows.last().join(QString()).trimmed().isEmpty()) rows.removeLast();
    return true;
}

}  // namespace

bool Import(const QString& file, const TRunState& run, TImportResult& result, QString& err,
            const std::function<bool(const TImportResult&)>& goOn)
{
    const QString& agent = run.Agent;
    result = TImportResult();
    QList<QStringList> rows;
    if (!ReadLines(file, rows, err)) return false;
    if (rows.isEmpty()) {
        err = S("文件中没有数据！");
        return false;
    }
    QHash<QString, int> at;
    // Columns are found by caption, so their order in the file is free. If a caption occurs twice,
    // the later column wins.
    for (int c = 0; c < rows[0].size(); ++c) at.insert(rows[0][c].trimmed(), c);
    for (const char* needed : {"工号", "姓名", "证照类型", "证照号码", "国籍"}) {
        if (!at.contains(S(needed))) {
            err = S("文件的第一行缺少“%1”列！").arg(S(needed));
            return false;
        }
    }
    // A column the file does not have and a row that ends too early both read as empty text.
    auto cell = [&](const QStringList& r, const char* name) {
        const int c = at.value(S(name), -1);
        return c >= 0 && c < r.size() ? r[c].trimmed() : QString();
    };
    const auto countries = Countries(agent);
    if (countries.isEmpty()) {
        err = S("国家地区配置信息不存在，请先下载配置信息！");
        return false;
    }
    QList<TTaxpayerEntry> good;
    // Check compares with stored rows only, and nothing is stored until all lines are read, so
    // duplicates within the file have to be caught here.
    QSet<QString> ids, numbers;
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList& r = rows[i];
        if (r.join(QString()).trimmed().isEmpty()) continue;
        ++result.Read;
        // Row index 1 is the second line of the file, below the captions, hence i + 1.
        auto refuse = [&](const QString& m) { result.Errors << S("第%1行：%2").arg(i + 1).arg(m); };
        TTaxpayerEntry e;
        e.GH = cell(r, "工号");
        e.XM = cell(r, "姓名");
        e.ZZLX = IdTypeCode(cell(r, "证照类型"));
        e.ZZHM = cell(r, "证照号码");
        e.GJ = CountryCode(countries, cell(r, "国籍"));
        const QString sex = cell(r, "性别");
        // For type 10 this value is provisional, since Check replaces it with the sex taken from
        // the number.
        e.XB = sex == S("女") || sex == QLatin1String("2") ? 2 : 1;
        e.CSNY = cell(r, "出生日期");
        e.DH = cell(r, "联系电话");
        e.ZZ = cell(r, "地址");
        const QString employed = cell(r, "是否雇员"), domicile = cell(r, "是否有住所");
        if (!employed.isEmpty() && !YesNo(employed, e.SFGY)) { refuse(S("是否雇员不正确！")); continue; }
        // With no answer in the file, nationality 156 is taken as having a domicile and any other
        // as having none.
        if (domicile.isEmpty()) e.SFYZS = e.GJ == QLatin1String("156") ? 1 : 0;
        else if (!YesNo(domicile, e.SFYZS)) { refuse(S("是否有住所不正确！")); continue; }
        // Checked before Check is called so that the message can quote the text from the file and
        // list what is accepted.
        if (e.ZZLX == 0) {
            refuse(S("证照类型“%1”不正确，%2！").arg(cell(r, "证照类型"), AcceptedCodes(TCodeKind::IdType)));
            continue;
        }
        if (e.GJ.isEmpty()) { refuse(S("国籍不正确！")); continue; }
        const QString m = Check(e, run, countries);
        if (!m.isEmpty()) { refuse(m); continue; }
        // Built after Check, which has put the number in upper case, so 11x and 11X count as the
        // same. The type is part of the key, as equal numbers of different types are different
        // persons.
        const QString key = QString::number(e.ZZLX) + QLatin1Char('|') + e.ZZHM;
        if (ids.contains(key)) { refuse(S("证照号码%1在文件中重复！").arg(e.ZZHM)); continue; }
        if (numbers.contains(e.GH)) { refuse(S("工号%1在文件中重复！").arg(e.GH)); continue; }
        // Only accepted lines are remembered, so a refused line does not make a later correct one
        // a duplicate.
        ids.insert(key);
        numbers.insert(e.GH);
        good.append(e);
    }
    if (!result.Errors.isEmpty()) {
        // The operator decides whether the good lines go in without the refused ones.
        err = S("文件中有%1行数据不正确，没有导入任何纳税人。").arg(result.Errors.size());
        if (good.isEmpty()) return false;
        // Without a goOn callback, one refused line is enough to stop the import.
        if (!goOn || !goOn(result)) {
            result.Cancelled = true;
            return false;
        }
        err.clear();
    }
    if (good.isEmpty()) {
        err = S("文件中没有数据！");
        return false;
    }
    // Opened only after the operator has answered, so no transaction stays open while the question
    // is shown.
    TDBTransaction tran;
    if (!tran.Started()) {
        err = S("保存纳税人信息时出错！");
        return false;
    }
    for (const TTaxpayerEntry& e : good)
        if (!Store(e, run, err)) return false;
    if (!tran.Commit()) {
        err = S("保存纳税人信息时出错！");
        return false;
    }
    // Set after the commit, so a failed import reports no imported persons.
    result.Imported = int(good.size());
    WriteSysLog(S("纳税人信息：导入%1人").arg(result.Imported));
    return true;
}

}  // namespace TaxpayerRules
