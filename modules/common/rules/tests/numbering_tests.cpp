// The item numbers of the whole-column edit and of the row checks: every number of every kind
// reaches the field, and the check, that it always did.
#include "RulesFixture.h"

using namespace rulestest;

namespace {

// The field each column number of a whole-column edit changes, for every kind ("number=FIELD";
// any other number changes nothing).
const struct {
    // Passed to IncomeKindByNo to find the rules under test, except for kindBFGZ, which the test
    // sends through ApplyColumnEdit instead.
    int kind;
    // Exactly one space must separate the pairs, because the test splits on a single space and
    // then at the first '='. Gaps in the numbering are part of the expectation: kind 18 lists only
    // 1 and 6, so an edit of its columns 2 to 5 has to leave no field changed.
    const char* fields;
} kColumnEdits[] = {
    {8, "1=YFGZ 2=YLBX 3=YLOBX 4=SYBX 5=ZFGJJ 6=QTMSSD 7=MSXMHJ 8=BZSSD 9=FYKCBZ 10=SJJZE 11=ZYKCJZE 12=YNSSDE 13=SL 14=SSKCS 15=YNSE 16=JMSE 17=SJYNSE"},
    {9, "30=FYKCBZ 31=SJJZE 32=ZYKCJZE 33=YNSSDE 34=SL 35=SSKCS 36=YNSE 37=JMSE 38=SJYNSE"},
    {10, "10=JJE 11=YNSSDE 12=SL 13=SSKCS 14=YNSE 15=JMSE 16=SJYNSE"},
    {11, "1=JNTS 2=JJE 3=YNSSDE 4=SL 5=SSKCS 6=YNSE"},
    {12, "1=YFGZ 2=YLBX 3=YLOBX 4=SYBX 5=ZFGJJ 6=QTMSSD 7=MSXMHJ 8=BZSSD 9=FYKCBZ 10=BFE 11=GZHJ 12=ZYKCJZE 13=YNSSDE 14=SL 15=SSKCS 16=YNSE 17=JMSE 18=YJSE 19=SJYNSE"},
    {13, "1=YFGZZE 2=YLBX 3=YLOBX 4=SYBX 5=ZFGJJ 6=QTMSSD 7=MSXMHJ 8=BZSSD 9=FYKCBZ 10=ZYKCJZE 11=YYNSSDE 12=SL 13=SSKCS 14=NYNSE 15=JMSE 16=YJSE 17=SJYNSE"},
    {14, "1=XQSR 2=YNSSDE 3=SL 4=SSKCS 5=YNSE"},
    {15, "1=YFGZ 2=YLBX 3=YLOBX 4=SYBX 5=ZFGJJ 6=QTMSSD 7=MSXMHJ 8=BZSSD 9=FYKCBZ 10=YYNSSDE 11=BCE 12=FTYFS 13=YJBCE 14=YNSSDE 15=SL 16=SSKCS 17=YNSE 18=YJSE 19=SJYNSE"},
    {16, "1=BCE 2=MZE 3=GZNX 4=YLBX 5=YLOBX 6=SYBX 7=ZFGJJ 8=QTMSSD 9=MSXMHJ 10=BZSSD 11=FYKCBZ 12=YNSSDE 13=SL 14=SSKCS 15=YNSE"},
    {18, "1=QYJFE 6=JMSE"},
    {20, "11=YCXBTSRE 12=FTYFS"},
};

// A numbered message in the expected lines: "#code" or "#code:text".
QString expandLine(const QString& line)
{
    // The separator is the one messageLine writes between the messages of one check, so an
    // expected line with two messages is expanded piece by piece and joined again in the same
    // form.
    QStringList parts = line.split(QStringLiteral(" | "));
    for (QString& p : parts) {
        // A part without '#' is the literal message text, as in the SJYNSE lines, and is compared
        // as written.
        if (!p.startsWith(QLatin1Char('#'))) continue;
        const qsizetype colon = p.indexOf(QLatin1Char(':'));
        // With "#6303040:应发工资" the colon is at index 8, so mid(1, 7) gives 6303040. Without a
        // colon the length -1 makes mid take everything after the '#'.
        const int code = p.mid(1, colon < 0 ? -1 : colon - 1).toInt();
        // The text after the colon is handed on as the message's argument, so the expected lists
        // hold codes and field names and the wording comes from the message table. A change of
        // wording there does not need a change here.
        p = colon < 0 ? GetErrMsgByCode(code) : GetErrMsgByCode(code, p.mid(colon + 1));
    }
    return parts.join(QStringLiteral(" | "));
}

// Turns one of the raw string lists below into the form messageLine produces. Empty parts are
// skipped because the raw strings begin and end with a line break, which would otherwise add blank
// expected lines.
QStringList expandLines(const char* text)
{
    QStringList out;
    for (const QString& l : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // In "0101 0: 0 #6303040:应发工资" the first ": " is at 6, so the message begins at 10, after
        // the colon, a space, the result digit and a space. This relies on the result being one
        // digit and on each line having the head. The colon inside a numbered message is never
        // found first, since the head comes before it.
        const qsizetype at = l.indexOf(QStringLiteral(": ")) + 4;   // "KIND ITEM: R "
        // Only the message part is expanded; the head and the result digit stay as they are and
        // are compared literally.
        out << l.left(at) + expandLine(l.mid(at));
    }
    return out;
}

QString messageLine(const QString& head, bool ok, const QString& msg)
{
    // A check puts several messages into one string separated by CRLF; they are joined with " | "
    // so that each check stays on one line. The message is filled in last, so a percent sign and
    // digit in its text cannot be taken for a place marker.
    return QStringLiteral("%1: %2 %3").arg(head).arg(ok ? 1 : 0).arg(msg.split(QStringLiteral("\r\n")).join(QStringLiteral(" | ")));
}

// Rows that pass every check.
const QHash<QString, const char*>& cleanRows()
{
    // Keyed by item code, with "COLUMN=value" pairs that SetColumns puts into a row. A kind
    // without an entry would get a null pointer from value(), so a new kind needs a row here. The
    // values have to fit each other: 0102 has JNTS equal to DYTS, and once DYTS alone becomes -1
    // the expected line carries #6304041 as a second message.
    static const QHash<QString, const char*> clean{
        {QStringLiteral("0101"), "YFGZ=5000 FYKCBZ=3500"},  {QStringLiteral("0102"), "SYGS=3 DYTS=31 JNTS=31"},
        {QStringLiteral("0103"), "JJE=5000"},               {QStringLiteral("0104"), "JJE=5000 JNTS=10"},
        {QStringLiteral("0106"), "YFGZZE=50000"},           {QStringLiteral("0107"), "BCE=5000 FTYFS=10"},
        {QStringLiteral("0108"), "BCE=5000 GZNX=3"},        {QStringLiteral("0109"), "XQSR=5000 GDYFS=12"},
        {QStringLiteral("0110"), "QYJFE=500"},              {QStringLiteral("0111"), "YCXBTSRE=5000 FTYFS=10"},
    };
    return clean;
}

TIncomeRow kindRow(const TIncomeKindDesc& k)
{
    // Item 0106 gets a row from 1 January to 31 December 2011; the other kinds get December 2011
    // alone. The month text and the end date are the same for both.
    const bool year = k.itemCode == QLatin1String("0106");
    return KindRow(k.itemCode, QStringLiteral("201112"), year ? D(2011, 1, 1) : D(2011, 12, 1), D(2011, 12, 31));
}

bool isAmount(const TCatalogColumn& c)
{
    // These columns are numbers by type but must not be overwritten with test amounts, so they
    // keep what the row was built with. Any other Int or Float column counts as an amount here,
    // day and person counts such as DYTS and SYGS included.
    static const QStringList keys{QStringLiteral("ZZLX"), QStringLiteral("CBBZ"), QStringLiteral("GXBZ")};
    return (c.type == FieldType::Float || c.type == FieldType::Int) && !keys.contains(c.name);
}

// What each item check of every kind (items 0 to 41) says of a row whose amounts are all
// `variant` (or, for variant 1, each a different amount): a line "item number: result message"
// for each check that refuses or warns.
QStringList itemCheckLines(TIncomeBusiness& biz, int variant)
{
    QStringList out;
    for (const TIncomeKindDesc& k : IncomeKinds()) {
        // One row per kind serves all 42 item numbers, so the results for a kind differ only by
        // the item asked for.
        TIncomeRow r = kindRow(k);
        int n = 0;
        for (const TCatalogColumn& c : *CatalogColumnDefs(k.table)) {
            // Counted before the skip below, so n is the column's position in the catalog and not
            // its position among the amounts. Inserting or moving a catalog column therefore
            // changes the values used for variant 1.
            ++n;
            // SJYNSE keeps the value of the fresh row, so its own message about a tax below zero
            // does not appear in the item lists. singleNegativeLines does set it and covers that
            // message.
            if (!isAmount(c) || c.name == QLatin1String("SJYNSE")) continue;
            // Variant 1 does not mean the amount 1: the third catalog column gets 112.5, the
            // fourth 150, and so on. Variants -1 and 0 are used as the amount itself.
            const double v = variant == 1 ? n * 37.5 : variant;
            // An Int column takes the truncated value, so 112.5 becomes 112. The values stay
            // different from each other because the step of 37.5 is larger than what truncation
            // removes.
            r.SetValue(c.name, c.type == FieldType::Int ? QVariant(int(v)) : QVariant(v));
        }
        // The range goes past the highest item in the expected lists, which is 37. Numbers that
        // have no check must pass silently, and an unexpected message from one of them shows up as
        // an extra line.
        for (int item = 0; item <= 41; ++item) {
            QString msg;
            const bool ok = k.rules().Check(biz, r, item, msg);
            // A check that passes but leaves a message is a warning and is recorded too, with
            // result 1. A number missing from the expected lists is thereby asserted to pass
            // without any message.
            if (!ok || !msg.isEmpty()) out << messageLine(k.itemCode + QLatin1Char(' ') + QString::number(item), ok, msg);
        }
    }
    return out;
}

// A line for each amount of each kind that, alone below zero in a clean row, makes the check of
// every item refuse the row or warn.
QStringList singleNegativeLines(TIncomeBusiness& biz)
{
    QStringList out;
    for (const TIncomeKindDesc& k : IncomeKinds())
        for (const TCatalogColumn& c : *CatalogColumnDefs(k.table)) {
            if (!isAmount(c)) continue;
            // A new row for each column, so that the negative value of the previous column is gone
            // and one amount at a time is below zero.
            TIncomeRow r = kindRow(k);
            // The clean values come first and the tested column is overwritten afterwards. For
            // 0102 the texts BZ1 to BZ4 are filled in as well: the item lists, whose rows leave
            // them unset, show #6303041 for them, and that message would hide what the single
            // negative amount causes.
            SetColumns(r, cleanRows().value(k.itemCode));
            if (k.itemCode == QLatin1String("0102"))
                for (const char* bz : {"BZ1", "BZ2", "BZ3", "BZ4"}) r.SetValue(QLatin1String(bz), QStringLiteral("-1"));
            // For 0101 and YFGZ this replaces the clean 5000 by -1 while FYKCBZ stays 3500. The
            // value has to match the column's type, hence the two forms.
            r.SetValue(c.name, c.type == FieldType::Int ? QVariant(-1) : QVariant(-1.0));
            QString msg;
            // Item 0 checks the whole row, so a single negative amount can bring up more than one
            // message: SJJZE of 0101 gives its own refusal and #6303042.
            const bool ok = k.rules().Check(biz, r, 0, msg);
            if (!ok || !msg.isEmpty()) out << messageLine(k.itemCode + QLatin1Char(' ') + c.name, ok, msg);
        }
    return out;
}

// Compares in order and reports only the first difference, because one missing or extra line
// shifts all that follow and would bury the cause.
void expectLines(const QStringList& actual, const QStringList& expected)
{
    // Running to the longer of the two lists makes a missing or surplus line at the end fail as
    // well, shown as "(none)" on the side that ran out.
    for (qsizetype i = 0; i < qMax(actual.size(), expected.size()); ++i) {
        const QString a = i < actual.size() ? actual[i] : QStringLiteral("(none)");
        const QString e = i < expected.size() ? expected[i] : QStringLiteral("(none)");
        if (a != e) {
            ADD_FAILURE() << "line " << i + 1 << "\n  actual:   " << a.toStdString() << "\n  expected: " << e.toStdString();
            // Leaves only this helper. The failure is not fatal, so the calling test goes on to
            // its next list.
            return;
        }
    }
}

// Every amount below zero.
const char* const kBelowZero = R"(
0101 0: 0 #6303040:应发工资
0101 1: 0 #6303040:应发工资
0101 2: 0 #6303040:基本养老保险金
0101 3: 0 #6303040:基本医疗保险金
0101 4: 0 #6303040:失业保险金
0101 5: 0 #6303040:住房公积金
0101 6: 0 #6303040:其它免税所得
0101 8: 0 #6303040:不征税所得
0101 9: 0 #6303040:费用扣除标准
0101 10: 0 #6303040:实际捐赠额
0101 11: 0 #6303040:准予扣除的捐赠额
0101 16: 0 #6303040:减免税额
0102 0: 0 #6304040
0102 1: 0 #6304040
0102 2: 0 #6303040:工资薪金所得总额
0102 3: 0 #6303040:当月天数
0102 4: 0 #6303040:当月境内工作天数
0102 5: 0 #6303040:当月境内人雇主支付人民币
0102 6: 0 #6303041:当月境内雇主支付币种
0102 7: 0 #6303040:当月境内雇主支付金额
0102 8: 0 #6303040:当月境内雇主支付牌价
0102 9: 0 #6303041:当月境外雇主支付币种
0102 10: 0 #6303040:当月境外雇主支付金额
0102 11: 0 #6303040:当月境外雇主支付牌价
0102 12: 0 #6303040:当月境外工作天数
0102 13: 0 #6303040:当月境内雇主支付人民币
0102 14: 0 #6303041:当月境内雇主支付币种
0102 15: 0 #6303040:当月境内雇主支付金额
0102 16: 0 #6303040:当月境内雇主支付牌价
0102 17: 0 #6303041:当月境外雇主支付币种
0102 18: 0 #6303040:当月境外雇主支付金额
0102 19: 0 #6303040:当月境外雇主支付牌价
0102 20: 0 #6303040:免税项目合计
0102 21: 0 #6303040:住房补贴
0102 22: 0 #6303040:伙食补贴
0102 23: 0 #6303040:洗衣费
0102 24: 0 #6303040:搬迁费
0102 25: 0 #6303040:出差补贴
0102 26: 0 #6303040:探亲费
0102 27: 0 #6303040:语言培训费
0102 28: 0 #6303040:子女教育经费
0102 29: 0 #6303040:其他费用
0102 30: 0 #6303040:费用扣除标准
0102 31: 0 #6303040:实际捐赠额
0102 32: 0 #6303040:准予扣除的捐赠额
0102 37: 0 #6303040:减免税额
0103 0: 0 #6303040:应发工资
0103 1: 0 #6303040:应发工资
0103 2: 0 #6303040:基本养老保险金
0103 3: 0 #6303040:基本医疗保险金
0103 4: 0 #6303040:失业保险金
0103 5: 0 #6303040:住房公积金
0103 6: 0 #6303040:其它免税所得
0103 8: 0 #6303040:不征税所得
0103 9: 0 #6303040:费用扣除标准
0103 10: 0 #6303040:全年一次性奖金额
0103 15: 0 #6303040:减免税额
0104 0: 0 #6303040:当月境内工作天数
0104 1: 0 #6303040:当月境内工作天数
0104 2: 0 #6303040:当月取得数月奖金额
0106 0: 0 #6303040:年应发工资总额
0106 1: 0 #6303040:年应发工资总额
0106 2: 0 #6303040:基本养老保险金
0106 3: 0 #6303040:基本医疗保险金
0106 4: 0 #6303040:失业保险金
0106 5: 0 #6303040:住房公积金
0106 6: 0 #6303040:其它免税所得
0106 8: 0 #6303040:不征税所得
0106 9: 0 #6303040:费用扣除标准
0106 10: 0 #6303040:准予扣除的捐赠额
0106 15: 0 #6303040:减免税额
0106 16: 0 #6303040:已缴税额
0107 0: 0 #6303040:应发工资
0107 1: 0 #6303040:应发工资
0107 2: 0 #6303040:基本养老保险金
0107 3: 0 #6303040:基本医疗保险金
0107 4: 0 #6303040:失业保险金
0107 5: 0 #6303040:住房公积金
0107 6: 0 #6303040:其它免税所得
0107 8: 0 #6303040:不征税所得
0107 9: 0 #6303040:费用扣除标准
0107 11: 0 #6303040:内退一次性补偿收入
0107 12: 0 #6303040:分摊月份数
0107 13: 0 #6303040:月均补偿额
0107 18: 0 #6303040:已缴税额
0108 0: 0 #6303040:一次性补偿收入额
0108 1: 0 #6303040:一次性补偿收入额
0108 2: 0 #6303040:免征额
0108 3: 0 #6303040:实际工作年限数
0108 4: 0 #6303040:基本养老保险金
0108 5: 0 #6303040:基本医疗保险金
0108 6: 0 #6303040:失业保险金
0108 7: 0 #6303040:住房公积金
0108 8: 0 #6303040:其它免税所得
0108 10: 0 #6303040:不征税所得
0108 11: 0 #6303040:费用扣除标准
0109 0: 0 #6303040:行权收入
0109 1: 0 #6303040:行权收入
0109 2: 0 #6303040:规定月份数
0110 0: 0 #6303040:企业缴费额
0110 1: 0 #6303040:企业缴费额
0110 2: 0 #6303040:减免税额
0111 0: 0 #6303040:费用扣除标准
0111 9: 0 #6303040:费用扣除标准
0111 11: 0 #6303040:一次性补贴收入
0111 12: 0 #6303040:分摊月份数
0111 13: 0 #6303040:月均补贴额
)";

