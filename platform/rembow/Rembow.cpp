#include "Rembow.h"

#include "ScriptedAnswers.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QLocale>
#include <QMap>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <pugixml.hpp>

int TReportData::FieldIndex(const QString& name) const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {

struct Column {
    QString field, caption, format;
    int width = 10;
    bool sum = false;
};

QString fill(QString text, const QMap<QString, QString>& params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value(), Qt::CaseInsensitive);
    return text;
}

QString amountText(double v)
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions);   // with thousands separators
    return c.toString(v, 'f', 2);
}

// Texts that read wrong when broken over lines: numbers, dates, codes (ID numbers).
bool unbreakable(const QString& text)
{
    static const QRegularExpression compact(QStringLiteral("^[0-9A-Za-z.,:%+\\-/]{1,24}$"));
    return compact.match(text.trimmed()).hasMatch();
}

QString cellText(const QString& raw, const QString& format)
{
    if (format == QLatin1String("amount")) {
        bool ok = false;
        const double v = raw.toDouble(&ok);
        return ok ? amountText(v) : raw;
    }
    if (format == QLatin1String("rate")) {
        bool ok = false;
        double v = raw.toDouble(&ok);
        if (!ok) return raw;
        if (v < 1) v *= 100;
        return QString::number(v, 'g', 6) + QLatin1Char('%');
    }
    return raw;
}

}  // namespace

