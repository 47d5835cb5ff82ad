// Imports and exports of the non-wage income and restricted-share rows.
#include "nonwage/UnitSelfDef.h"

#include "ImportRunner.h"
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "IncomeUiHelpers.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <climits>
#include <memory>

namespace {

// Captions and messages pass through here, so the literals must be UTF-8 bytes; a caption in
// another encoding would no longer equal its entry in the import rule.
QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// Only a missing configuration file makes this fail. An empty value splits into a list with one
// empty entry, so the read succeeds and each caption then counts as not mapped.
bool readRule(const QString& key, QStringList& rule)
{
    rule.clear();
    if (!QFileInfo::exists(gsSysConfigFile)) return false;
    QString value;
    ReadIniValueStr(gsSysConfigFile, QStringLiteral("DRXXGZ"), key, QString(), value);
    rule = value.split(QLatin1Char('|'));
    return true;
}

// The fields of one import line by the captions of the rule.
class TLineFields {
public:
    TLineFields(const QStringList& rule, const QString& line) : rule_(rule), cells_(SplitTextFields(line)) {}
    // Tells a column that the rule lacks from a column whose cell is blank. takeNameUnit and the
    // amount loops treat the two cases differently.
    bool Mapped(const QString& caption) const { return GetRuleColumn(caption, rule_) >= 0; }
    // Trimmed text; empty when the rule lacks the caption or the line is shorter.
    QString Text(const QString& caption) const
    {
        // The rule may name more columns than a line has cells, so the index is checked against
        // both ends before the cell is read.
        const int c = GetRuleColumn(caption, rule_);
        return c >= 0 && c < cells_.size() ? cells_[c].trimmed() : QString();
    }
    // Amount text: "0.00" when not mapped or blank.
    QString Amount(const QString& caption) const
    {
        // With this text a blank cell parses as zero and does not end up in the branch for
        // unreadable amounts.
        const QString t = Text(caption);
        return t.isEmpty() ? QStringLiteral("0.00") : t;
    }

private:
    // Held by reference, so the rule list must outlive the object. The imports keep it in a local
    // that lives through the whole row loop.
    const QStringList& rule_;
    QStringList cells_;
};

// `n` is the position counted from 1 after blank lines and the title are gone, so it can be
// smaller than the line's place in the file itself.
QString prefixOf(const QString& agent, int n, int zzlx, const QString& zzhm)
{
    QString p = S("位置：第%1条信息:证照类型[").arg(n) + GetZZLXName(zzlx) + S("] 证照号码[") + zzhm + S("] ");
    AppendTaxpayerName(p, agent, zzlx, zzhm, S("  "));
    return p;
}

// The lines of an import file without blank lines and title line; false with the list's
// message when the run must end before any row.
bool prepareLines(const QString& file, int kind, const QString& caption, const QStringList& rule, bool titleLine,
                  QStringList& lines, QStringList& results)
{
    QString msg;
    if (!ReadImportLines(file, kind, caption, lines, msg, rule, titleLine)) {
        results << msg;
        return false;
    }
    // Blank lines go first, so that the line taken off as the title is the first one with content.
    // The limits below then count data lines only.
    DeleteEmptyLines(lines);
    if (titleLine && !lines.isEmpty()) lines.removeFirst();
    const int count = int(lines.size());
    // The hard limit comes before the question, so nobody is asked to confirm a file that is
    // refused anyway. A count equal to either limit passes without a message.
    if (count > giMaxRec) {
        results << S("导入文件的记录数不能超过%1条！").arg(giMaxRec);
        return false;
    }
    if (count > giPrompt &&
        !ConfirmMsgBoxA(S("您本次导入的申报明细信息超过%1条，可能会持续一段时间，是否继续？").arg(giPrompt))) {
        // Declining is reported in the list like any other early end. No transaction has been
        // started yet, so there is nothing to undo.
        results << GetErrMsgByCode(6301094);
        return false;
    }
    return true;
}

// Commits the import's transaction; on failure everything is rolled back and said so.
bool commitImport(TDBTransaction& tran, QStringList& results)
{
    // The permission is asked first and Commit is not called when it is refused. Both failures
    // take the same way out: a rollback and a message that nothing was saved.
    if (!NonWageWriteAllowed(QStringLiteral("COMMIT")) || !tran.Commit()) {
        tran.Rollback();
        results << GetErrMsgByCode(6312064) + S("本次导入未保存任何数据！");
        return false;
    }
    return true;
}

// The keys an imported row starts from: the run's agent and income month, the ID type and number.
template <class Row>
void takeKeys(const TRunState& run, Row& r, const TLineFields& f)
{
    // These fields are set before anything else in the row is read, since the taxpayer look-up,
    // the messages and the duplicate check use them.
    r.ZCID = 0;
    r.KJYWRBM = run.Agent;
    r.FFYF = run.SDYF;
    static const QString type = S("*证照类型"), number = S("*证照号码");
    r.ZZLX = GetZZLXCode(f.Text(type));
    // The number is cut to its stored length here, so later look-ups and comparisons work on the
    // cut text and not on the cell as it stands in the file.
    r.ZZHM = GbkLeft(f.Text(number), kLenZZHM);
}

// The period of the line before, as its texts read: the lines of a file mostly repeat it.
struct TPeriodMemo {
    // Stays false until the first line has been read, so that a first line with two blank dates is
    // not mistaken for a repeat of the initial empty texts.
    bool known = false;
    QString from, to;               // the texts
    TDateTime start = 0, end = 0;   // their dates, as far as they read
    bool valid = false;
    QString refusal;                // why not
};

// The row's income period; false, with the reason given to fail, when it is no valid one. With
// `memo`, texts that are those of the line before are not read and checked again.
template <class Row, class Fail>
bool takePeriod(const QString& month, Row& r, const TLineFields& f, const Fail& fail, TPeriodMemo* memo = nullptr)
{
    static const QString from = S("*所得起始日期"), to = S("*所得终止日期");
    const QString fromText = f.Text(from), toText = f.Text(to);
    // The month is not part of the comparison. That holds because a memo lives for one import run,
    // in which the income month stays the same.
    if (memo && memo->known && memo->from == fromText && memo->to == toText) {
        r.QSRQ = memo->start;
        r.ZZRQ = memo->end;
        // A remembered refusal is still reported for each line, since `fail` puts that line's own
        // position and ID number before the text. Three lines with the same bad start date give
        // three messages but one check.
        if (!memo->valid) fail(memo->refusal);
        return memo->valid;
    }
    QString refusal;
    bool valid = false;
    // The first problem found is the one reported: the end date is read only when the start date
    // could be read, and the period is checked only when both could.
    if (!ImportStrToDate(fromText, r.QSRQ)) refusal = S("所得起始日期格式有误!");
    else if (!ImportStrToDate(toText, r.ZZRQ)) refusal = S("所得终止日期格式有误!");
    else valid = CheckIncomePeriod(month, r.QSRQ, r.ZZRQ, refusal);
    // Refused periods are stored as well, with whatever dates the row holds by then, so a repeat
    // leaves the next row in the same state as a fresh reading would.
    if (memo) *memo = TPeriodMemo{true, fromText, toText, r.QSRQ, r.ZZRQ, valid, refusal};
    if (!valid) fail(refusal);
    return valid;
}

// The taxpayers' rows of the run's income month read once for a long file (RegisterReadOncePays):
// a line's look-up then costs no statement. A number that several rows of the month share
// (versions, letter cases) is left to the database, which gives them in its own order; so is
// every number when a row reads otherwise than a data set's text would.
class TNameUnitLookups {
public:
    struct Entry {
        QString xm, gzdw, zzhm;
        // True only for the exact spelling of the number in this row; takeNameUnit compares the
        // spelling before it uses the flag.
        bool registered = false;   // in force, by the rule of IsTaxpayerRegistered
        bool several = false;
    };
    // Each early return leaves `kept_` false. Find then answers that it does not know, and
    // takeNameUnit runs its statement per line, so giving up here costs time but does not change
    // the result.
    void Begin(const TRunState& run, int lines)
    {
        byId_.clear();
        kept_ = false;
        qint64 rows = 0;
        if (!RegisterReadOncePays(run.Agent, lines, rows)) return;
        byId_.reserve(qsizetype(rows));
        // The condition on agent and months is the one of the per-line statement in takeNameUnit,
        // and so is the computed flag. The two must be changed together, or short and long files
        // would be judged differently.
        TForwardQuery q;
        QString err;
        if (!q.Open(QStringLiteral("select zzlx, zzhm, xm, gzdw, (cbbz = 0 and scbz = 0 and nsrzt = 0 and drbz = 1) "
                                   "from NSRJCXXZB where kjywrbm = :a and sdyf <= :m and bdyf >= :m"),
                    TDBParams{{QStringLiteral("a"), run.Agent}, {QStringLiteral("m"), run.SDYF}}, err))
            return;
        while (q.Next()) {
            if (q.IsNull(1)) continue;   // no number: no look-up finds it
            const QVariant zzlx = q.Value(0), zzhm = q.Value(1);
            Entry e;
            if (zzlx.typeId() != QMetaType::LongLong || zzhm.typeId() != QMetaType::QString ||
                !RegisterValueText(q.Value(2), e.xm) || !RegisterValueText(q.Value(3), e.gzdw)) {
                // One unexpected value drops the whole table. Skipping just that row would make
                // Find report its number as surely absent, and a registered taxpayer could be
                // refused.
                byId_.clear();
                return;
            }
            // The ID type is an int in the rows and in the key; narrowing a value outside that
            // range could make it collide with another type's key.
            if (zzlx.toLongLong() < INT_MIN || zzlx.toLongLong() > INT_MAX) continue;   // no int ID type finds it
            e.zzhm = zzhm.toString();
            const QVariant flag = q.Value(4);
            e.registered = flag.typeId() == QMetaType::LongLong && flag.toLongLong() == 1;
            QString k = RegisterIdKey(int(zzlx.toLongLong()), e.zzhm);
            // A second row with the same key only sets the mark. The first row's data stays in the
            // entry but is not handed out, because Find stops at the mark.
            auto it = byId_.find(k);
            if (it == byId_.end()) byId_.insert(std::move(k), std::move(e));
            else it->several = true;
        }
        // Next also returns false when reading breaks off, so the end of the loop alone does not
        // prove that the table is complete. A partial table is thrown away.
        if (!q.Error().isEmpty()) {
            byId_.clear();
            return;
        }
        // Set last, once the rows have been read to the end without an error; from here on a
        // number missing from the table counts as an answer.
        kept_ = true;
    }
    // The entry of a number that the month holds once; `known` false when the database must say.
    const Entry* Find(int zzlx, const QString& zzhm, bool& known) const
    {
        // There are three outcomes: an entry with `known` true, null with `known` true for a
        // number the month does not hold, and null with `known` false when the caller has to ask
        // the database.
        known = false;
        if (!kept_) return nullptr;
        const auto it = byId_.constFind(RegisterIdKey(zzlx, zzhm));
        if (it == byId_.constEnd()) {
            // A miss in a complete table is final. The line gets no name or unit from the
            // register, is not registered, and needs no statement.
            known = true;
            return nullptr;
        }
        // Which of several rows comes first is decided by the database, and one of them may be in
        // force while another is not, so `known` stays false.
        if (it->several) return nullptr;
        known = true;
        return &*it;
    }

private:
    QHash<QString, Entry> byId_;
    bool kept_ = false;
};

// The name and work unit from the file, or else the taxpayer's own (those of the first of its
// rows in the run's income month). True when one of those rows is registered and in force, by
// the same rule as IsTaxpayerRegistered: one statement a line for both, unless the month's rows
// were read for the run.
template <class Row>
bool takeNameUnit(const TRunState& run, TADOQuery& look, Row& r, const TLineFields& f,
                  const TNameUnitLookups* kept = nullptr)
{
    QString unit, name;
    bool registered = false;
    bool known = false;
    // Without a table `known` stays false and the statement runs; ImportXSGZR calls it this way
    // for each line that reaches this step.
    const TNameUnitLookups::Entry* e = kept ? kept->Find(r.ZZLX, r.ZZHM, known) : nullptr;
    if (known) {
        if (e) {
            name = e->xm;
            unit = e->gzdw;
            // The key can match a number that differs in letter case. Name and unit are taken even
            // then, but the registration counts only for the identical text, as in the loop over
            // the query rows.
            registered = e->registered && e->zzhm == r.ZZHM;
        }
    } else if (ExecADOQuery(QStringLiteral("select xm, gzdw, zzhm, (cbbz = 0 and scbz = 0 and nsrzt = 0 and drbz = 1) from "
                                    "NSRJCXXZB where kjywrbm = :a and zzlx = :t and zzhm = :h and sdyf <= :m and "
                                    "bdyf >= :m"),
                     look, true,
                     TDBParams{{QStringLiteral("a"), run.Agent},
                               {QStringLiteral("t"), r.ZZLX},
                               {QStringLiteral("h"), r.ZZHM},
                               {QStringLiteral("m"), run.SDYF}}) &&
        !look.IsEmpty()) {
        // Reached only when the statement worked and found rows. Otherwise name and unit stay
        // empty and the result is false, so the imports refuse the row as not registered.
        look.First();
        name = look.Fields(0).AsString();
        unit = look.Fields(1).AsString();
        // All rows are looked at, not just the first: if the first is out of force and the second
        // is in force with the same number, the name comes from the first and the result is still
        // true.
        for (; !look.Eof(); look.Next())
            if (look.Fields(3).AsInteger() == 1 && look.Fields(2).AsString() == r.ZZHM) registered = true;
    }
    static const QString nameCaption = S("姓名"), unitCaption = S("工作单位");
    // What counts is whether the column is mapped, not whether it is filled. A mapped but blank
    // cell gives an empty name and does not fall back to the stored one.
    r.XM = GbkLeft(f.Mapped(nameCaption) ? f.Text(nameCaption) : name, kLenXM);
    r.GZDW = GbkLeft(f.Mapped(unitCaption) ? f.Text(unitCaption) : unit, kLenGZDW);
    return registered;
}

// The gauge of a run, ended with its scope.
class TGauge {
public:
    TGauge(TNonWageProgress* progress, const QString& caption, const QString& business, int count)
        : progress_(progress)
    {
        // The progress object is optional and not owned; with a null pointer each method here does
        // nothing, so the row loops need no test of their own.
        if (progress_) progress_->Begin(caption, business, count);
    }
    ~TGauge()
    {
        // Runs on an exception as well, so each Begin is followed by its End even when an import
        // breaks off in the middle.
        if (progress_) progress_->End();
    }
    // A copy would call End a second time for the same Begin.
    TGauge(const TGauge&) = delete;
    TGauge& operator=(const TGauge&) = delete;
    // `format` takes the position and the count; the text is made only for a shown gauge.
    void Step(const char* format, int position, qsizetype count)
    {
        if (progress_) progress_->Step(S(format).arg(position).arg(count), position);
    }

private:
    TNonWageProgress* progress_;
};

// The end of an import after its rows: the commit, the rows handed to the caller and the
// summary; true when any row was stored.
template <class Rows>
bool finishImport(TDBTransaction& tran, QStringList& results, Rows* out, Rows& rows, int total, int stored)
{
    // After a failed commit the caller's array is left as it was and no summary is written, so no
    // row is reported as imported that the database does not hold.
    if (!commitImport(tran, results)) return false;
    // The array has one element per data line, refused ones included; callers have to look at
    // Valid or Accepted to tell which rows were stored.
    if (out) *out = std::move(rows);
    results << S("校验导入数据结束！");
    results << S("本次导入共需导入%1条数据，其中有%2条数据检查成功可以导入！").arg(total).arg(stored);
    // A file whose rows were all refused still commits and gets its summary, but the result is
    // false.
    return stored > 0;
}

// Each line gets CR and LF, the last one too. Text mode is not set on the file, so the line ends
// are the same on every platform.
bool writeGbkLines(const QString& file, const QStringList& lines)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    for (const QString& l : lines)
        if (f.write(ToGBK(l) + "\r\n") < 0) return false;
    // Writes are buffered, so a full disk may show only now. Without this the caller would go on
    // to copy an incomplete file.
    return f.flush();
}

