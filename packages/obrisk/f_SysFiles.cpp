// Variants, files, processes and small host helpers of the system unit.
#include "f_SysUnit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QStorageInfo>
#include <QtDebug>

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// Host hooks

namespace {

// Most of these helpers are independent, but a few share state or build on each other. The message
// handler and the path provider live behind one mutex, and ObriskShowMessage and AppPath copy them
// out before calling them. The variant conversions share one text form, so the numeric test and
// the number read from it see the same characters. Text writes end in the byte version of
// WriteStrToFile, which appends, while ReadFileToStr decodes what ReadFileToBytes returns and
// reports a missing file through the message hook.
QMutex g_hookLock;
TObriskMessageHandler g_messageHandler;
TAppPathProvider g_appPathProvider;

// An empty path stays empty; adding the slash would turn "no path" into the root of the disk.
QString withSlash(QString p)
{
    if (!p.isEmpty() && !p.endsWith(u'/'))
        p += u'/';
    return p;
}

}  // namespace

// An empty handler sends later messages back to the warning log.
void SetObriskMessageHandler(TObriskMessageHandler handler)
{
    QMutexLocker lock(&g_hookLock);
    g_messageHandler = std::move(handler);
}

void ObriskShowMessage(const QString& text)
{
    // The handler is called on a copy after the lock is released, because it may run for long or
    // set a new handler itself, and QMutex is not recursive: calling it under the lock would then
    // block forever.
    TObriskMessageHandler h;
    {
        QMutexLocker lock(&g_hookLock);
        h = g_messageHandler;
    }
    if (h)
        h(text);
    else
        qWarning().noquote() << text;
}

void SetAppPathProvider(TAppPathProvider provider)
{
    QMutexLocker lock(&g_hookLock);
    g_appPathProvider = std::move(provider);
}

// The order is provider, then environment variable, then current directory. A provider that is set
// decides alone: even its empty answer is returned as it is and does not fall through to the
// others.
QString AppPath()
{
    TAppPathProvider p;
    {
        QMutexLocker lock(&g_hookLock);
        p = g_appPathProvider;
    }
    if (p)
        return withSlash(p());
    const QString env = qEnvironmentVariable("WEXO_SUBAPP_PATH");
    return withSlash(env.isEmpty() ? QDir::currentPath() : env);
}

// ---------------------------------------------------------------------------------------------
// Variants

namespace {

// An empty but valid text is not caught here; OleVarIsNum tests for that itself after trimming.
bool isNullOrEmpty(const QVariant& v) { return !v.isValid() || v.isNull(); }

QString varText(const QVariant& v)
{
    // FloatToStr keeps 15 significant digits, so a double of 0.1 + 0.2 becomes "0.3" and not the
    // longer text that QVariant would give.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return FloatToStr(v.toDouble());
    return v.toString();
}

}  // namespace

bool OleVarIsStr(const QVariant& v) { return !isNullOrEmpty(v); }

// Accepts digits, one '.' anywhere and a '-' in first place. "-12.5" passes; "+5", "1,000" and
// "1E20" do not, and OleVarToNum then gives 0 for them.
bool OleVarIsNum(const QVariant& v)
{
    if (isNullOrEmpty(v))
        return false;
    const QString s = varText(v).trimmed();
    if (s.isEmpty())
        return false;
    bool dot = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c >= u'0' && c <= u'9')
            continue;
        if (c == u'-' && i == 0)
            continue;
        if (c == u'.' && !dot) {
            dot = true;
            continue;
        }
        return false;
    }
    return true;
}

double OleVarToNum(const QVariant& v)
{
    if (!OleVarIsNum(v))
        return 0;
    double d = 0;
    // The character test is looser than the parser: a lone "-" passes it. A text the parser then
    // refuses throws, whereas one that fails the test gives 0.
    if (!TryStrToFloat(varText(v).trimmed(), d))
        throw std::invalid_argument("could not convert variant to a number");
    return d;
}

// Cuts toward zero: "-2.9" gives -2.
int OleVarToInt(const QVariant& v) { return int(Trunc(OleVarToNum(v))); }

QString OleVarToStr(const QVariant& v) { return OleVarIsStr(v) ? varText(v) : QString(); }

