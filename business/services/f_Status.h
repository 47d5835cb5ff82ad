#pragma once
// A small borderless status window with one line of text, kept on top while the caller works on
// its own thread. One per process; later calls only change the text. User-interface thread only.
#include "morvid_export.h"
#include <QString>

MORVID_EXPORT void SplashStatus(const QString& text);
MORVID_EXPORT void CloseSplash();
