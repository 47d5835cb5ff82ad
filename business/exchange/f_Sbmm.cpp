// Actions 6028 and 6029: the declaration password checked and changed at the authority. The
// passwords travel escaped inside the request; they are never logged.
#include "f_HttpInvoker.h"

#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "f_InputDeclPwd.h"

#include <pugixml.hpp>

// Puts the request for either password action into RequestText; the caller then posts it and hands
// the answer to DealWithSSBMMFKXX. The two values travel joined by an equals sign in one RESERVE
// element: CheckSBMM passes the password and an empty string, which gives "password=", while
// UpdateSBMM passes old and new, which gives "old=new". ActionCode tells the two requests apart.
bool TComBuisin::BuildSBMMYZQQ(const QString& first, const QString& second)
{
    // This request is carried by RequestText alone, so file names from an earlier exchange must
    // not stay in the list.
    RequestFiles.clear();
    // Escaping comes before the GBK conversion, so a value holding & or < cannot break its
    // element, and the bytes match the encoding the declaration names.
    auto node = [](const char* tag, const QString& value) {
        return QByteArray("<") + tag + '>' + ToGBK(EncodeXMLText(value)) + "</" + tag + '>';
    };
    RequestText = QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?>") + node("SENDER", Run.Agent)
        + node("ACTION_CODE", QString::number(ActionCode)) + node("RESERVE", first + QLatin1Char('=') + second)
        + node("WYSBH", WYSBH);
    StartError = 0;
    return true;
}

// Judges the answer step by step: sender, action code, SB_HEAD.xml, then its GGCW element. False
// leaves the reason in text. True with code untouched means the head has no GGCW; true with code
// set means GGCW carried a code, which the caller still has to look at.
bool TComBuisin::DealWithSSBMMFKXX(QString& code, QString& text)
{
    text.clear();
    const QString agent = Run.Agent.trimmed();
    const QString answer = ResponseStr(ResponseBytes);
    const TXmlNode sender = GetFirstElementNode(answer, QStringLiteral("SENDER"));
    // The answer must say it is for this agent.
    if (sender.Position == 0 || DecodeXMLText(sender.InnerText).trimmed() != agent) {
        text = GetLastErrMsg(1004024);
        return false;
    }
    const QString actionCode
        = DecodeXMLText(GetFirstElementNode(answer, QStringLiteral("ACTION_CODE")).InnerText).trimmed();
    bool ok = false;
    const int n = actionCode.toInt(&ok);
    // An action code that is not a number is kept as 9999, so ResponseCode does not hold on to the
    // code of an earlier answer.
    ResponseCode = ok ? n : 9999;
    // The text is compared, not the number: "07000" would set ResponseCode to 7000 and still be
    // refused here.
    if (actionCode != QLatin1String("7000") && actionCode != QLatin1String("8001")) {
        text = QStringLiteral("申报密码受理失败。");
        return false;
    }
    QString err;
    if (!ScanAnswerFiles(err)) {
        text = err;
        return false;
    }
    QString head;
    bool found = false;
    for (qsizetype i = 0; i < answerFileCount(); ++i) {
        if (AnswerFileName(i) == QLatin1String("SB_HEAD.xml")) {
            head = DecodeXmlBytes(AnswerFileContent(i));
            found = true;
            break;
        }
    }
    if (!found) {
        text = GetLastErrMsg(1004072);
        return false;
    }
    if (head.trimmed().isEmpty()) {
        text = GetLastErrMsg(1004073);
        return false;
    }
    // The head is already decoded text, so it is encoded again as UTF-8 and the parser is told so
    // instead of guessing from the content.
    const QByteArray utf8 = head.toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8)
        || !doc.document_element()) {
        text = GetLastErrMsg(1004074);
        return false;
    }
    const pugi::xml_node ggcw = doc.document_element().child("GGCW");
    if (!ggcw)
        return true;
    if (!ggcw.child("GGCWDM")) {
        text = GetLastErrMsg(1004076);
        code = QStringLiteral("1");
        return false;
    }
    code = QString::fromUtf8(ggcw.child("GGCWDM").text().get());
    if (ggcw.child("GGCWXX"))
        text = QStringLiteral("局端服务器处理结果如下：\r\n") + QString::fromUtf8(ggcw.child("GGCWXX").text().get());
    return true;
}

bool TComBuisin::CheckSBMM(QString& message)
{
    QString password;
    if (!OpenInputDeclPwd(password)) {
        message = QStringLiteral("99");
        return false;
    }
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“申报密码验证请求”...");
    BuildSBMMYZQQ(password, QString());
    password.fill(QLatin1Char(' '));
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“申报密码验证请求”准备完毕！");
    const int error = PostRequest();
    // Done before the error check, so the request text is overwritten whether or not the post
    // succeeded.
    RequestText.fill(' ');
    if (error != 0) {
        message = EndMsg(QStringLiteral("“申报密码验证请求”操作出错。\r\n") + ErrorText(error));
        return false;
    }
    gsPCurrentMsg = QStringLiteral("正在处理“申报密码验证”信息...");
    QString code, text;
    if (!DealWithSSBMMFKXX(code, text)) {
        message = text;
        return false;
    }
    message = code;
    return true;
}

bool TComBuisin::UpdateSBMM(QString& message)
{
    // The split is at the first equals sign: "a=b=c" gives old "a" and new "b=c". Without one the
    // whole text is the new password and the old one is empty.
    const qsizetype eq = message.indexOf(QLatin1Char('='));
    const QString oldPassword = eq < 0 ? QString() : message.left(eq);
    const QString newPassword = eq < 0 ? message : message.mid(eq + 1);
    // message brings the passwords in and takes the result out, so it is emptied once both parts
    // have been taken.
    message.fill(QLatin1Char(' '));
    message.clear();
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“申报密码修改请求”...");
    BuildSBMMYZQQ(oldPassword, newPassword);
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“申报密码修改请求”准备完毕！");
    const int error = PostRequest();
    RequestText.fill(' ');
    if (error != 0) {
        message = EndMsg(QStringLiteral("“申报密码修改请求”操作出错。\r\n") + ErrorText(error));
        return false;
    }
    gsPCurrentMsg = QStringLiteral("正在处理“申报密码修改”信息...");
    QString code, text;
    const bool ok = DealWithSSBMMFKXX(code, text);
    message = code;
    return ok;
}