// One amount below zero, the whole row checked.
const char* const kOneBelowZero = R"(
0101 YFGZ: 0 #6303040:应发工资
0101 YLBX: 0 #6303040:基本养老保险金
0101 YLOBX: 0 #6303040:基本医疗保险金
0101 SYBX: 0 #6303040:失业保险金
0101 ZFGJJ: 0 #6303040:住房公积金
0101 QTMSSD: 0 #6303040:其它免税所得
0101 BZSSD: 0 #6303040:不征税所得
0101 FYKCBZ: 0 #6303040:费用扣除标准
0101 SJJZE: 0 #6303040:实际捐赠额 | #6303042
0101 ZYKCJZE: 0 #6303040:准予扣除的捐赠额
0101 YNSE: 0 #6303045
0101 JMSE: 0 #6303040:减免税额
0101 SJYNSE: 0 实际应纳税额不能小于零。
0102 SYGS: 0 #6304040
0102 GZXJZE: 0 #6303040:工资薪金所得总额
0102 DYTS: 0 #6303040:当月天数 | #6304041
0102 JNTS: 0 #6303040:当月境内工作天数
0102 RMB1: 0 #6303040:当月境内人雇主支付人民币
0102 JE1: 0 #6303040:当月境内雇主支付金额
0102 PJ1: 0 #6303040:当月境内雇主支付牌价
0102 JE2: 0 #6303040:当月境外雇主支付金额
0102 PJ2: 0 #6303040:当月境外雇主支付牌价
0102 JWTS: 0 #6303040:当月境外工作天数
0102 RMB2: 0 #6303040:当月境内雇主支付人民币
0102 JE3: 0 #6303040:当月境内雇主支付金额
0102 PJ3: 0 #6303040:当月境内雇主支付牌价
0102 JE4: 0 #6303040:当月境外雇主支付金额
0102 PJ4: 0 #6303040:当月境外雇主支付牌价
0102 MSXMHJ: 0 #6303040:免税项目合计
0102 ZFBT: 0 #6303040:住房补贴
0102 HSBT: 0 #6303040:伙食补贴
0102 XYF: 0 #6303040:洗衣费
0102 BQF: 0 #6303040:搬迁费
0102 CCBT: 0 #6303040:出差补贴
0102 TQF: 0 #6303040:探亲费
0102 YYPXF: 0 #6303040:语言培训费
0102 ZNJYF: 0 #6303040:子女教育经费
0102 QTFY: 0 #6303040:其他费用
0102 FYKCBZ: 0 #6303040:费用扣除标准
0102 SJJZE: 0 #6303040:实际捐赠额 | #6304044
0102 ZYKCJZE: 0 #6303040:准予扣除的捐赠额
0102 YNSE: 0 #6304046
0102 JMSE: 0 #6303040:减免税额
0102 SJYNSE: 0 实际应纳税额不能小于零。
0103 YFGZ: 0 #6303040:应发工资
0103 YLBX: 0 #6303040:基本养老保险金
0103 YLOBX: 0 #6303040:基本医疗保险金
0103 SYBX: 0 #6303040:失业保险金
0103 ZFGJJ: 0 #6303040:住房公积金
0103 QTMSSD: 0 #6303040:其它免税所得
0103 BZSSD: 0 #6303040:不征税所得
0103 FYKCBZ: 0 #6303040:费用扣除标准
0103 JJE: 0 #6303040:全年一次性奖金额
0103 YNSE: 0 #6305027
0103 JMSE: 0 #6303040:减免税额
0103 SJYNSE: 0 实际应纳税额不能小于零。
0104 JNTS: 0 #6303040:当月境内工作天数
0104 JJE: 0 #6303040:当月取得数月奖金额
0104 SJYNSE: 0 实际应纳税额不能小于零。
0106 YFGZZE: 0 #6303040:年应发工资总额
0106 YLBX: 0 #6303040:基本养老保险金
0106 YLOBX: 0 #6303040:基本医疗保险金
0106 SYBX: 0 #6303040:失业保险金
0106 ZFGJJ: 0 #6303040:住房公积金
0106 QTMSSD: 0 #6303040:其它免税所得
0106 BZSSD: 0 #6303040:不征税所得
0106 FYKCBZ: 0 #6303040:费用扣除标准
0106 ZYKCJZE: 0 #6303040:准予扣除的捐赠额
0106 NYNSE: 0 #6308026
0106 JMSE: 0 #6303040:减免税额
0106 YJSE: 0 #6303040:已缴税额
0107 YFGZ: 0 #6303040:应发工资
0107 YLBX: 0 #6303040:基本养老保险金
0107 YLOBX: 0 #6303040:基本医疗保险金
0107 SYBX: 0 #6303040:失业保险金
0107 ZFGJJ: 0 #6303040:住房公积金
0107 QTMSSD: 0 #6303040:其它免税所得
0107 BZSSD: 0 #6303040:不征税所得
0107 FYKCBZ: 0 #6303040:费用扣除标准
0107 BCE: 0 #6303040:内退一次性补偿收入
0107 FTYFS: 0 #6303040:分摊月份数
0107 YJBCE: 0 #6303040:月均补偿额
0107 YNSE: 0 #6309031
0107 YJSE: 0 #6303040:已缴税额
0107 SJYNSE: 0 实际应纳税额不能小于零。
0108 BCE: 0 #6303040:一次性补偿收入额
0108 MZE: 0 #6303040:免征额
0108 GZNX: 0 #6303040:实际工作年限数
0108 YLBX: 0 #6303040:基本养老保险金
0108 YLOBX: 0 #6303040:基本医疗保险金
0108 SYBX: 0 #6303040:失业保险金
0108 ZFGJJ: 0 #6303040:住房公积金
0108 QTMSSD: 0 #6303040:其它免税所得
0108 BZSSD: 0 #6303040:不征税所得
0108 FYKCBZ: 0 #6303040:费用扣除标准
0108 SJYNSE: 0 实际应纳税额不能小于零。
0109 XQSR: 0 #6303040:行权收入
0109 GDYFS: 0 #6303040:规定月份数
0109 SJYNSE: 0 实际应纳税额不能小于零。
0110 QYJFE: 0 #6303040:企业缴费额
0110 YNSE: 0 #6303045
0110 JMSE: 0 #6303040:减免税额
0110 SJYNSE: 0 实际应纳税额不能小于零。
0111 YCXBTSRE: 0 #6303040:一次性补贴收入
0111 FTYFS: 0 #6303040:分摊月份数
0111 YJBTE: 0 #6303040:月均补贴额
0111 FYKCBZ: 0 #6303040:费用扣除标准
0111 SJYNSE: 0 实际应纳税额不能小于零。
)";

