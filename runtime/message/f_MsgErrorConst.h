#pragma once
// The host's table of numbered user messages, loaded from XML error-message files (root with
// ERROR children: CODE, TYPE, MSG, REASON, SOLUTION, SHOWCODE, SYSTEMS/SYSTEM with SYSTEMNAME and
// SYSTEMCODE), and the forming of a message text from a code and parameters.
//
// The package's names live in namespace Message: the business package and the global-settings
// package export routines of the same names for the modules.
#include "message_export.h"
#include <QChar>
#include <QList>
#include <QString>
#include <utility>
#include <vector>

namespace Message {

// One outside system's code mapped to a message: (system name, system code or "low..high").
using TArraySystemsMsg = std::vector<std::pair<QString, QString>>;

struct TErrorMsg {
    qint32 Code = 0;
    qint32 Type = 0;          // 1 info, 2 warning, 3/4 error, 5/6/7 confirmation A/B/C
    QString Msg;
    QString Reason;
    QString Solution;
    quint8 ShowCode = 0;
    TArraySystemsMsg Systems;
};

// All entries in file order (with the one-step swap of loading). Null until InitMsgList or a
// caller creates it.
extern MESSAGE_EXPORT QList<TErrorMsg>* glsErrorMsg;
// Table position found by the last GetMsg/GetMsgBySystem (-1 when nothing was found).
extern MESSAGE_EXPORT int InforLocation;

// Appends the entries of the file to glsErrorMsg (which must exist). False with the numbered
// text for a missing or empty file, and with the parser's or conversion's reason for a
// malformed file (entries read before stay in the table).
bool InitErrorMsgList(const QString& file, QString& msg);

MESSAGE_EXPORT int GetIdCode(int code);
MESSAGE_EXPORT int GetIdCode_quick(int code);
MESSAGE_EXPORT int GetIdCodeBySystem(const QString& systemName, const QString& systemCode);

MESSAGE_EXPORT QString GetLastErrMsg(int code, const QString& params, QChar separator);
QString GetLastErrMsg(int code, const QString& params, QString& reason, QString& solution, QChar separator);
QString GetLastErrMsgBySystem(int position, const QString& params, QChar separator);
QString GetLastErrMsg_quick(int code, const QString& params, QChar separator);

// The forming rule on its own: parameters split at `separator` into the "%s" markers, "#2" as
// CR LF, and with showCode the prefix "错误代码：[code]" and a line break.
MESSAGE_EXPORT QString FormMessage(const TErrorMsg& entry, const QString& params, QChar separator);

}  // namespace Message
