#include "Rembow.h"

#include "ScriptedAnswers.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QMap>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>

int TReportData::FieldIndex(const QString& name) const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {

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
    static const QRegularExpression compact(QStringLiteral("^[0-9A-Za-z.,:%+@_\\-/]{1,40}$"));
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

// ---- The template, read and filled ---------------------------------------------------------

struct Column {
    QString field, caption, format;
    int share = 10;          // the template's width: its part of the room left over
    bool sum = false;
    bool right = false;      // amounts and rates stand right-aligned
    bool breakable = false;  // some text of it may wrap (not numbers, dates, codes)
    double natural = 0;      // the widest text of the column at the report's font
    double caption2 = 0;     // the caption's widest half, when it takes two lines
};

struct Report {
    QString title;
    QStringList headers, footers;
    bool portrait = false;
    double points = 9;       // the report's font
    QList<Column> columns;
    QList<QStringList> cells;   // the rows as printed, column by column
    QStringList total;          // the total line ("合计" and the sums), empty when no column sums
};

bool readTemplate(const QString& templateFile, const TReportData& data, const QStringList& params, Report& r,
                  QString& message)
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
    auto text = [&](const pugi::xml_node& n, const char* attr) {
        return fill(QString::fromUtf8(n.attribute(attr).as_string()), values);
    };
    r.title = text(root, "title");
    r.portrait = QString::fromUtf8(root.attribute("orientation").as_string()) == QLatin1String("portrait");
    r.points = std::clamp(root.attribute("fontsize").as_double(9), 5.0, 20.0);
    for (pugi::xml_node h = root.child("HEADER"); h; h = h.next_sibling("HEADER")) r.headers << text(h, "text");
    for (pugi::xml_node h = root.child("FOOTER"); h; h = h.next_sibling("FOOTER")) r.footers << text(h, "text");
    for (pugi::xml_node c = root.child("COLUMN"); c; c = c.next_sibling("COLUMN")) {
        Column col;
        col.field = QString::fromUtf8(c.attribute("field").as_string());
        col.caption = QString::fromUtf8(c.attribute("caption").as_string());
        col.format = QString::fromUtf8(c.attribute("format").as_string("text"));
        col.share = qMax(1, c.attribute("width").as_int(10));
        col.sum = c.attribute("sum").as_bool(false);
        col.right = col.format == QLatin1String("amount") || col.format == QLatin1String("rate");
        r.columns << col;
    }
    QList<int> index;
    for (const Column& c : r.columns) index << data.FieldIndex(c.field);
    QList<double> sums(r.columns.size(), 0.0);
    r.cells.reserve(data.Rows.size());
    for (const QStringList& row : data.Rows) {
        QStringList out;
        for (int i = 0; i < r.columns.size(); ++i) {
            const QString raw = index[i] >= 0 && index[i] < row.size() ? row[index[i]] : QString();
            if (r.columns[i].sum) sums[i] += raw.toDouble();
            out << cellText(raw, r.columns[i].format);
        }
        r.cells << out;
    }
    bool anySum = false;
    for (const Column& c : r.columns) anySum = anySum || c.sum;
    if (anySum) {
        for (int i = 0; i < r.columns.size(); ++i)
            r.total << (r.columns[i].sum ? amountText(sums[i]) : i == 0 ? QStringLiteral("合计") : QString());
    }
    return true;
}

// ---- Layout on a page ------------------------------------------------------------------------
//
// Every column is as wide as its widest text at the report's font, its caption taking two lines
// where that saves room; the room left over goes to the columns by the template's widths. Where
// the columns need more than the page's width, the font shrinks (not below kSmallest points);
// only then do the texts that may wrap (names, not numbers, dates or codes) take more lines, and
// where even that is not enough the font shrinks further, so that no number is ever cut. A row
// is never broken over two pages, and every page repeats the heading: title, header lines and
// the columns' captions.

constexpr double kSmallest = 7;   // points: below it only where a number would be cut
constexpr double kTiniest = 4;

