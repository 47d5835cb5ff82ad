/*
 * Copies the host's current state into a form's context, gives a form the host's fonts and
 * colours, and registers a window under the class name of its object.
 */
#include "FormHostContext.h"

#include "Kestrine.h"
#include "Yarrel.h"

#include <QWidget>

void TFormHostContext::ReadHostContext()
{
    AppHandle = GetAppHandle();
    MainFrameHandle = GetMainFrameHandle();
    AppPath = GetAppPath();
    CurSubAppPath = GetCurSubAppPath();
    CurSubAppCode = GetCurSubAppCode();
    CurFuncCode = GetCurFuncCode();
    SubAppInfo = GetCurSubAppInfo();
    SubAppVO = GetCurSubAppVo();
    UserInfoVO = GetUserInfoVO();
    CompanyInfoVO = GetCompanyInfoVO();
    CurParentForm = GetCurParentForm();
    MainFrameParentForm = GetgsMainFrameParentForm();
    // Must follow the read of CurFuncCode above, whose value it copies.
    FuncCode = CurFuncCode;
}

void ApplyHostLook(QWidget* form, QWidget* bar, QRgb barColor)
{
    if (!form) return;
    QFont f = form->font();
    // A size of zero or less, or an empty font name below, keeps the form's own value.
    if (giSysFontSize > 0) f.setPointSize(giSysFontSize);
    if (!gsSysFontName.isEmpty()) f.setFamily(gsSysFontName);
    form->setFont(f);
    if (IsHostColor(gclSysFontColor)) {
        QPalette p = form->palette();
        p.setColor(QPalette::WindowText, HostColor(gclSysFontColor));
        form->setPalette(p);
    }
    SetWidgetBackColor(form, gclModuleBackColor);
    if (bar) SetWidgetBackColor(bar, barColor);
    SetSkinSchemeCtrls(form);
}

intptr_t TClassNamedWindow::RegisterUnderClassName(QObject* self)
{
    const QString cls = QString::fromLatin1(self->metaObject()->className());
    // While a base constructor runs, metaObject() still reports the base class, so a later call
    // can find another name and register again.
    if (cls != registeredClass_) {
        RegisterAsWindow(self, cls);
        registeredClass_ = cls;
    }
    return WindowHandle();
}
