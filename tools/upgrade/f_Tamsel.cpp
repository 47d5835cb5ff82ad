/*
 * Carries the upgrade from the command line to the message the user sees. RunTamsel calls
 * InitPatch, which reads the flags, finds the installation and opens its database; RunPatch is
 * then started directly or by the upgrade button of TFrm_Main. RunPatch needs a successful
 * InitPatch before it, because it relies on TempFolder and the open connection. Its code selects
 * the text to show, and FailureText passes the numbered message from TTamsel to whichever caller
 * displays it.
 */
#include "f_Tamsel.h"

#include "Tessel.h"
#include "f_MigrateUi.h"
#include "f_PatchDb.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

QString TamselSuccessText()
{
    return QStringLiteral("升级成功，个人所得税工薪所得费用扣除标准将调整为3500元，同时正常工资工薪所得超额累进税率由9级调整为7级。");
}

// Closes the connection on each way out, including a run without a window; a second close after
// the window's own does nothing.
TTamsel::~TTamsel() { Close(); }

void TTamsel::Close() { ClosePatchDatabase(); }

void TTamsel::prepare(const char* code)
{
    FailureText = QStringLiteral("补丁升级失败[%1]，请联系服务商。").arg(QLatin1String(code));
}

int TTamsel::InitPatch(const QStringList& arguments, const QString& programFolder)
{
    // The flags are searched as substrings of the joined text, so "x-autorun" also sets AutoFlag.
    const QString line = arguments.join(QLatin1Char(' ')).toLower();
    AutoFlag = line.contains(QLatin1String("-auto"));
    WindowFlag = !line.contains(QLatin1String("-hideform"));
    QString own = programFolder;
    if (!own.isEmpty() && !own.endsWith(QLatin1Char('/')))
        own += QLatin1Char('/');
    // With "-auto" the program's folder is taken as it is; the settings are not asked even if it
    // holds no database.
    InstallFolder = AutoFlag ? own : ReadInstallPath(own, SettingsFile);
    if (InstallFolder.isEmpty() || !QFileInfo(InstallFolder + QStringLiteral("Data/Data.db")).isFile()) {
        // Without the window FailureText stays empty, and RunTamsel falls back to its general
        // text.
        if (WindowFlag)
            prepare("1100012108101");
        return 9;
    }
    TempFolder = InstallFolder + QStringLiteral("Temp/");
    QString err;
    if (!OpenPatchDatabase(BuildAccessConnection(InstallFolder, QString(), own), err))
        return 9;
    return 0;
}

int TTamsel::RunPatch()
{
    Patcher.ReadAgentList();
    if (Patcher.Agents.isEmpty()) {
        if (WindowFlag)
            prepare("1100012108103");
        return 2;
    }
    // 201 rounds of at least 1 ms each give the window about a fifth of a second or more to
    // repaint and handle events before the database work starts.
    for (int i = 0; i < 201; ++i) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
    if (Patcher.DetectAgentStates() != 0) {
        prepare("1100012108003");
        return 9;
    }
    // An empty list would also come out as true here, but it has already returned 2 above.
    bool all = true;
    for (const auto& a : Patcher.Agents)
        all = all && a.second == QLatin1String("0");
    if (all)
        return 1;

    QDir().mkpath(TempFolder);
    const QString zip = TempFolder + QStringLiteral("1200012108.zip");
    // These names have to equal those mkzip stores, including the blank after "individual_". Their
    // order, 1016, 1002, 1001, is the parameter order of ApplyPatchToAgents.
    const QStringList files{TempFolder + QStringLiteral("综合参数.xml"), TempFolder + QStringLiteral("individual_ income_tax.xml"),
                            TempFolder + QStringLiteral("支付类型.xml")};
    auto cleanUp = [&] {
        QFile::remove(zip);
        for (const QString& f : files)
            QFile::remove(f);
    };
    QFile::remove(zip);
    // Unpacking is not tried when the archive could not be written.
    const bool extracted = ExtractResourceFile(QStringLiteral("ZIPFILE"), zip) && UnzipArchive(zip, TempFolder);
    QFile::remove(zip);
    if (!extracted) {
        // A failed unpacking may have left some of the documents behind, so they are removed here
        // too.
        cleanUp();
        prepare("1100012108001");
        return 9;
    }
    const int r = Patcher.ApplyPatchToAgents(files[0], files[1], files[2]);
    // Runs before the result is examined, so the unpacked files disappear after success and
    // failure alike.
    cleanUp();
    if (r != 0) {
        prepare("1100012108002");
        return 9;
    }
    return 0;
}