// Writes the lines through a per-run folder below Temp/ and copies them to the target.
bool exportLines(const QString& target, const QStringList& lines, QString& message)
{
    QDir().mkpath(gsAppPath + QStringLiteral("Temp"));
    // The random suffix keeps two exports running at once apart. The folder and the file in it are
    // deleted when the object goes out of scope, on each of the returns below.
    QTemporaryDir run(gsAppPath + QStringLiteral("Temp/exportXXXXXX"));
    if (!run.isValid()) {
        message = S("目标目录写保护或者只读!");
        return false;
    }
    const QString tmp = run.path() + QStringLiteral("/tmpFile.txt");
    if (!writeGbkLines(tmp, lines)) {
        message = S("磁盘空间不足!");
        return false;
    }
    // The trailing slash is needed, because CheckTargetWritable appends the probe's name directly
    // to this text.
    QString folder = QFileInfo(target).absolutePath() + QLatin1Char('/');
    // Runs after the temporary file is complete, so the free space is compared with the real size
    // of the export.
    if (!CheckExportTarget(tmp, folder, message)) return false;
    // QFile::copy does not overwrite: it fails when the target exists. An older file must be out
    // of the way before this call, which is what ExportWithBackup does before it runs its writer.
    if (!QFile::copy(tmp, target)) {
        message = S("目标目录写保护或者只读!");
        return false;
    }
    // The message is filled on success too, so callers must go by the return value and not by
    // whether the text is empty.
    message = GetErrMsgByCode(6312010);
    return true;
}

