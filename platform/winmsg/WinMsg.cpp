/*
 * Gives objects numeric window handles and carries messages to their handlers in the manner of the
 * Windows API. Registration fills a table guarded by one lock; sending and posting check the
 * handle there and then run the handler on the interface thread, directly, by a blocking call or
 * through the event queue. Objects leave the table when they are destroyed or unregistered. The
 * lock is not recursive, so handlers are called only after it has been released.
 */
#include "WinMsg.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <map>

namespace {

// The object pointer turns null by itself when the object dies, but handler is a plain pointer
// that is not owned: whoever implements it must unregister before it goes away. A null handler is
// allowed, and messages to it answer 0.
struct WindowRec {
    QPointer<QObject> object;
    QString className;
    TWinMsgHandler* handler = nullptr;
    QMetaObject::Connection destroyedConn;
};

// Handles are issued from a counter and never reused while the process runs, so a stale
// handle never reaches another window.
QMutex gLock;
std::map<intptr_t, WindowRec> gWindows;      // ordered by handle, i.e. by registration
intptr_t gNextHandle = 0x1000;
intptr_t gAppHandle = 0;

QObject* gAppObject = nullptr;

// Without an application object there is no event loop to hand work to, so the calling thread then
// counts as the interface thread.
bool onInterfaceThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Looks the handler up again on the interface thread, so a window destroyed between a post and
// its delivery simply does not get the message.
intptr_t deliver(intptr_t handle, unsigned msg, intptr_t wParam, intptr_t lParam)
{
    TWinMsgHandler* handler = nullptr;
    {
        QMutexLocker lock(&gLock);
        auto it = gWindows.find(handle);
        if (it == gWindows.end() || it->second.object.isNull())
            return 0;
        // Copied out so that the lock is free during the call; a handler that sends a message or
        // registers a window would otherwise deadlock.
        handler = it->second.handler;
    }
    if (!handler)
        return 0;
    TWinMessage m;
    m.msg = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    try {
        handler->HandleWinMessage(m);
    } catch (...) {
        // A failing handler answers 0; the sender and the event loop carry on.
        return 0;
    }
    return m.result;
}

}  // namespace

QString CopyDataText(const COPYDATASTRUCT* cds)
{
    if (!cds || !cds->lpData || cds->cbData == 0)
        return QString();
    const char* p = static_cast<const char*>(cds->lpData);
    // cbData counts the terminating zero; stop at the first zero inside as well.
    qsizetype n = 0;
    while (n < qsizetype(cds->cbData) && p[n] != '\0')
        ++n;
    return QString::fromUtf8(p, n);
}

QString CopyDataText(const TWinMessage& m)
{
    if (m.msg != WM_COPYDATA)
        return QString();
    return CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(m.lParam));
}

intptr_t CopyDataCode(const TWinMessage& m)
{
    if (m.msg != WM_COPYDATA || m.lParam == 0)
        return 0;
    return reinterpret_cast<const COPYDATASTRUCT*>(m.lParam)->dwData;
}

// Registering an object again keeps its handle and only replaces the class name and handler, so
// handles already given out stay valid.
intptr_t RegisterWindow(QObject* object, const QString& className, TWinMsgHandler* handler)
{
    if (!object)
        return 0;
    QMutexLocker lock(&gLock);
    for (auto& [h, rec] : gWindows) {
        if (rec.object == object) {
            rec.className = className;
            rec.handler = handler;
            return h;
        }
    }
    intptr_t h = gNextHandle++;
    WindowRec rec;
    rec.object = object;
    rec.className = className;
    rec.handler = handler;
    rec.destroyedConn = QObject::connect(object, &QObject::destroyed, [h]() { UnregisterWindow(h); });
    gWindows.emplace(h, rec);
    return h;
}

void UnregisterWindow(intptr_t handle)
{
    QMetaObject::Connection conn;
    {
        QMutexLocker lock(&gLock);
        auto it = gWindows.find(handle);
        if (it == gWindows.end())
            return;
        // Taken before the erase destroys the record, and used for disconnecting once the lock is
        // released.
        conn = it->second.destroyedConn;
        gWindows.erase(it);
        if (handle == gAppHandle)
            gAppHandle = 0;
    }
    QObject::disconnect(conn);
}

bool IsWindow(intptr_t handle)
{
    QMutexLocker lock(&gLock);
    auto it = gWindows.find(handle);
    return it != gWindows.end() && !it->second.object.isNull();
}

intptr_t HandleOfObject(const QObject* object)
{
    if (!object)
        return 0;
    QMutexLocker lock(&gLock);
    for (const auto& [h, rec] : gWindows)
        if (rec.object == object)
            return h;
    return 0;
}

