#pragma once

#include "tessel_export.h"
// The standard dialogs, buttons and context menus of Qt (file, print and page-setup dialogs,
// "OK"/"Cancel", the edit menu) in Chinese, as every program of the system shows them.

// Installs Qt's own Chinese translations (qtbase_zh_CN from Qt's translations folder) into the
// running application. False when they are not installed (the dialogs then stay in English).
TESSEL_EXPORT bool InstallStandardTranslations();
