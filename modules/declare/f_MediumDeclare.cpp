/*
 * Exports declarations as package files and runs the sendings, exports and feedback fetches that
 * span several months. ExportMediumBatch is the shared core: it runs a list of writers over one
 * TShareMemRec, gathers the files they leave and packs them. MediumDeclare calls it for each
 * declaration number, ExportMediumMonths for each month before packing the results once more. A
 * declaration is marked as declared after its package exists, not before. The multi-month sending
 * and export pass on a copy of the run state, because the shared state is switched or may change
 * meanwhile, and restore the saved one before showing results.
 */
#include "f_MediumDeclare.h"

#include "Dorneth.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "c_declare_presenter.h"
#include "declare/UnitSelfDef.h"
#include "f_BusinFunc.h"
#include "f_FeedbackPackage.h"
#include "f_HttpInvoker.h"
#include "f_MultiMonths.h"
#include "f_MultitaskProgress.h"
#include "f_PackFiles.h"
#include "f_ProgressUnit.h"
#include "f_ResultDisplay.h"
#include "f_SelectFileFolder.h"
#include "f_income_data.h"
#include "f_DateUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <pugixml.hpp>

#include <memory>

namespace {

QString tempFolder()
{
    return gsAppPath + QStringLiteral("Temp/");
}

// The stamp of a batch's file names: never the stamp of the batch before it, so that batches of
// several months made within one millisecond do not take one another's files.
QString batchStamp()
{
    // Kept between calls without a lock, so batches have to be started from one thread at a time.
    // The loop sleeps 200 microseconds a try, so it normally ends within about a millisecond.
    static QString last;
    QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    while (stamp == last) {
        QThread::usleep(200);
        stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    }
    last = stamp;
    return stamp;
}

QString today8()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// The writers of a package, in the order they run.
enum TWriter { wAgent, wTaxpayers, wReport, wForeigners, wShares, wSummary, wSelfCheckSummary };

// One step of an export: a writer with the batch and the exchange it shares with the other steps.
// The pointers own nothing, so both must outlive the run.
struct TWriterRun {
    TShareMemRec* Batch = nullptr;
    TComBuisin* Com = nullptr;
    TWriter Writer = wAgent;
};

// The declaration file a builder of the exchange wrote, moved into Temp/ under the batch's
// name "SB_" + kind code + "_" + agent + "_" + stamp + ".XML".
bool takeBuilderFiles(TComBuisin& com, qsizetype before, TShareMemRec& batch)
{
    // `before` is the length of the list ahead of the writer, so what lies above it is that
    // writer's work. Taking from the end leaves earlier entries alone and restores the old length,
    // with new files recorded last first.
    while (com.RequestFiles.size() > before) {
        const QString name = com.RequestFiles.takeLast();
        // The four characters after "SB_" are the kind: "SB_0601_x.XML" gives "0601".
        const QString kind = name.mid(3, 4);
        const QString target = tempFolder() + QStringLiteral("SB_") + kind + QLatin1Char('_') + batch.Run.Agent +
                               QLatin1Char('_') + batch.Stamp + QStringLiteral(".XML");
        const QString source = com.TempPath + name;
        // The builder's own stamp can be the batch's when both fall in one millisecond: the file
        // already stands under its name.
        if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath()) {
            batch.Files << target;
            continue;
        }
        // QFile::rename does not overwrite, so a file left under the target name would make the
        // move fail.
        QFile::remove(target);
        if (!QFile::rename(source, target)) {
            QFile::remove(source);
            batch.Message = QStringLiteral("不能保存申报文件%1！").arg(QFileInfo(target).fileName());
            return false;
        }
        batch.Files << target;
    }
    return true;
}

void setAttr(pugi::xml_node n, const char* name, const QString& value)
{
    // The document escapes the value once when it is saved.
    n.append_attribute(name).set_value(value.toUtf8().constData());
}

