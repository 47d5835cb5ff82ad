#pragma once
// Helpers every test program may use: temporary working folders and paths of the source tree.
#include <QString>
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

// Writes bytes to a file below a folder, creating the parents; returns the full path.
QString writeFile(const QString& folder, const QString& relative, const QByteArray& bytes);

}  // namespace wexotest