bool BuildReportDocument(const QString& templateFile, const TReportData& data, const QStringList& params,
                         QTextDocument& doc, bool& landscape, QString& message)
{
    QFile f(templateFile);
    if (!f.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("报表模板文件不存在或不能读取：") + templateFile;
        return false;
    }
    const QByteArray bytes = f.readAll();
    pugi::xml_document xml;
    if (!xml.load_buffer(bytes.constData(), size_t(bytes.size()))) {
        message = QStringLiteral("报表模板文件格式错误：") + templateFile;
        return false;
    }
    const pugi::xml_node root = xml.child("REPORT");
    if (!root) {
        message = QStringLiteral("报表模板文件格式错误：") + templateFile;
        return false;
    }
    QMap<QString, QString> values;
    values.insert(QStringLiteral("today"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    for (const QString& p : params) {
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq > 0) values.insert(p.left(eq).trimmed(), p.mid(eq + 1));
    }
    landscape = QString::fromUtf8(root.attribute("orientation").as_string()) != QLatin1String("portrait");
    QList<Column> cols;
    int totalWidth = 0;
    for (pugi::xml_node c = root.child("COLUMN"); c; c = c.next_sibling("COLUMN")) {
        Column col;
        col.field = QString::fromUtf8(c.attribute("field").as_string());
        col.caption = QString::fromUtf8(c.attribute("caption").as_string());
        col.format = QString::fromUtf8(c.attribute("format").as_string("text"));
        col.width = qMax(1, c.attribute("width").as_int(10));
        col.sum = c.attribute("sum").as_bool(false);
        totalWidth += col.width;
        cols << col;
    }
    auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
    QString html = QStringLiteral("<html><body style=\"font-size:8pt\">");
    html += QStringLiteral("<h3 align=\"center\">") + esc(fill(QString::fromUtf8(root.attribute("title").as_string()), values)) +
            QStringLiteral("</h3>");
    for (pugi::xml_node h = root.child("HEADER"); h; h = h.next_sibling("HEADER"))
        html += QStringLiteral("<p>") + esc(fill(QString::fromUtf8(h.attribute("text").as_string()), values)) +
                QStringLiteral("</p>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><thead><tr>");
    // The template's widths share the page among the columns; a number or a date never
    // breaks inside its cell (its column takes the room it needs, the captions wrap).
    for (const Column& c : cols)
        html += QStringLiteral("<th width=\"%1%\">").arg(totalWidth ? c.width * 100 / totalWidth : 10) + esc(c.caption) +
                QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>");
    QList<int> index;
    for (const Column& c : cols) index << data.FieldIndex(c.field);
    QList<double> sums(cols.size(), 0.0);
    for (const QStringList& row : data.Rows) {
        html += QStringLiteral("<tr>");
        for (int i = 0; i < cols.size(); ++i) {
            const QString raw = index[i] >= 0 && index[i] < row.size() ? row[index[i]] : QString();
            if (cols[i].sum) sums[i] += raw.toDouble();
            const bool right = cols[i].format == QLatin1String("amount") || cols[i].format == QLatin1String("rate");
            const QString text = cellText(raw, cols[i].format);
            if (right)
                html += QStringLiteral("<td align=\"right\" nowrap style=\"white-space:nowrap\">");
            else
                html += unbreakable(text) ? QStringLiteral("<td nowrap style=\"white-space:nowrap\">") : QStringLiteral("<td>");
            html += esc(text) + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    bool anySum = false;
    for (const Column& c : cols) anySum = anySum || c.sum;
    if (anySum) {
        html += QStringLiteral("<tr>");
        for (int i = 0; i < cols.size(); ++i) {
            if (i == 0)
                html += QStringLiteral("<td>合计</td>");
            else if (cols[i].sum)
                html += QStringLiteral("<td align=\"right\" nowrap style=\"white-space:nowrap\">") + amountText(sums[i]) + QStringLiteral("</td>");
            else
                html += QStringLiteral("<td></td>");
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    for (pugi::xml_node h = root.child("FOOTER"); h; h = h.next_sibling("FOOTER"))
        html += QStringLiteral("<p>") + esc(fill(QString::fromUtf8(h.attribute("text").as_string()), values)) +
                QStringLiteral("</p>");
    html += QStringLiteral("</body></html>");
    doc.setHtml(html);
    return true;
}

namespace {
void setupPrinter(QPrinter& printer, bool landscape)
{
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}
}  // namespace

bool PrintReportToPdf(const QString& templateFile, const TReportData& data, const QStringList& params,
                      const QString& pdfFile, QString& message)
{
    QTextDocument doc;
    bool landscape = true;
    if (!BuildReportDocument(templateFile, data, params, doc, landscape, message)) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfFile);
    setupPrinter(printer, landscape);
    doc.print(&printer);
    if (!QFile::exists(pdfFile)) {
        message = kReportComponentError;
        return false;
    }
    return true;
}

bool CheckPrinter(const QString& templateFile, QString& message)
{
    QTextDocument doc;
    bool landscape = true;
    return BuildReportDocument(templateFile, TReportData(), {}, doc, landscape, message);
}

bool PrintReport(const QString& projectFile, const QString& templateFile, const QString& settingsFile, bool preview,
                 bool silent, intptr_t appHandle, const TReportData& data, const QStringList& params,
                 QString& message)
{
    (void)projectFile;
    (void)settingsFile;
    (void)appHandle;
    message.clear();
    if (auto a = ScriptedAnswers::take(QStringLiteral("PrintReport"), templateFile)) {
        const QString pdf = a->toString();
        if (pdf.isEmpty()) {
            message = QStringLiteral("打印已取消。");
            return false;
        }
        return PrintReportToPdf(templateFile, data, params, pdf, message);
    }
    QTextDocument doc;
    bool landscape = true;
    if (!BuildReportDocument(templateFile, data, params, doc, landscape, message)) return false;
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer, landscape);
    if (silent) {
        doc.print(&printer);
        return true;
    }
    if (preview) {
        QPrintPreviewDialog dlg(&printer);
        dlg.setWindowTitle(QStringLiteral("打印预览"));
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&doc](QPrinter* p) { doc.print(p); });
        dlg.resize(1200, 740);
        dlg.exec();
        return true;
    }
    QPrintDialog dlg(&printer);
    if (dlg.exec() != QDialog::Accepted) {
        message = QStringLiteral("打印已取消。");
        return false;
    }
    doc.print(&printer);
    return true;
}