struct Layout {
    double scale = 1;              // of the report's font
    QFont font, bold, titleFont;
    double pad = 0, vpad = 0, line = 0, pen = 0;
    QList<double> widths;          // per column, in device pixels
    double tableWidth = 0;
};

QFont reportFont(double points)
{
    QFont f = QApplication::font();
    f.setPointSizeF(points);
    return f;
}

// Where a caption breaks into two even lines, and the width of the wider one.
int evenCut(const QFontMetricsF& fm, const QString& caption, double& widest)
{
    int best = 0;
    widest = fm.horizontalAdvance(caption);
    for (int cut = 1; cut < caption.size(); ++cut) {
        const double w = std::max(fm.horizontalAdvance(caption.left(cut)), fm.horizontalAdvance(caption.mid(cut)));
        if (w < widest) {
            widest = w;
            best = cut;
        }
    }
    return best;
}

// A caption as it is printed in a column of that inner width: on one line where it fits, else
// broken into two even halves ("所得起始" over "日期"), else left to wrap.
QString captionText(const QFontMetricsF& fm, const QString& caption, double width)
{
    if (fm.horizontalAdvance(caption) <= width) return caption;
    double widest = 0;
    const int cut = evenCut(fm, caption, widest);
    return cut > 0 && widest <= width ? caption.left(cut) + QLatin1Char('\n') + caption.mid(cut) : caption;
}

void measure(Report& r, QPaintDevice* device)
{
    const QFontMetricsF fm(reportFont(r.points), device);
    QFont boldFont = reportFont(r.points);
    boldFont.setBold(true);
    const QFontMetricsF bm(boldFont, device);
    for (int c = 0; c < r.columns.size(); ++c) {
        Column& col = r.columns[c];
        double widest = 0;
        bool anyBreakable = false;
        for (const QStringList& row : r.cells) {
            const QString& t = row.at(c);
            if (t.isEmpty()) continue;
            widest = std::max(widest, fm.horizontalAdvance(t));
            anyBreakable = anyBreakable || (!col.right && !unbreakable(t));
        }
        if (!r.total.isEmpty()) widest = std::max(widest, bm.horizontalAdvance(r.total.at(c)));   // printed bold
        col.natural = widest;
        col.breakable = anyBreakable;
        evenCut(bm, col.caption, col.caption2);
    }
}

// The font at `scale` of the report's, and the columns' widths there: each column's text (or
// its caption on two lines); where they exceed the page, the wrapping columns give up their room
// as far as their captions (two lines) and four characters allow.
constexpr double kRoom = 1.01;   // a hair of room for the hinting of smaller sizes

Layout widthsAt(const Report& r, QPaintDevice* device, double pageWidth, double scale, double& total)
{
    Layout L;
    const double mm = device->logicalDpiX() / 25.4;
    L.pen = std::max(1.0, 0.15 * mm);
    L.pad = 0.8 * mm;   // the padding does not shrink with the font
    L.vpad = 0.6 * mm;
    L.scale = scale;
    const double points = r.points * scale;
    L.font = reportFont(points);
    L.bold = L.font;
    L.bold.setBold(true);
    L.titleFont = reportFont(points + 5);
    L.titleFont.setBold(true);
    const QFontMetricsF fm(L.font, device);
    L.line = fm.height();
    total = 0;
    for (const Column& c : r.columns) {
        const double w = std::max(c.natural, c.caption2) * kRoom * scale + 2 * L.pad;
        L.widths << w;
        total += w;
    }
    if (total > pageWidth) {
        const double four = fm.horizontalAdvance(QStringLiteral("四个汉字"));
        double over = total - pageWidth, shrinkable = 0;
        QList<double> floor;
        for (int i = 0; i < r.columns.size(); ++i) {
            const Column& c = r.columns[i];
            floor << std::max(c.caption2 * kRoom * scale, four) + 2 * L.pad;
            if (c.breakable && L.widths[i] > floor[i]) shrinkable += L.widths[i] - floor[i];
        }
        if (shrinkable > 0) {
            const double part = std::min(1.0, over / shrinkable);
            for (int i = 0; i < r.columns.size(); ++i)
                if (r.columns[i].breakable && L.widths[i] > floor[i]) {
                    const double give = (L.widths[i] - floor[i]) * part;
                    L.widths[i] -= give;
                    total -= give;
                }
        }
    }
    return L;
}

