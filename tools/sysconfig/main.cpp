// Reads or sets a switch of the encrypted settings file SysConfig.dat of a working folder
// (section SysConfig), as the authority's settings would: for trying a switched function by hand.
//
//   wexo_sysconfig <working folder> <key>            prints the value
//   wexo_sysconfig <working folder> <key> <value>    sets it
#include "Skarn.h"
#include "f_BusinFunc.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout), err(stderr);
    if (args.size() != 3 && args.size() != 4) {
        err << "usage: wexo_sysconfig <working folder> <key> [<value>]\n";
        return 2;
    }
    const QString file = QDir(args[1]).filePath(QStringLiteral("SysConfig.dat"));
    const QString section = QStringLiteral("SysConfig");
    if (args.size() == 4) {
        if (!WriteIniValueStr_Encrypt(file, section, args[2], args[3])) {
            err << "cannot write " << file << "\n";
            if (!SkarnKeyError().isEmpty()) err << SkarnKeyError() << "\n";
            return 1;
        }
        return 0;
    }
    QString value;
    if (!ReadIniValueStr_Encrypt(file, QString(), section, args[2], QString(), value)) {
        err << "cannot read " << file << "\n";
        return 1;
    }
    out << value << "\n";
    return 0;
}
