/*
 * Holds the state that one start of the payment flow hands to the next dialog or entry, decides
 * whether the operator may act, and runs the dialogs. The state and the replaceable runner are
 * function-local statics, so they exist from first use and last for the process.
 */
#include "f_TaxPayState.h"

#include "Kestrine.h"
#include "f_DataVO.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>

namespace {

TModalRunner& Runner()
{
    static TModalRunner runner;
    return runner;
}

} // namespace

void TTaxPayModuleState::KeepHostArguments(intptr_t appHandle, intptr_t parentWindow, const char* params)
{
    AppHandle = appHandle;
    ParentWindow = parentWindow;
    ParamText.fill('\0');
    // With a capacity of 8 and a three-byte character at bytes 5 to 7, n starts at 7, steps back
    // over two continuation bytes to 5, and five bytes are copied. The fill above supplies the
    // terminator.
    if (params) {
        // Cut to the buffer without splitting a UTF-8 character.
        size_t n = strnlen(params, ParamText.size() - 1);
        if (n == ParamText.size() - 1)
            while (n > 0 && (static_cast<unsigned char>(params[n]) & 0xC0) == 0x80)
                --n;
        std::memcpy(ParamText.data(), params, n);
    }
}

TTaxPayModuleState& TaxPayState()
{
    static TTaxPayModuleState state;
    return state;
}

bool IsOperatorAllowed()
{
    TDataVO* data = GetMainFrameDataVO();
    if (!data)
        return false;
    const QString operatorCode = data->getStringParameter(QStringLiteral("DLCS_CZY_DM"), QString()).trimmed();
    const QString passed = data->getStringParameter(QStringLiteral("DLCS_ISPASSED"), QString());
    // No operator reported: the login state is unknown, so nothing is accepted, computed or paid.
    if (operatorCode.isEmpty())
        return false;
    // Any text but the exact "0" passes, the empty one included.
    return passed != QStringLiteral("0");
}

int RunModalDialog(QDialog& dialog)
{
    // A replaced runner gets the dialog as it is, without centring.
    if (Runner())
        return Runner()(dialog);
    // Centred on the desktop.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
    return dialog.exec();
}

void SetModalRunner(TModalRunner runner)
{
    Runner() = std::move(runner);
}