Layout layOut(const Report& r, QPaintDevice* device, double pageWidth)
{
    const double pads = 2 * 0.8 * device->logicalDpiX() / 25.4 * r.columns.size();
    double texts = 0;
    for (const Column& c : r.columns) texts += std::max(c.natural, c.caption2) * kRoom;
    double scale = 1;
    if (texts + pads > pageWidth && texts > 0)
        scale = std::clamp((pageWidth - pads) / texts, std::min(1.0, kSmallest / r.points), 1.0);
    double total = 0;
    Layout L = widthsAt(r, device, pageWidth, scale, total);
    if (total > pageWidth * 1.001) {
        // Numbers and codes never wrap: rather than cut one, the font shrinks further until the
        // columns that cannot wrap (and the least of the others) fit.
        const double four = QFontMetricsF(reportFont(r.points), device).horizontalAdvance(QStringLiteral("四个汉字"));
        double fixed = 0;
        for (const Column& c : r.columns)
            fixed += c.breakable ? std::max(c.caption2 * kRoom, four) : std::max(c.natural, c.caption2) * kRoom;
        if (fixed > 0 && pageWidth > pads) {
            scale = std::clamp((pageWidth - pads) / fixed, std::min(scale, kTiniest / r.points), scale);
            L = widthsAt(r, device, pageWidth, scale, total);
        }
    }
    if (total < pageWidth && !r.columns.isEmpty()) {
        // the room left over, by the template's widths
        int shares = 0;
        for (const Column& c : r.columns) shares += c.share;
        const double extra = pageWidth - total;
        for (int i = 0; i < r.columns.size(); ++i) L.widths[i] += extra * r.columns[i].share / shares;
        total = pageWidth;
    }
    L.tableWidth = total;
    return L;
}

// The height a text takes in a cell of that inner width (wrapping where it may).
double textHeight(const QFontMetricsF& fm, const QString& text, double width, bool wrap)
{
    if (!wrap || text.isEmpty() || fm.horizontalAdvance(text) <= width) return fm.height();
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return std::max(fm.height(), r.height());
}

double paragraphHeight(const QFontMetricsF& fm, const QString& text, double width)
{
    if (text.isEmpty()) return fm.height();
    return fm.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text).height();
}

struct Page {
    int first = 0, last = -1;   // rows [first, last]
    bool total = false;
    int footersFrom = -1, footersTo = -1;   // footer paragraphs [from, to)
    bool captions = true;
};

class Renderer {
public:
    Renderer(Report& r, QPrinter* printer) : r_(r), printer_(printer)
    {
        const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
        width_ = page.width();
        height_ = page.height();
        measure(r_, printer);
        L_ = layOut(r_, printer, width_);
        const QFontMetricsF fm(L_.font, printer), bm(L_.bold, printer), tm(L_.titleFont, printer);
        // the heading of every page
        heading_ = paragraphHeight(tm, r_.title, width_) + L_.line * 0.6;
        for (const QString& h : r_.headers) heading_ += paragraphHeight(fm, h, width_);
        heading_ += L_.line * 0.4;
        int lines = 1;
        for (int i = 0; i < r_.columns.size(); ++i) {
            const double inner = L_.widths[i] - 2 * L_.pad;
            const QString caption = captionText(bm, r_.columns[i].caption, inner);
            const double h = bm.boundingRect(QRectF(0, 0, inner, 1e9), Qt::TextWordWrap | Qt::TextWrapAnywhere, caption).height();
            lines = std::max(lines, int(std::ceil(h / bm.height() - 0.01)));
        }
        captionRow_ = lines * bm.height() + 2 * L_.vpad;
        pageFoot_ = L_.line * 1.6;
        for (const QStringList& row : r_.cells) rowHeights_ << rowHeight(fm, row);
        totalHeight_ = r_.total.isEmpty() ? 0 : rowHeight(fm, r_.total);
        for (const QString& f : r_.footers) footerHeights_ << paragraphHeight(fm, f, width_) + L_.line * 0.3;
        paginate();
    }

