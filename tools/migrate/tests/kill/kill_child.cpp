// The child of the kill tests, started once with the kill library preloaded. For each line
// "<id>\t<kill folder>\t<working folder>\t<older database>\t<n>" on its input it forks a process
// that runs one migration and is killed before its n-th write call inside the kill folder (0:
// never); each answers one line "<id> killed", "<id> done <write calls>" or "<id> failed <write
// calls> <messages>". Runs of different folders go on side by side; forking spares each run the
// start of a process.
#include "f_Danger.h"
#include "f_Think.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <cerrno>
#include <dlfcn.h>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ArmFn = void (*)(const char*, long);
using CountFn = long (*)();

void answer(const QString& line)
{
    const QByteArray b = (line + QLatin1Char('\n')).toUtf8();
    (void)!::write(1, b.constData(), size_t(b.size()));
}

[[noreturn]] void runOne(const QStringList& f)
{
    auto arm = reinterpret_cast<ArmFn>(dlsym(RTLD_DEFAULT, "wexo_kill_arm"));
    auto count = reinterpret_cast<CountFn>(dlsym(RTLD_DEFAULT, "wexo_kill_count"));
    if (!arm || !count) {
        answer(f[0] + QStringLiteral(" failed 0 the kill library is not loaded"));
        _exit(2);
    }
    TThink t(f[2]);
    QString messages;
    t.OnMessage = [&](const QString& m) { messages += m + QLatin1Char('|'); };
    t.OnAfterMigration = [](TDBConnection* con, QString& err) { return RenumberForeignCertificates(con, err); };
    t.OnAskPending = [] { return true; };
    t.OldDatabasePath = f[3];
    arm(QFileInfo(f[1]).canonicalFilePath().toUtf8().constData(), f[4].toLong());
    const bool ok = t.RunMigration();
    const long calls = count();
    arm("", 0);
    answer(ok ? QStringLiteral("%1 done %2").arg(f[0]).arg(calls)
              : QStringLiteral("%1 failed %2 %3").arg(f[0]).arg(calls).arg(messages.replace(QLatin1Char('\n'), QLatin1Char(' '))));
    _exit(ok ? 0 : 1);
}

}  // namespace

int main()
{
    QHash<pid_t, QString> running;
    QByteArray input;
    bool open = true;
    while (open || !running.isEmpty()) {
        pollfd p{0, POLLIN, 0};
        if (open && ::poll(&p, 1, 2) > 0) {
            char buf[4096];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0)
                open = false;
            else
                input.append(buf, n);
        } else if (!open) {
            ::usleep(2000);
        }
        for (qsizetype nl; (nl = input.indexOf('\n')) >= 0;) {
            const QStringList f = QString::fromUtf8(input.left(nl)).split(QLatin1Char('\t'));
            input.remove(0, nl + 1);
            if (f.size() != 5) {
                answer(QStringLiteral("? failed 0 bad request"));
                continue;
            }
            const pid_t pid = fork();
            if (pid == 0)
                runOne(f);
            if (pid < 0)
                answer(f[0] + QStringLiteral(" failed 0 no child"));
            else
                running.insert(pid, f[0]);
        }
        int status = 0;
        for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;)
            if (WIFSIGNALED(status))
                answer(running.take(pid) + (WTERMSIG(status) == SIGKILL ? QStringLiteral(" killed")
                                                                         : QStringLiteral(" failed 0 signal %1").arg(WTERMSIG(status))));
            else
                running.remove(pid);
    }
    return 0;
}
