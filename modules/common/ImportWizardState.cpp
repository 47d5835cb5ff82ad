/*
 * Takes an import through two steps: choosing where the rows come from, then assigning file
 * columns to template items. In prompt mode SetKind and FillMonths prepare the options, and Ok
 * either accepts the choice or reads the file and calls PrepareMapping for the second step. In
 * mapping mode PrepareMapping reads the file itself. The lines read, the title flag and the column
 * list are shared state: layOutColumns rebuilds the column list from the data lines, so FileKind
 * must be set and the file read before it runs.
 */
#include "ImportWizardState.h"

#include "Dorneth.h"
#include "Fendry.h"
#include "ImportRunner.h"
#include "IncomeHelpers.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_Encoding.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// suffix() takes what follows the last dot: "pay.2009.XLS" gives "xls", and a name without a dot
// gives an empty text.
QString lowerExt(const QString& file) { return QFileInfo(file).suffix().toLower(); }

// XML is left out, so OkCaption answers "确定" for such a file and Ok accepts it without a column
// mapping.
bool goesToMapping(const QString& file)
{
    const QString ext = lowerExt(file);
    return ext == QLatin1String("txt") || ext == QLatin1String("xls") || ext == QLatin1String("xlsx");
}

}  // namespace

// ---- Source page -------------------------------------------------------------------------

void TImportWizardState::SetKind(const QString& kindTitle)
{
    TemplateKey = TDrGZSZ::GetTemplateByTitle(kindTitle);
    ShowNavigationTip = kindTitle == QStringLiteral("正常工资薪金收入明细表");
    if (kindTitle == QStringLiteral("全年一次性奖金收入明细表")) {
        EnteredMonthOffered = false;
        // EnteredMonth is the default choice, so it has to be replaced here or Ok would still act
        // on an option that is no longer offered.
        Choice = TImportSource::File;
        ZeroRowsText = QStringLiteral("生成零奖金记录，用户手工修改");
    }
}

bool TImportWizardState::QueryMonthDeclared(const QString& agent, const QString& month, bool& declared, QString& err)
{
    // Cleared first, so a failed query also leaves false here. Only the return value tells whether
    // the answer is known.
    declared = false;
    err.clear();
    TADOQuery q;
    QString msg;
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM SBZB WHERE kjywrbm=:agent AND sbyf=:month AND sbbz=1 AND sblx <> 2"),
                      q, true, TDBParams{{QStringLiteral("agent"), agent}, {QStringLiteral("month"), month}}, &msg)) {
        err = msg.isEmpty() ? DBLastError() : msg;
        return false;
    }
    declared = !q.Eof();
    return true;
}

bool TImportWizardState::FillMonths(const QString& agent, const QString& incomeMonth, const QStringList& selectable,
                                    const QStringList& entered, const QString& currentYM, QString& msg)
{
    msg.clear();
    TargetMonths = selectable;
    bool declared = false;
    QString err;
    const bool asked = QueryMonthDeclared(agent, incomeMonth, declared, err);
    if (!asked) {
        Error("Error", QStringLiteral("TImportWizardState: declaration state of %1 unknown: %2").arg(incomeMonth, err));
        msg = QStringLiteral("无法确定%1是否已申报，该月份暂不能选择：%2").arg(YMToChnText(incomeMonth), err);
    }
    if (declared || !asked) TargetMonths.removeAll(YMToChnText(incomeMonth));
    // Looked up after the removal above: when the current month has just been taken out, indexOf
    // gives -1 and the first remaining month is preselected, or none if the list is empty.
    const int cur = int(TargetMonths.indexOf(YMToChnText(currentYM)));
    TargetIndex = cur >= 0 ? cur : (TargetMonths.isEmpty() ? -1 : 0);

    QStringList e = entered;
    // The current month may be listed as "2009年01月" or as "200901", so both forms are removed.
    e.removeAll(YMToChnText(currentYM));
    e.removeAll(currentYM);
    EnteredMonths = QStringList{kChooseMonth} + e;
    // Index 0 is the prompt entry, which Ok rejects, so the first real month is preselected when
    // there is one.
    EnteredIndex = e.isEmpty() ? 0 : 1;
    return asked;
}

