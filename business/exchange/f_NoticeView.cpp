/*
 * Turns the stored bytes of a notice into rich text and shows it without loading anything it
 * refers to. LoadNoticeContent reads the bytes, and ShowNotice passes them through SafeNoticeHtml
 * before display. Whatever resource the remaining HTML still asks for ends in loadResource, which
 * counts the request and returns nothing.
 */
#include "f_NoticeView.h"

#include "Dorneth.h"
#include "Palvere.h"
#include "f_HttpInvoker.h"

#include <QRegularExpression>

TNoticeBrowser::TNoticeBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("brwNotice"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

void TNoticeBrowser::ShowNotice(const QByteArray& content)
{
    refused_ = 0;
    setHtml(SafeNoticeHtml(content));
}

QVariant TNoticeBrowser::loadResource(int, const QUrl&)
{
    ++refused_;
    return QVariant();
}

// A failed query and a missing notice both give an empty array; callers cannot tell them apart.
QByteArray LoadNoticeContent(const QString& agent, int noticeNumber)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT xmlwj FROM ggb WHERE kjywrbm = :agent AND wysbh = :n"), q, true,
            TDBParams { { QStringLiteral("agent"), agent }, { QStringLiteral("n"), noticeNumber } })
        || q.IsEmpty())
        return QByteArray();
    return q.FieldByName(QStringLiteral("xmlwj")).AsBytes();
}

QString SafeNoticeHtml(const QByteArray& content)
{
    QString html = DecodeXmlBytes(content);
    static const QRegularExpression blocks(
        QStringLiteral("<(script|style|iframe|frame|frameset|object|embed|applet)\\b[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression single(QStringLiteral("<(script|iframe|frame|object|embed|applet|meta|link|base)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    // Whole blocks must go first. From "<script>a()</script>Hi" this leaves "Hi"; removing single
    // tags first would leave "a()</script>Hi" and show the script as text.
    html.remove(blocks);
    html.remove(single);
    return html;
}
