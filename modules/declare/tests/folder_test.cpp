// The folder chooser and the directory routines.
#include "TestSupport.h"
#include "f_SelectFileFolder.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeView>

#include <gtest/gtest.h>

// Builds a tree with a hidden file, nested and empty folders and a link, then deletes it. The
// result and what is left on disk are checked separately, because they can disagree.
TEST(Folders, DeleteDirectoryRemovesANestedTreeWithLinksAndHiddenEntries)
{
    wexotest::TempWorkDir work;
    const QString root = work.file(QStringLiteral("tree"));
    wexotest::writeFile(root, QStringLiteral("a.txt"), "a");
    wexotest::writeFile(root, QStringLiteral("sub/.hidden"), "h");
    wexotest::writeFile(root, QStringLiteral("sub/deeper/b.xml"), "b");
    QDir().mkpath(root + QStringLiteral("/empty"));
    const QString outside = wexotest::writeFile(work.path(), QStringLiteral("keep/k.txt"), "k");
    // The link points at the keep folder, which lies beside the tree. A deletion that descends
    // through the link would take k.txt with it.
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), root + QStringLiteral("/sub/link")));

    EXPECT_TRUE(DeleteDirectory(root));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(outside)) << "a link is removed, never followed";

    const QString empty = work.file(QStringLiteral("empty"));
    QDir().mkpath(empty);
    // False here does not mean the folder is still there: it is gone, as the next check shows. A
    // caller who needs to know must look at the disk.
    EXPECT_FALSE(DeleteDirectory(empty)) << "an empty folder goes in the clearing already";
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_FALSE(DeleteDirectory(QString()));
    EXPECT_FALSE(ClearDirectory(work.file(QStringLiteral("missing"))));
}

TEST(Folders, ReadFileTextDecodesByTheBytes)
{
    wexotest::TempWorkDir work;
    // These four bytes are not valid UTF-8, since 0xD0 cannot continue a sequence begun by 0xD6.
    // The two characters come out right only if the text is read as GBK.
    const QString gbk = wexotest::writeFile(work.path(), QStringLiteral("g.txt"), QByteArray("\xd6\xd0\xce\xc4"));
    QString text = QStringLiteral("old");
    ReadFileText(gbk, text);
    EXPECT_EQ(text, QStringLiteral("中文"));
    // The string still holds the text of the first read, so this shows that a missing file empties
    // the caller's string and leaves nothing stale in it.
    ReadFileText(work.file(QStringLiteral("none.txt")), text);
    EXPECT_TRUE(text.isEmpty());
}

TEST(Folders, ChooserEnablesOkOnlyForAFolderAndReturnsItWithASlash)
{
    wexotest::TempWorkDir work;
    Tfrm_SelectFileFolder dlg;
    EXPECT_FALSE(dlg.sBtnOK->isEnabled()) << "nothing chosen yet";
    EXPECT_TRUE(dlg.edtFilePath->text().isEmpty());
    dlg.OpenAt(work.path());
    EXPECT_TRUE(dlg.sBtnOK->isEnabled());
    EXPECT_EQ(dlg.edtFilePath->text(), QDir::cleanPath(work.path()) + QLatin1Char('/'));
    // The selection is cleared and the change handler is then called directly, so the check does
    // not depend on the tree view sending a signal.
    dlg.stvLocalDisk->setCurrentIndex(QModelIndex());
    dlg.stvLocalDiskChange();
    EXPECT_FALSE(dlg.sBtnOK->isEnabled());
    EXPECT_TRUE(dlg.edtFilePath->text().isEmpty());

    ScriptedAnswers::enable();
    // The scripted answer has no closing slash while the returned folder has one, so SelectFolder
    // adds it. The false pushed afterwards plays a chooser that was cancelled.
    ScriptedAnswers::push(work.file(QStringLiteral("out")));
    QString folder;
    EXPECT_TRUE(SelectFolder(QStringLiteral("介质申报导出"), QStringLiteral("/"), 1, folder));
    EXPECT_EQ(folder, work.file(QStringLiteral("out/")));
    ScriptedAnswers::push(false);
    EXPECT_FALSE(SelectFolder(QStringLiteral("介质申报导出"), QStringLiteral("/"), 1, folder));
    ScriptedAnswers::disable();
}