TFrm_Main::TFrm_Main(TTamsel& tamsel, QWidget* parent) : QDialog(parent), t_(tamsel)
{
    setObjectName(QStringLiteral("TFrm_Main"));
    setWindowTitle(QStringLiteral("KelvaneV1.2"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint);
    SetFormColor(this, 16249057);
    setFixedSize(440, 240);
    auto* header = new QFrame(this);
    header->setFixedHeight(56);
    header->setAutoFillBackground(true);
    SetFormColor(header, 16644079);
    auto* pic = new QLabel(header);
    pic->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    auto* title = new QLabel(QStringLiteral("2011年个税修正案升级补丁"), header);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(18);
    title->setFont(f);
    auto* icon = new QLabel(header);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 0, 12, 0);
    hl->addWidget(pic);
    hl->addWidget(title);
    hl->addStretch();
    hl->addWidget(icon);

    auto* bullet = new QLabel(QStringLiteral("●"), this);
    auto* desc = new QLabel(TamselSuccessText(), this);
    desc->setObjectName(QStringLiteral("lblDesc"));
    desc->setWordWrap(true);
    desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bullet->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(20, 16, 20, 8);
    body->addWidget(bullet, 0, Qt::AlignTop);
    body->addWidget(desc, 1, Qt::AlignTop);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    btnUpgrade_ = new TModalSpeedButton(QStringLiteral("升级"), this);
    btnUpgrade_->setObjectName(QStringLiteral("btnUpgrade"));
    btnCancel_ = new TModalSpeedButton(QStringLiteral("取消"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    StyleWhiteButton(btnUpgrade_);
    StyleWhiteButton(btnCancel_);
    auto* bl = new QHBoxLayout;
    bl->setContentsMargins(12, 4, 12, 10);
    bl->addStretch();
    bl->addWidget(btnUpgrade_);
    bl->addWidget(btnCancel_);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(header);
    // The stretch factor gives the text area the spare height and keeps the buttons at the bottom
    // edge.
    lay->addLayout(body, 1);
    lay->addWidget(bevel);
    lay->addLayout(bl);

    connect(btnUpgrade_, &QPushButton::clicked, this, [this] {
        // RunPatch processes events while it waits, so a second click could otherwise start
        // another run inside the first.
        btnUpgrade_->setEnabled(false);
        const int r = t_.RunPatch();
        // 1 means that every agent was already up to date; the user gets the same success text as
        // after a patch.
        if (r == 0 || r == 1) {
            ShowTip(TamselSuccessText(), this);
            close();
        } else {
            ShowTip(t_.FailureText, this);
            // The window stays open after a failure, and the button works again for another try.
            btnUpgrade_->setEnabled(true);
        }
    });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::close);
}

// The database is released as soon as the window closes, without waiting for the TTamsel object to
// be destroyed.
void TFrm_Main::closeEvent(QCloseEvent* e)
{
    t_.Close();
    QDialog::closeEvent(e);
}

// Returns 0 on each path, so a calling program cannot tell success from failure by the exit code;
// the outcome is told by message.
int RunTamsel(const QStringList& arguments, const QString& programFolder)
{
    TTamsel t;
    if (t.InitPatch(arguments, programFolder) != 0) {
        ShowTip(t.FailureText.isEmpty() ? QStringLiteral("补丁升级失败，无法打开数据库，请联系服务商。") : t.FailureText);
        return 0;
    }
    if (t.WindowFlag) {
        TFrm_Main w(t);
        w.exec();
        return 0;
    }
    const int r = t.RunPatch();
    // Result 2, no agents, matches neither branch and therefore ends silently in a run without the
    // window.
    if (r == 0 || r == 1)
        ShowTip(TamselSuccessText());
    else if (r == 9)
        ShowTip(t.FailureText);
    return 0;
}