// Gives 5 March 2024 as 20240305, without separators.
QString ymd(TDateTime d)
{
    return DateToQt(d).toString(QStringLiteral("yyyyMMdd"));
}

}  // namespace

bool ReadFGZXJImportRule(QStringList& rule, int kind)
{
    return readRule(kind == 1 ? QStringLiteral("FGZXJEXCEL") : QStringLiteral("FGZXJ"), rule);
}

bool ReadXSGZRImportRule(QStringList& rule, int kind)
{
    return readRule(kind == 1 ? QStringLiteral("XSGZREXCEL") : QStringLiteral("XSGZR"), rule);
}

// Turns a rule position into a file column by skipping the leading flag. With the rule
// "1|姓名|工作单位", 姓名 is entry 1 and gives column 0, 工作单位 gives column 1, and an unknown caption gives
// -1. The comparison is exact, a leading asterisk included, and the first of two equal captions
// wins.
int GetRuleColumn(const QString& caption, const QStringList& rule)
{
    const int i = rule.indexOf(caption);
    return i > 0 ? i - 1 : -1;
}

bool ReadImportLines(const QString& file, int kind, const QString& caption, QStringList& lines, QString& message,
                     const QStringList& rule, bool titleLine)
{
    lines.clear();
    if (kind == 1) {
        // chop(3) removes the three characters of the ending, so 限售股转让收入明细表 becomes 限售股转让收入. A
        // caption without that ending is passed on unchanged.
        QString title = caption;   // the reader's progress window adds "明细表" itself
        if (title.endsWith(S("明细表"))) title.chop(3);
        // the rule's first entry is its title-line flag, then one caption per file column
        return ReadExcelToList(title, file, message, lines, titleLine, CaptionColumnUses(rule.mid(1)));
    }
    // (a workbook named as one is read as a workbook here too)
    std::unique_ptr<TImportRowSource> rows = OpenImportRows(file, message, titleLine, CaptionColumnUses(rule.mid(1)));
    // A null source means either a failure or an empty file, so the file is looked at once more to
    // tell the two apart.
    if (!rows) {
        // An empty text file has no rows; it is no failure of the reading.
        if (QFileInfo(file).isFile() && QFileInfo(file).size() >= 0 && QFile::exists(file)) {
            QFile f(file);
            // Tabs and white space count as nothing, so a file of blank cells is empty as well. It
            // returns true with no lines, and the import then ends with a summary of zero rows.
            if (f.open(QIODevice::ReadOnly) && DecodeTextBytes(f.readAll()).remove(QLatin1Char('\t')).trimmed().isEmpty()) {
                message.clear();
                return true;
            }
        }
        return false;
    }
    // The cells are joined into one text per row, so that both kinds of file reach prepareLines as
    // a plain list; TLineFields splits each line again.
    for (int i = 0; i < rows->RowCount(); ++i) lines << JoinTextFields(rows->Row(i));
    return true;
}

