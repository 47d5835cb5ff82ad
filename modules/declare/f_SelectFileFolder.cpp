/*
 * Lets the operator pick a folder from a tree of the disks, and empties, removes and reads what
 * lies on disk. The tree's current index is the one source of the chosen path: each change of it
 * runs the check that enables "确定" and fills the read-only path field, and SelectFolder reads the
 * same index after the dialog has closed. SelectFolder asks the scripted answers first, so a run
 * with an answer waiting builds no dialog. DeleteDirectory rests on ClearDirectory, which calls
 * itself for sub-folders.
 */
#include "f_SelectFileFolder.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// An empty path stays empty, so that "nothing chosen" does not turn into the root "/"; "/a"
// becomes "/a/" and "/a/" stays as it is.
QString WithSlash(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
    return path + QLatin1Char('/');
}

}  // namespace

Tfrm_SelectFileFolder::Tfrm_SelectFileFolder(QWidget* parent) : Tfrm_CustomDlg(parent)
{
    setObjectName(QStringLiteral("frm_SelectFileFolder"));
    resize(351, 262);
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The empty root is the level above the drives, so the tree starts there and not in the
    // working folder.
    model_->setRootPath(QString());
    stvLocalDisk = new QTreeView(this);
    stvLocalDisk->setObjectName(QStringLiteral("stvLocalDisk"));
    stvLocalDisk->setModel(model_);
    stvLocalDisk->setRootIsDecorated(false);
    stvLocalDisk->setHeaderHidden(true);
    // Column 0 is the name; the size, type and date columns of the model are hidden.
    for (int c = 1; c < model_->columnCount(); ++c) stvLocalDisk->hideColumn(c);
    ClientLayout()->addWidget(stvLocalDisk, 1);

    pnlFilePath = new QFrame(this);
    pnlFilePath->setObjectName(QStringLiteral("pnlFilePath"));
    auto* row = new QHBoxLayout(pnlFilePath);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("选定的目录："), pnlFilePath));
    edtFilePath = new TTozzelEdit(pnlFilePath);
    edtFilePath->setObjectName(QStringLiteral("edtFilePath"));
    edtFilePath->setReadOnly(true);
    row->addWidget(edtFilePath, 1);
    ClientLayout()->addWidget(pnlFilePath);

    sBtnOK = new TModalSpeedButton(QStringLiteral("确定"), this);
    sBtnOK->setObjectName(QStringLiteral("sBtnOK"));
    if (auto* box = qobject_cast<QBoxLayout*>(ButtonLayout()))
        box->insertWidget(box->indexOf(sBtnClose), sBtnOK);
    sBtnClose->setText(QStringLiteral("取消"));
    connect(sBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(sBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would hang on the old one.
    connect(stvLocalDisk->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { stvLocalDiskChange(); });
    // Nothing is selected yet, so this first run starts the dialog with "确定" disabled and the path
    // field empty.
    stvLocalDiskChange();
}

void Tfrm_SelectFileFolder::OpenAt(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    const QModelIndex index = model_->index(QDir::cleanPath(folder));
    if (!index.isValid()) return;
    stvLocalDisk->setCurrentIndex(index);
    stvLocalDisk->scrollTo(index);
    // Setting an index that is already current raises no signal, so the button and the path field
    // are brought up to date here in every case.
    stvLocalDiskChange();
}

QString Tfrm_SelectFileFolder::CurrentPath() const
{
    const QModelIndex index = stvLocalDisk->currentIndex();
    return index.isValid() ? model_->filePath(index) : QString();
}

void Tfrm_SelectFileFolder::stvLocalDiskChange()
{
    // A folder of a mounted file system with room left, in place of a drive letter with free bytes.
    const QString path = CurrentPath();
    bool usable = !path.isEmpty() && QFileInfo(path).isDir();
    if (usable) {
        // bytesAvailable counts what the current user may still write, which can be less than the
        // volume's free bytes.
        const QStorageInfo storage(path);
        usable = storage.isValid() && storage.bytesAvailable() > 0;
    }
    sBtnOK->setEnabled(usable);
    edtFilePath->setText(usable ? WithSlash(path) : QString());
}

void Tfrm_SelectFileFolder::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    Tfrm_CustomDlg::keyPressEvent(e);
}

bool SelectFolder(const QString& businessName, const QString& initialFolder, int mode, QString& folder)
{
    if (const auto answer = ScriptedAnswers::take(QStringLiteral("SelectFolder"), businessName)) {
        const bool chosen = answer->typeId() == QMetaType::QString;
        folder = chosen ? WithSlash(answer->toString()) : QString();
        return chosen;
    }
    Tfrm_SelectFileFolder dlg;
    dlg.Mode = mode;
    dlg.SetCaptions(QStringLiteral("选择目录"), businessName);
    dlg.pnlFilePath->show();
    const QString start = ValidatePathName(initialFolder);
    dlg.edtFilePath->setText(start);
    if (!start.isEmpty()) dlg.OpenAt(start);
    const bool ok = dlg.exec() == QDialog::Accepted;
    folder = WithSlash(dlg.CurrentPath());
    return ok;
}

bool ClearDirectory(const QString& folder)
{
    QDir dir(folder);
    // The empty name must be refused by itself: QDir takes it for the working folder, which exists
    // and would then be emptied.
    if (folder.isEmpty() || !dir.exists()) return false;
    // Hidden and system entries are listed too, because rmdir refuses a folder that still holds
    // anything.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        // isDir follows links, so a link to a folder needs the second test; it is then removed
        // like a file and its target keeps its contents.
        if (e.isDir() && !e.isSymLink()) {
            ClearDirectory(e.absoluteFilePath());
            QDir().rmdir(e.absoluteFilePath());
        } else {
            QFile::remove(e.absoluteFilePath());
        }
    }
    // Looks at the list taken before the loop: a folder found empty on entry goes here, one
    // emptied just now is left to the caller's rmdir.
    if (entries.isEmpty()) QDir().rmdir(dir.absolutePath());
    return true;
}

bool DeleteDirectory(const QString& folder)
{
    if (folder.isEmpty() || !ClearDirectory(folder)) return false;
    return QDir().rmdir(QDir(folder).absolutePath());
}

void ReadFileText(const QString& file, QString& text)
{
    // Cleared before the open, so that a failure does not leave the caller's former text standing.
    text.clear();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return;
    text = DecodeTextBytes(f.readAll());
}
