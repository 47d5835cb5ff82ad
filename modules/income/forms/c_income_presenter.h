#pragma once
// TIncomePresenter: the rules of a wage-type list page without its widgets. One presenter
// serves every kind through the kind's description and its process object; a kind whose page
// differs has a derived presenter (registered with its forms, c_income_forms.h) that overrides
// what its page adds. The page (f_income_list.h) shows the presenter's state and forwards the operator's
// actions; tests drive the presenter directly and answer its questions through ScriptedAnswers.
//
// Grid rows: Rows holds the rows as the grid shows them (income including what was declared
// before). The rows change only after the database took the change (or on a reload); the view
// hears of each change through the On* callbacks.
//
// Month bar: Periods lists the income periods the pay month really holds (and the pay month
// itself); Period is the one shown, and every search, import, clearing and delete works on it.
#include "corvane_forms_export.h"
#include "ColumnCatalog.h"
#include "c_business_mgr.h"
#include "c_income_process.h"
#include "f_MultitaskProgress.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct TIncomeSearch {
    QString gh, xm, zzhm;
    int zzlx = -1;   // -1: any ID type
};

// Result of StoreDialogRow.
enum class TStoreResult {
    Stored,     // written, and the grid row added or replaced
    NotStored,  // the insert or update failed
    RowExists,  // not written: the person already has the kind's row (of the period, or a bonus
                // or whole-year row of the year)
};
std::ostream& operator<<(std::ostream& os, TStoreResult r);

class CORVANE_FORMS_EXPORT TIncomePresenter {
public:
    explicit TIncomePresenter(const TIncomeKindDesc& kind);
    virtual ~TIncomePresenter();
    TIncomePresenter(const TIncomePresenter&) = delete;
    TIncomePresenter& operator=(const TIncomePresenter&) = delete;

    const TIncomeKindDesc& Kind;
    const TIncomePageCodes& Codes;             // the kind's numbered messages (its description's)
    std::unique_ptr<TIncomeProcess> Process;   // made by the set-up, kept while the run stays the same
    QList<TIncomeRow> Rows;                    // the grid's rows, as shown
    QStringList Periods;                       // month bar entries, "YYYYMM", ascending
    QString Period;                            // the shown period
    bool SaveOn = false;                       // a recomputed cell awaits its save
    QString TaxSum = QStringLiteral("0.00");   // the month's tax due, all periods
    TRunState Run;                             // the run of the last set-up (agent, months, mode)

    // View callbacks (all optional).
    std::function<void()> OnRowsReset;
    std::function<void(int)> OnRowChanged;
    std::function<void(int)> OnRowAdded;
    std::function<void(const QList<int>&)> OnRowsRemoved;   // ascending
    std::function<void()> OnStateChanged;                   // paging, sum, months, editability

    const QString& Title() const { return Kind.title; }
    // What one row is called in the page's questions: the title without its closing "表".
    QString Subject() const;
    QString PayMonth() const;
    bool Editable() const { return Process && Process->Editable; }
    TIncomeBusiness& Business() const { return *Process->Business; }
    QString IdTypeName(int zzlx) const;
    int IdTypeCode(const QString& name) const;

    // ---- Opening and listing --------------------------------------------------------------
    // The set-up of the page (show entry, message 1287, the page raised in another run) in the
    // run handed to it: the process made in that run (kept while the run stays the same), the
    // paging reset, the month opened and listed.
    virtual void Setup(const TRunState& run);
    // Opens the month (its state) with the kind's messages; sets Periods and Period.
    virtual TIncomeMonthState OpenMonth();
    // Rows from the process's list query; true when rows were read.
    bool LoadList();
    // The condition of a search, its values bound through `params` ("无" as work number: rows
    // without one).
    virtual QString BuildSearchCondition(const TIncomeSearch& s, TDBParams& params) const;
    // The search's condition narrowed to a country code (the foreigners' pages; "" any country).
    QString SearchConditionOfCountry(const TIncomeSearch& s, const QString& country, TDBParams& params) const;
    // Lists the shown period's rows matching the search, first page.
    void Search(const TIncomeSearch& s = {});
    // Paging: direction (TDataDivDirection) and value.
    void GotoPage(int direction, int value = 1);
    // The shown period changes (month bar); lists it.
    void SelectPeriod(const QString& period);
    void UpdateTaxSum();
    // Asks `code` when a recomputed cell awaits its save, and saves the focused row on yes.
    void AskSavePending(int code, int focusedRow);

    // ---- Rows --------------------------------------------------------------------------------
    // A grid cell was changed to `value`: the row is recomputed with |tag| as the changed item.
    // True: the row takes the result (a warning is shown) and Save goes on. False: the message
    // was shown and the row keeps its old values.
    virtual bool CellEdited(int row, int column, const QVariant& value);
    // Stores a recomputed grid row; false (6300002 shown) when it was not stored.
    bool SaveRow(int row);
    // The dialog's store: insert (add) or update; on success the grid row is added or replaced
    // (`gridRow` the row to replace in edit mode, -1 to add). Stored, NotStored, or RowExists
    // where the kind refuses a second row of the person.
    virtual TStoreResult StoreDialogRow(TIncomeRow& row, bool add, int gridRow, QString* error = nullptr);
    // Deletes the selected rows after the question; removes from the grid exactly the rows the
    // database deleted. Returns the number deleted.
    virtual int DeleteRows(const QList<int>& rows);
    // Clears the shown period of the month (after the question).
    virtual bool ClearMonth();
    // Applies a whole-column edit to the rows (all when `rows` is empty); true when every row
    // was stored. Refused rows are listed to the operator.
    virtual bool EditColumn(const TEditColRec& rec, const QList<int>& rows);