// ---- Non-wage import ------------------------------------------------------------------------------

bool ImportFGZXJ(const TRunState& run, TADOQuery& query, const QString& file, const TBtxx& header, bool titleLine,
                 QStringList& results, int kind, QString& message, TArrayFGZXJ* out, TNonWageProgress* progress)
{
    (void)header;
    if (kind != 1 && kind != 2) return false;
    QStringList rule;
    if (!ReadFGZXJImportRule(rule, kind)) {
        results << GetErrMsgByCode(6312063);
        return false;
    }
    QStringList lines;
    if (!prepareLines(file, kind, S("非工资薪金收入明细表"), rule, titleLine, lines, results)) return false;
    // The item lists are loaded only while they are empty, whereas the tax formulas are read for
    // each run, so both are in place before the first row is calculated.
    if (glsSdxmdm.isEmpty()) LoadSdxmLists(run.Agent);
    LoadTaxFormulas(run.Agent);
    const int count = int(lines.size());
    // Sized in advance, so the reference to the current row stays valid and row i belongs to line
    // i. An empty file gives an empty array and the loop does not run.
    TArrayFGZXJ rows(static_cast<size_t>(count));
    int stored = 0;
    // One transaction covers the whole file. A refused line is just skipped and the others are
    // kept, while an exception or a failed commit discards every row.
    TDBTransaction tran;
    if (!tran.Started()) {
        results << GetErrMsgByCode(6312064);
        return false;
    }
    try {
        TGauge bar(progress, S("非工资薪金收入明细表"), S("数据导入"), count);
        TADOQuery look;
        TNameUnitLookups kept;
        kept.Begin(run, count);
        TPeriodMemo period;
        const Currency limit = Currency::FromUnits(kImportAmountLimitUnits);
        static const QString itemCaption = S("*所得项目"), incomeCaption = S("*收入额"),
                             agreementCaption = S("是否协定税率"), yes = S("是");
        for (int i = 0; i < count; ++i) {
            const int n = i + 1;
            TRec_FGZXJ& r = rows[size_t(i)];
            r = TRec_FGZXJ();
            r.ZZLX = 0;
            r.XDSL = 0;
            r.GXBZ = 0;
            const TLineFields f(rule, lines[i]);
            takeKeys(run, r, f);
            // The line's prefix names the taxpayer as stored: looked up when a message is written.
            const int zzlx = r.ZZLX;
            // Type and number are copied for the message, so the prefix does not depend on what
            // later steps do to the row. The text is built at most once per line, however many
            // messages use it.
            const QString zzhm = r.ZZHM;
            QString P;
            bool prefixed = false;
            auto prefix = [&]() -> QString {
                if (!prefixed) {
                    P = prefixOf(run.Agent, n, zzlx, zzhm);
                    prefixed = true;
                }
                return P;
            };
            // Reports and marks the row but does not leave the loop; the caller must follow it
            // with `continue` or a flag.
            auto fail = [&](const QString& text) {
                results << prefix() + text;
                r.Valid = false;
            };
            const QString code = GetSdxmCode(f.Text(itemCaption));
            bool whole = false;
            // A text that is not a whole number, the empty one included, leaves `whole` false. The
            // item is then null and the line is refused before any amount is read.
            code.toInt(&whole);
            const TNonWageItem* item = whole ? NonWageItem(code) : nullptr;
            if (!item) {
                fail(S("的该所得项目不属于非工资薪金项目!"));
                continue;
            }
            r.SDXM = code;
            if (!takePeriod(run.SDYF, r, f, fail, &period)) continue;
            // An unmapped column and a blank cell both give zero, so they are refused by the check
            // for amounts of 0 or less and not as unreadable numbers.
            const QString sreText = f.Mapped(incomeCaption) ? f.Amount(incomeCaption) : QStringLiteral("0");
            if (!Currency::TryParse(CommaTrim(sreText), r.SRE)) {
                fail(S("的收入额不正确，请检查!"));
                continue;
            }
            if (r.SRE <= Currency()) {
                fail(S("的收入额不能小于或者等于0!"));
                continue;
            }
            if (r.SRE > limit) {
                fail(S("的收入额过大!"));
                continue;
            }
            // The look-up is made here but its result is judged only after the amounts, so a line
            // with a negative amount from an unregistered person reports the amount.
            const bool registered = takeNameUnit(run, look, r, f, &kept);
            struct A {
                QString caption;
                Currency TRec_FGZXJ::*field;
                const char* below;
                const char* large;
            };
            // Each entry joins a file caption to the row field it fills and to its two messages.
            // The order decides which problem is reported, since the loop stops at the first.
            static const A amounts[] = {
                {S("允许扣除的税费"), &TRec_FGZXJ::YXKCSF, "的允许扣除税费不能小于0!", "的允许扣除税费过大!"},
                {S("费用扣除标准"), &TRec_FGZXJ::FYKCBZ, "的费用扣除标准不能小于0!", "的费用扣除标准过大!"},
                {S("实际捐赠额"), &TRec_FGZXJ::SJJZE, "的实际捐赠额不能小于0!", "的实际捐赠额过大!"},
                {S("准予扣除的捐赠额"), &TRec_FGZXJ::ZYKCJZE, "的准予捐赠额不能小于0!", "的准予捐赠额过大!"},
                {S("应纳税所得额"), &TRec_FGZXJ::YNSSDE, "的应纳税所得额不能小于0!", "的应纳税所得额过大!"},
                {S("税率"), &TRec_FGZXJ::SL, "的税率不能小于0!", "的税率过大!"},
                {S("速算扣除数"), &TRec_FGZXJ::SSKCS, "的速算扣除数不能小于0!", "的速算扣除数过大!"},
                {S("应纳税额"), &TRec_FGZXJ::YNSE, "的应纳税额不能小于0!", "的应纳税额过大!"},
                {S("减免税额"), &TRec_FGZXJ::JMSE, "的减免税额不能小于0!", "的减免税额过大!"},
                {S("实际应纳税额"), &TRec_FGZXJ::SJYNSE, "的实际应纳税额不能小于0!", "的实际应纳税额过大!"},
            };
            bool bad = false;
            for (const A& a : amounts) {
                Currency v;
                // Without a rate column the rate is 20, while other unmapped fields are 0. A rate
                // column that is mapped but blank does not get the 20: Amount turns it into
                // "0.00".
                if (!f.Mapped(a.caption)) v = a.field == &TRec_FGZXJ::SL ? Currency::FromInt(20) : Currency();
                else if (!Currency::TryParse(CommaTrim(f.Amount(a.caption)), v)) v = Currency();
                if (v.IsNegative()) {
                    fail(S(a.below));
                    bad = true;
                    break;
                }
                if (v > limit) {
                    fail(S(a.large));
                    bad = true;
                    break;
                }
                r.*a.field = v;
            }
            // The breaks above leave only the loop over the amounts; the flag carries the refusal
            // out to the loop over the lines.
            if (bad) continue;
            r.XDSL = f.Text(agreementCaption) == yes ? 1 : 0;
            r.GXBZ = 1;
            if (!registered) {
                fail(S("在系统中不存在或者状态非正常！"));
                continue;
            }
            // A fee is accepted only for items that keep it. For the others a zero or blank cell
            // passes, and any other amount refuses the line.
            if (!item->KeepsFees && !r.YXKCSF.IsZero()) {
                fail(S("的该所得项目不正确，“") + GetSdxmName(r.SDXM) +
                     S("”不能导入“允许扣除的税费”，请将该项清空或修改为0!"));
                continue;
            }
            // The deduction has to be worked out before the tax, because both steps work on the
            // same row.
            CalcFGZXJDeduction(r);
            // The calculation gets the prefix and the result list to write its own messages, so
            // only the mark is set here; calling `fail` would add a second message.
            if (!CalcFGZXJTax(run, r, prefix, results)) {
                r.Valid = false;
                continue;
            }
            // A failed insert refuses this line only, and the loop goes on with the next.
            if (InsertFGZXJRow(run, query, r, message, 1)) {
                r.Valid = true;
                ++stored;
                // The position shown is the number of stored rows, not the line number: with 10
                // lines of which 3 are refused, the gauge ends at 7 of 10.
                bar.Step("当前导入第[%1/%2]条数据", stored, count);
            } else {
                fail(S("非工资薪金所得信息增加失败!"));
            }
        }
    } catch (...) {
        // The gauge has already ended here, since leaving the try block destroyed it. The caller's
        // array is not touched.
        tran.Rollback();
        results << GetErrMsgByCode(6312064);
        return false;
    }
    return finishImport(tran, results, out, rows, count, stored);
}

