#pragma once
// The folder chooser of the media declaration (the folder that receives a package), and the
// directory routines of the notices.
#include "harlox_export.h"
#include "f_CustomDlg.h"

#include <QString>

class QTreeView;
class QFileSystemModel;
class TTozzelEdit;
class TModalSpeedButton;
class QFrame;

class HARLOX_EXPORT Tfrm_SelectFileFolder : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_SelectFileFolder(QWidget* parent = nullptr);

    // Opens the tree at a folder (nothing for an empty or missing one).
    void OpenAt(const QString& folder);
    // The tree's current folder ("" when none is chosen).
    QString CurrentPath() const;
    // "确定" is enabled only for a folder of a file system with free space.
    void stvLocalDiskChange();

    QTreeView* stvLocalDisk = nullptr;
    QFrame* pnlFilePath = nullptr;
    TTozzelEdit* edtFilePath = nullptr;
    TModalSpeedButton* sBtnOK = nullptr;
    int Mode = 0;   // kept for the callers; not used

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QFileSystemModel* model_ = nullptr;
};

// Shows the chooser; `folder` becomes the tree's path with a trailing '/' (empty when none),
// whichever button closed it. True for "确定". Tests answer through ScriptedAnswers (kind
// "SelectFolder", the business name): a text is the folder chosen with "确定", anything else
// cancels.
HARLOX_EXPORT bool SelectFolder(const QString& businessName, const QString& initialFolder, int mode, QString& folder);

// Empties a folder tree (files, links and sub-folders; links are removed, never followed); a
// folder left without entries is removed itself. False when the folder cannot be listed.
HARLOX_EXPORT bool ClearDirectory(const QString& folder);
// Removes a folder tree; true when the folder itself was removed by this call.
HARLOX_EXPORT bool DeleteDirectory(const QString& folder);
// The whole file as text (bytes as UTF-8 when valid, else GB18030); empty on any error.
HARLOX_EXPORT void ReadFileText(const QString& file, QString& text);
