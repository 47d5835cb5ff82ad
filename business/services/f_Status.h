#pragma once
// A small borderless status window with one line of text, kept on top while the caller works on
// its own thread. One per process; later calls only change the text. User-interface thread only.
#include <QString>

void SplashStatus(const QString& text);
void CloseSplash();