// The summary file of a declaration (WJLX 16/17, self-check 18), saved in Temp/; it is not packed.
bool writeSummary(TShareMemRec& batch, bool selfCheck)
{
    // The flag selects the rows and also the WJLX. A flag of 0 gives 16 and a file named
    // SB_0616_..., any other declaration type gives 17, and the self-check uses flag 2 with 18.
    const int flag = selfCheck ? 2 : DeclarationTypeOf(batch.Run.Agent, batch.WYSBH);
    const QString wjlx = selfCheck ? QStringLiteral("18") : (flag != 0 ? QStringLiteral("17") : QStringLiteral("16"));
    QList<TSummaryRow> rows;
    if (!LoadSummaryRows(batch.Run, batch.WYSBH, flag, rows, batch.Message)) return false;
    gsPCurrentMsg = QStringLiteral("导出扣缴申报汇总表信息...");
    pugi::xml_document doc;
    pugi::xml_node kind = doc.append_child("DZSBB").append_child("SB_KJGRSDSBGB");
    pugi::xml_node btxx = kind.append_child("BTXX");
    setAttr(btxx, "KJYWRBM", batch.Run.Agent);
    setAttr(btxx, "KJYWRMC", gsCurrentEnterpriseName);
    setAttr(btxx, "SWDJZH", gsCurrentEnterpriseSwdjzh);
    setAttr(btxx, "FFYF", batch.Run.AccountantYM);
    setAttr(btxx, "SBRQ", today8());
    btxx.append_attribute("FYKCBZ").set_value(gdYzsFykcs, 15);
    setAttr(btxx, "WYSBH", batch.WYSBH);
    setAttr(btxx, "WJLX", wjlx);
    setAttr(btxx, "FILEVERSION", QStringLiteral("1.02"));
    pugi::xml_node record = kind.append_child("RECORD");
    for (const TSummaryRow& r : rows) {
        pugi::xml_node row = record.append_child("ROW");
        setAttr(row, "HZXMBM", r.HZXMBM);
        row.append_attribute("NSRS").set_value(r.NSRS);
        row.append_attribute("JSJE").set_value(r.JSJE, 15);
        row.append_attribute("SK").set_value(r.SK, 15);
    }
    // The bytes are already encoded and carry their own line ends, so the file is opened without
    // text mode. Comparing the written length catches a short write, and the partial file is then
    // removed.
    const QByteArray bytes = GbkXmlBytes(doc, "\r\n");
    const QString path = tempFolder() + QStringLiteral("SB_06") + wjlx + QLatin1Char('_') + batch.Run.Agent +
                         QLatin1Char('_') + batch.Stamp + QStringLiteral(".XML");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        batch.Message = selfCheck ? QStringLiteral("写扣缴申报汇总表（自查）信息节点错误！")
                                  : QStringLiteral("写扣缴申报汇总表信息节点错误！");
        f.close();
        QFile::remove(path);
        return false;
    }
    // Goes into Extra, not Files, because PackAndSealFiles is given Files.
    batch.Extra << path;
    return true;
}

bool runWriter(TWriterRun& run)
{
    TShareMemRec& batch = *run.Batch;
    TComBuisin& com = *run.Com;
    // The mark takeBuilderFiles needs to tell this writer's files from those before; it has to be
    // taken ahead of the builder call.
    const qsizetype before = com.RequestFiles.size();
    QString message;
    bool ok = true;
    switch (run.Writer) {
    case wAgent:
        gsPCurrentMsg = QStringLiteral("导出扣缴义务人信息...");
        ok = com.BuildCategoryFile(1, batch.WYSBH, message);
        // A builder that succeeds without a file is no failure: the text is added to the batch's
        // message and the export goes on. The other writers do not test for this.
        if (ok && com.RequestFiles.size() == before) message = GetLastErrMsg(6312025);
        break;
    case wTaxpayers:
        gsPCurrentMsg = QStringLiteral("正在初始化纳税人基础信息总表数据...");
        ok = com.BuildCategoryFile(2, batch.WYSBH, message);
        break;
    case wReport:
        gsPCurrentMsg = QStringLiteral("正在初始化扣缴所得税报告表数据...");
        ok = com.BuildCategoryFile(3, batch.WYSBH, message);
        break;
    case wForeigners:
        ok = com.BuildCategoryFile(20, batch.WYSBH, message);
        break;
    case wShares:
        ok = com.BuildCategoryFile(22, batch.WYSBH, message);
        break;
    case wSummary:
    case wSelfCheckSummary:
        // Summaries write their own file and do not pass through com.RequestFiles, so this case
        // returns before the collecting step.
        if (!writeSummary(batch, run.Writer == wSelfCheckSummary)) batch.Success = false;
        return batch.Success;
    }
    if (!ok) {
        batch.Message += message;
        batch.Success = false;
        return false;
    }
    // Notes of successful writers are kept, one per line, so a successful export can still return
    // text.
    if (!message.isEmpty()) batch.Message += (batch.Message.isEmpty() ? QString() : QStringLiteral("\r\n")) + message;
    if (!takeBuilderFiles(com, before, batch)) batch.Success = false;
    return batch.Success;
}

