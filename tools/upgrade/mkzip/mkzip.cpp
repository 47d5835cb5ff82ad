// Build step of the upgrade program: zips the default documents 1016, 1002 and 1001 under the
// names the patch reads.
#include "Pundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

// Copies three documents into a temporary folder under the fixed names TTamsel::RunPatch looks
// for, then zips the copies. The arguments are the archive, then 1016, 1002 and 1001, and the list
// of names must keep that same order. Wrong usage returns 2, a failed copy or zip 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5) {
        std::fprintf(stderr, "usage: tamsel_mkzip zip 1016.xml 1002.xml 1001.xml\n");
        return 2;
    }
    QTemporaryDir stage;
    const QStringList names{QStringLiteral("综合参数.xml"), QStringLiteral("individual_ income_tax.xml"), QStringLiteral("支付类型.xml")};
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString to = stage.path() + QLatin1Char('/') + names[i];
        // a[1] is the archive, so document i is argument i + 2.
        if (!QFile::copy(a[i + 2], to)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(a[i + 2]));
            return 1;
        }
        files << to;
    }
    if (!ZipFileList(files, a[1])) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(a[1]), qPrintable(PundleLastError()));
        return 1;
    }
    return 0;
}
