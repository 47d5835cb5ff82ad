#pragma once
// The taxpayer basic-information import process of the self-examination page: a tab-separated
// text file or a workbook read by the column rule of template "NSRXX", each line completed,
// checked, and then inserted as a new taxpayer, used to revive a removed one, or refused with a
// block of lines in the message list, under a summary.
//
// A run (TNsrxxImportProcess) belongs to one import: it holds the page's code lists and the
// agent's share capital, and runs on the worker thread of the simple progress runner; it touches
// no widget. The operator's question about a long file is asked before anything is written, and
// no box is shown inside a transaction: a failed write becomes the line's refusal text.
//
// Every line's writes run in a savepoint of their own inside the run's block transaction, so a
// failed line undoes only itself; the lines are committed in blocks.
//
// Period versions: NSRJCXXZB keeps a person as rows valid from SDYF to BDYF ("YYYYMM" texts;
// "999999" open, "000000" a snapshot kept by a correction or self-check run), SCBZ the removal
// mark, CBBZ the declaration flag of the run that wrote the row.
#include "pellin_export.h"
#include "Palvere.h"
#include "c_selfexam_codes.h"
#include "f_ProgressVars.h"

#include <QList>
#include <functional>
#include <memory>
#include <QString>
#include <QStringList>

struct TCRJJL {
    QString RJSJ;   // entry date
    QString LJSJ;   // exit date
};

// One person as the import reads, checks and writes them (texts as read; names or codes).
struct TNsrxxInfo {
    QString GH, KJYWRBM, XM, PYM, ZZLX, ZZHM, GJ, XB, CSNY, SFGD, SFGY, SFGRJD, NSRZT, SFYZS, DZYJ, DH, HJSZD,
        ZZ, YZBM, ZY, ZW, XL;
    int YLBX = 0, YLOBX = 0, SYBX = 0, ZFGJJ = 0;
    QString GRGBZE, GZDW, WYSBH;
    int GXBZ = 0, DRBZ = 0, SCBZ = 0;
    QString BMID, BMXX, XMYW, XDGJM;
    // Foreigners' fields, filled only when a stored foreign person is read back.
    QString CSDZW, CSDYW, JWDZZW, JWDZYW, JLZLX, JLZHM, LDJYZHM, HZHM, JWPQDWMCZW, JWPQDWMCYW, JWPQDWDZZW,
        JWPQDWDZYW, JWZW, JNRZDW, JNRZDWSWDJH, JNRZDWDZ, JNRZDWYZBM, JNRZDWDH, JNSPDWMC, JNSPDWSWDJH, JNSPDWDZ,
        JNSPDWYZBM, JNSPDWDH, RZQX, YJZHSJ, YJLJSJ, RJSJ;
    int ZFDD = 0;
    QList<TCRJJL> Crjjl;
    QString Message;   // the last refusal text of the line
};

// One column of the rule: the template caption mapped to it ("不导入", empty) and its position.
struct TImpCofig {
    QString caption;
    int column = 0;
};

// 0 invalid rule (the list stays as it was), 1 no title line, 2 title line.
PELLIN_EXPORT int ParseNsrxxImportRule(const QString& rule, QList<TImpCofig>& mapping);
// Deletes, from the last line to the first, every line that is blank once its tabs are removed.
void RemoveBlankLines(QStringList& lines);
// The start values of a line's record: insurance flags 1, SFGRJD "0", the rest empty.
PELLIN_EXPORT TNsrxxInfo NewLineRecord();
// The stored record's defaults before it is read back.
void InitTaxpayerRecord(TNsrxxInfo& rec);

class PELLIN_EXPORT TNsrxxImportProcess {
public:
    // `run`: the agent, income month, declaration flag and type the import works in.
    TNsrxxImportProcess(const TSelfExamCodes& codes, double shareCapital, const TRunState& run);
    ~TNsrxxImportProcess();

    // The run the import works in (set at construction; the host's globals are never read).
    TRunState Run;

