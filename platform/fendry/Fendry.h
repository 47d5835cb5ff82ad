#pragma once
// Diagnostic log. Each call appends one line "yyyy-MM-dd HH:mm:ss.zzz [level] text" to the log
// file, by default Log/Fendry.log of the working folder (Obrisk's AppPath()). Line breaks in
// the text are kept as "\n" escapes so that one call stays one line. Never throws, never shows
// anything; a file that cannot be written is skipped silently. Safe from any thread.
#include "fendry_export.h"
#include <QString>

FENDRY_EXPORT void Error(const char* level, const char* text);
FENDRY_EXPORT void Error(const QString& level, const QString& text);
FENDRY_EXPORT void Error(int level, const QString& text);

// Replaces the log file (empty: back to the default). Files above 4 MB are rotated once to
// "<file>.1" before the next line.
FENDRY_EXPORT void SetFendryLogFile(const QString& file);
FENDRY_EXPORT QString FendryLogFile();