    int PageCount() const { return int(pages_.size()); }

    void Paint()
    {
        QPainter p(printer_);
        for (int i = 0; i < pages_.size(); ++i) {
            if (i > 0) printer_->newPage();
            paintPage(p, i);
        }
        p.end();
    }

private:
    double rowHeight(const QFontMetricsF& fm, const QStringList& row) const
    {
        double h = fm.height();
        for (int i = 0; i < r_.columns.size(); ++i)
            if (r_.columns[i].breakable)
                h = std::max(h, textHeight(fm, row.at(i), L_.widths[i] - 2 * L_.pad, true));
        return h + 2 * L_.vpad;
    }

    void paginate()
    {
        const double body = height_ - heading_ - pageFoot_;
        const int rows = int(rowHeights_.size());
        int next = 0;
        bool totalDone = r_.total.isEmpty();
        int footer = 0;
        const int footers = int(footerHeights_.size());
        do {
            Page pg;
            pg.first = next;
            double y = captionRow_;
            while (next < rows && (y + rowHeights_[next] <= body || next == pg.first)) {
                y += rowHeights_[next];
                ++next;
            }
            pg.last = next - 1;
            if (next == rows && !totalDone && (y + totalHeight_ <= body || pg.last < pg.first)) {
                pg.total = true;
                totalDone = true;
                y += totalHeight_;
            }
            pg.captions = pg.last >= pg.first || pg.total || (rows == 0 && pages_.isEmpty());
            if (!pg.captions) y = 0;
            if (next == rows && totalDone) {
                y += L_.line * 0.5;
                pg.footersFrom = footer;
                while (footer < footers && (y + footerHeights_[footer] <= body || (footer == pg.footersFrom && !pg.captions))) {
                    y += footerHeights_[footer];
                    ++footer;
                }
                pg.footersTo = footer;
            }
            pages_ << pg;
        } while (next < rows || !totalDone || footer < footerHeights_.size());
    }

    void paintRow(QPainter& p, double y, double h, const QStringList& cells, bool bold) const
    {
        p.setFont(bold ? L_.bold : L_.font);
        double x = 0;
        for (int i = 0; i < r_.columns.size(); ++i) {
            const QRectF cell(x, y, L_.widths[i], h);
            p.drawRect(cell);
            const QRectF inner = cell.adjusted(L_.pad, L_.vpad, -L_.pad, -L_.vpad);
            int flags = Qt::AlignVCenter;
            flags |= r_.columns[i].right ? Qt::AlignRight : Qt::AlignLeft;
            if (r_.columns[i].breakable) flags |= Qt::TextWordWrap | Qt::TextWrapAnywhere;
            p.drawText(inner, flags, cells.at(i));
            x += L_.widths[i];
        }
    }