void removeFiles(const QStringList& files)
{
    for (const QString& f : files) QFile::remove(f);
}

}  // namespace

// The results are bits that callers combine with OR; 0 for an unknown table adds nothing.
int MediumKindOfTable(const QString& tableName)
{
    if (tableName == declaretables::Agent) return mkAgent;
    if (tableName == declaretables::Taxpayers) return mkTaxpayers;
    if (tableName == declaretables::Foreigners) return mkForeigners;
    if (tableName == declaretables::Report) return mkReport;
    if (tableName == declaretables::Shares) return mkShares;
    return 0;
}

void AddRequiredKinds(const QString& agent, int& kinds)
{
    // Adds kinds and takes none away. The check runs just for a kind not yet chosen.
    if (!(kinds & mkTaxpayers) && NeedSbNsr(agent)) kinds |= mkTaxpayers;
    if (!(kinds & mkForeigners) && NeedSbWjr(agent)) kinds |= mkForeigners;
}

QString MediumPackageName(const QString& folder, const QString& wysbh, int sblx, int sbcs)
{
    const QString base = folder + QStringLiteral("SB06_") + wysbh;
    // The code is computed from the name without its last field and must be, since it is itself
    // part of that field. For folder /out/, number A_1, type 1, count 2, certificate 0004 and code
    // 7 the base is /out/SB06_A_1 and the result /out/SB06_A_1_10200047.zip. CheckFeedbackFileName
    // reads type and count back from this layout, counting from the right, so the two-digit count
    // must stay.
    const int code = getVerfifyCode(base + QStringLiteral(".zip"), 1, false);
    const QString certificate = giMDclrUseExPKI ? gsPKIType : QStringLiteral("0004");
    return base + QLatin1Char('_') + QString::number(sblx) + QStringLiteral("%1").arg(sbcs, 2, 10, QLatin1Char('0')) +
           certificate + QString::number(code) + QStringLiteral(".zip");
}

QString AdjustPackageName(const QString& fileName)
{
    // Other certificate types keep their name. For 0007, "/out/SB06_A_1_x.zip" becomes
    // "/out/SB06_212000000000A_1_x.zip": the first five characters stay, the digits follow, then
    // the text after the first underscore. A name without a folder works too, as the folder is
    // then empty.
    if (gsPKIType != QLatin1String("0007")) return fileName;
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const QString folder = fileName.left(slash + 1);
    const QString file = fileName.mid(slash + 1);
    const qsizetype under = file.indexOf(QLatin1Char('_'));
    return folder + file.left(5) + QStringLiteral("212000000000") + file.mid(under + 1);
}

