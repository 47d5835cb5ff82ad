#pragma once

#include "tessel_export.h"
// The application's palette for disabled controls: their text stays dark grey, readable on the
// grey faces the forms give disabled fields, and still lighter than the text of enabled ones.

// Every program calls it once at start, before its first window.
TESSEL_EXPORT void InstallReadableDisabledColours();
