#pragma once
// Settings text held in memory (the decrypted SysConfig.dat): reading and changing one key with
// the rules of the settings files (sections and keys ignore case, values trimmed, one pair of
// enclosing quotes removed, ";" comment lines).
#include "morvid_export.h"
#include <QString>

namespace initext {

// The value of section/key, or nullptr-like false when absent.
MORVID_EXPORT bool Read(const QString& text, const QString& section, const QString& key, QString& value);
// The text with section/key set to value (added at the section's end, or a new section).
MORVID_EXPORT QString Write(const QString& text, const QString& section, const QString& key, const QString& value);

}  // namespace initext