// Prepares the batch, runs the writers in order and packs what they left. True can come with a
// non-empty `message`, which then holds the writers' notes; false comes with the reason. Recording
// the declaration as sent is left to the caller.
bool ExportMediumBatch(const TRunState& run, const QString& packagePath, int kinds, const QString& wysbh, int sblx,
                       int sbcs, QString& message, bool progress)
{
    message.clear();
    TShareMemRec batch;
    batch.Run = run;
    batch.WYSBH = wysbh;
    batch.SBLX = sblx;
    batch.SBCS = sbcs;
    batch.Stamp = batchStamp();
    // `kinds` is a copy, so a category added here reaches the package but not the caller's value.
    AddRequiredKinds(run.Agent, kinds);
    QDir().mkpath(tempFolder());

    TComBuisin com(caUpLoadSBSJ, wysbh, run);
    // An empty TempPath means the exchange could not start, so no writer may run. StartError gives
    // the reason, with 1004006 when it is 0.
    if (com.TempPath.isEmpty()) {
        message = TComBuisin::ErrorText(com.StartError ? com.StartError : 1004006);
        return false;
    }
    // Must be complete before the tasks below are made: they keep addresses of its elements, which
    // growing the list could move.
    QList<TWriterRun> runs;
    const auto add = [&](TWriter w) { runs.append({&batch, &com, w}); };
    if (kinds & mkAgent) add(wAgent);
    if (kinds & mkTaxpayers) add(wTaxpayers);
    if (kinds & mkReport) add(wReport);
    if (kinds & mkForeigners) add(wForeigners);
    if (kinds & mkShares) add(wShares);
    // Summaries need the global switch and a run that is not SFBL. The self-check one also needs
    // an SBLX other than 1 and stored self-check rows.
    if (giNeedGenHZWJ && !run.SFBL) {
        add(wSummary);
        if (run.SBLX != 1 && HasSelfCheckReportRows(run.Agent, wysbh)) add(wSelfCheckSummary);
    }
    // Indexed by TWriter, so the texts must keep the enum's order; a new writer needs its entry at
    // the same place.
    static const char* const kNames[] = {"扣缴义务人信息", "纳税人基础信息", "扣缴报告表", "外籍人员基础信息表",
                                         "限售股转让所得表", "扣缴申报汇总表", "扣缴申报汇总表"};
    if (progress) {
        f_MultitaskProgress::TTaskList list;
        // Owns the tasks, while the task list gets bare pointers; it has to live until
        // DoMultiTaskProgress has returned.
        std::vector<std::unique_ptr<f_MultitaskProgress::TTask>> tasks;
        for (TWriterRun& writer : runs) {
            tasks.push_back(std::make_unique<f_MultitaskProgress::TTask>(
                QString::fromUtf8(kNames[writer.Writer]), &writer,
                [](void* p, TProgressText&, TProgressPos&) { return runWriter(*static_cast<TWriterRun*>(p)); }));
            list.AddTask(tasks.back().get());
        }
        DoMultiTaskProgress(&list, QStringLiteral("介质申报"), QStringLiteral("数据导出"));
        // Covers a task that failed without runWriter noting it, for which batch.Success would
        // still be true and a partial set of files would be packed.
        if (list.iFailedTask >= 0 && batch.Success) {
            batch.Success = false;
            if (batch.Message.isEmpty()) batch.Message = list.sError;
        }
    } else {
        // Stops at the first failed writer, whose text is already in the batch.
        for (TWriterRun& writer : runs)
            if (!runWriter(writer)) break;
    }
    message = batch.Message;
    if (!batch.Success) {
        // Nothing of a failed batch is kept: its files carry personal data.
        removeFiles(batch.Files);
        if (message.isEmpty()) message = QStringLiteral("介质申报数据导出失败！");
        return false;
    }
    QString packMessage;
    if (!PackAndSealFiles(batch.Files, packagePath, CurrentPackSeal(run.Agent), packMessage, true)) {
        message = packMessage;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The declaration page's media way

void MediumDeclare(TDeclarePresenter& page)
{
    page.ButtonsEnabled = false;
    Q_EMIT page.changed();
    QStringList results;
    // Each way out of this function goes through here; a return without it would leave the page's
    // buttons disabled. Nothing is shown when no result was collected, as after a cancelled folder
    // choice.
    const auto done = [&] {
        page.ShowDeclareState(page.CurrentDeclaration);
        const QString text = results.join(QStringLiteral("\r\n"));
        if (!text.trimmed().isEmpty()) ShowResultInfo(text, QStringLiteral("介质导出结果"), false);
        page.ButtonsEnabled = true;
        Q_EMIT page.changed();
    };
    if (DataFormEdit()) {
        InfoMsgBox(DataFormEditMessage());
        return done();
    }
    if (page.Rows.isEmpty()) {
        InfoMsgBox(QStringLiteral("没有可申报的数据,请先生成申报数据！"));
        return done();
    }
    // Several rows can belong to one declaration. `numbers` holds each number once and `kinds`
    // runs parallel to it by index, so rows for the report and for the taxpayers of one number end
    // as mkReport | mkTaxpayers in a single package.
    QStringList numbers;
    for (const QVariantList& r : std::as_const(page.Rows)) AddUniqueText(numbers, r.value(colWysbh).toString());
    // Asked before the folder choice and the first export, so one changed category stops the whole
    // run with nothing written.
    if (HasChangedCategories(numbers)) {
        InfoMsgBox(GetLastErrMsg(6401003));
        return done();
    }
    QList<int> kinds(numbers.size(), 0);
    for (const QVariantList& r : std::as_const(page.Rows))
        kinds[numbers.indexOf(r.value(colWysbh).toString())] |= MediumKindOfTable(r.value(colReportName).toString());
    QString folder;
    if (!SelectFolder(QStringLiteral("介质申报导出"), QStringLiteral("/"), 1, folder)) return done();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    // States a failed export must not overwrite on the page; rows in another state take the stored
    // status below.
    static const QStringList kKeep = {QStringLiteral("接收成功"), QStringLiteral("申报成功未扣款"),
                                      QStringLiteral("申报成功已扣款"), QStringLiteral("申报成功扣款未成功"),
                                      QStringLiteral("局端数据处理中")};
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QString& number = numbers[i];
        // Taken before the export, so the recorded time is the start of this package, not its end.
        const QDateTime sent = QDateTime::currentDateTime();
        int sblx = 0, sbcs = 1;
        GetBatchTypeAndCount(sblx, sbcs, page.Run.Agent, number, page.Run.AccountantYM);
        // The package is written under the name it is shown by.
        const QString package = AdjustPackageName(MediumPackageName(folder, number, sblx, sbcs));
        QString message;
        if (ExportMediumBatch(page.Run, package, kinds[i], number, sblx, sbcs, message)) {
            if (!message.isEmpty()) results << message;
            results << QStringLiteral("成功导出文件：") + QDir::toNativeSeparators(package);
            LiWriteSysLog(page.Run.Agent, QStringLiteral("介质申报成功！"));
            QString markMessage;
            // The package already exists at this point, so a failed mark adds its message and the
            // loop goes on to the next number.
            if (!MarkBatchDeclared(page.Run, number, 1, sent, markMessage, 1)) results << markMessage;
            // Read back from the stored batch after marking, so the page shows what was recorded.
            // An empty text leaves the rows as they are.
            const QString status = BatchStatusText(page.Run.Agent, number, true);
            for (QVariantList& r : page.Rows)
                if (r.value(colWysbh).toString() == number && !status.isEmpty()) r[colDeclareStatus] = status;
        } else {
            // A failed export leaves the declaration's bookkeeping as it was: a declaration
            // already sent stays sent.
            LiWriteSysLog(page.Run.Agent, QStringLiteral("介质申报失败，失败原因：") + message);
            results << message;
            const QString status = BatchStatusText(page.Run.Agent, number, true);
            for (QVariantList& r : page.Rows)
                if (r.value(colWysbh).toString() == number && !kKeep.contains(r.value(colDeclareStatus).toString()) &&
                    !status.isEmpty())
                    r[colDeclareStatus] = status;
        }
    }
    done();
}

// ---------------------------------------------------------------------------------------------
// Multi-month runs

namespace {

// Runs one piece of work as a progress task. List, task and the callers' captured variables are
// locals, so the work has to be over when Excute returns. `lines` receives just an error the task
// itself recorded; results of the work come back through its captures.
void runTask(const QString& title, const QString& name, const std::function<void()>& work, QStringList& lines)
{
    f_ProgressUnit::TTaskList list(title, false, true, false);
    f_ProgressUnit::TTask task(name, work);
    list.AddTask(&task);
    list.Excute();
    if (list.HasFailed() && !task.sError.isEmpty()) lines << task.sError;
}

void showLines(const QStringList& lines, const QString& caption)
{
    const QString text = lines.join(QStringLiteral("\r\n"));
    if (!text.trimmed().isEmpty()) ShowResultInfo(text, caption, false);
}

}  // namespace

void NetDeclareMultiMonths()
{
    TRunStateScope restore;
    // A copy that does not follow later switches of the shared state; the work below captures it
    // by value for the same reason.
    const TRunState run = restore.Saved();   // the run the sending starts in
    QStringList lines, months = run.BLMonths, statuses, numbers;
    QString message;
    if (!BatchListForMonths(run.Agent, months, 0, false, statuses, numbers, message)) {
        lines << message;
    } else if (HasChangedCategories(numbers)) {
        lines << GetLastErrMsg(6401003);
    } else if (!numbers.isEmpty()) {
        TDeclarePresenter::ClearTempFolder();
        // The last number is followed by a line break too: "A" and "B" become "A\r\nB\r\n".
        const QString declaration = numbers.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        QString answer;
        runTask(QStringLiteral("发送"), QStringLiteral("开始发送..."),
                [&, run] { HttpCom(caUpLoadMultiMonthsSBSJ, answer, declaration, QString(), run); }, lines);
        if (!answer.isEmpty()) lines << answer;
    }
    // Put back ahead of the function call below, so that what it opens works with the state the
    // user had, not one left by the exchange.
    restore.Restore();
    QString params;
    TDeclarePresenter::ExecFuncByCode(QStringLiteral("03000-08-03-00-00"), params);
    showLines(lines, QStringLiteral("发送结果"));
}

// Makes one inner package per month in Temp/, adds an index, and packs them into one outer file in
// the chosen folder. Any failure ends the whole run, and months are marked only at the end.
// `outerPath` is filled on success alone. A cancelled folder choice gives false without a line, so
// the caller has nothing to show.
bool ExportMediumMonths(const TRunState& run, const std::function<bool(QString&)>& chooseFolder, QStringList& resultLines,
                        QString& outerPath, bool progress)
{
    TRunStateScope restore;
    outerPath.clear();
    // From here on months and numbers are parallel lists: entry i of one belongs to entry i of the
    // other, both in the loop and when marking.
    QStringList months = run.BLMonths, statuses, numbers;
    QString message;
    if (!BatchListForMonths(run.Agent, months, 1, false, statuses, numbers, message)) {
        resultLines << message;
        return false;
    }
    if (HasChangedCategories(numbers)) {
        resultLines << GetLastErrMsg(6401003);
        return false;
    }
    TDeclarePresenter::ClearTempFolder();
    QDir().mkpath(tempFolder());
    QString folder;
    if (!chooseFolder(folder)) return false;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    QStringList outerFiles, success;
    QList<TMultiMonthRow> index;
    QList<QPair<QString, QDateTime>> exported;
    // The way out once packages may exist: it records the line and removes the inner packages made
    // so far.
    const auto fail = [&](const QString& line) {
        resultLines << line;
        removeFiles(outerFiles);
        return false;
    };
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QString& number = numbers[i];
        const QString month = months.value(i);
        // The month is switched for the exchange's builders too; this unit works in its copy.
        SetAccountantMonth(month);
        TRunState monthRun = run;
        monthRun.AccountantYM = month;
        if (!RefreshWYSBH(run.Agent, month))
            return fail(QStringLiteral("生成月份[") + month + QStringLiteral("]的纳税人基础信息出现异常！"));
        // The report is exported for each month, the other three just when the declaration holds
        // their category. ExportMediumBatch may still add required kinds.
        int kinds = mkReport;
        if (DeclarationHasCategory(2, number)) kinds |= mkTaxpayers;
        if (DeclarationHasCategory(20, number)) kinds |= mkForeigners;
        if (DeclarationHasCategory(22, number)) kinds |= mkShares;
        TMultiMonthRow row;
        row.FFYF = month;
        GetMultiMonthFigures(run.Agent, number, month, row);
        // Set again after the call, which is given the whole row, so the index carries this month
        // whatever was filled in.
        row.FFYF = month;
        index << row;
        const QString package = tempFolder() + MultiMonthPackageName(number);
        const QDateTime sent = QDateTime::currentDateTime();
        if (!ExportMediumBatch(monthRun, package, kinds, number, 0, 1, message, progress))
            return fail(message);
        outerFiles << package;
        // The time is kept beside the number because marking waits until the outer package exists.
        exported.append({number, sent});
        success << YMToChnText(month) + QStringLiteral("数据导出成功！");
    }
    const QString indexPath = tempFolder() + QStringLiteral("BLGJ_HJXX.XML");
    if (!SaveMultiMonthSummary(run.Agent, indexPath, index, message)) return fail(message);
    // Joins the inner packages so that it is packed with them, and so that a later failure removes
    // it as well.
    outerFiles << indexPath;
    const QString outer = folder + QStringLiteral("BLSJ_") + run.Agent + QLatin1Char('_') +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
                          QStringLiteral(".zip");
    // The inner packages were packed with the agent's current seal; the outer one takes the
    // zip-only setting.
    if (!PackAndSealFiles(outerFiles, outer, ZipOnlyPackSeal(run.Agent), message, true)) return fail(message);
    // The months count as sent only now that the outer package exists: all of them or none.
    TDBTransaction tran;
    // Starts from whether the transaction opened: if it did not, the loop marks nothing and the
    // failure branch below runs.
    bool recorded = tran.Started();
    for (const auto& [number, sent] : std::as_const(exported)) {
        if (!recorded) break;
        TRunState monthRun = run;
        monthRun.AccountantYM = months.value(numbers.indexOf(number));
        // Each mark runs with its own month set, in the copy and in the shared state, as during
        // the export. The scope at the top puts the shared month back.
        SetAccountantMonth(monthRun.AccountantYM);
        recorded = MarkBatchDeclared(monthRun, number, 1, sent, message, 1);
    }
    if (!recorded || !tran.Commit()) {
        tran.Rollback();
        // Without its records the outer file would stand for months that do not count as sent, so
        // it goes together with the rollback.
        QFile::remove(outer);
        resultLines << (message.isEmpty() ? QStringLiteral("写申报总表数据失败!") : message);
        return false;
    }
    resultLines << success.join(QStringLiteral("\r\n")) << QStringLiteral("成功导出文件:") + QDir::toNativeSeparators(outer);
    outerPath = outer;
    return true;
}

