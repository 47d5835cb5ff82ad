// Helper process of the crash test: opens the database, begins a transaction, writes enough
// rows that they spill from the small page cache into the log file, says so on stdout and then
// waits to be killed.
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

#include "Dorneth.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    QString err;
    if (!DBOpenDatabase(QString::fromLocal8Bit(argv[1]), err)) return 3;
    if (!DBExecScript(QStringLiteral("PRAGMA cache_size = 8"), err)) return 3;
    if (!DBBeginTran()) return 4;
    TADOQuery q;
    for (int i = 0; i < 500; ++i) {
        if (!ExecADOQuery(QStringLiteral("INSERT INTO t (v) VALUES (:v)"), q, false,
                          {TDBParam{QStringLiteral("v"), QStringLiteral("uncommitted ") + QString(1000, u'x')}}))
            return 5;
    }
    if (!ExecADOQuery(QStringLiteral("UPDATE t SET v = 'changed'"), q, false)) return 6;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) QThread::sleep(1);
}
