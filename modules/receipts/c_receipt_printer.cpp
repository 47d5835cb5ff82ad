#include "c_receipt_printer.h"

#include "Rembow.h"
#include "ScriptedAnswers.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace {
constexpr double kLayoutDpi = 96.0;

// A PDF file that begins as one and ends with its end-of-file marker.
bool documentComplete(const QString& path)
{
    QFile f(path);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() < 16 || !f.open(QIODevice::ReadOnly)) return false;
    if (!f.read(5).startsWith("%PDF-")) return false;
    const qint64 tail = qMin<qint64>(info.size(), 1024);
    return f.seek(info.size() - tail) && f.read(tail).contains("%%EOF");
}
}

void DrawHtmlSheet(QPainter& painter, QPagedPaintDevice& device, const QString& html)
{
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    const double scale = device.logicalDpiX() / kLayoutDpi;
    const QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    doc.setPageSize(QSizeF(page.width() / scale, page.height() / scale));
    painter.save();
    painter.scale(scale, scale);
    doc.drawContents(&painter, QRectF(QPointF(0, 0), doc.pageSize()));
    painter.restore();
}

TReceiptPrinter::TReceiptPrinter() = default;

TReceiptPrinter::~TReceiptPrinter()
{
    End();
}

bool TReceiptPrinter::Begin(const QString& templateName, bool prompt, QString& message)
{
    End();
    message.clear();
    template_ = templateName;
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setPageSize(QPageSize(QPageSize::A4));
    printer_->setPageOrientation(QPageLayout::Portrait);
    printer_->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    if (auto a = ScriptedAnswers::take(QStringLiteral("PrintReport"), templateName)) {
        const QString pdf = a->toString();
        if (pdf.isEmpty()) {
            printer_.reset();
            message = kPrintCancelled;
            return false;
        }
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(pdf);
    } else if (prompt) {
        QPrintDialog dlg(printer_.get());
        if (dlg.exec() != QDialog::Accepted) {
            printer_.reset();
            message = kPrintCancelled;
            return false;
        }
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        printer_.reset();
        message = kReportComponentError;
        return false;
    }
    sheets_ = 0;
    return true;
}

bool TReceiptPrinter::Active() const
{
    return painter_ && painter_->isActive();
}

bool TReceiptPrinter::PrintSheet(const QString& html, QString& message)
{
    if (!Active()) {
        message = kReportComponentError;
        return false;
    }
    if (sheets_ > 0 && !printer_->newPage()) {
        message = kReportComponentError;
        return false;
    }
    DrawHtmlSheet(*painter_, *printer_, html);
    ++sheets_;
    return true;
}

bool TReceiptPrinter::End()
{
    bool ok = true;
    if (painter_) {
        if (painter_->isActive()) ok = painter_->end();
        painter_.reset();
    }
    if (printer_) {
        ok = ok && printer_->printerState() != QPrinter::Error;
        // A document written to a file is there whole: a full disk or a device that takes
        // nothing leaves no finished document.
        if (ok && printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty())
            ok = documentComplete(printer_->outputFileName());
        printer_.reset();
    }
    return ok;
}
