/*
 * Leads the user through the migration as a wizard of four pages and runs it from the last one.
 * counter_ says what the Next button does, while pages_ only shows a page, so the two have to
 * change together. The page checks store oldFolder_, oldDb_ and backupTarget_, which RunSteps uses
 * later without reading the path fields again. RunSteps migrates first, through danger_, and
 * touches the old installation only when that succeeded.
 */
#include "f_TransferGuide.h"

#include "Dorneth.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_Danger.h"
#include "f_MigrateUi.h"
#include "f_MigrateUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QStyle>
#include <QStackedWidget>
#include <QVBoxLayout>

// The first match wins: the variable WEXO_WORKDIR, then the program's folder if it holds
// alters.alt, then "run" under the current folder. The last one is not checked for existence.
QString HoxmereWorkDir()
{
    const QString env = qEnvironmentVariable("WEXO_WORKDIR");
    if (!env.isEmpty())
        return AddTrailingBackslash(QDir(env).absolutePath());
    const QString app = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(app + QStringLiteral("/alters.alt")))
        return AddTrailingBackslash(app);
    return AddTrailingBackslash(QDir::currentPath() + QStringLiteral("/run"));
}

namespace {

QLabel* textLabel(const QString& text, QWidget* parent, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The object name gives each button a fixed handle for lookups, independent of its caption; both
// browse buttons share one caption.
TModalSpeedButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new TModalSpeedButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    StyleWhiteButton(b);
    return b;
}

}  // namespace

