#pragma once
// What the base page and the base dialog share: the host context they take when created, the
// host's look applied to a form, and the registration with winmsg under the form's class name.
#include "WinMsg.h"

#include <QRgb>
#include <QString>
#include <cstdint>

class QObject;
class QWidget;
class TDataVO;
struct TSubAppInfo;

struct TFormHostContext {
    QString FuncCode;            // function code current at creation
    intptr_t AppHandle = 0;
    intptr_t MainFrameHandle = 0;
    QString AppPath;
    QString CurSubAppPath;
    QString CurSubAppCode;
    QString CurFuncCode;
    const TSubAppInfo* SubAppInfo = nullptr;
    TDataVO* SubAppVO = nullptr;
    TDataVO* UserInfoVO = nullptr;
    TDataVO* CompanyInfoVO = nullptr;
    QWidget* CurParentForm = nullptr;        // pages only
    QWidget* MainFrameParentForm = nullptr;  // pages only

    // Reads everything from the host; FuncCode becomes the current function code.
    void ReadHostContext();
};

// The host's font, font colour and module background on the form, `bar` in `barColor`, then the
// host's skin scheme.
void ApplyHostLook(QWidget* form, QWidget* bar, QRgb barColor);

// A window registered under the most derived class name of its object (re-registered when the
// name it was registered under is no longer the object's class name).
class TClassNamedWindow : public TWinMsgWindow {
public:
    intptr_t RegisterUnderClassName(QObject* self);
private:
    QString registeredClass_;
};