// ---- Restricted-share import ----------------------------------------------------------------------

bool ImportXSGZR(const TRunState& run, TADOQuery& query, const QString& file, const TBtxx& header, TArrayXSGZR* out,
                 QString& message, int kind, QStringList& results, bool titleLine, TNonWageProgress* progress)
{
    (void)header;
    if (kind != 1 && kind != 2) return false;
    QStringList rule;
    if (!ReadXSGZRImportRule(rule, kind)) {
        results << GetErrMsgByCode(6312063);
        return false;
    }
    QStringList lines;
    if (!prepareLines(file, kind, S("限售股转让收入明细表"), rule, titleLine, lines, results)) return false;
    LoadTaxFormulas(run.Agent);
    const int total = int(lines.size());
    TArrayXSGZR rows(static_cast<size_t>(total));
    int count = 0;
    TDBTransaction tran;
    if (!tran.Started()) {
        results << GetErrMsgByCode(6312064);
        return false;
    }
    try {
        TGauge bar(progress, S("限售股转让收入明细表"), S("数据导入"), total);
        TADOQuery look;
        const Currency limit = Currency::FromUnits(kImportAmountLimitUnits);
        for (int i = 0; i < total; ++i) {
            const int n = i + 1;
            TRec_XSGZR& r = rows[size_t(i)];
            r = TRec_XSGZR();
            r.ZZLX = 0;
            r.GXBZ = 0;
            const TLineFields f(rule, lines[i]);
            takeKeys(run, r, f);
            // Built for each line in advance, unlike in ImportFGZXJ, where the text is made only
            // when a message needs it.
            const QString P = prefixOf(run.Agent, n, r.ZZLX, r.ZZHM);
            // Only writes the message. Nothing is marked in the row, because Accepted is set
            // solely after a successful insert.
            auto fail = [&](const QString& text) { results << P + text; };
            // The item is fixed for this kind of income, so the file needs no item column and no
            // item is looked up.
            r.SDXM = QStringLiteral("0904");
            if (!takePeriod(run.SDYF, r, f, fail)) continue;
            const bool registered = takeNameUnit(run, look, r, f);
            // Cut to the stored length first, then checked, so the check sees exactly the text
            // that would be stored.
            r.ZQZH = GbkLeft(f.Text(S("*证券账户号")), kLenZQZH);
            if (r.ZQZH.isEmpty()) {
                fail(S("的证券账户号长度不正确!"));
                continue;
            }
            if (!IsLettersDigits(r.ZQZH)) {
                fail(S("的证券账户号不能含有除英文字母和数字外的字符!"));
                continue;
            }
            r.GPDM = GbkLeft(f.Text(S("*股票代码")), kLenGPDM);
            if (r.GPDM.isEmpty()) {
                fail(S("的股票代码长度不正确!"));
                continue;
            }
            if (!IsLettersDigits(r.GPDM)) {
                fail(S("的股票代码不能含有除英文字母和数字外的字符!"));
                continue;
            }
            r.GPMC = GbkLeft(f.Text(S("*股票名称")), kLenGPMC);
            if (r.GPMC.isEmpty() || GbkLength(r.GPMC) > 20) {
                fail(S("的股票名称长度不正确!"));
                continue;
            }
            struct A {
                const char* caption;
                Currency TRec_XSGZR::*field;   // null: the share count
                bool rate;
            };
            // One table drives all the checks. The caption is also the name used in the messages,
            // and the null field marks the share count, which goes into an integer and not into an
            // amount.
            static const A amounts[] = {
                {"每股计税价格", &TRec_XSGZR::MGJSJG, false}, {"转让股数", nullptr, false},
                {"实际转让收入额", &TRec_XSGZR::SJZRSRE, false}, {"限售股原值", &TRec_XSGZR::XSGYZ, false},
                {"合理税费", &TRec_XSGZR::HLSF, false},       {"小计", &TRec_XSGZR::YZSFHJ, false},
                {"应纳税所得额", &TRec_XSGZR::YNSSDE, false}, {"税率", &TRec_XSGZR::SL, true},
                {"速算扣除数", &TRec_XSGZR::SSKCS, false},    {"应纳税额", &TRec_XSGZR::YNSE, false},
                {"减免税额", &TRec_XSGZR::JMSE, false},       {"实际应纳税额", &TRec_XSGZR::SJYNSE, false},
            };
            bool bad = false;
            for (const A& a : amounts) {
                const QString cap = S(a.caption);
                Currency v;
                // Currency counts in ten-thousandths, so whole shares leave no remainder: 12
                // shares are 120000 units and pass, 12.5 are 125000 units, leave 5000 and are
                // refused. Only mapped columns get this test; an unmapped share count is 0.
                if (!f.Mapped(cap)) {
                    v = a.rate ? Currency::FromInt(20) : Currency();
                } else if (!Currency::TryParse(CommaTrim(f.Amount(cap)), v) ||
                           (!a.field && v.Units() % 10000 != 0)) {
                    // A value that is no number (or a share count that is no whole number)
                    // would be stored as 0 with a wrong income and tax: refuse the row.
                    fail(S("的") + cap + S("不正确，请检查!"));
                    bad = true;
                    break;
                }
                if (v.IsNegative()) {
                    fail(S("的") + cap + S("不能小于0!"));
                    bad = true;
                    break;
                }
                if (v > limit) {
                    fail(S("的") + cap + S("过大!"));
                    bad = true;
                    break;
                }
                // The division turns units back into shares, 120000 into 12. It is exact because
                // values with a remainder were refused above.
                if (a.field) r.*a.field = v;
                else r.ZRGS = int(v.Units() / 10000);
            }
            if (bad) continue;
            r.GXBZ = 1;
            if (!registered) {
                fail(S("在系统中不存在或者状态非正常！"));
                continue;
            }
            // The securities account is not part of this key, so the same person's shares of one
            // stock in a second account count as already present for the month.
            if (XSGZRRowExists(r.ZZLX, r.ZZHM, run.Agent, r.GPDM, r.FFYF)) {
                fail(S("发放月份[") + r.FFYF + S("] 股票代码[") + r.GPDM + S("] 的记录已存在，不能再导入！"));
                continue;
            }
            r.CBBZ = 0;
            // A false result is reported as an income that is too large. This runs before the
            // insert, so the values it works out are the ones stored.
            if (!CalcXSGZRRow(run, r)) {
                fail(S("的实际转让收入额过大!"));
                continue;
            }
            if (!InsertXSGZRRow(run, query, r, message, true)) {
                fail(S("限售股转让所得信息增加失败!"));
                continue;
            }
            // Set only after the insert has worked, together with the count, so the summary and
            // the marks in the array agree.
            r.Accepted = true;
            ++count;
            bar.Step("当前导入第[%1/%2]条数据", count, total);
        }
    } catch (...) {
        tran.Rollback();
        results << GetErrMsgByCode(6312064);
        return false;
    }
    return finishImport(tran, results, out, rows, total, count);
}

