/*
 * Passes the framework's two message box calls on to the Message functions, ignoring the owner
 * handle.
 */
#include "Kestrine.h"

#include "MegMain.h"

namespace Kestrine {

void InfoMsgBox(const QString& text, intptr_t owner)
{
    (void)owner;
    Message::InfoMsgBox(text);
}

void ErrorMsgBox(const QString& text, intptr_t owner)
{
    (void)owner;
    Message::ErrorMsgBox(text);
}

}  // namespace Kestrine