// Every amount a different one above zero.
const char* const kAllDifferent = R"(
0101 0: 0 #6303042 | #6303045
0101 11: 0 #6303042
0101 16: 0 #6303045
0102 0: 0 #6304041 | #6304043:当月境外雇主支付牌价 | #6304044 | #6304046
0102 4: 0 #6304041
0102 6: 0 #6303041:当月境内雇主支付币种
0102 9: 0 #6303041:当月境外雇主支付币种
0102 14: 0 #6303041:当月境内雇主支付币种
0102 17: 0 #6303041:当月境外雇主支付币种
0102 19: 0 #6304043:当月境外雇主支付牌价
0102 32: 0 #6304044
0102 37: 0 #6304046
0103 0: 0 #6305027
0103 15: 0 #6305027
0104 0: 0 #6306024
0104 1: 0 #6306024
0106 0: 0 #6308026
0106 15: 0 #6308026
0107 0: 0 #6309031
0107 18: 0 #6309031
0108 0: 0 #6310026
0108 3: 0 #6310026
0110 0: 0 #6303045
0110 2: 0 #6303045
)";

// Every amount zero, an agent in ocean shipping.
const char* const kAllZero = R"(
0101 0: 0 费用扣除标准不符合规定(3500.00或者4800.00)！
0101 9: 0 费用扣除标准不符合规定(3500.00或者4800.00)！
0102 0: 0 #6303041:当月境内雇主支付币种
0102 6: 0 #6303041:当月境内雇主支付币种
0102 9: 0 #6303041:当月境外雇主支付币种
0102 14: 0 #6303041:当月境内雇主支付币种
0102 17: 0 #6303041:当月境外雇主支付币种
0103 0: 0 费用扣除标准不符合规定(3500.00或者4800.00)！
0103 9: 0 费用扣除标准不符合规定(3500.00或者4800.00)！
0104 0: 0 #6306025
0104 1: 0 #6306025
0106 0: 0 费用扣除标准不符合规定(30000.00或者57600.00)！
0106 9: 0 费用扣除标准不符合规定(30000.00或者57600.00)！
0107 0: 0 费用扣除标准不符合规定(3500.00或者4800.00)！ | #6309026
0107 9: 0 费用扣除标准不符合规定(3500.00或者4800.00)！
0107 12: 0 #6309026
0108 0: 0 #6310025
0108 3: 0 #6310025
0108 11: 0 费用扣除标准不符合规定(3500.00或者4800.00)！
0109 0: 0 项目[规定月份数]不能为零，请检查！
0109 2: 0 项目[规定月份数]不能为零，请检查！
0111 0: 0 费用扣除标准不符合规定(3500.00或者4800.00)！ | #6309026
0111 9: 0 费用扣除标准不符合规定(3500.00或者4800.00)！
0111 12: 0 #6309026
)";

}  // namespace

