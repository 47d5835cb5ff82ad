#pragma once
// The withholding tax receipt as an HTML page: six fixed pieces whose placeholders take the
// receipt's values. The page carries no script and loads nothing: it is shown by the rich-text
// renderer and the same pieces lay out each printed sheet.
//
// Values from the database are HTML-escaped by the callers of the piece builders (EscapeHtml);
// fixed markup such as "&nbsp;" goes in as it stands. All placeholders of a piece are replaced in
// one pass, so a value that happens to hold a placeholder's name stays as it is.
#include "drosk_export.h"
#include <QList>
#include <QPair>
#include <QString>

using THtmlMarks = QList<QPair<QString, QString>>;

// The text with every placeholder (case-sensitive) replaced by its value in a single pass; where
// two placeholders start at one place the longer one wins ("htmlnsrzzhm" before "htmlnsrzz").
DROSK_EXPORT QString ReplaceHtmlMarks(const QString& text, const THtmlMarks& marks);
DROSK_EXPORT QString ReplaceHtmlMark(const QString& text, const QString& mark, const QString& value);
// "<", ">", "&" and quotes escaped; an empty value gives an empty text.
DROSK_EXPORT QString EscapeHtml(const QString& value);
// Writes the text as GBK, the page's declared charset; false on any file error.
bool SaveHtmlFile(const QString& file, const QString& text);

// `overlay`: the form's own lines and labels left out, for printing on pre-printed forms.
QString GetHtmlHead();
QString GetHtmlTitle(const QString& fillDate, const QString& taxOffice, bool overlay = false);
QString GetHtmlParties(const QString& agentCode, const QString& agentName, const QString& agentAddress,
                       const QString& regType, const QString& period, const QString& address, const QString& name,
                       const QString& idNumber, bool overlay = false);
QString GetHtmlItemHead(bool overlay = false);
QString GetHtmlItemLine(const QString& taxKind, const QString& itemName, const QString& quantity,
                        const QString& amount, const QString& rate, const QString& deduction, const QString& paid);
QString GetHtmlFoot(const QString& totalInCapitals, const QString& pages, bool overlay = false);
