#pragma once
// The modal, read-only result window (declaration, download and import results).
// Tests: ScriptedAnswers kind "Result", text = the title; any answer skips showing the window.
// The save button's file chooser asks kind "SaveFile"; a text answer is the file name.
#include "morvid_export.h"
#include <QString>

// The result window shows nothing when the text says nothing: blank lines and separator lines
// alone, or headings with nothing under them; such a text is not shown at all.
MORVID_EXPORT void ShowResultInfo(const QString& text, const QString& title, bool canSave = false, bool unused = false);

// What the window shows of a result text: without trailing separators and trailing headings
// with nothing under them; "" when nothing is left to say.
MORVID_EXPORT QString ResultTextToShow(const QString& text);