// ---- Export targets --------------------------------------------------------------------------------

bool CheckTargetWritable(const QString& folder, QString& message)
{
    // The probe is first written to a folder of its own and then copied over, because the export
    // reaches its target by the same kind of copy.
    QTemporaryDir probeDir;
    if (!probeDir.isValid()) {
        message = S("目标目录写保护或者只读!");
        return false;
    }
    QString name;
    // Looks for a name that is free in the target folder, so the removal below cannot hit a file
    // that was there before. `folder` must end with a slash.
    for (int i = 0;; ++i) {
        name = QStringLiteral("wexo_probe_%1.tmp").arg(i);
        if (!QFile::exists(folder + name)) break;
    }
    const QString probe = probeDir.path() + QLatin1Char('/') + name;
    {
        // The inner block closes the file before it is copied; otherwise the buffered bytes might
        // not be on disk yet.
        QFile f(probe);
        if (!f.open(QIODevice::WriteOnly) || f.write("1\r\n") < 0) {
            message = S("目标目录写保护或者只读!");
            return false;
        }
    }
    const bool ok = QDir(folder).exists() && QFile::copy(probe, folder + name);
    if (ok) QFile::remove(folder + name);
    if (!ok) message = S("目标目录写保护或者只读!");
    return ok;
}

bool CheckDiskSpace(const QString& sourceFile, const QString& targetPath, QString& message)
{
    const QStorageInfo info(targetPath);
    // Only a volume that is known to have too little room fails. If the storage cannot be
    // determined the check passes, and a shortage then shows when the copy fails. Space equal to
    // the file's size is enough.
    if (info.isValid() && info.bytesAvailable() < QFileInfo(sourceFile).size()) {
        message = S("磁盘空间不足!");
        return false;
    }
    return true;
}

