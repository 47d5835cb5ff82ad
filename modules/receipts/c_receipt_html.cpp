#include "c_receipt_html.h"

#include "f_Encoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ReplaceHtmlMarks(const QString& text, const THtmlMarks& marks)
{
    QString out;
    out.reserve(text.size() + 256);
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        int best = -1;
        qsizetype bestLen = 0;
        for (int m = 0; m < marks.size(); ++m) {
            const QString& key = marks[m].first;
            if (key.isEmpty() || key.size() <= bestLen) continue;
            if (QStringView(text).mid(i).startsWith(key)) {
                best = m;
                bestLen = key.size();
            }
        }
        if (best >= 0) {
            out += marks[best].second;
            i += int(bestLen);
        } else {
            out += text.at(i);
            ++i;
        }
    }
    return out;
}

QString ReplaceHtmlMark(const QString& text, const QString& mark, const QString& value)
{
    return ReplaceHtmlMarks(text, {{mark, value}});
}

QString EscapeHtml(const QString& value)
{
    return value.toHtmlEscaped();
}

bool SaveHtmlFile(const QString& file, const QString& text)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = ToGBK(text);
    if (f.write(bytes) != bytes.size()) return false;
    return f.flush();
}

namespace {

QString label(const char* text, bool overlay)
{
    return overlay ? QStringLiteral("&nbsp;") : QString::fromUtf8(text);
}

QString gridColor(bool overlay)
{
    return overlay ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
}

}  // namespace

QString GetHtmlHead()
{
    return QStringLiteral(
        "<html>\n<head>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n"
        "<title>中华人民共和国代扣代收税款凭证</title>\n"
        "<style type=\"text/css\">\n"
        ".f1 { font-size: 16px; font-weight: bold; }\n"
        ".f2 { font-size: 12px; text-align: center; line-height: 20px; }\n"
        ".f3 { font-size: 14px; text-align: right; line-height: 30px; }\n"
        ".f4 { font-size: 16px; font-weight: bold; text-decoration: underline; }\n"
        ".f5 { font-size: 14px; text-align: center; line-height: 30px; }\n"
        ".f6 { font-size: 12px; text-align: left; line-height: 20px; }\n"
        ".td1 { font-family: Arial, Helvetica, sans-serif; font-size: 12px; text-align: center; line-height: 20px; "
        "border-top: none; border-right: 1px solid #000000; border-bottom: 1px solid #000000; }\n"
        ".td2 { font-family: Arial, Helvetica, sans-serif; font-size: 12px; text-align: center; line-height: 20px; "
        "border-top: none; border-bottom: 1px solid #000000; }\n"
        ".td3 { font-family: Arial, Helvetica, sans-serif; font-size: 12px; text-align: center; line-height: 20px; "
        "border-top: none; border-right: 1px solid #000000; }\n"
        ".td4 { font-family: Arial, Helvetica, sans-serif; font-size: 12px; text-align: center; line-height: 20px; }\n"
        ".td5 { font-family: Arial, Helvetica, sans-serif; font-size: 12px; text-align: right; line-height: 20px; "
        "border-top: none; border-right: 1px solid #000000; }\n"
        ".td6 { font-family: Arial, Helvetica, sans-serif; font-size: 12px; text-align: center; word-spacing: 10px; }\n"
        ".td7 { font-family: Arial, Helvetica, sans-serif; font-size: 12px; text-align: right; line-height: 20px; }\n"
        ".td8 { font-family: Arial, Helvetica, sans-serif; font-size: 12px; text-align: center; word-spacing: 10px; "
        "border-top: none; border-right: 1px solid #000000; border-bottom: 1px solid #000000; }\n"
        ".style1 { font-family: \"楷体_GB2312\"; font-weight: bold; }\n"
        "</style>\n</head>\n");
}

QString GetHtmlTitle(const QString& fillDate, const QString& taxOffice, bool overlay)
{
    const QString t = QStringLiteral(
        "<body>\n"
        "<table width=\"650\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"0\">\n"
        "<tr><td colspan=\"4\" height=\"25\" align=\"center\" class=\"f1\">%1</td></tr>\n"
        "<tr><td colspan=\"4\" height=\"25\" align=\"center\" class=\"f4\">%2</td></tr>\n"
        "<tr><td width=\"30%\" class=\"f3\">%3</td><td width=\"20%\" class=\"f5\">htmltfrq</td>"
        "<td width=\"20%\" class=\"f3\">%4</td><td width=\"30%\" class=\"f5\">htmlzgswjg</td></tr>\n"
        "</table>\n")
                          .arg(label("中华人民共和国", overlay), label("代扣代收税款凭证", overlay),
                               label("填发日期:", overlay), label("主管税务机关:", overlay));
    return ReplaceHtmlMarks(t, {{QStringLiteral("htmltfrq"), fillDate}, {QStringLiteral("htmlzgswjg"), taxOffice}});
}