bool TImportWizardState::ChooseFile(const QString& file, QString& msg)
{
    msg.clear();
    // An empty name gives no message and keeps the earlier choice, unlike a missing file, which
    // empties it.
    if (file.isEmpty()) return false;
    if (!QFileInfo::exists(file)) {
        msg = GetErrMsgByCode(6300010, file);
        ChosenFile.clear();
        return false;
    }
    ChosenFile = file;
    return true;
}

bool TImportWizardState::CheckFile(const QString& file, QString& msg)
{
    msg.clear();
    if (file.isEmpty()) {
        msg = QStringLiteral("没有指定要导入的数据文件！");
        return false;
    }
    if (!QFileInfo::exists(file)) {
        msg = GetErrMsgByCode(6300010, file);
        return false;
    }
    const QString ext = lowerExt(file);
    if (ext != QLatin1String("txt") && ext != QLatin1String("xml") && ext != QLatin1String("xls") && ext != QLatin1String("xlsx")) {
        msg = GetFileErrMsg(6300011, file);
        return false;
    }
    return true;
}

// Ok compares this text to pick its branch, so a caption changed here must be changed there too.
QString TImportWizardState::OkCaption() const
{
    if (Step == TStep::Mapping) return QStringLiteral("导入");
    if (Choice == TImportSource::File && goesToMapping(ChosenFile)) return QStringLiteral("下一步");
    return QStringLiteral("确定");
}

TImportWizardState::TOkResult TImportWizardState::Ok(QString& msg)
{
    msg.clear();
    if (ModeName == kImportPromptMode) {
        if (TargetIndex < 0 || TargetIndex >= TargetMonths.size() || TargetMonths[TargetIndex].isEmpty()) {
            msg = GetErrMsgByCode(6300015);
            return TOkResult::Stay;
        }
        TargetYM = ChnTextToYM(TargetMonths[TargetIndex]);
    }
    const QString caption = OkCaption();
    if (caption == QStringLiteral("确定")) {
        switch (Choice) {
        case TImportSource::EnteredMonth:
            if (EnteredIndex <= 0 || EnteredIndex >= EnteredMonths.size()) {
                msg = GetErrMsgByCode(6300009);
                return TOkResult::Stay;
            }
            FileName = EnteredMonths[EnteredIndex];
            Source = QStringLiteral("1");
            return TOkResult::Accept;
        case TImportSource::File:
            if (!CheckFile(ChosenFile, msg)) return TOkResult::Stay;
            FileName = ChosenFile;
            Source = QStringLiteral("2");
            return TOkResult::Accept;
        case TImportSource::ZeroRows:
            Source = QStringLiteral("3");
            return TOkResult::Accept;
        case TImportSource::None:
            break;
        }
        return TOkResult::Stay;
    }
    if (caption == QStringLiteral("下一步")) {
        if (!CheckFile(ChosenFile, msg)) return TOkResult::Stay;
        const QString ext = lowerExt(ChosenFile);
        // FileKind selects the reader in ReadFile and the rule that PrepareMapping loads and
        // SaveMapping writes, so it is set before any of them runs.
        FileKind = ext == QLatin1String("xml") ? 0 : (ext == QLatin1String("txt") ? 2 : 1);
        FileName = ChosenFile;
        Source = QStringLiteral("2");
        // This comes before PrepareMapping, which counts the columns from the stored lines and
        // does not read the file itself in prompt mode.
        if (!ReadFile(ChosenFile, msg)) return TOkResult::Stay;
        if (!PrepareMapping(TemplateKey, ChosenFile, msg)) return TOkResult::Stay;
        Step = TStep::Mapping;
        return TOkResult::ShowMapping;
    }
    return SaveMapping(msg) ? TOkResult::Accept : TOkResult::Stay;
}