void MediumDeclareMultiMonths()
{
    TRunStateScope restore;
    const TRunState run = restore.Saved();   // the run the export starts in
    QStringList lines;
    QString outer;
    // Passed in as a function so that ExportMediumMonths asks for the folder after its own checks
    // have passed, and can also run without a dialog.
    const auto choose = [](QString& folder) {
        return SelectFolder(QStringLiteral("介质申报导出"), gsAppPath, 1, folder);
    };
    // The function is called just after a successful export; on failure or cancel the current page
    // stays and the lines, if any, are shown.
    if (ExportMediumMonths(run, choose, lines, outer)) {
        QString params;
        TDeclarePresenter::ExecFuncByCode(QStringLiteral("03000-08-03-00-00"), params);
    }
    restore.Restore();
    showLines(lines, QStringLiteral("介质导出结果"));
}

void DownLoadMultiMonthsFeedback()
{
    const TRunState run = TRunState::Current();
    QStringList lines;
    QStringList numbers;
    if (!DeclarationsToFetch(run.Agent, run.BLZZYF, numbers)) {
        InfoMsgBox(GetLastErrMsg(6402021));
    } else if (numbers.isEmpty()) {
        InfoMsgBox(QStringLiteral("当前无反馈信息可以下载！"));
    } else {
        QString declaration;
        // The same form as in NetDeclareMultiMonths: each number is ended by a line break, the
        // last one included.
        for (const QString& n : std::as_const(numbers)) declaration += n + QStringLiteral("\r\n");
        TDeclarePresenter::ClearTempFolder();
        QString answer;
        runTask(QStringLiteral("反馈信息下载"), QStringLiteral("反馈信息下载..."),
                [&, run] { HttpCom(caDownLoadMultiMonthsFk, answer, declaration, QString(), run); }, lines);
        if (!answer.trimmed().isEmpty()) lines << answer;
    }
    QString params;
    // Called on each path, also when there was nothing to fetch.
    TDeclarePresenter::ExecFuncByCode(QStringLiteral("03000-08-03-00-00"), params);
    showLines(lines, QStringLiteral("反馈信息下载结果"));
}

