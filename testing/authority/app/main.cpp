// The simulated authority as a program of its own, for trying the whole road by hand on one
// machine. It listens on 127.0.0.1 only and answers like a receiving server that takes every
// declaration and answers each later request from what was posted to it (see RoadAuthority.h):
// a declaration's first feedback fetch brings its declaration feedback, the next its deduction
// feedback; a script of answers named on the command line replaces the default answers of the
// next requests, one line each.
//
//   wexo_authority_app [--port N] [--script FILE]      (default port 18012; Ctrl-C ends it)
#include "AuthorityServer.h"
#include "RoadAuthority.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <csignal>

using namespace wexoauth;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int port = 18012;
    QString script;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            port = args[++i].toInt();
        } else if (args[i] == QLatin1String("--script") && i + 1 < args.size()) {
            script = args[++i];
        } else {
            QTextStream(stderr) << "usage: wexo_authority_app [--port N] [--script FILE]\n";
            return 2;
        }
    }

    AuthorityServer server;
    RoadAuthority road(server);
    if (!script.isEmpty()) {
        QString error;
        if (!road.loadScript(script, error)) {
            QTextStream(stderr) << "script " << script << ": " << error << "\n";
            return 2;
        }
    }
    if (!server.start(port)) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QTextStream(stdout) << "simulated authority on " << server.url();
    if (!script.isEmpty())
        QTextStream(stdout) << " (" << road.pending() << " scripted answers)";
    QTextStream(stdout) << "\n" << Qt::flush;
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    const int rc = app.exec();
    server.stop();
    return rc;
}