void TImportWizardState::Back() { Step = TStep::Source; }

// ---- Mapping page ------------------------------------------------------------------------

bool TImportWizardState::ReadFile(const QString& file, QString& msg)
{
    return FileKind == 1 ? ReadExcelPreview(file, msg) : CheckTextFile(file, msg);
}

bool TImportWizardState::CheckTextFile(const QString& file, QString& msg)
{
    msg.clear();
    // Emptied first and filled only at the end, so a failure leaves no lines of an earlier file
    // behind.
    TextLines.clear();
    if (!QFileInfo::exists(file)) {
        msg = GetErrMsgByCode(6300010, file);
        return false;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        msg = GetFileErrMsg(6300016, file);
        return false;
    }
    const QByteArray bytes = f.readAll();
    // NUL bytes are normal in UTF-16, where "A" takes the bytes 41 and 00. In other encodings they
    // show that the content is not plain text, and the file is refused with the same message as a
    // read error.
    if (f.error() != QFileDevice::NoError || (bytes.contains('\0') && !IsUtf16Text(bytes))) {
        msg = GetFileErrMsg(6300016, file);
        return false;
    }
    QStringList lines = TextFileLines(bytes);
    DeleteEmptyLines(&lines);
    if (lines.isEmpty()) {
        msg = GetFileErrMsg(6300014, file);
        return false;
    }
    TextLines = lines;
    return true;
}

bool TImportWizardState::ReadExcelPreview(const QString& file, QString& msg)
{
    msg.clear();
    ExcelPreview.clear();
    TWorkbookSheet sheet;
    TWorkbookReadOptions opt;
    // More rows are fetched than the preview keeps, which leaves room to skip blank ones: if the
    // first 10 rows are blank, rows 11 to 16 can still fill it.
    opt.maxRows = 50;
    if (!ReadImportWorkbook(file, sheet, msg, opt)) return false;
    ExcelRowCount = sheet.rowCount;
    for (const QStringList& r : sheet.rows) {
        // Six rows are one title line plus the five data lines that layOutColumns and PreviewRows
        // look at.
        if (ExcelPreview.size() >= 6) break;
        const bool blank = std::all_of(r.begin(), r.end(), [](const QString& c) { return c.trimmed().isEmpty(); });
        if (!blank) ExcelPreview << JoinTextFields(r);
    }
    if (ExcelPreview.isEmpty()) {
        msg = GetFileErrMsg(6300014, file);
        return false;
    }
    return true;
}

bool TImportWizardState::PrepareMapping(const QString& tmpl, const QString& file, QString& msg)
{
    msg.clear();
    TemplateKey = tmpl;
    FileName = file;
    Step = TStep::Mapping;
    if (FileKind == 1) Rule.LoadExcelRule(tmpl);
    else Rule.LoadTextRule(tmpl);
    hasTitleLine_ = Rule.HasTitleLine;
    ItemList = QStringList{kNotImported};
    for (const TDrItem& i : Rule.Items(tmpl)) ItemList << i.Caption;
    // Taken out before the saved rule is matched below, so a saved column with this caption
    // becomes kNotImported.
    if (!gbYyyshy && tmpl != QLatin1String("FGZXJ") && tmpl != QLatin1String("TSHYGZXJ"))
        ItemList.removeAll(QStringLiteral("费用扣除标准"));
    if (ModeName == kImportConfigMode && !ReadFile(file, msg)) {
        mapping_.clear();
        return false;
    }
    // A column takes the rule's entry at its place when that is an item of the list.
    const QStringList rule = Rule.Mapping.isEmpty() ? QStringList() : Rule.Mapping.split(QLatin1Char('|'));
    // A repeated item falls back to kNotImported, which keeps an item in one column. With only A
    // and B in the list, the rule "A|B|A|X" becomes A, B and two columns not imported.
    QStringList keep;
    for (const QString& item : rule) keep << (ItemList.contains(item) && !keep.contains(item) ? item : kNotImported);
    layOutColumns(keep);
    return true;
}

