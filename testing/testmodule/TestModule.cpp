// A small module as the real ones are built: extern "C" entries with integer handles and
// zero-ended UTF-8 texts, a page embedded in the parent window, messages to the main window.
#include "wexo_testmodule_export.h"
#include "Kestrine.h"
#include "WinMsg.h"
#include "f_GlobalDefine.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

namespace {

class Tfrm_TestPage : public QWidget, public TWinMsgWindow {
public:
    Tfrm_TestPage()
    {
        setObjectName(QStringLiteral("Tfrm_TestPage"));
        funcCode_ = GetCurFuncCode();
        auto* l = new QVBoxLayout(this);
        auto* label = new QLabel(QStringLiteral("测试页面"), this);
        label->setObjectName(QStringLiteral("lblTitle"));
        l->addWidget(label);
        RegisterAsWindow(this, QStringLiteral("Tfrm_TestPage"));
    }
    ~Tfrm_TestPage() override
    {
        // A page tells the main window it is going, with the function code it was made for.
        if (intptr_t main = mainFrame())
            SendCopyData(main, GetAppHandle(), WEXO_CD_PAGEDESTROYED, funcCode_);
    }
    void HandleWinMessage(TWinMessage& m) override
    {
        if (m.msg == WEXO_MSG_CLOSEPAGE) {
            deleteLater();
            m.handled = true;
        } else if (m.msg == WEXO_MSG_RELOADLIST) {
            ++reloads;
            m.result = reloads;
        }
    }
    static intptr_t mainFrame()
    {
        intptr_t h = GetMainFrameHandle();
        return h ? h : FindWindow(QStringLiteral("Tfrm_MainFrame"));
    }
    int reloads = 0;

private:
    QString funcCode_;
};

QPointer<Tfrm_TestPage> gPage;
int gLastCommand = 0;

Tfrm_TestPage* page()
{
    if (!gPage)
        gPage = new Tfrm_TestPage;
    return gPage;
}

void writeText(char* buffer, const QString& text)
{
    const QByteArray b = text.toUtf8().left(kParamTextCapacity - 1);
    std::memcpy(buffer, b.constData(), size_t(b.size()));
    buffer[b.size()] = '\0';
}

}  // namespace

extern "C" {

// Embeds the page in the parent window (child, client-aligned, borderless, maximised); with a
// ModalFormMsg entry in the parameters sends code 1282 ("value|handle|0") to the main window.
WEXO_TESTMODULE_EXPORT int ShowTestPage(intptr_t app, intptr_t parent, char* params)
{
    (void)app;
    Tfrm_TestPage* p = page();
    QWidget* host = WidgetOfHandle(parent);
    if (host) {
        p->setParent(host, Qt::Widget);
        p->setGeometry(host->rect());
        p->setWindowState(Qt::WindowMaximized);
    } else {
        p->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    p->show();
    const QString text = QString::fromUtf8(params);
    const QString modal = GetFuncParamsValue(text, QStringLiteral("ModalFormMsg"));
    if (host && !modal.isEmpty())
        SendCopyData(Tfrm_TestPage::mainFrame(), GetAppHandle(), WEXO_CD_MODALPAGE,
                     modal + QLatin1Char('|') + QString::number(p->WindowHandle()) + QStringLiteral("|0"));
    writeText(params, SetFuncParamsValue(text, QStringLiteral("Shown"), QStringLiteral("1")));
    return 1;
}

// Refuses with a reason in the parameter text.
WEXO_TESTMODULE_EXPORT int ShowRefusingPage(intptr_t, intptr_t, char* params)
{
    writeText(params, SetFuncParamsValue(QString::fromUtf8(params), QStringLiteral("ExecuteMsg"),
                                         QStringLiteral("测试模块拒绝执行")));
    return 0;
}

// Commands: 1 the page's window goes to the out window; 6116 notifies the main window (1281);
// others are only remembered.
WEXO_TESTMODULE_EXPORT void ModuleProcessProc(uint32_t command, int32_t value, intptr_t app,
                                                              intptr_t* outWindow)
{
    (void)value;
    (void)app;
    *outWindow = 0;
    gLastCommand = int(command);
    if (command == 1)
        *outWindow = page()->WindowHandle();
    else if (command == 6116)
        SendMessage(Tfrm_TestPage::mainFrame(), WEXO_MSG_NOTIFY, 0, 0);
}

WEXO_TESTMODULE_EXPORT int TestModuleLastCommand()
{
    return gLastCommand;
}

}  // extern "C"