void OleVarToStr(const QVariant& v, QString& text) { text = OleVarToStr(v); }

// Replaces the whole content and leaves the position at 0, ready for reading.
void VariantToStream(const QVariant& bytes, QIODevice& stream)
{
    const QByteArray data = bytes.toByteArray();
    if (auto* buf = qobject_cast<QBuffer*>(&stream)) {
        // Assigning the array also drops old content longer than the new data; a closed buffer is
        // opened so that the seek works.
        buf->buffer() = data;
        if (!buf->isOpen())
            buf->open(QIODevice::ReadWrite);
        buf->seek(0);
        return;
    }
    // Without the cut, writing 3 bytes over a file of 10 would leave 7 old bytes behind them.
    if (auto* file = qobject_cast<QFile*>(&stream))
        file->resize(0);
    stream.seek(0);
    stream.write(data);
    stream.seek(0);
}

void StreamToVariant(QIODevice& stream, QVariant& out)
{
    stream.seek(0);
    out = QVariant(stream.readAll());
}

// With a NaN on either side the comparison is false, so b comes back.
double DoubleMax(double a, double b) { return a > b ? a : b; }
int IntMax(int a, int b) { return a > b ? a : b; }

// ---------------------------------------------------------------------------------------------
// Texts and files

void ResizeStrLength(QString& text)
{
    // Cuts at the first NUL, so a buffer holding "abc", NUL and leftovers becomes "abc"; a text
    // without NUL stays whole.
    const qsizetype z = text.indexOf(QChar(0));
    if (z >= 0)
        text.truncate(z);
}

void WriteStrToFile(const QByteArray& bytes, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append))
        throw std::runtime_error("cannot open file " + file.toStdString() + ": " + f.errorString().toStdString());
    // QFile buffers writes, so a full disk may show only at the flush; both results are needed.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error("cannot write file " + file.toStdString() + ": " + f.errorString().toStdString());
}

void WriteStrToFile(const QString& text, const QString& file) { WriteStrToFile(ToGB18030(text), file); }

void WriteTextFile(const QString& text, const QString& file)
{
    // The test is case-sensitive: "a.txt" is kept, "a.TXT" becomes "a.TXT.txt".
    const QString name = QFileInfo(file).suffix() == QLatin1String("txt") && file.endsWith(QLatin1String(".txt"))
                             ? file
                             : file + QStringLiteral(".txt");
    WriteStrToFile(text, name);
}

bool ReadFileToBytes(const QString& file, QByteArray& bytes)
{
    // Cleared first, so a file that cannot be opened leaves no earlier content. A read error later
    // returns false with whatever was read up to then.
    bytes.clear();
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return f.error() == QFile::NoError;
}

bool ReadFileToStr(const QString& file, QString& text)
{
    text.clear();
    // Only a missing file is reported to the user; one that exists but cannot be read just gives
    // false.
    if (!QFileInfo(file).isFile()) {
        ObriskShowMessage(QStringLiteral("文件不存在！"));
        return false;
    }
    QByteArray bytes;
    if (!ReadFileToBytes(file, bytes))
        return false;
    text = DecodeTextBytes(bytes);
    return true;
}

void ReadFileToList(const QString& path, QStringList& list)
{
    // Anything that is not a folder is added as given, whether it exists or not. A folder adds its
    // files by name, without going into subfolders. The list is appended to, not cleared.
    const QFileInfo fi(path);
    if (!fi.isDir()) {
        list.append(path);
        return;
    }
    const QString folder = withSlash(path);
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& e : entries)
        list.append(folder + e.fileName());
}

QString ValidatePathName(const QString& path)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return QString();
    // The trimmed path comes back only when it is an existing folder.
    return QFileInfo(p).isDir() ? p : QString();
}

bool ValidateFileName(const QString& name)
{
    static const QString kBad = QStringLiteral("\\:/*?\"<>|");
    for (QChar c : name)
        if (kBad.contains(c))
            return false;
    return true;
}