QStringList TImportWizardState::dataLines() const
{
    QStringList data = FileKind == 1 ? ExcelPreview : TextLines;
    if (hasTitleLine_ && !data.isEmpty()) data.removeFirst();
    return data;
}

QStringList TImportWizardState::TitleCaptions() const
{
    const QStringList& lines = FileKind == 1 ? ExcelPreview : TextLines;
    if (!hasTitleLine_ || lines.isEmpty()) return QStringList();
    QStringList captions;
    const QStringList cells = SplitTextFields(lines.first());
    for (int c = 0; c < ColumnCount(); ++c) captions << cells.value(c).trimmed();
    return captions;
}

// `keep` is taken by value because SetHasTitleLine passes mapping_ itself, which is cleared below;
// a reference would be empty by the time it is read.
void TImportWizardState::layOutColumns(QStringList keep)
{
    const QStringList data = dataLines();
    int cols = 0;
    // The widest of the first five data lines sets the count: lines of 3, 5 and 4 fields give 5
    // columns.
    for (int i = 0; i < std::min<int>(5, int(data.size())); ++i)
        cols = std::max<int>(cols, int(SplitTextFields(data[i]).size()));
    mapping_.clear();
    // Entries past the column count are dropped and new columns start unassigned: 3 kept entries
    // over 5 columns add two kNotImported.
    for (int c = 0; c < cols; ++c) mapping_ << keep.value(c, kNotImported);
}

void TImportWizardState::SetHasTitleLine(bool on)
{
    if (on == hasTitleLine_) return;
    hasTitleLine_ = on;
    layOutColumns(mapping_);
}

QList<QStringList> TImportWizardState::PreviewRows() const
{
    const QStringList data = dataLines();
    QList<QStringList> rows;
    // Five rows come back even for a shorter file, the rest filled with empty cells.
    for (int r = 0; r < 5; ++r) {
        const QStringList cells = r < data.size() ? SplitTextFields(data[r]) : QStringList();
        QStringList row;
        for (int c = 0; c < ColumnCount(); ++c) row << cells.value(c).trimmed();
        rows << row;
    }
    return rows;
}

QStringList TImportWizardState::ChoicesForColumn(int column) const
{
    // One item maps to one column only: each column offers what the others have not taken.
    QStringList choices = ItemList;
    const QString own = mapping_.value(column);
    // Several columns may hold kNotImported, so it stays on offer, as does the column's own item.
    for (int c = 0; c < mapping_.size(); ++c)
        if (c != column && mapping_[c] != kNotImported && mapping_[c] != own) choices.removeAll(mapping_[c]);
    return choices;
}

bool TImportWizardState::SetMappingCell(int column, const QString& item)
{
    // Testing against the offered choices is what stops an item from being set in two columns.
    if (column < 0 || column >= mapping_.size() || !ChoicesForColumn(column).contains(item)) return false;
    mapping_[column] = item;
    return true;
}

void TImportWizardState::ClearMapping()
{
    for (QString& m : mapping_) m = kNotImported;
}

bool TImportWizardState::SaveMapping(QString& msg)
{
    msg.clear();
    for (const TDrItem& i : Rule.Items(TemplateKey))
        if (i.Required() && !mapping_.contains(i.Caption)) {
            // The numbered text names the ID number; it is said of whichever item is missing.
            msg = GetErrMsgByCode(6300012).replace(QStringLiteral("*证照号码"), i.Caption);
            return false;
        }
    // The position in the joined text is the column number, and PrepareMapping splits it the same
    // way. Unassigned columns are written too, or the later ones would shift.
    const QString mapping = mapping_.join(QLatin1Char('|'));
    const bool ok = FileKind == 1 ? Rule.SaveExcelRule(hasTitleLine_, mapping, TemplateKey)
                                  : Rule.SaveTextRule(hasTitleLine_, mapping, TemplateKey);
    if (!ok) msg = GetErrMsgByCode(6300013);
    return ok;
}
