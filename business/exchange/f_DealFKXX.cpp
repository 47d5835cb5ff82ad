/*
 * Builds and reads back the text that keeps a declaration's feedback history: a marked record
 * line, then the text of the feedback file that came with it. For writing, the setters fill the
 * fields and NewFeedbackText puts the new record before the earlier text; AddXmlValueTOField does
 * the same through a file. For reading, SetContent loads the text and repeated GetNext calls
 * consume it from the front, refilling the same fields, so reading overwrites what the setters
 * stored.
 */
#include "f_DealFKXX.h"

#include "Obrisk.h"
#include "f_HttpInvoker.h"

#include <QFile>
#include <QStringList>

namespace {
const QString kMark = QStringLiteral("${sbfk:");

// The value of an entry of the record body ("name=value;" entries).
QString entry(const QString& body, const QString& name)
{
    // The "=" belongs to the key, so a name that merely begins like another entry's name does not
    // match. An absent entry and an empty one both give an empty string.
    const QString key = name + QLatin1Char('=');
    qsizetype from = 0;
    while (from < body.size()) {
        qsizetype end = body.indexOf(QLatin1Char(';'), from);
        if (end < 0)
            end = body.size();
        const QString item = body.mid(from, end - from);
        if (item.startsWith(key))
            return item.mid(key.size());
        from = end + 1;
    }
    return QString();
}
} // namespace

void TDealFKXX::SetContent(const QString& text)
{
    content_ = text;
    remaining_ = text;
}

void TDealFKXX::SetJSSJ(const QDateTime& time)
{
    // An invalid time leaves the text set before untouched.
    if (time.isValid())
        jssj_ = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

void TDealFKXX::SetFKXX(const QString& v)
{
    QString t = v;
    t.replace(QLatin1Char(';'), QChar(0xFF1B));
    t.replace(QLatin1Char('}'), QChar(0xFF5D));
    fkxx_ = t;
}

bool TDealFKXX::CheckISOldVersion(const QString& text)
{
    return !text.contains(kMark);
}

bool TDealFKXX::GetNext()
{
    // After the first call remaining_ begins at a mark, so the first "}" is the one closing that
    // record; SetFKXX keeps "}" out of the message for this reason.
    const qsizetype start = remaining_.indexOf(kMark);
    const qsizetype close = remaining_.indexOf(QLatin1Char('}'));
    if (start < 0 || close < 0 || close < start)
        return false;
    const QString body = remaining_.mid(start + kMark.size(), close - start - kMark.size());
    jssj_ = entry(body, QStringLiteral("jssj"));
    fkxx_ = entry(body, QStringLiteral("fkxx"));
    const QString sbxx = entry(body, QStringLiteral("sbxx"));
    sbcs_.clear();
    const qsizetype bar = sbxx.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        sblx_ = sbxx.left(bar);
        sbcs_ = sbxx.mid(bar + 1);
    }
    const QString rest = remaining_.mid(close + 1).trimmed();
    const qsizetype next = rest.indexOf(kMark);
    // What stands between this record and the next mark is this record's file text. The last
    // record empties remaining_, which makes Eof true and the next GetNext false.
    if (next >= 0) {
        fkxml_ = rest.left(next).trimmed();
        remaining_ = rest.mid(next);
    } else {
        fkxml_ = rest;
        remaining_.clear();
    }
    return true;
}

QString TDealFKXX::RecordLine() const
{
    // The four values go in through one arg call, so a "%1" inside the authority's message is kept
    // as text and not replaced.
    return QStringLiteral("${sbfk:jssj=%1;sbxx=%2|%3;fkxx=%4;}").arg(jssj_, sblx_, sbcs_, fkxx_);
}

QString TDealFKXX::GetSubStr() const
{
    return RecordLine() + QStringLiteral("\r\n") + fkxml_ + QStringLiteral("\r\n");
}

QString TDealFKXX::GetFkls() const
{
    if (fklx_ == QLatin1String("1"))
        return QStringLiteral("扣款反馈");
    if (fklx_ == QLatin1String("2"))
        return QStringLiteral("接收反馈");
    return QStringLiteral("申报反馈");
}

QString TDealFKXX::GetSBLX() const
{
    if (sblx_ == QLatin1String("1"))
        return QStringLiteral("修正申报");
    if (sblx_ == QLatin1String("2"))
        return QStringLiteral("自查申报");
    return QStringLiteral("正常申报");
}

QString TDealFKXX::CreateStr() const
{
    QString s = QStringLiteral("接收时间：") + jssj_;
    if (fklx_ == QLatin1String("0"))
        s += QStringLiteral(" 申报类型：") + GetSBLX();
    s += QStringLiteral(" 申报次数：") + sbcs_ + QStringLiteral("\r\n反馈信息：") + fkxx_ + QStringLiteral("\r\n\r\n");
    return s;
}

QString TDealFKXX::getFKXX()
{
    QString body;
    while (GetNext())
        body += CreateStr();
    return GetFkls() + QStringLiteral("：\r\n") + body + QStringLiteral("\r\n");
}

QString TDealFKXX::NewFeedbackText(const QString& fileText, const QString& earlier) const
{
    QStringList lines { RecordLine() };
    QString file = fileText;
    file.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (file.endsWith(QLatin1Char('\n')))
        file.chop(1);
    if (!file.isEmpty())
        lines << file.split(QLatin1Char('\n'));
    // Earlier text without a record mark could not be read by GetNext and is dropped here. Its
    // trailing line ends are cut because the return adds one for the whole text.
    if (!CheckISOldVersion(earlier)) {
        QString e = earlier;
        while (e.endsWith(QStringLiteral("\r\n")))
            e.chop(2);
        lines << e;
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString TDealFKXX::AddXmlValueTOField(const QString& folder, const QString& fileName, const QString& earlier)
{
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString target = dir + QStringLiteral("Temp_fkxx.dat");
    // Removed first, so that a failed run leaves no result of an earlier one behind.
    QFile::remove(target);
    QFile in(dir + fileName);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    const QString text = DecodeXmlBytes(in.readAll());
    QFile out(target);
    // Stored as UTF-8 whatever the encoding of the source file; a short write counts as a failure.
    const QByteArray bytes = NewFeedbackText(text, earlier).toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return target;
}

void TDealFKXX::Clear()
{
    // The declaration type outlives Clear; the other fields start empty again.
    const QString keep = sblx_;
    content_.clear();
    remaining_.clear();
    jssj_.clear();
    sbcs_.clear();
    fkxml_.clear();
    fklx_.clear();
    fkxx_.clear();
    sblx_ = keep;
}
