#pragma once
// The client's desktop for the harnesses of the imports: the process's scratch folder as the
// working folder, a new desktop database in it with the default documents, and the message list.
#include "Dorneth.h"
#include "FuzzSupport.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "f_DBUpgrade.h"

#include <QByteArray>
#include <QString>

namespace wexofuzz {

inline void setUpDesktopWorld()
{
    const QString work = scratchDir();
    gsAppPath = work;
    QString err;
    if (!CreateDesktopDatabase(work, err, QStringLiteral(WEXO_INSTALL_SOURCE_DIR)))
        fail(qPrintable(err), __FILE__, __LINE__);
    DBExecScript(QStringLiteral("PRAGMA synchronous=OFF;"), err);
    InitErrorMsgList(err, QStringLiteral(WEXO_INSTALL_SOURCE_DIR "/AppComs/ErrMsgList.xml"));
}

// Runs a statement of the harness's own; a failure is no finding of the code under test.
inline void exec(const QString& sql, const TDBParams& params = {})
{
    TADOQuery q;
    if (!ExecADOQuery(sql, q, false, params)) fail(qPrintable(DBLastError() + QLatin1Char(' ') + sql), __FILE__, __LINE__);
}

// An import's input: after the first byte, a line with the column rule and then the file's bytes.
// False when the input has no such line.
inline bool splitRuleAndFile(const uint8_t* data, size_t size, QString& rule, QByteArray& file)
{
    if (size < 2) return false;
    const QByteArray rest = bytes(data + 1, size - 1);
    const qsizetype nl = rest.indexOf('\n');
    if (nl < 0) return false;
    rule = QString::fromUtf8(rest.left(nl)).trimmed();
    file = rest.mid(nl + 1);
    return true;
}

}  // namespace wexofuzz