// Returns 0 when all is removed, 1 when something could not be, 2 for a blank or absent folder and
// 5 when refused.
int DeleteDirFull(const QString& folder)
{
    QDir d(folder);
    if (folder.trimmed().isEmpty() || !d.exists())
        return 2;   // nothing at that path
    // a path that went wrong (an empty working folder, a "..") must never empty the whole disk
    // or the user's home
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The canonical path has ".." and symbolic links resolved, so a folder "x/.." inside the home
    // is recognised as the home itself.
    if (canonical.isEmpty() || QDir(canonical).isRoot() || canonical == QDir(QDir::homePath()).canonicalPath())
        return 5;   // refused
    // Qt goes on past entries it cannot remove, so 1 can mean a partly emptied folder.
    return d.removeRecursively() ? 0 : 1;
}

namespace {

QString driveRoot(QChar drive)
{
    // Only drive C maps to a path; other letters give an empty one, for which the size functions
    // return -1.
    return drive.toUpper() == u'C' ? QStringLiteral("/") : QString();
}

}  // namespace

qint64 MDiskFree(const QString& path)
{
    QStorageInfo si(path);
    // Counts what the current user may use, which can be less than all free blocks. The path may
    // lie anywhere on the volume.
    return path.isEmpty() || !si.isValid() ? -1 : si.bytesAvailable();
}

qint64 MDiskSize(const QString& path)
{
    QStorageInfo si(path);
    return path.isEmpty() || !si.isValid() ? -1 : si.bytesTotal();
}

qint64 MDiskFree(QChar drive) { return MDiskFree(driveRoot(drive)); }
qint64 MDiskSize(QChar drive) { return MDiskSize(driveRoot(drive)); }

QString BoolToStrFormat(bool value, bool digit)
{
    if (digit)
        return value ? QStringLiteral("1") : QStringLiteral("0");
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Reads both forms BoolToStrFormat writes, case-sensitively; "true" is false.
bool StrToBoolFormat(const QString& text) { return text == u"1" || text == u"True"; }

// ---------------------------------------------------------------------------------------------
// Processes, registration, keyboard, forms and network

bool RegisterOleModule(const QString& file, TRegOleType kind)
{
    Q_UNUSED(file);
    Q_UNUSED(kind);
    return true;   // components are plain libraries here; nothing to register
}

int WinExecAndWait32(const QString& commandLine, int showState)
{
    Q_UNUSED(showState);
    // Quotes group words, so a quoted program path may hold blanks. No shell is involved: pipes
    // and redirections arrive as plain arguments.
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return -1;
    const QString program = args.takeFirst();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start(program, args);
    if (!p.waitForStarted(-1))
        return -1;
    p.waitForFinished(-1);
    // A crashed process has no exit code of its own, so it shares -1 with an empty command and a
    // failed start.
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// No keyboard state reaches a library without a window system; the toggles read as off.
int CapsLockStatus() { return 0; }
int NumLockStatus() { return 0; }
int ScrollLockStatus() { return 0; }

void ClearCtrolBuf(QObject* control)
{
    if (!control)
        return;
    // Goes through children at every depth by class name and property, so no widget headers are
    // needed. Combo boxes go to their first entry, not to an empty state.
    for (QObject* child : control->findChildren<QObject*>()) {
        if (child->inherits("QLineEdit"))
            child->setProperty("text", QString());
        else if (child->inherits("QComboBox"))
            child->setProperty("currentIndex", 0);
    }
}

QString GetWIPByHosName(const QString& host)
{
    const QByteArray name = host.toUtf8();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (name.isEmpty() || getaddrinfo(name.constData(), nullptr, &hints, &res) != 0 || !res)
        return QString();
    QString last;
    for (addrinfo* a = res; a; a = a->ai_next) {
        char buf[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        // Each address overwrites the one before, so a host with several gives the last one
        // listed.
        if (inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf))
            last = QString::fromLatin1(buf);
    }
    freeaddrinfo(res);
    return last;
}

QString LocalIP()
{
    char name[256] = {};
    // One byte less than the buffer keeps the final zero, so the name is terminated even when cut.
    // The result is what the resolver gives for the host name, which can be a loopback address.
    if (gethostname(name, sizeof name - 1) != 0)
        return QString();
    return GetWIPByHosName(QString::fromLocal8Bit(name));
}
