#pragma once
// Helpers every test program may use: temporary working folders and paths of the source tree.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace wexotest {

// Folder of the source tree's install/ image (settings, schema, documents, message texts).
QString installSourceDir();

// A fresh, empty folder that disappears with the object. path() ends with '/'.
class TempWorkDir {
public:
    TempWorkDir();
    QString path() const;                      // with trailing '/'
    QString file(const QString& relative) const;  // path() + relative
    bool isValid() const { return dir_.isValid(); }
private:
    QTemporaryDir dir_;
};

// Public sample files that may not be copied into the project lie beside the checkout, in
// ../shared/fixtures/ (or the folder WEXO_SHARED_FIXTURES names). sharedFixture() gives the full
// path of one of them, or an empty text when it is not there.
QString sharedFixturesDir();
QString sharedFixture(const QString& relative);
// A CI run (the variable CI set, as CI sets CI=true) must run every test: a missing sample file
// fails there instead of skipping.
bool runByCi();
QString missingFixtureReason(const QString& what, const QString& relative);

// A workbook or text fixture of the checkout, as a spreadsheet program or a library that payroll
// systems use wrote it (testing/data/workbooks/, made by its make_workbooks.py and
// make_writer_workbooks.py), with its text twin beside it.
QString workbookFixture(const QString& name);

// Of stored rows written as tab-separated "column=value" texts, those that differ from their
// twin's row of the same place, the first three of them with the columns that differ and the
// twin's values: what a failure shows instead of whole rows. Empty when all are the same.
QString differingRows(const QStringList& rows, const QStringList& twin);

// Writes bytes to a file below a folder, creating the parents; returns the full path.
QString writeFile(const QString& folder, const QString& relative, const QByteArray& bytes);

}  // namespace wexotest

// Takes the shared sample file `relative` into `var`, or ends the test: skipped with the reason
// when the file is absent, failed when the run is CI's. `what` names the kind of file.
#define WEXO_SHARED_FIXTURE(var, what, relative)                                               \
    const QString var = wexotest::sharedFixture(QStringLiteral(relative));                    \
    if (var.isEmpty()) {                                                                       \
        const std::string reason_ =                                                            \
            wexotest::missingFixtureReason(QStringLiteral(what), QStringLiteral(relative)).toStdString(); \
        if (wexotest::runByCi())                                                               \
            FAIL() << reason_;                                                                 \
        GTEST_SKIP() << reason_;                                                               \
    }
