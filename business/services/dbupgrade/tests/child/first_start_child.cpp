// Helper process of the interrupted first start: says "ready" on stdout, makes the desktop
// database of a working folder from an install image, says "done" and ends. The test kills it
// somewhere in between.
#include <QCoreApplication>
#include <cstdio>

#include "Dorneth.h"
#include "f_DBUpgrade.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    QString err;
    if (!CreateDesktopDatabase(QString::fromLocal8Bit(argv[1]), err, QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(err));
        return 3;
    }
    DBCloseDatabase();
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
