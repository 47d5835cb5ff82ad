#pragma once
// The module's single entry to the numbered user texts (Palvere's message list).
#include "modcommon_export.h"
#include <QString>

// The text of message `code` with the parameter put in (two parameters joined by 0x01).
// The message list is loaded from the working folder (AppComs/ErrMsgList.xml of gsAppPath) the
// first time a text is asked for while no list is loaded.
MODCOMMON_EXPORT QString GetErrMsgByCode(int code, const QString& param = QString(), int flag = 1);
void GetErrMsgByCode(int code, const QString& param, int flag, QString& text);

// Loads the working folder's message list unless one is loaded already; a missing or broken
// file is logged once per working folder and leaves the numbered fallback texts. True when a
// list is loaded afterwards.
MODCOMMON_EXPORT bool EnsureModuleMessages();

// A numbered message about a file: the file name goes into the text where it has a place for
// it, else on a line of its own after the text.
QString GetFileErrMsg(int code, const QString& file);