void MediumMultiMonthsFeedback()
{
    const TRunState run = TRunState::Current();
    // Feedback needs a declaration to belong to, so without one up to the run's end month no file
    // is asked for.
    if (!HasDeclarationUpTo(run.Agent, run.BLZZYF)) {
        ErrorMsgBox(GetLastErrMsg(6405012));
        return;
    }
    // Cleared before the choice and not after it, so that a file picked from Temp/ is still there
    // when the import reads it.
    TDeclarePresenter::ClearTempFolder();
    const QString file = ChooseOpenFile(nullptr, QStringLiteral("压缩文件|*.zip"), gsAppPath);
    if (file.isEmpty()) return;
    QStringList lines;
    // Stays false when the task breaks off before the import returns, and the function below is
    // then not called.
    bool ok = false;
    // `lines` is used twice: the import writes its messages into it, and runTask may add the
    // task's own error after them.
    runTask(QStringLiteral("导入申报反馈信息"), QStringLiteral("导入申报反馈信息..."),
            [&] { ok = ImportMultiMonthPackage(run.Agent, file, lines); }, lines);
    if (ok) {
        QString params;
        TDeclarePresenter::ExecFuncByCode(QStringLiteral("03000-08-03-00-00"), params);
    }
    ShowResultInfo(lines.join(QStringLiteral("\r\n")), QStringLiteral("导入结果"), false);
}