bool CheckExportTarget(const QString& sourceFile, const QString& folder, QString& message)
{
    // The writing test comes first, and the space is not looked at when it fails, so the message
    // belongs to the first problem found.
    return CheckTargetWritable(folder, message) && CheckDiskSpace(sourceFile, folder, message);
}

bool ExportWithBackup(const QString& target, const std::function<bool(QString&)>& writer, QString& message,
                      bool& declined)
{
    // Lets the caller tell a refusal by the user from a failure: both return false, but a declined
    // run leaves the message empty.
    declined = false;
    message.clear();
    QString backup;
    if (QFileInfo::exists(target)) {
        if (!ConfirmMsgBoxA(GetErrMsgByCode(6312055))) {
            declined = true;
            return false;
        }
        // The read-only attribute of the file (its owner's write permission), whoever runs us.
        if (!(QFile::permissions(target) & QFileDevice::WriteOwner)) {
            message = GetErrMsgByCode(6312050);
            return false;
        }
        QDir().mkpath(gsAppPath + QStringLiteral("Temp"));
        // The suffix is added to the full name, so list.txt is kept as list.txtbak in Temp. The
        // name has no random part, so two exports with equal file names share one backup path.
        backup = gsAppPath + QStringLiteral("Temp/") + QFileInfo(target).fileName() + QStringLiteral("bak");
        // A backup left by an earlier run must go, since neither rename nor copy replaces an
        // existing file.
        QFile::remove(backup);
        if (!QFile::rename(target, backup)) {
            if (!QFile::copy(target, backup) || !QFile::remove(target)) {
                // Reached when the copy failed or the original could not be removed. In both cases
                // the original is still in place, so only the copy is discarded.
                QFile::remove(backup);
                message = S("目标目录写保护或者只读!");
                return false;
            }
        }
    }
    // The old file is out of the way by now, which a writer that ends in QFile::copy depends on.
    const bool ok = writer(message);
    if (!backup.isEmpty()) {
        if (ok) {
            QFile::remove(backup);
        } else {
            // Whatever the writer left behind is removed first, because the old file cannot return
            // to a name that is taken.
            QFile::remove(target);
            // The backup is deleted only after it has been copied back. If neither way works it
            // stays in Temp as the last copy of the old file.
            if (!QFile::rename(backup, target) && QFile::copy(backup, target)) QFile::remove(backup);
        }
    }
    return ok;
}

