#pragma once

#include "tessel_export.h"
// The application's palette for disabled controls: labels and buttons grey their text, still
// readable; a disabled field (edit, combo, date or number box, text box) keeps the text colour of
// an enabled one on its grey face, so that what it holds reads as well as in an enabled field.

// Every program calls it once at start, before its first window.
TESSEL_EXPORT void InstallReadableDisabledColours();