    void paintPage(QPainter& p, int index) const
    {
        const Page& pg = pages_.at(index);
        p.setPen(QPen(Qt::black, L_.pen));
        p.setBrush(Qt::NoBrush);
        double y = 0;
        const QFontMetricsF fm(L_.font, printer_), tm(L_.titleFont, printer_);
        p.setFont(L_.titleFont);
        const double th = paragraphHeight(tm, r_.title, width_);
        p.drawText(QRectF(0, y, width_, th), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, r_.title);
        y += th + L_.line * 0.6;
        p.setFont(L_.font);
        for (const QString& h : r_.headers) {
            const double hh = paragraphHeight(fm, h, width_);
            p.drawText(QRectF(0, y, width_, hh), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, h);
            y += hh;
        }
        y += L_.line * 0.4;
        if (pg.captions) {
            p.setFont(L_.bold);
            const QFontMetricsF bm(L_.bold, printer_);
            double x = 0;
            for (int i = 0; i < r_.columns.size(); ++i) {
                const QRectF cell(x, y, L_.widths[i], captionRow_);
                p.drawRect(cell);
                const QRectF inner = cell.adjusted(L_.pad, L_.vpad, -L_.pad, -L_.vpad);
                p.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                           captionText(bm, r_.columns[i].caption, inner.width()));
                x += L_.widths[i];
            }
            y += captionRow_;
            for (int row = pg.first; row <= pg.last; ++row) {
                paintRow(p, y, rowHeights_[row], r_.cells.at(row), false);
                y += rowHeights_[row];
            }
            if (pg.total) {
                paintRow(p, y, totalHeight_, r_.total, true);
                y += totalHeight_;
            }
        }
        if (pg.footersFrom >= 0) {
            p.setFont(L_.font);
            y += L_.line * 0.5;
            for (int f = pg.footersFrom; f < pg.footersTo; ++f) {
                p.drawText(QRectF(0, y, width_, footerHeights_[f]), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                           r_.footers.at(f));
                y += footerHeights_[f];
            }
        }
        if (pages_.size() > 1) {
            p.setFont(L_.font);
            p.drawText(QRectF(0, height_ - L_.line * 1.2, width_, L_.line * 1.2), Qt::AlignHCenter | Qt::AlignBottom,
                       QStringLiteral("第 %1 页，共 %2 页").arg(index + 1).arg(pages_.size()));
        }
    }

    Report& r_;
    QPrinter* printer_;
    double width_ = 0, height_ = 0;
    Layout L_;
    double heading_ = 0, captionRow_ = 0, pageFoot_ = 0, totalHeight_ = 0;
    QList<double> rowHeights_, footerHeights_;
    QList<Page> pages_;
};

void setupPrinter(QPrinter& printer, bool landscape)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

// Portrait where the template asks for it and its columns fit the portrait page's width at the
// report's font; landscape otherwise.
bool wantsLandscape(Report& r, QPrinter& printer)
{
    if (!r.portrait) return true;
    setupPrinter(printer, false);
    measure(r, &printer);
    const double width = printer.pageLayout().paintRectPixels(printer.resolution()).width();
    return layOut(r, &printer, width).scale < 1;
}

int render(Report& r, QPrinter* printer)
{
    Renderer doc(r, printer);
    doc.Paint();
    return doc.PageCount();
}

}  // namespace

bool PrintReportToPdf(const QString& templateFile, const TReportData& data, const QStringList& params,
                      const QString& pdfFile, QString& message)
{
    Report r;
    if (!readTemplate(templateFile, data, params, r, message)) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfFile);
    setupPrinter(printer, wantsLandscape(r, printer));
    render(r, &printer);
    if (!QFile::exists(pdfFile)) {
        message = kReportComponentError;
        return false;
    }
    return true;
}

bool CheckPrinter(const QString& templateFile, QString& message)
{
    Report r;
    return readTemplate(templateFile, TReportData(), {}, r, message);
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
    Report r;
    if (!readTemplate(templateFile, data, params, r, message)) return false;
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer, wantsLandscape(r, printer));
    if (silent) {
        render(r, &printer);
        return true;
    }
    if (preview) {
        QPrintPreviewDialog dlg(&printer);
        dlg.setWindowTitle(QStringLiteral("打印预览"));
        // the page the operator sets in the preview (size, orientation) is laid out anew
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&r](QPrinter* p) { render(r, p); });
        dlg.resize(1200, 740);
        dlg.exec();
        return true;
    }
    QPrintDialog dlg(&printer);
    if (dlg.exec() != QDialog::Accepted) {
        message = QStringLiteral("打印已取消。");
        return false;
    }
    render(r, &printer);
    return true;
}