QObject* ObjectOfHandle(intptr_t handle)
{
    QMutexLocker lock(&gLock);
    auto it = gWindows.find(handle);
    return it == gWindows.end() ? nullptr : it->second.object.data();
}

QWidget* WidgetOfHandle(intptr_t handle)
{
    return qobject_cast<QWidget*>(ObjectOfHandle(handle));
}

QString WindowClassName(intptr_t handle)
{
    QMutexLocker lock(&gLock);
    auto it = gWindows.find(handle);
    return it == gWindows.end() ? QString() : it->second.className;
}

intptr_t FindWindow(const QString& className, const QString& title)
{
    // Titles are read on the calling thread only for widgets; a worker asking by title gets the
    // answer from the interface thread.
    if (!title.isEmpty() && !onInterfaceThread()) {
        // The lambda may write to this local because the call blocks until it has run. That also
        // means the interface thread must be processing events, or the caller waits for good.
        intptr_t found = 0;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&]() { found = FindWindow(className, title); },
                                  Qt::BlockingQueuedConnection);
        return found;
    }
    // Matches are copied under the lock and their titles read after it is released. They keep
    // registration order, so the oldest matching window wins. With a title given, only widgets can
    // match.
    std::vector<std::pair<intptr_t, QPointer<QObject>>> candidates;
    {
        QMutexLocker lock(&gLock);
        for (const auto& [h, rec] : gWindows)
            if (!rec.object.isNull() && rec.className.compare(className, Qt::CaseInsensitive) == 0)
                candidates.emplace_back(h, rec.object);
    }
    for (const auto& [h, obj] : candidates) {
        if (title.isEmpty())
            return h;
        auto* w = qobject_cast<QWidget*>(obj.data());
        if (w && w->windowTitle() == title)
            return h;
    }
    return 0;
}

// Returns after the handler has finished, so lParam may point to the caller's local data. A result
// of 0 can mean an unknown handle as well as a handler's own answer.
intptr_t SendMessage(intptr_t handle, unsigned msg, intptr_t wParam, intptr_t lParam)
{
    if (!IsWindow(handle))
        return 0;
    if (onInterfaceThread())
        return deliver(handle, msg, wParam, lParam);
    intptr_t result = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&]() { result = deliver(handle, msg, wParam, lParam); },
        Qt::BlockingQueuedConnection);
    return result;
}

bool PostMessage(intptr_t handle, unsigned msg, intptr_t wParam, intptr_t lParam)
{
    if (!IsWindow(handle))
        return false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Values are captured by copy because the caller goes on before delivery; anything lParam
    // points to must live until then. True means queued, not handled.
    QMetaObject::invokeMethod(app, [=]() { deliver(handle, msg, wParam, lParam); }, Qt::QueuedConnection);
    return true;
}

intptr_t SendCopyData(intptr_t target, intptr_t senderAppHandle, intptr_t code, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    COPYDATASTRUCT cds;
    cds.dwData = code;
    // One more than the text for its terminating zero: a text of three bytes is sent as 4. Both
    // cds and bytes live on this stack, so this has to use the blocking SendMessage, and a
    // receiver that keeps the text must copy it.
    cds.cbData = uint32_t(bytes.size() + 1);
    cds.lpData = bytes.data();   // QByteArray keeps a terminating zero
    return SendMessage(target, WM_COPYDATA, senderAppHandle, reinterpret_cast<intptr_t>(&cds));
}

intptr_t ApplicationHandle()
{
    {
        QMutexLocker lock(&gLock);
        if (gAppHandle)
            return gAppHandle;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return 0;
    if (!gAppObject) {
        // Lives as long as the application; a child of it so that it goes with it.
        gAppObject = new QObject(app);
        gAppObject->setObjectName(QStringLiteral("TApplication"));
        QObject::connect(gAppObject, &QObject::destroyed, []() { gAppObject = nullptr; });
    }
    // Called with the lock free, as RegisterWindow takes it itself. When the application goes, its
    // object is destroyed and both cached values are cleared, so a later application gets a new
    // handle.
    intptr_t h = RegisterWindow(gAppObject, QStringLiteral("TApplication"), nullptr);
    QMutexLocker lock(&gLock);
    gAppHandle = h;
    return h;
}

// Removes the table's plain pointer to this handler. If the registered object died first, the
// handle is already gone and the call does nothing.
TWinMsgWindow::~TWinMsgWindow()
{
    if (handle_)
        UnregisterWindow(handle_);
}

intptr_t TWinMsgWindow::RegisterAsWindow(QObject* self, const QString& className)
{
    handle_ = RegisterWindow(self, className, this);
    return handle_;
}

TWinMsgHandler::~TWinMsgHandler() = default;