// ---- Exports ---------------------------------------------------------------------------------------

bool ExportFGZXJ(const TRunState& run, TADOQuery& query, const QString& target, const TBtxx& header, int kind,
                 QString& message, TNonWageProgress* progress)
{
    (void)header;
    (void)kind;
    TArrayFGZXJ rows;
    if (!LoadFGZXJRows(run, query, rows, message)) return false;
    // With no rows nothing is written, not even a file with headings, and the message says why.
    if (rows.empty()) {
        message = GetErrMsgByCode(6312025);
        return false;
    }
    if (glsSdxmdm.isEmpty()) LoadSdxmLists(run.Agent);
    QStringList lines;
    // The headings must stay in the order in which the fields are joined below; nothing else ties
    // a value to its column.
    lines << S("姓名\t证照类型\t证照号码\t工作单位\t所得项目\t所得起始日期\t所得终止日期\t收入额\t允许扣除税费\t"
               "费用扣除标准\t实际捐赠额\t准予扣除捐赠额\t应纳税所得额\t税率\t速算扣除数\t应纳税额\t减免税额\t"
               "实际应纳税额\t适用协定税率");
    {
        TGauge bar(progress, S("非工资薪金收入明细表"), S("数据导出"), int(rows.size()));
        int i = 0;
        for (const TRec_FGZXJ& r : rows) {
            QStringList f;
            // Types, items and the agreement flag are written as words and not as codes. Any flag
            // value other than 1 is written as 否.
            f << r.XM << GetZZLXName(r.ZZLX) << r.ZZHM << r.GZDW << GetSdxmName(r.SDXM) << ymd(r.QSRQ) << ymd(r.ZZRQ)
              << r.SRE.Shortest() << r.YXKCSF.Shortest() << r.FYKCBZ.Shortest() << r.SJJZE.Shortest()
              << r.ZYKCJZE.Shortest() << r.YNSSDE.Shortest() << r.SL.Shortest() << r.SSKCS.Shortest()
              << r.YNSE.Shortest() << r.JMSE.Shortest() << r.SJYNSE.Shortest() << (r.XDSL == 1 ? S("是") : S("否"));
            lines << f.join(QLatin1Char('\t'));
            ++i;
            bar.Step("正在导出第[%1/%2]条数据", i, rows.size());
        }
    }
    return exportLines(target, lines, message);
}

bool ExportXSGZR(const TRunState& run, TADOQuery& query, const QString& target, const TBtxx& header,
                 QString& message, int kind, TNonWageProgress* progress)
{
    (void)header;
    // Both accepted kinds write the same tab-separated text; the value is not used again after
    // this test.
    if (kind != 1 && kind != 2) return false;   // no such target kind: nothing written
    TArrayXSGZR rows;
    if (!LoadXSGZRRows(run, query, rows, message)) return false;
    if (rows.empty()) {
        message = GetErrMsgByCode(6312025);
        return false;
    }
    QStringList lines;
    lines << S("姓名\t证照类型\t证照号码\t工作单位\t所得起始日期\t所得终止日期\t证券账户号\t股票代码\t股票名称\t"
               "每股计税价格\t转让股数\t实际转让收入额\t限售股原值\t合理税费\t小计\t应纳税所得额\t税率\t速算扣除数\t"
               "应纳税额\t减免税额\t实际应纳税额");
    {
        TGauge bar(progress, S("限售股转让收入明细表"), S("数据导出"), int(rows.size()));
        int i = 0;
        for (const TRec_XSGZR& r : rows) {
            QStringList f;
            // The share count is an integer and is written as such, between amounts that go
            // through Shortest. A field added here needs its heading at the same place above.
            f << r.XM << GetZZLXName(r.ZZLX) << r.ZZHM << r.GZDW << ymd(r.QSRQ) << ymd(r.ZZRQ) << r.ZQZH << r.GPDM
              << r.GPMC << r.MGJSJG.Shortest() << QString::number(r.ZRGS) << r.SJZRSRE.Shortest() << r.XSGYZ.Shortest()
              << r.HLSF.Shortest() << r.YZSFHJ.Shortest() << r.YNSSDE.Shortest() << r.SL.Shortest()
              << r.SSKCS.Shortest() << r.YNSE.Shortest() << r.JMSE.Shortest() << r.SJYNSE.Shortest();
            lines << f.join(QLatin1Char('\t'));
            ++i;
            bar.Step("正在导出第[%1/%2]条数据", i, rows.size());
        }
    }
    // The gauge has ended with the block above, so it covers the building of the lines but not the
    // writing and copying of the file.
    return exportLines(target, lines, message);
}
