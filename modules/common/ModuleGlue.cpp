/*
 * Joins module pages to the host window. Each send looks up the main window afresh through
 * MainFrameTarget, so no window handle is kept here; the one shared value is the application
 * handle, which goes out as the sender of WM_COPYDATA records. ShowFormInMainFrame either floats a
 * form or puts it inside a host widget, and in the second case may report the form's handle to the
 * main window.
 */
#include "ModuleGlue.h"

#include "Fendry.h"
#include "Kestrine.h"
#include "f_GlobalDefine.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <exception>

namespace {
// Zero means that no handle has been set.
std::atomic<intptr_t> g_appHandle{0};
}

void SetModuleAppHandle(intptr_t handle) { g_appHandle = handle; }

intptr_t ModuleAppHandle()
{
    // Read once into a local, so the value tested is also the value returned if another thread
    // stores a handle in between.
    intptr_t h = g_appHandle;
    return h ? h : ApplicationHandle();
}

intptr_t MainFrameTarget()
{
    intptr_t h = GetMainFrameHandle();
    // A stored handle whose window is gone is passed over, and the search by class name decides.
    if (h && IsWindow(h)) return h;
    return FindWindow(QStringLiteral("Tfrm_MainFrame"));
}

void SendMainFrameMsg(unsigned msg)
{
    if (intptr_t h = MainFrameTarget()) SendMessage(h, msg, 0, 0);
}

void SendMainFrameCopyData(intptr_t code, const QString& text)
{
    if (intptr_t h = MainFrameTarget()) SendCopyData(h, ModuleAppHandle(), code, text);
}

void ShowFormInMainFrame(intptr_t parentWindow, QWidget* form, const QString& params, const QString& caption,
                         const QString& helpPage, bool helpFlag)
{
    if (!form) return;
    if (!caption.isEmpty()) form->setWindowTitle(caption);
    try {
        if (parentWindow == 0) {
            // A free window centred on the main window and kept on top.
            form->setParent(nullptr);
            // Changing the flags or the parent hides a widget in Qt, so show() has to come after
            // both, here and in the embedded case.
            form->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
            QWidget* main = nullptr;
            if (intptr_t h = MainFrameTarget()) main = WidgetOfHandle(h);
            QRect area = main ? main->frameGeometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                  : QRect(0, 0, 1024, 768));
            QSize s = form->size();
            // With the fallback area of 1024 x 768 the centre is (511, 383), so a form of 400 x
            // 300 is moved to (311, 233).
            form->move(area.center() - QPoint(s.width() / 2, s.height() / 2));
            form->show();
            return;
        }
        QWidget* parent = WidgetOfHandle(parentWindow);
        // Without a widget behind the handle the form is not shown and nothing is sent; only its
        // title may have changed.
        if (!parent) return;
        form->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
        form->setParent(parent);
        if (parent == GetCurParentForm() && parent != GetgsMainFrameParentForm()) {
            // The host's page area lays its pages over one another itself. A layout there would
            // stack the open pages and hand the sum of their minimum heights up to the main
            // window, which then grew past the screen.
            form->setGeometry(parent->rect());
            form->show();
            form->raise();
        } else {
            QLayout* lay = parent->layout();
            if (!lay) {
                lay = new QVBoxLayout(parent);
                lay->setContentsMargins(0, 0, 0, 0);
            }
            // A form shown again in the same parent is already in the layout and must not be added
            // twice.
            if (lay->indexOf(form) < 0) lay->addWidget(form);
            form->show();
        }

        const QString value = GetFuncParamsValue(params, QStringLiteral("ModalFormMsg"));
        if (value.isEmpty()) return;
        intptr_t handle = HandleOfObject(form);
        // The record needs a handle the host can address, so a form that has none yet is
        // registered under its class name first.
        if (!handle) handle = RegisterWindow(form, QString::fromLatin1(form->metaObject()->className()), nullptr);
        QString text = value + QLatin1Char('|') + QString::number(handle);
        if (helpFlag) {
            text += QStringLiteral("|1");
            QString page = helpPage;
            if (page.isEmpty()) {
                // The fields are cut from a copy because text itself is still to be sent. With
                // value "12|Tax" and handle 77, text is "12|Tax|77|1" and the page becomes
                // "Tax.htm".
                QString rest = text;
                FetchHeadstrTrim(true, QStringLiteral("|"), rest);
                page = FetchHeadstrTrim(false, QStringLiteral("|"), rest) + QStringLiteral(".htm");
            }
            SetgsHelpHtml(page);
        } else {
            text += QStringLiteral("|0");
        }
        SendMainFrameCopyData(WEXO_CD_MODALPAGE, text);
    } catch (const std::exception& e) {
        // The page stays as far as it got; the host gets no notice, the diagnostic log does.
        Error("Error", QStringLiteral("ShowFormInMainFrame %1: %2")
                           .arg(QString::fromLatin1(form->metaObject()->className()), QString::fromUtf8(e.what())));
    }
}

void PostDeclarePageReload()
{
    if (intptr_t h = FindWindow(QStringLiteral("Tfrm_DeclareAndFeedback"))) PostMessage(h, WEXO_MSG_RELOADLIST, 0, 0);
}

void CloseModuleForm(QWidget* form)
{
    if (form) form->close();
}

void DLLUnloadProc(int reason)
{
    (void)reason;
}
