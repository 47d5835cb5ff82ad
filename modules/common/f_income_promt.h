#pragma once
// Tfrm_income_promt: the modal dialog that reports the outcome of a run: a list of taxpayers
// with a status each, a list of messages, or one long text; one variant asks whether an import
// with problems should go on. Tests answer the modal run through ScriptedAnswers (kind
// "IncomePromt", the caption, and on the message page its title and text): true presses the
// confirming button, anything else closes.
#include "modcommon_export.h"
#include "f_CustomDlg.h"

#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class TModalSpeedButton;
class TTreeListGrid;

class MODCOMMON_EXPORT Tfrm_income_promt : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_income_promt(QWidget* parent = nullptr);

    QStackedWidget* Notebook1 = nullptr;   // pages "list", "msg"
    QLabel* lbPromtStr = nullptr;
    QLabel* lbListTitle = nullptr;
    TTreeListGrid* MainList = nullptr;
    QLabel* lbMsgTitle = nullptr;
    QPlainTextEdit* mmList = nullptr;
    TModalSpeedButton* BtnInfoOK = nullptr;

    // Result-list text: records separated by char 4, fields by char 3 (work number, name,
    // ID type, ID number, status; the rest of a record goes to the status column).
    void FillResultList(const QString& text);
    void ShowListPage();
    void ShowMsgPage();
    // The message page: the title (the question, when `ask`) above the text, the dialog as wide
    // as the text's longest line as far as the screen allows, a longer line wrapped, nothing cut.
    void SetMessage(const QString& title, const QString& text, bool ask);
};

// Runs the dialog modally (or takes the scripted answer); true when it ended with the confirming button.
bool RunIncomePromt(Tfrm_income_promt& dlg);

MODCOMMON_EXPORT bool ShowIncomeResultList(const QString& caption, const QString& businessName, const QString& prompt,
                          const QString& listTitle, const QString& resultList);
MODCOMMON_EXPORT bool ShowIncomeMsgList(const QString& caption, const QString& businessName, const QString& title,
                       const QStringList& list);
MODCOMMON_EXPORT bool ShowIncomeMsgText(const QString& caption, const QString& businessName, const QString& title,
                       const QString& text);
// "继续导入" / "取消": true when the operator continues.
MODCOMMON_EXPORT bool AskContinueImport(const QString& caption, const QString& businessName, const QString& title,
                       const QStringList& list);
