/*
 * Asks the user for a file to open or to save, in a Qt dialog whose list reads in Chinese. The
 * choosers first ask ScriptedAnswers, and only without an answer do they run the dialog functions.
 * Those create the dialog, set its mode and let PrepareFileDialog install the filters and the list
 * model before it is shown. The filter text is split in one place, filterEntries, so an entry's
 * number means the same to the preselection and to the dialog.
 */
#include "f_FileDialog.h"

#include "ScriptedAnswers.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>

namespace {

// The dialog's list as the clerk reads it: the columns, sizes, kinds and dates in Chinese (Qt
// writes them in the machine's language, which Qt's translations do not reach).
class TChineseFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const captions[] = {"名称", "大小", "类型", "修改日期"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromUtf8(captions[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        // The name column and the other roles, such as icons, go through unchanged; so does
        // everything when the source is not a file system model.
        if (!files || !index.isValid() || role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy, while fileInfo expects one of the source model, hence
        // the mapping.
        const QFileInfo fi = files->fileInfo(mapToSource(index));
        switch (index.column()) {
        case 1: return fi.isDir() ? QString() : SizeText(fi.size());
        case 2: return KindText(fi);
        default: return fi.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        }
    }

    // Divides by 1024 until the value fits its unit, with one decimal below 10: 1000 bytes stay in
    // bytes, 1536 gives "1.5 KB" and 10240 gives "10 KB". Sizes beyond TB stay in TB.
    static QString SizeText(qint64 bytes)
    {
        const QLocale zh(QLocale::Chinese, QLocale::China);
        if (bytes < 1024) return QStringLiteral("%1 字节").arg(bytes);
        static const char* const units[] = {"KB", "MB", "GB", "TB"};
        double v = double(bytes);
        // Starts one before "KB". Sizes under 1024 have already returned, so the loop runs at
        // least once and the index is valid.
        int unit = -1;
        while (v >= 1024 && unit < 3) {
            v /= 1024;
            ++unit;
        }
        return zh.toString(v, 'f', v < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[unit]);
    }

    // A root is a folder too, so it is told apart inside the folder case. Only the part after the
    // last dot counts: "a.tar.gz" reads as "gz 文件".
    static QString KindText(const QFileInfo& fi)
    {
        if (fi.isDir()) return fi.isRoot() ? QStringLiteral("驱动器") : QStringLiteral("文件夹");
        const QString suffix = fi.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix + QStringLiteral(" 文件");
    }
};

struct TFilterEntry {
    QString description;
    QStringList patterns;
};

// Takes the fields in pairs of description and patterns. A last field without a partner is
// dropped, and an empty filter gives no entries.
QList<TFilterEntry> filterEntries(const QString& filter)
{
    const QStringList fields = filter.split(QLatin1Char('|'));
    QList<TFilterEntry> out;
    for (int i = 0; i + 1 < fields.size(); i += 2)
        out << TFilterEntry{fields[i].trimmed(), fields[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)};
    return out;
}

}  // namespace

QString ToQtFileFilter(const QString& filter)
{
    // Matches a closing bracket group only if it contains a star, so a plain remark in brackets
    // stays in the description.
    static const QRegularExpression ownPatterns(QStringLiteral("\\s*\\([^()]*\\*[^()]*\\)\\s*$"));
    QStringList out;
    for (TFilterEntry e : filterEntries(filter)) {
        e.description.remove(ownPatterns);
        out << e.description + QStringLiteral(" (") + e.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

// Compares whole patterns, ignoring case, so "*.xlsm" does not count. "文本|*.txt|表格|*.xls" gives 1;
// a filter without workbooks, or an empty one, gives 0.
int PreferredFilterIndex(const QString& filter)
{
    const QList<TFilterEntry> entries = filterEntries(filter);
    for (int i = 0; i < entries.size(); ++i)
        for (const QString& p : entries[i].patterns)
            if (p.trimmed().compare(QLatin1String("*.xls"), Qt::CaseInsensitive) == 0
                || p.trimmed().compare(QLatin1String("*.xlsx"), Qt::CaseInsensitive) == 0)
                return i;
    return 0;
}

void PrepareFileDialog(QFileDialog& dlg, const QString& filter, int selected)
{
    dlg.setObjectName(QStringLiteral("dlgFile"));
    // Must come before the proxy model and the search for the tree view: a native dialog uses
    // neither.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the parent and deletes the model. It also sets its own file system model as
    // the source, which data() looks for.
    dlg.setProxyModel(new TChineseFileList(&dlg));
    // room for the list's columns: every date and kind is read whole
    dlg.resize(std::max(dlg.width(), 820), std::max(dlg.height(), 480));
    // Widths are measured from long sample texts in the view's own font, so they follow the font
    // in use. The name column is left alone.
    if (auto* view = dlg.findChild<QTreeView*>()) {
        const QFontMetrics fm(view->font());
        const int margin = 3 * fm.averageCharWidth() + 8;
        view->header()->resizeSection(1, fm.horizontalAdvance(QStringLiteral("1,023 KB")) + margin);
        view->header()->resizeSection(2, fm.horizontalAdvance(QStringLiteral("xlsx 文件")) + margin);
        view->header()->resizeSection(3, fm.horizontalAdvance(QStringLiteral("2026-12-31 23:59")) + margin);
    }
    const QStringList filters = ToQtFileFilter(filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // A number outside the list falls back to the first entry.
        dlg.selectNameFilter(filters.value(selected, filters.first()));
    }
}

QString RunOpenFileDialog(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    QFileDialog dlg(parent, title, folder);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    PrepareFileDialog(dlg, filter, PreferredFilterIndex(filter));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
}

// Returns the chosen path, or an empty string on cancel.
QString RunSaveFileDialog(QWidget* parent, const QString& title, const QString& filter, const QString& folder,
                          const QString& proposed, int* filterIndex)
{
    // Set before the dialog runs, so a cancel leaves the caller with 1 and not an undefined
    // number.
    if (filterIndex) *filterIndex = 1;
    QFileDialog dlg(parent, title, folder);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    PrepareFileDialog(dlg, filter, 0);
    if (!proposed.isEmpty()) dlg.selectFile(proposed);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    // The position counts from 0 and the result from 1, so the second entry gives 2. A filter that
    // is not found gives -1 + 1 = 0, which is raised to 1.
    if (filterIndex) *filterIndex = std::max(1, int(dlg.nameFilters().indexOf(dlg.selectedNameFilter())) + 1);
    return dlg.selectedFiles().first();
}

QString ChooseOpenFile(QWidget* parent, const QString& filter, const QString& folder, const QString& title)
{
    const QString asked = title.isEmpty() ? filter : title + QLatin1Char('\n') + filter;
    // An empty scripted answer is still an answer: it is returned as a cancel and no dialog opens.
    if (auto a = ScriptedAnswers::take(QStringLiteral("OpenFile"), asked)) return a->toString();
    return RunOpenFileDialog(parent, title, filter, folder);
}

// Works as ChooseOpenFile does under its own kind of question, but the filter entry chosen is not
// reported; callers that need it use RunSaveFileDialog.
QString ChooseSaveFile(QWidget* parent, const QString& filter, const QString& folder, const QString& title,
                       const QString& proposed)
{
    const QString asked = title.isEmpty() ? filter : title + QLatin1Char('\n') + filter;
    if (auto a = ScriptedAnswers::take(QStringLiteral("SaveFile"), asked)) return a->toString();
    return RunSaveFileDialog(parent, title, filter, folder, proposed);
}