// Writes the value 7 through each column number into an empty row and then searches the whole row
// for fields equal to 7. This shows which field the number reaches and also that it reaches no
// second one.
TEST_F(RulesTest, WholeColumnEditOfEveryColumnNumber)
{
    for (const auto& k : kColumnEdits) {
        // "8=BZSSD" becomes the entry 8 with the value "BZSSD". Numbers that are not listed stay
        // out of the hash and read back later as an empty string.
        QHash<int, QString> expected;
        for (const QString& p : QString::fromLatin1(k.fields).split(QLatin1Char(' ')))
            expected.insert(p.section(QLatin1Char('='), 0, 0).toInt(), p.section(QLatin1Char('='), 1));
        // The range covers 0 and numbers above the highest listed one, 38 of kind 9, so that
        // numbers without a column are tried for every kind too.
        for (int column = 0; column <= 45; ++column) {
            SCOPED_TRACE(testing::Message() << "kind " << k.kind << ", column " << column);
            TEditColRec e{QStringLiteral("列"), column, QStringLiteral("7"), 1, 0};
            double old = -1;
            QString msg;
            QStringList changed;
            // This kind has a typed record and its own entry point, so its fields are read through
            // the record's layout. The others use the generic row and the rules of their kind
            // description; both ways fill the same list of changed names.
            if (k.kind == kindBFGZ) {
                TRec_BFGZ r;
                // True is expected for numbers without a column as well: such an edit succeeds and
                // changes nothing.
                EXPECT_TRUE(biz->ApplyColumnEdit(kindBFGZ, r, e, old, msg)) << msg.toStdString();
                const auto& l = TRec_BFGZ::layout();
                for (int i = 0; i < l.size(); ++i)
                    if (l.get(r, i).toDouble() == 7) changed << QLatin1String(l.fields[size_t(i)].name);
            } else {
                const TIncomeKindDesc* kind = IncomeKindByNo(k.kind);
                ASSERT_NE(kind, nullptr);
                // The row must be new for every number, or the 7 left by the previous edit would
                // be counted again.
                TIncomeRow r(*kind);
                EXPECT_TRUE(kind->rules().ColumnEdit(*biz, r, e, old, msg)) << msg.toStdString();
                for (int i = 0; i < r.FieldCount(); ++i)
                    if (r.ValueAt(i).toDouble() == 7) changed << r.FieldName(i);
            }
            // An unlisted number compares the empty join with the null string from value(), which
            // QString treats as equal. If an edit set two fields, the join would hold two names
            // and fail against the single expected one.
            EXPECT_EQ(changed.join(QLatin1Char(' ')), expected.value(column));
        }
    }
}

TEST_F(RulesTest, ItemChecksOfEveryKindAndNumber)
{
    // The flag is global, so it is set here and not taken as found. The first three lists hold for
    // false, the last one for true.
    gbYyyshy = false;
    // Each list also depends on the order in which IncomeKinds() returns the kinds and, within a
    // kind, on rising item numbers, since the lines are compared by position.
    expectLines(itemCheckLines(*biz, -1), expandLines(kBelowZero));
    expectLines(singleNegativeLines(*biz), expandLines(kOneBelowZero));
    expectLines(itemCheckLines(*biz, 1), expandLines(kAllDifferent));
    gbYyyshy = true;   // the deduction standard of ocean shipping
    // The flag must already be set when the rows are checked: the expected texts for the deduction
    // name two permitted amounts, such as 3500.00 or 4800.00, and a zero deduction matches
    // neither.
    expectLines(itemCheckLines(*biz, 0), expandLines(kAllZero));
}
