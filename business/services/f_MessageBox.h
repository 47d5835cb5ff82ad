#pragma once
// The older, simpler message dialog, exported for callers outside the system. Types: 1 info,
// 2 warning, 3 error (one button, result 2), 4 OK/cancel (1/3), 5 yes/no/cancel (1/2/3); any
// other type shows "未知信息" with no button. Result 3 when closed another way.
#include "morvid_export.h"
#include <QString>

MORVID_EXPORT int InfoMsg(int msgType, const QString& message);