// Column widths are parts of the form's 650, so that the rich-text layout never runs past it.
QString GetHtmlParties(const QString& agentCode, const QString& agentName, const QString& agentAddress,
                       const QString& regType, const QString& period, const QString& address, const QString& name,
                       const QString& idNumber, bool overlay)
{
    const QString t =
        QStringLiteral(
            "<table width=\"650\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"1\" bgcolor=\"%1\">\n"
            "<tr bgcolor=\"#FFFFFF\"><td width=\"5%\" rowspan=\"4\" class=\"td6\">%2</td>"
            "<td width=\"11%\" class=\"f2\">%3</td><td width=\"34%\" class=\"f6\">&nbsp;htmlnsrzzhm</td>"
            "<td width=\"9%\" rowspan=\"3\" class=\"td6\">%4</td>"
            "<td width=\"10%\" class=\"f2\">%3</td><td width=\"31%\" class=\"f6\">&nbsp;htmlkjywrbm</td></tr>\n"
            "<tr bgcolor=\"#FFFFFF\"><td class=\"f2\">%5</td><td class=\"f6\">&nbsp;htmlnsrxm</td>"
            "<td class=\"f2\">%5</td><td class=\"f6\">&nbsp;htmlkjywrmc</td></tr>\n"
            "<tr bgcolor=\"#FFFFFF\"><td class=\"f2\">%6</td><td class=\"f6\">&nbsp;htmlnsrzz</td>"
            "<td class=\"f2\">%6</td><td class=\"f6\">&nbsp;htmlkjywrdz</td></tr>\n"
            "<tr bgcolor=\"#FFFFFF\"><td class=\"f2\">%7</td><td class=\"f6\">&nbsp;htmldjzclx</td>"
            "<td colspan=\"2\" class=\"f2\">%8</td><td class=\"f6\">&nbsp;htmlsksssq</td></tr>\n")
            .arg(gridColor(overlay), label("纳<br>税<br>人", overlay), label("代码", overlay),
                 label("<br>扣<br>缴<br>义<br>务<br>人<br>", overlay), label("全称", overlay), label("地址", overlay),
                 label("注册类型", overlay), label("税款所属时期", overlay));
    return ReplaceHtmlMarks(t, {{QStringLiteral("htmlnsrzzhm"), idNumber},
                                {QStringLiteral("htmlkjywrbm"), agentCode},
                                {QStringLiteral("htmlnsrxm"), name},
                                {QStringLiteral("htmlkjywrmc"), agentName},
                                {QStringLiteral("htmlnsrzz"), address},
                                {QStringLiteral("htmlkjywrdz"), agentAddress},
                                {QStringLiteral("htmldjzclx"), regType},
                                {QStringLiteral("htmlsksssq"), period}});
}

QString GetHtmlItemHead(bool overlay)
{
    return QStringLiteral(
               "<tr bgcolor=\"#FFFFFF\"><td colspan=\"6\">\n"
               "<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\n"
               "<tr><td width=\"14%\" class=\"td1\">%1</td><td width=\"20%\" class=\"td1\">%2</td>"
               "<td width=\"13%\" class=\"td1\">%3</td><td width=\"14%\" class=\"td1\">%4</td>"
               "<td width=\"11%\" class=\"td8\">%5</td><td width=\"10%\" class=\"td1\">%6</td>"
               "<td width=\"18%\" class=\"td2\">%7</td></tr>\n")
        .arg(label("税种", overlay), label("纳税项目", overlay), label("课税数量", overlay), label("计税金额", overlay),
             label("税率或<br>单位税额", overlay), label("扣除额", overlay), label("实缴金额", overlay));
}

QString GetHtmlItemLine(const QString& taxKind, const QString& itemName, const QString& quantity,
                        const QString& amount, const QString& rate, const QString& deduction, const QString& paid)
{
    static const QString t = QStringLiteral(
        "<tr><td class=\"td3\">htmlsz</td><td class=\"td3\">htmlsdxm</td>"
        "<td class=\"td5\">htmlkssl &nbsp;</td><td class=\"td5\">htmljsje &nbsp;</td>"
        "<td class=\"td5\">htmlsl &nbsp;</td><td class=\"td5\">htmlkce &nbsp;</td>"
        "<td class=\"td7\">htmlsjje &nbsp;</td></tr>\n");
    return ReplaceHtmlMarks(t, {{QStringLiteral("htmlsz"), taxKind},
                                {QStringLiteral("htmlsdxm"), itemName},
                                {QStringLiteral("htmlkssl"), quantity},
                                {QStringLiteral("htmljsje"), amount},
                                {QStringLiteral("htmlsl"), rate},
                                {QStringLiteral("htmlkce"), deduction},
                                {QStringLiteral("htmlsjje"), paid}});
}

QString GetHtmlFoot(const QString& totalInCapitals, const QString& pages, bool overlay)
{
    const QString t =
        QStringLiteral(
            "</table>\n</td></tr>\n"
            "<tr bgcolor=\"#FFFFFF\"><td colspan=\"2\" class=\"f2\">%1</td>"
            "<td colspan=\"4\" class=\"f6\">&nbsp;htmldxjehj</td></tr>\n"
            "<tr bgcolor=\"#FFFFFF\"><td colspan=\"2\" height=\"60\" class=\"f2\">%2</td>"
            "<td class=\"f2\">%3</td><td class=\"f2\">%4</td>"
            "<td class=\"f2\">%5</td><td class=\"f2\">&nbsp;</td></tr>\n"
            "</table>\n"
            "<table width=\"650\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"0\">\n"
            "<tr><td width=\"65%\" class=\"f3\" align=\"left\"><span class=\"style1\">%6</span></td>"
            "<td width=\"30%\" class=\"f2\" align=\"right\">%7</td><td width=\"5%\">&nbsp;</td></tr>\n"
            "</table>\n</body>\n</html>\n")
            .arg(label("金额合计（大写）", overlay), label("主管税务机关<br>（盖章）", overlay),
                 label("扣缴义务人<br>（盖章）", overlay), label("填票人<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;（章）", overlay),
                 label("备注", overlay), label("中华人民共和国代扣代收税款凭证 （三联式）", overlay),
                 overlay ? QStringLiteral("&nbsp;") : QStringLiteral("分&nbsp;htmlpages&nbsp;页打印"));
    return ReplaceHtmlMarks(t, {{QStringLiteral("htmldxjehj"), totalInCapitals}, {QStringLiteral("htmlpages"), pages}});
}
