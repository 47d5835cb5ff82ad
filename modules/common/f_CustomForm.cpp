/*
 * Gives module pages their tool bar, message handling, input-method switching and link to the
 * host's current run. The input-method hook marks edits with dynamic properties, so it can be
 * repeated without connecting an edit twice. Showing or raising a page does not compare runs at
 * once but queues one check, which updates Run and then lets the derived page react through
 * RunChanged.
 */
#include "f_CustomForm.h"

#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Tessel.h"
#include "Yarrel.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const char* const kOwnOnEnter = "wexoOwnOnEnter";
const char* const kImeHooked = "wexoImeHooked";
}  // namespace

void SetEditOnEnter(TTozzelEdit* edit, std::function<void()> handler)
{
    if (!edit) return;
    // Has to be marked before HookFormInputMethod reaches the edit; a hook already connected is
    // not taken off again.
    edit->setProperty(kOwnOnEnter, true);
    QObject::connect(edit, &TTozzelEdit::entered, edit, std::move(handler));
}

void ApplyEditInputMethod(QWidget* control)
{
    auto* edit = qobject_cast<TTozzelEdit*>(control);
    if (!edit) return;
    const QString mode = edit->ImeMode();
    if (mode.compare(QLatin1String("Chinese"), Qt::CaseInsensitive) == 0
        || mode.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0) {
        // The mode is written back in a form this test recognises, so the choice holds at the next
        // entry: "Chinese" becomes "open" and matches again, while an empty mode becomes "close"
        // and stays in the other branch.
        edit->SetImeMode(QStringLiteral("open"));
        edit->SetImeName(GetUserConfigParam(QStringLiteral("RunParameter"), QStringLiteral("SysIME"),
                                            QStringLiteral("-请选择-")));
    } else {
        edit->SetImeMode(QStringLiteral("close"));
        edit->SetImeName(QStringLiteral("英语"));
    }
}

void HookFormInputMethod(QWidget* form)
{
    if (!form) return;
    const auto edits = form->findChildren<TTozzelEdit*>();
    for (TTozzelEdit* e : edits) {
        if (e->property(kOwnOnEnter).toBool() || e->property(kImeHooked).toBool()) continue;
        e->setProperty(kImeHooked, true);
        // The edit is also the context object, so the connection ends with it and the captured
        // pointer cannot outlive it.
        QObject::connect(e, &TTozzelEdit::entered, e, [e] { ApplyEditInputMethod(e); });
    }
}

Tfrm_Custom::Tfrm_Custom(QWidget* parent) : QWidget(parent), Run(TRunState::Current())
{
    setObjectName(QStringLiteral("frm_Custom"));
    // Pages must therefore be created with new, and a caller must not use the pointer after
    // closing one.
    setAttribute(Qt::WA_DeleteOnClose, true);  // the page frees itself when closed
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("ModuleToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setIconSize(QSize(24, 24));
    layout_->addWidget(toolbar_);
    // Key preview: F1 reaches the page whichever of its controls has the focus.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [] { SendMainFrameMsg(WEXO_MSG_HELP); });

    // FormCreate: host context, function code, colours.
    ReadHostContext();
    RegisterUnderClassName(this);
    Tfrm_Custom::SetXPControls();
}

Tfrm_Custom::~Tfrm_Custom()
{
    // FuncCode belongs to a base class and is still alive in this body, though the parts of
    // derived pages are already gone.
    SendMainFrameCopyData(WEXO_CD_PAGEDESTROYED, FuncCode);
}

intptr_t Tfrm_Custom::Handle() { return RegisterUnderClassName(this); }

void Tfrm_Custom::SetXPControls() { ApplyHostLook(this, toolbar_, gclModuleToolBarColor); }

void Tfrm_Custom::HandleWinMessage(TWinMessage& msg)
{
    switch (msg.msg) {
    case WEXO_MSG_CLOSEPAGE:
        msg.handled = true;
        CloseModuleForm(this);
        return;
    case WEXO_MSG_APPLYCOLORS:
        msg.handled = true;
        SetXPControls();
        HookFormInputMethod(this);
        return;
    default:
        // Reached only by messages not consumed above, so a derived page cannot intercept the
        // close or colour messages here.
        HandlePageMessage(msg);
    }
}

void Tfrm_Custom::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        SendMainFrameMsg(WEXO_MSG_HELP);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Tfrm_Custom::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        if (intptr_t h = GetMainFrameHandle()) SendMessage(h, WM_NCACTIVATE, 1, 0);
    }
    // The host raises the page of the tab chosen over the others.
    if (e->type() == QEvent::ZOrderChange && isVisible()) queueRunCheck();
    return QWidget::event(e);
}

void Tfrm_Custom::showEvent(QShowEvent* e)
{
    RegisterUnderClassName(this);
    // One pass at the first show covers the edits made by derived constructors; edits added later
    // wait for a colour message or another call of the hook.
    if (!hooked_) {
        hooked_ = true;
        HookFormInputMethod(this);
    }
    queueRunCheck();
    QWidget::showEvent(e);
}

void Tfrm_Custom::queueRunCheck()
{
    // A show and a raise in the same turn of the event loop lead to a single check.
    if (runCheckQueued_) return;
    runCheckQueued_ = true;
    // With the page as context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        runCheckQueued_ = false;
        const TRunState now = TRunState::Current();
        // A page hidden by now keeps its old Run; the next show queues a new check, so the change
        // is not lost.
        if (!isVisible() || now == Run) return;
        const TRunState before = Run;
        // Run is replaced before RunChanged is called, so rows read there belong to the new run;
        // the old one is passed along for comparison.
        Run = now;
        // the back-entry mode and months alone change none of the rows a page shows
        if (!now.SameDeclaration(before)) RunChanged(before);
    });
}

void Tfrm_Custom::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
}