    // The two entry points: true when the data lines were processed (whatever single lines
    // did), false when the run stopped before them. `messages` receives the blocks and the summary.
    bool ImportNsrxxFromText(const QString& file, const QString& rule, QStringList& messages,
                             TProgressText& progress, TProgressPos& position);
    bool ImportNsrxxFromExcel(const QString& file, const QString& rule, QStringList& messages,
                              TProgressText& progress, TProgressPos& position);

    // ---- One line ------------------------------------------------------------------------------
    // The mapped fields of one tab-separated line into the record, then the completion.
    void ReadLine(const QString& line, const QList<TImpCofig>& mapping, TNsrxxInfo& rec) const;
    void CompleteRecord(TNsrxxInfo& rec) const;
    bool IsForeign(const TNsrxxInfo& rec) const;

    // ---- Checks (groups A to D; each appends one entry per failed rule) ------------------------
    bool CheckNsrxxRow(TNsrxxInfo& rec, QString& text) const;
    bool CheckNsrxxGeneral(TNsrxxInfo& rec, QString& text) const;
    bool CheckNsrxxShareholder(TNsrxxInfo& rec, QString& text) const;
    bool CheckNsrxxEmployee(TNsrxxInfo& rec, QString& text) const;
    bool CheckNsrxxNonEmployee(TNsrxxInfo& rec, QString& text) const;
    static bool ValidateIdCardNumber(const QString& number, QString& text);
    bool IsWorkNumberTaken(const QString& zzlx, const QString& zzhm, const QString& gh, const QString& table) const;

    // ---- Look-up and insert ------------------------------------------------------------------
    // SCBZ of the person's version covering the run's income month; -1 when none or the query fails.
    int FindTaxpayerState(const QString& zzlx, const QString& zzhm) const;
    // The same for a number or, when it has none, its other form (`other`, may be empty), in one
    // look-up; `found` gets the number whose version was found.
    int FindTaxpayerState(const QString& zzlx, const QString& zzhm, const QString& other, QString& found) const;
    bool GetNextVersionStart(const QString& zzlx, const QString& zzhm, const QString& table, QString& start) const;
    bool InsertNsrjcxx(const TNsrxxInfo& rec, QString* error = nullptr) const;

    // ---- Revival -------------------------------------------------------------------------------
    bool ReviveTaxpayer(const QString& zzlx, const QString& zzhm, TNsrxxInfo& rec, QString* error = nullptr);
    bool ReadTaxpayerRecord(const QString& zzlx, const QString& zzhm, TNsrxxInfo& rec) const;

    // ---- Period versions (inside the caller's transaction) -------------------------------------
    bool ReadCurrentVersion(const QString& zzlx, const QString& zzhm, const QString& table, QString& start,
                                   QString& end, QString& dqyf, QString& cbbz) const;
    // A snapshot ("000000") of the person for the run's income month with that CBBZ (any when negative) and,
    // when given, that DQYF.
    bool HasSnapshotVersion(const QString& zzlx, const QString& zzhm, int cbbz,
                                   const QString* dqyf = nullptr) const;
    bool UpdateTaxpayerVersion(const QString& zzlx, const QString& zzhm, const QString& start, int scbz,
                               const TNsrxxInfo& rec, int keyCbbz, const QString& dqyf, const QString& keyEnd) const;
    bool CloseTaxpayerVersion(const QString& table, const QString& zzlx, const QString& zzhm,
                                     const QString& month, int scbz, int keyCbbz, const QString& dqyf,
                                     const QString& newEnd) const;
    // Failures leave the numbered text (6200020 / 6200022) in `error`.
    bool InsertTaxpayerVersion(const QString& zzlx, const QString& zzhm, const QString& start, int scbz,
                               const TNsrxxInfo& rec, int cbbz, const QString& dqyf, const QString& end,
                               QString* error) const;
    bool InsertNsrjcxxVersion(const QString& zzlx, const QString& zzhm, const QString& start, int scbz,
                              const TNsrxxInfo& rec, int cbbz, const QString& dqyf, const QString& end) const;
    bool InsertWjryjcxxVersion(const QString& zzlx, const QString& zzhm, const QString& start, int scbz,
                               const TNsrxxInfo& rec, int cbbz, const QString& dqyf, const QString& end) const;
    bool InsertEntryExitRows(const QString& zzlx, const QString& zzhm, const QList<TCRJJL>& list) const;
    bool DeleteTaxpayerVersion(const QString& table, const QString& zzlx, const QString& zzhm) const;
    bool DeleteEntryExitRows(const QString& zzlx, const QString& zzhm) const;
    bool DeleteCurrentVersions(const QString& zzlx, const QString& zzhm) const;

