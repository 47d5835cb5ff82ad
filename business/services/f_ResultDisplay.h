#pragma once
// The modal, read-only result window (declaration, download and import results).
// Tests: ScriptedAnswers kind "Result", text = the title; any answer skips showing the window.
// The save button's file chooser asks kind "SaveFile"; a text answer is the file name.
#include <QString>

void ShowResultInfo(const QString& text, const QString& title, bool canSave = false, bool unused = false);
