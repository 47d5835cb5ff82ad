/*
 * Reads and changes one key of settings text held in a string. Both functions split the text with
 * linesOf and recognise headers with isSectionLine. Read stops at the first matching entry, while
 * Write replaces or inserts one line and joins the rest again with CRLF, dropping blank lines at
 * the end. The input text is not changed, so an edit exists only in the string that Write returns.
 */
#include "f_IniText.h"

#include <QStringList>

namespace initext {

namespace {

bool isSectionLine(const QString& t, QString* name)
{
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        if (name)
            *name = t.mid(1, t.size() - 2).trimmed();
        return true;
    }
    return false;
}

QString unquote(QString v)
{
    v = v.trimmed();
    // The length test keeps a lone quote character from counting as both ends of a pair.
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                          || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}

QStringList linesOf(const QString& text)
{
    QString t = text;
    // CRLF goes first; replacing single CRs first would turn each CRLF into two line breaks and
    // add blank lines.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

}  // namespace

bool Read(const QString& text, const QString& section, const QString& key, QString& value)
{
    bool inSection = false;
    for (const QString& line : linesOf(text)) {
        const QString t = line.trimmed();
        QString name;
        if (isSectionLine(t, &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        const int eq = t.indexOf(QLatin1Char('='));
        // A line that starts with "=" has no key and is passed over.
        if (eq > 0 && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            value = unquote(t.mid(eq + 1));
            return true;
        }
    }
    return false;
}

QString Write(const QString& text, const QString& section, const QString& key, const QString& value)
{
    QStringList lines = linesOf(text);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    const QString entry = key + QLatin1Char('=') + value;
    int sectionStart = -1, sectionEnd = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines.at(i).trimmed();
        QString name;
        if (isSectionLine(t, &name)) {
            // Runs before the start is recorded, so the wanted header cannot close its own
            // section.
            if (sectionStart >= 0 && sectionEnd < 0)
                sectionEnd = i;
            if (sectionStart < 0 && name.compare(section, Qt::CaseInsensitive) == 0)
                sectionStart = i;
            continue;
        }
        if (sectionStart >= 0 && sectionEnd < 0 && !t.startsWith(QLatin1Char(';'))) {
            const int eq = t.indexOf(QLatin1Char('='));
            if (eq > 0 && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
            }
        }
    }
    if (sectionStart < 0) {
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        int at = sectionEnd < 0 ? int(lines.size()) : sectionEnd;
        // Steps back over blank lines so the entry joins the section's last line: for [A], x=1,
        // blank, [B] the index goes from 3 to 2.
        while (at - 1 > sectionStart && lines.at(at - 1).trimmed().isEmpty())
            --at;
        lines.insert(at, entry);
    }
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

}  // namespace initext
