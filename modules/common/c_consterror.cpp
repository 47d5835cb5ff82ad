/*
 * Fetches numbered user texts, trying to load the message list on demand before each lookup while
 * none is loaded.
 */
#include "c_consterror.h"

#include "Fendry.h"
#include "Palvere.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_loadLock;
QString g_triedFolder;   // working folder whose list was already tried (and failed)
}  // namespace

bool EnsureModuleMessages()
{
    // The lock covers both the check and the load, so two threads cannot load the list at once.
    QMutexLocker lock(&g_loadLock);
    if (glsErrorMsg && glsErrorMsg->Count() > 0) return true;
    if (gsAppPath.isEmpty() || g_triedFolder == gsAppPath) return false;
    // Noted before loading, so a failure is neither retried nor logged again until gsAppPath
    // changes.
    g_triedFolder = gsAppPath;
    QString err;
    if (InitErrorMsgList(err)) return true;
    Error("Error", QStringLiteral("提示信息列表 %1 未能读取：%2").arg(ErrMsgListFile(gsAppPath), err));
    return false;
}

QString GetErrMsgByCode(int code, const QString& param, int flag)
{
    EnsureModuleMessages();
    return GetLastErrMsg(code, param, char(flag));
}

void GetErrMsgByCode(int code, const QString& param, int flag, QString& text)
{
    text = GetErrMsgByCode(code, param, flag);
}

QString GetFileErrMsg(int code, const QString& file)
{
    const QString text = GetErrMsgByCode(code);
    // A %s left in the text shows that the message has a place for the file name.
    if (text.contains(QLatin1String("%s"))) return GetErrMsgByCode(code, file);
    return text + QStringLiteral("\r\n文件：") + file;
}