    // ---- Files and printing ------------------------------------------------------------------
    virtual void Import();
    // Imports a text file or workbook of the pay month `month`: the file must exist and be one the
    // import reads (".txt" a text file, ".xls" or ".xlsx" a workbook). `target`: the period the
    // wizard's source step chose, whose rows are then shown from the first page (with the zero
    // rows of the kinds that add them); empty: a straight import, which first takes the file's
    // column mapping from the operator and then lists the period the file held.
    virtual void ImportFromFile(const QString& month, QString target, const QString& file);
    // The import of the kinds without the wizard's source step: a file chosen under the kind's
    // title, then a straight ImportFromFile.
    void ImportPlainFile();
    // After a file import stored its rows: the zero rows of the kinds that add them for the period
    // imported (none here).
    virtual void AddZeroRowsAfterImport(const QString& month, const QString& target);
    // Exports the grid's rows (all false) or every row of the month to the file (asks for one
    // when `file` is empty).
    void Export(bool all, QString file = QString());
    // Prints the listed rows through the kind's report template.
    bool Print(QString* message = nullptr);
    QStringList ReportParams() const;

    // Runs one task of the process (a copy or a generation into the month) on the progress
    // runner's worker with a cancel button, inside one transaction: Done, Failed or Cancelled. A
    // cancelled run leaves the month as it was.
    enum class TMonthTaskRun {
        Done,       // the task ran to its end and its transaction was committed
        Failed,     // the task failed, or its transaction could not be committed
        Cancelled,  // the operator cancelled the run; nothing it wrote stays
    };
    static const QString kRunCancelled;
    TMonthTaskRun RunMonthTask(const QString& name, TRec_Import* rec, f_MultitaskProgress::TProgressRunEvent event,
                     QString* error = nullptr);

    // The help page of a focused column's tag (mode 1: the month bar); "" leaves it as it is.
    virtual QString HelpPage(int tag, int mode = 0) const;

    // The header of an import or export file.
    TRec_Btxx FileHeader(const QString& month) const;
    void Log(const QString& action) const;

protected:
    // Opens the pay month in the process for OpenMonth: its state, with the
    // periods the month bar lists in `periods` (left empty: the bar shows the process's period
    // alone). Here the process's load of the pay month, periods left empty.
    virtual TIncomeMonthState loadMonth(const QString& month, QStringList& periods, QString& message);
    void resetPaging();
    bool pagedList() const;
    void setPeriods(const QStringList& periods, const QString& shown);
    // OpenMonth of the kinds whose pay month is its own period: the month listed, no import asked
    // when it is empty, a declared month said.
    TIncomeMonthState openOwnMonth();
    // The month's rows of one period read again and shown from their first page, the month bar
    // on that period.
    void showPeriodFromStart(const QString& month, const QString& period);
    // Whether the wizard's chosen source ("1" a copy of an entered month, "2" a file, "3" zero rows)
    // may fill the month: a copy into the shown period while it holds rows asks first (6303017),
    // zero rows for it are refused, and nothing goes into a declared month (6314075).
    bool importSourceAllowed(const QString& source, bool shownPeriod, const QString& month);
    // The record of a month task: the pay month, the period to fill and the month to copy from
    // (empty: none), not yet done.
    static TRec_Import monthTaskRecord(const QString& month, const QString& target, const QString& source = {});
    // How a copy of an entered month or a zero-row generation ends on a wage page.
    enum TMonthTaskWork { mwCopy, mwZeroRows };   // logged "从已录入月份导入<period>信息…", "生成<period>零工资信息…"
    struct TMonthTaskEnd {
        TMonthTaskWork work = mwCopy;
        QString month;               // the pay month
        QString target;              // the period filled: read again when the run was done
        bool setPeriod = false;      // the shown period is set to the target before it is read again
        bool cancelListed = false;   // a cancel is also logged ("导入<period>信息已取消！") and the period listed
    };
    // The end of such a run (`run`: TMonthTaskRun; a run without the progress window passes Done):
    // cancelled, kRunCancelled is shown; failed (`ok` false, or the run itself failed: its commit,
    // say), `failure` is shown and logged; done,
    // the target is shown from its first page, then `success` shown and logged.
    void endMonthTask(const TMonthTaskEnd& end, TMonthTaskRun run, bool ok, const QString& failure,
                      const QString& success);
    void emitReset();
    void emitState();
    QString monthText(const QString& ym) const;
    // The confirmation and report texts of a delete: the kind's numbered messages, else the family's texts.
    QString deleteOneAsk(const TIncomeRow& r) const;
    QString deleteManyAsk(int n) const;
    void reportDeleted(int selected, int deleted, const TIncomeRow& first) const;
};
CORVANE_FORMS_EXPORT std::ostream& operator<<(std::ostream& os, TIncomePresenter::TMonthTaskRun r);

// The presenter of a kind: the one of its registered forms (c_income_forms.h), else the family's
// (the pay-month-alone family's for the kinds entered for the pay month alone).
CORVANE_FORMS_EXPORT std::unique_ptr<TIncomePresenter> CreateIncomePresenter(const TIncomeKindDesc& kind);

// Joins message parameters with the character 0x01.
CORVANE_FORMS_EXPORT QString JoinMsgParams(const QStringList& params);