    // Asks the operator (the question about a long file, before anything is written); unset:
    // ConfirmMsgBoxA on the interface thread, the worker waiting for the answer.
    std::function<bool(const QString&)> Confirm;

    // Counters of the last run.
    int Total = 0, Imported = 0, Foreigners = 0;
    bool Wrote = false;   // a line was written (category 2 then marked changed)
    // Lines per committed block.
    int BlockSize = 2000;
    // Called after each block that wrote lines is committed (unset: nothing).
    std::function<void()> OnBlockCommitted;

private:
    struct TPersonIndex;
    // The run's index of the agent's stored persons (null outside a run: the look-ups query).
    bool loadIndex();
    void refreshIndexedPerson(const QString& zzlx, const QString& zzhm);
    int personState(const QString& zzlx, const QString& zzhm, const QString& other, QString& found) const;
    bool nextVersionStart(const QString& zzlx, const QString& zzhm, QString& start) const;
    bool workNumberTaken(const QString& zzlx, const QString& zzhm, const QString& gh) const;
    void noteInserted(const QString& zzlx, const TNsrxxInfo& rec);

    bool run(bool excel, const QString& file, const QString& rule, QStringList& messages, TProgressText& progress,
             TProgressPos& position);
    // The phases of a run. The file's lines, as their cells, and the rule's mapping (false with
    // the message when either cannot be had); the size limits and the question about a long
    // file; the lines written in blocks; the summary put before the lines' messages (from `head`).
    bool readLines(bool excel, const QString& file, const QString& rule, QList<QStringList>& lines,
                   QList<TImpCofig>& mapping, QStringList& messages) const;
    bool acceptLineCount(int n, QStringList& messages) const;
    void importLines(bool excel, const QList<QStringList>& lines, const QList<TImpCofig>& mapping,
                     QStringList& messages, TProgressText& progress, TProgressPos& position);
    // The record's field each mapped column goes to, in the mapping's order (found once a run).
    struct TLineTarget {
        int column = 0;
        QString TNsrxxInfo::*field = nullptr;
    };
    static QList<TLineTarget> lineTargets(const QList<TImpCofig>& mapping);
    static void readCells(const QStringList& cells, const QList<TLineTarget>& targets, TNsrxxInfo& rec);
    // The phases of one line, and the block its writes go to.
    struct TLineBlock;
    // The line's record read by the targets and completed; `label` its name and ID as read.
    TNsrxxInfo readRecord(const QStringList& cells, const QList<TLineTarget>& targets, QString& label) const;
    // False with the refusal in the record's Message when the line may not be imported.
    bool checkRecord(TNsrxxInfo& rec) const;
    // The person's stored state (as personState); `zzlx` the ID type's code, `key` the number found.
    int lookUpPerson(const TNsrxxInfo& rec, QString& zzlx, QString& key) const;
    // The line revived, inserted or refused by that state, its writes in the block (opened for them).
    void collectLine(TLineBlock& block, TNsrxxInfo& rec, const QString& label, const QString& zzlx,
                     const QString& key, int state, QStringList& messages);
    // Commits the block; when that fails its lines count again as not imported, with their refusal.
    void endBlock(TLineBlock& block, QStringList& messages);
    void summarize(bool excel, int n, int head, QStringList& messages) const;
    bool reviveNormal(const QString& zzlx, const QString& zzhm, const TNsrxxInfo& stored, const TNsrxxInfo& rec,
                      bool correction, QString* error);
    bool reviveSelfCheck(const QString& zzlx, const QString& zzhm, const TNsrxxInfo& stored, const TNsrxxInfo& rec,
                         QString* error);
    QString msg(int code, const QString& param = QString()) const;

    const TSelfExamCodes& codes_;
    double shareCapital_;
    QString today_;   // "yyyy-MM-dd" of the day the run was made
    std::unique_ptr<TPersonIndex> index_;
};
