// The simulated authority as a program of its own, for trying the whole road by hand on one
// machine. It listens on 127.0.0.1 only and answers like a receiving server that takes every
// declaration: an upload (6012) is accepted, a feedback request (6022) brings an accepted
// declaration feedback for the number asked about, a declaration-password check (6028) passes.
// A penalty-decision request (6025) brings a decision of 200 yuan for the number asked about, a
// late-fee request (6026) a fee of 0.05 % a day over 10 days on every row it lists, and a
// payment (6027) is accepted. A multi-month upload (6013) is accepted, and the multi-month
// feedback request (6024) that follows brings every month of it as audited successfully (10). A
// configuration download (6021) brings an update list naming the versions the client already
// holds, so that nothing is to be downloaded. Every other request gets an answer without files.
//
//   wexo_authority_app [--port N]      (default 18012; Ctrl-C ends it)
#include "AuthorityServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <csignal>

using namespace wexoauth;

namespace {

// The month a feedback request is for: FFYF of its request file, else the last month.
QString RequestMonth(const ReceivedRequest& r)
{
    static const QRegularExpression ffyf(QStringLiteral("FFYF=\"(\\d{6})\""));
    for (const AuthorityFile& f : r.files) {
        const QRegularExpressionMatch m = ffyf.match(fromGbk(f.content));
        if (m.hasMatch()) return m.captured(1);
    }
    return QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyyMM"));
}

// The months of a multi-month upload: FFYF of each ROW of its summary file BLGJ_HJXX.XML.
QStringList UploadMonths(const ReceivedRequest& r)
{
    static const QRegularExpression ffyf(QStringLiteral("<ROW[^>]*FFYF=\"(\\d{6})\""));
    QStringList months;
    for (const AuthorityFile& f : r.files) {
        if (f.name != QLatin1String("BLGJ_HJXX.XML")) continue;
        auto it = ffyf.globalMatch(fromGbk(f.content));
        while (it.hasNext()) months << it.next().captured(1);
    }
    return months;
}

// An answer carrying one GBK XML file: the declaration, then `body`.
Answer OneFileAnswer(const QString& name, const QString& body)
{
    Answer a;
    a.files << AuthorityFile{name, toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>") + body)};
    return a;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int port = 18012;
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--port")));
    if (at >= 0 && at + 1 < args.size()) port = args[at + 1].toInt();

    AuthorityServer server;
    int serial = 0;
    server.setHandler(6012, [&serial](const ReceivedRequest&) {
        Answer a;
        a.kind = AnswerKind::Code;
        a.code = 7001;
        a.qqid = QStringLiteral("SL%1%2").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))).arg(++serial, 4, 10,
                                                                                                            QLatin1Char('0'));
        return a;
    });
    server.setHandler(6022, [](const ReceivedRequest& r) {
        Answer a;
        a.zyxx = QStringLiteral("Z%1").arg(r.wysbh);
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SBFK><BTXX FFYF=\"%1\" WJLX=\"21\" "
                                            "KJYWRBM=\"%2\"/><WYSBH>%3</WYSBH><SFCG>1</SFCG><SBLX>0</SBLX><SBCS>1</SBCS>"
                                            "<FKXX>申报数据已受理</FKXX></SBFK></DZSBB>")
                                 .arg(RequestMonth(r), r.sender, r.wysbh);
        a.files << AuthorityFile{QStringLiteral("FK_%1.xml").arg(r.wysbh), toGbk(text)};
        return a;
    });
    // The months of the last multi-month upload, whose feedback the next 6024 brings.
    QStringList uploadedMonths;
    server.setHandler(6013, [&uploadedMonths](const ReceivedRequest& r) {
        Answer a;
        if (!r.problems.isEmpty()) {
            a.kind = AnswerKind::AuthorityError;
            a.errorCode = QStringLiteral("1001");
            a.errorText = QStringLiteral("请求报文错误：") + r.problems.join(QStringLiteral("；"));
            return a;
        }
        uploadedMonths = UploadMonths(r);
        a.kind = AnswerKind::Code;
        a.code = 7001;
        return a;
    });
    server.setHandler(6024, [&uploadedMonths](const ReceivedRequest&) {
        QList<MultiMonthResult> rows;
        for (const QString& m : std::as_const(uploadedMonths)) rows << MultiMonthResult{m, QStringLiteral("10"), QString()};
        uploadedMonths.clear();
        return multiMonthAnswer(rows);
    });
    server.setHandler(6028, [](const ReceivedRequest&) {
        Answer a;
        a.kind = AnswerKind::AuthorityError;
        a.errorCode = QStringLiteral("0");
        a.errorText = QStringLiteral("申报密码正确");
        a.actionCode = 7000;
        return a;
    });
    server.setHandler(6025, [](const ReceivedRequest& r) {
        const QString text = QStringLiteral("<DZSBB><CFJDS><BTXX WJLX=\"31\"/>"
                                            "<SWXZCFJDS><ROW NBBH=\"JD%1\" WYSBH=\"%1\" SBBH=\"%1\" SWJG_MC=\"模拟税务所\" "
                                            "KJYWRBM=\"%2\" WSBH_CFJDS=\"税罚〔%3〕1号\" WFQK=\"未按期申报代扣代缴税款\" "
                                            "FLYJ=\"税收征收管理法第六十二条\" CFLX=\"1\" FJ=\"200\" FSRQ_CFJDS=\"%4\" FWM=\"\"/>"
                                            "</SWXZCFJDS></CFJDS></DZSBB>")
                                 .arg(r.wysbh, r.sender, QDate::currentDate().toString(QStringLiteral("yyyy")),
                                     QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        return OneFileAnswer(QStringLiteral("CFJDS_%1.xml").arg(r.wysbh), text);
    });
    server.setHandler(6026, [](const ReceivedRequest& r) {
        static const QRegularExpression row(QStringLiteral("<ROW ([^>]*)/>"));
        auto value = [](const QString& attrs, const char* name) {
            const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QLatin1String(name)));
            return re.match(attrs).captured(1);
        };
        QString rows;
        for (const AuthorityFile& f : r.files) {
            auto it = row.globalMatch(fromGbk(f.content));
            while (it.hasNext()) {
                const QString attrs = it.next().captured(1);
                const double fee = qRound(value(attrs, "BCJSZE").toDouble() * 0.0005 * 10 * 100) / 100.0;
                rows += QStringLiteral("<ROW WYSBH=\"%1\" SBBH=\"%2\" JZRQ=\"%3\" ZSXM_DM=\"%4\" ZSPM_DM=\"%5\" SKSSQ_S=\"%6\" "
                                       "SKSSQ_Z=\"%7\" ZNJ=\"%8\" ZNTS=\"10\" JGZT=\"0\"/>")
                            .arg(value(attrs, "WYSBH"), value(attrs, "SBBH"),
                                QDate::currentDate().addDays(15).toString(QStringLiteral("yyyyMMdd")), value(attrs, "ZSXM_DM"),
                                value(attrs, "ZSPM_DM"), value(attrs, "SKSSQ_S"), value(attrs, "SKSSQ_Z"))
                            .arg(fee, 0, 'f', 2);
            }
        }
        return OneFileAnswer(QStringLiteral("ZNJ.xml"),
                             QStringLiteral("<DZSBB><ZNJ><BTXX WJLX=\"34\"/><ZNJMX>%1</ZNJMX></ZNJ></DZSBB>").arg(rows));
    });
    server.setHandler(6021, [](const ReceivedRequest& r) {
        // The list of the request's own ROWS (type, time, digest): every document is current.
        static const QRegularExpression rows(QStringLiteral("<ROWS [^>]*/>"));
        QString list;
        for (const AuthorityFile& f : r.files) {
            auto it = rows.globalMatch(fromGbk(f.content));
            while (it.hasNext()) list += it.next().captured(0);
        }
        return OneFileAnswer(QStringLiteral("ywgzfk.xml"),
                             QStringLiteral("<DZSBB><QQGXLBXX><RECORD>%1</RECORD></QQGXLBXX></DZSBB>").arg(list));
    });
    server.setHandler(6027, [](const ReceivedRequest&) {
        Answer a;
        a.kind = AnswerKind::Code;
        a.code = 7001;
        return a;
    });
    if (!server.start(port)) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QTextStream(stdout) << "simulated authority on " << server.url() << "\n" << Qt::flush;
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    const int rc = app.exec();
    server.stop();
    return rc;
}