TFrmTransferGuide::TFrmTransferGuide(const QString& workDir, QWidget* parent)
    : QDialog(parent), work_(AddTrailingBackslash(workDir))
{
    setObjectName(QStringLiteral("TFrmTransferGuide"));
    setWindowTitle(QStringLiteral("KelvaneV1.2"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetFormColor(this, 16249057);
    setFixedSize(520, 380);
    LauncherPath = QCoreApplication::applicationDirPath() + QStringLiteral("/lanrow");

    // header band
    auto* header = new QFrame(this);
    header->setFixedHeight(60);
    header->setStyleSheet(QStringLiteral("QFrame{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #1c5fb0,stop:1 #5b9be0);}"));
    auto* title = new QLabel(QStringLiteral("数据库迁移工具"), header);
    title->setStyleSheet(QStringLiteral("color:white;font-weight:bold;font-size:24px;background:transparent;"));
    lblStep_ = new QLabel(QStringLiteral("第一步"), header);
    lblStep_->setObjectName(QStringLiteral("lblStep"));
    lblStep_->setStyleSheet(QStringLiteral("color:white;font-size:14px;background:transparent;"));
    auto* icon = new QLabel(header);
    icon->setStyleSheet(QStringLiteral("background:transparent;"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 0, 16, 0);
    hl->addWidget(icon);
    hl->addWidget(title);
    hl->addStretch();
    hl->addWidget(lblStep_);

    pages_ = new QStackedWidget(this);
    // page 1
    auto* p1 = new QWidget(pages_);
    auto* l1 = new QVBoxLayout(p1);
    l1->setContentsMargins(30, 30, 30, 10);
    l1->addWidget(textLabel(QStringLiteral("提示：迁移原系统数据到Kelvo V1.2。"), p1, true));
    l1->addStretch();
    // page 2
    auto* p2 = new QWidget(pages_);
    auto* l2 = new QVBoxLayout(p2);
    l2->setContentsMargins(30, 30, 30, 10);
    l2->addWidget(textLabel(QStringLiteral("请选择原系统安装目录："), p2, true));
    auto* r2 = new QHBoxLayout;
    edtFolder_ = new TTozzelEdit(p2);
    edtFolder_->setObjectName(QStringLiteral("edtFolder"));
    edtFolder_->SetOwnerDrawn(true);
    btnBrowse_ = button(QStringLiteral("浏览..."), "btnBrowse", p2);
    r2->addWidget(edtFolder_, 1);
    r2->addWidget(btnBrowse_);
    l2->addLayout(r2);
    l2->addStretch();
    // page 3
    auto* p3 = new QWidget(pages_);
    auto* l3 = new QVBoxLayout(p3);
    l3->setContentsMargins(30, 30, 30, 10);
    l3->addWidget(textLabel(QStringLiteral("原系统处理方式："), p3, true));
    chkBackup_ = new TTesselCheckBox(QStringLiteral("备份原系统数据"), p3);
    chkBackup_->setObjectName(QStringLiteral("chkBackup"));
    chkBackup_->SetOwnerDrawn(true);
    l3->addWidget(chkBackup_);
    auto* r3 = new QHBoxLayout;
    r3->setContentsMargins(20, 0, 0, 0);
    edtBackup_ = new TTozzelEdit(p3);
    edtBackup_->setObjectName(QStringLiteral("edtBackup"));
    edtBackup_->SetOwnerDrawn(true);
    btnBrowseBackup_ = button(QStringLiteral("浏览..."), "btnBrowseBackup", p3);
    r3->addWidget(edtBackup_, 1);
    r3->addWidget(btnBrowseBackup_);
    l3->addLayout(r3);
    chkUninstall_ = new TTesselCheckBox(QStringLiteral("自动卸载"), p3);
    chkUninstall_->setObjectName(QStringLiteral("chkUninstall"));
    chkUninstall_->SetOwnerDrawn(true);
    l3->addWidget(chkUninstall_);
    l3->addStretch();
    // The toggled signal comes only with a change, so the state that fits the unticked box is set
    // here by hand.
    edtBackup_->setEnabled(false);
    btnBrowseBackup_->setEnabled(false);
    connect(chkBackup_, &QCheckBox::toggled, this, [this](bool on) {
        edtBackup_->setEnabled(on);
        btnBrowseBackup_->setEnabled(on);
    });
    // page 4
    auto* p4 = new QWidget(pages_);
    auto* l4 = new QVBoxLayout(p4);
    l4->setContentsMargins(30, 16, 30, 6);
    l4->addWidget(textLabel(QStringLiteral("迁移进度："), p4, true));
    // Adds one row to page 4 and hands its mark label back through `state`. lineLabel is passed
    // only for the two optional steps, whose text next() greys out when they are not chosen.
    auto line = [&](const QString& text, QLabel*& state, QLabel** lineLabel) {
        auto* r = new QHBoxLayout;
        auto* l = new QLabel(text, p4);
        state = new QLabel(p4);
        state->setMinimumWidth(24);
        r->addSpacing(20);
        r->addWidget(l);
        r->addWidget(state);
        r->addStretch();
        l4->addLayout(r);
        if (lineLabel)
            *lineLabel = l;
    };
    line(QStringLiteral("1、原系统数据迁移"), lblState1_, nullptr);
    line(QStringLiteral("2、备份原系统数据"), lblState2_, &lblLine2_);
    line(QStringLiteral("3、自动卸载原系统"), lblState3_, &lblLine3_);
    lblState1_->setObjectName(QStringLiteral("lblState1"));
    lblState2_->setObjectName(QStringLiteral("lblState2"));
    lblState3_->setObjectName(QStringLiteral("lblState3"));
    pnlProgress_ = new QWidget(p4);
    pnlProgress_->setObjectName(QStringLiteral("pnlProgress"));
    auto* lp = new QVBoxLayout(pnlProgress_);
    lp->setContentsMargins(0, 0, 0, 0);
    l4->addWidget(pnlProgress_, 1);
    // The order gives the pages the indexes 0 to 3 that showPage is called with.
    for (QWidget* p : {p1, p2, p3, p4})
        pages_->addWidget(p);

    danger_ = new TDanger(work_, pnlProgress_);
    // Qt::Widget makes it a plain child inside the panel instead of a window of its own. It stays
    // hidden until RunSteps shows it.
    danger_->setWindowFlags(Qt::Widget);
    lp->addWidget(danger_);
    danger_->hide();

    // bottom band
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    btnMigrate_ = button(QStringLiteral("我要迁移"), "btnMigrate", this);
    btnNoMigrate_ = button(QStringLiteral("我不需要迁移"), "btnNoMigrate", this);
    btnPrev_ = button(QStringLiteral("上一步"), "btnPrev", this);
    btnNext_ = button(QStringLiteral("下一步"), "btnNext", this);
    btnNoMigrate_->setMinimumWidth(100);
    auto* bl = new QHBoxLayout;
    bl->setContentsMargins(16, 4, 16, 10);
    bl->addStretch();
    for (QWidget* b : {static_cast<QWidget*>(btnMigrate_), static_cast<QWidget*>(btnNoMigrate_),
                       static_cast<QWidget*>(btnPrev_), static_cast<QWidget*>(btnNext_)})
        bl->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(header);
    lay->addWidget(pages_, 1);
    lay->addWidget(bevel);
    lay->addLayout(bl);

    // The first page is not a case of next(): this button sets counter_ to 1, so that the next
    // click on Next checks the installation folder.
    connect(btnMigrate_, &QPushButton::clicked, this, [this] {
        counter_ = 1;
        showPage(1, QStringLiteral("第二步"));
    });
    connect(btnNoMigrate_, &QPushButton::clicked, this, &QDialog::close);
    connect(btnNext_, &QPushButton::clicked, this, &TFrmTransferGuide::next);
    connect(btnPrev_, &QPushButton::clicked, this, &TFrmTransferGuide::prior);
    connect(btnBrowse_, &QPushButton::clicked, this, [this] { browse(edtFolder_); });
    connect(btnBrowseBackup_, &QPushButton::clicked, this, [this] { browse(edtBackup_); });
    showPage(0, QStringLiteral("第一步"));
}

TFrmTransferGuide::~TFrmTransferGuide() = default;

// Page 0 offers the choice to migrate or not, the others show Prev and Next. counter_ is left
// alone and must be set by the caller.
void TFrmTransferGuide::showPage(int index, const QString& label)
{
    pages_->setCurrentIndex(index);
    lblStep_->setText(label);
    btnMigrate_->setVisible(index == 0);
    btnNoMigrate_->setVisible(index == 0);
    btnPrev_->setVisible(index > 0);
    btnNext_->setVisible(index > 0);
}

// A scripted answer takes the place of the dialog when there is one. A cancelled dialog gives an
// empty folder and leaves the field as it was.
void TFrmTransferGuide::browse(TTozzelEdit* edit)
{
    QString folder;
    if (auto a = ScriptedAnswers::take(QStringLiteral("OpenFolder"), QStringLiteral("选择目录")))
        folder = a->toString();
    else
        folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择目录"), QString(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        edit->setText(folder);
}

// Takes the installation folder or its Data folder: "/opt/old/Data/" loses its last 5 characters,
// "Data/", and gives "/opt/old/" as oldFolder_. The canonical path is compared, so a link to the
// root counts as the root.
bool TFrmTransferGuide::CheckInstallFolder()
{
    const QString folder = AddTrailingBackslash(edtFolder_->text());
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || canonical == QLatin1String("/")) {
        ShowTip(QStringLiteral("请选择正确的安装目录。"), this);
        return false;
    }
    QString data;
    if (folder.endsWith(QStringLiteral("/Data/"), Qt::CaseInsensitive)) {
        oldFolder_ = folder.left(folder.size() - 5);
        data = folder;
    } else {
        oldFolder_ = folder;
        data = folder + QStringLiteral("Data/");
    }
    // an older installation of this client, else an Access database
    oldDb_ = QFileInfo::exists(data + QStringLiteral("Data.db")) ? data + QStringLiteral("Data.db") : data + QStringLiteral("Data.mdb");
    // Data.db is preferred when both files are there. Data.mdb was only assumed so far, so this
    // test is what finds out whether there is a database at all.
    if (!QFileInfo(oldDb_).isFile()) {
        ShowTip(QStringLiteral("在该安装目录下无法找到迁移的数据。"), this);
        return false;
    }
    return true;
}

// The folder has to exist only when a backup is wanted. CheckInstallFolder must have run before,
// since the backup takes its file name from oldDb_. Without the tick backupTarget_ is set all the
// same, but RunSteps does not use it.
bool TFrmTransferGuide::CheckBackupOptions()
{
    const QString folder = AddTrailingBackslash(edtBackup_->text());
    if (chkBackup_->isChecked() && (folder.isEmpty() || !QFileInfo(folder).isDir())) {
        ShowTip(QStringLiteral("请选择正确的数据备份目录。"), this);
        return false;
    }
    backupTarget_ = folder + QFileInfo(oldDb_).fileName();
    return true;
}

// Entered from next() with Prev and Next disabled. A failure enables Prev alone and leaves
// counter_ at 3, so the user goes back one page before trying again. Success sets counter_ to 4
// and turns Next into the finishing button.
bool TFrmTransferGuide::RunSteps()
{
    danger_->ClearMemo();
    danger_->Gauge()->hide();
    danger_->show();
    danger_->ShowWelcome();
    // Lets the page and the welcome text be painted before the migration starts within this same
    // call.
    QApplication::processEvents();
    if (!danger_->StartMigration(oldDb_)) {
        btnPrev_->setEnabled(true);
        // A user who declined to go on has ended the matter, so the wizard closes; after another
        // failure it stays open.
        if (danger_->Engine().Declined())
            close();
        return false;
    }
    lblState1_->setText(QStringLiteral("√"));
    if (chkBackup_->isChecked()) {
        // a database of this client is copied through the online backup, its -wal content included
        QString err;
        QFile::remove(backupTarget_);
        const bool copied = oldDb_.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive)
            ? DBBackupFile(oldDb_, backupTarget_, err)
            : QFile::copy(oldDb_, backupTarget_);
        if (copied)
            lblState2_->setText(QStringLiteral("√"));
    }
    // A removal that fails is reported but does not take back the migration, and the wizard still
    // reaches its last step.
    if (chkUninstall_->isChecked()) {
        QString err;
        if (RemoveOldInstallation(oldFolder_, oldDb_, work_, err))
            lblState3_->setText(QStringLiteral("√"));
        else
            ShowTip(err, this);
    }
    danger_->Gauge()->hide();
    // Prev stays disabled from here on, so a finished migration cannot be started again from this
    // window.
    counter_ = 4;
    btnNext_->setEnabled(true);
    btnNext_->setText(QStringLiteral("完成"));
    return true;
}

// counter_ moves on only after the checks of the current page passed; a failed check has already
// told the user why and leaves page and counter as they are.
void TFrmTransferGuide::next()
{
    switch (counter_) {
    case 1:
        if (!CheckInstallFolder())
            return;
        counter_ = 2;
        showPage(2, QStringLiteral("第三步"));
        break;
    case 2: {
        if (!CheckBackupOptions())
            return;
        showPage(3, QStringLiteral("第四步"));
        // Page 4 shows beforehand what will be left out: an unticked step is greyed and marked
        // "×". Clearing the other marks also removes those of an earlier attempt.
        const bool b = chkBackup_->isChecked(), u = chkUninstall_->isChecked();
        lblLine2_->setEnabled(b);
        lblState2_->setText(b ? QString() : QStringLiteral("×"));
        lblLine3_->setEnabled(u);
        lblState3_->setText(u ? QString() : QStringLiteral("×"));
        lblState1_->clear();
        counter_ = 3;
        break;
    }
    case 3:
        // RunSteps processes events while it works, so a second click could start another run if
        // the buttons were still enabled.
        btnPrev_->setEnabled(false);
        btnNext_->setEnabled(false);
        RunSteps();
        break;
    case 4:
        close();
        // Without an executable launcher the wizard just ends, and launched_ is not touched.
        if (QFileInfo(LauncherPath).isExecutable()) {
            // the launcher opens the working folder the migration filled
            QProcess p;
            p.setProgram(LauncherPath);
            p.setWorkingDirectory(work_);
            // The launcher inherits the whole environment plus WEXO_WORKDIR, the variable
            // HoxmereWorkDir looks at first.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("WEXO_WORKDIR"), work_);
            p.setProcessEnvironment(env);
            // Started detached, the launcher goes on running after `p` and this program have
            // ended.
            launched_ = p.startDetached();
        }
        break;
    default:
        break;
    }
}

// The cases go by the step being left: from counter_ 3 the wizard shows page index 2 and counter_
// drops to 2. Step 1 closes the wizard instead of returning to the first page, and after a
// finished run nothing happens.
void TFrmTransferGuide::prior()
{
    switch (counter_) {
    case 1:
        close();
        return;
    case 2:
        showPage(1, QStringLiteral("第二步"));
        break;
    case 3:
        showPage(2, QStringLiteral("第三步"));
        // The run disabled Next and a failure does not enable it, so it is done here for the next
        // attempt.
        btnNext_->setEnabled(true);
        break;
    default:
        return;
    }
    --counter_;
}
