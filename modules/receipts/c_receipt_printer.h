#pragma once
// One print job of receipt sheets: each sheet is an HTML page laid out by the rich-text renderer
// on a page of its own. The job asks for the printer once (or goes to the default printer
// without asking); every later sheet goes to the same document.
//
// Tests answer the printer prompt through ScriptedAnswers, kind "PrintReport" with the report
// template's name as text (as the report package's own prints are answered): the answer is the
// PDF file to write, an empty answer cancels.
#include <QString>
#include <memory>

class QPainter;
class QPrinter;

// The message of a print the operator cancelled.
const QString kPrintCancelled = QStringLiteral("@cancel@");

class TReceiptPrinter {
public:
    TReceiptPrinter();
    ~TReceiptPrinter();
    TReceiptPrinter(const TReceiptPrinter&) = delete;
    TReceiptPrinter& operator=(const TReceiptPrinter&) = delete;

    // Opens the job. `templateName` names the form (the scripted answer's text); `prompt` shows the
    // printer dialog. False with the message (kPrintCancelled when the operator cancelled).
    bool Begin(const QString& templateName, bool prompt, QString& message);
    bool Active() const;
    // Lays the page out on a sheet of its own. False with the message when the job is not open.
    bool PrintSheet(const QString& html, QString& message);
    // Ends the job (the document is written out); false when the printer reported an error.
    bool End();
    int SheetCount() const { return sheets_; }
    QString TemplateName() const { return template_; }

private:
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QString template_;
    int sheets_ = 0;
};

// Lays one HTML page onto the painter's current page of `device` (96 dots to the inch of layout
// scaled to the device's resolution). Shared by the print job and the bare rendering of the
// benchmark.
class QPagedPaintDevice;
void DrawHtmlSheet(QPainter& painter, QPagedPaintDevice& device, const QString& html);
