#pragma once
// The penalty documents of a rectification order: the notification Tfrm_Cfgz ("税务行政处罚告知书",
// accepted: exchange 6025 fetches the decision) and the decision Tfrm_Cfjd ("税务行政处罚决定书",
// confirmed: the payment follows). Both show the order's overdue declarations and print through
// the report package. Both work on the current order number of the module state.
#include "nurrel_export.h"
#include "f_CustomDlg.h"

#include "Rembow.h"

#include <QStringList>
#include <memory>

class QLabel;
class TBMZDZSPM;
class TModalSpeedButton;
class TTozzelEdit;
class TTreeListGrid;
struct TPenaltyHead;

// Fills a document's overdue list with the order's YQMXXX rows; false with "数据库操作失败！"
// (list untouched) when the read fails.
bool FillOverdueList(TTreeListGrid* list, const TBMZDZSPM& zspm, const QString& agent, QString& message);

// Feeds a print with the order's overdue rows, the codes shown as the documents show them and
// the rows numbered 1, 2, 3 in print order; the stored values stay as they are.
class NURREL_EXPORT TPrintYQXX {
public:
    // The overdue rows of `agent`'s order.
    TPrintYQXX(const TBMZDZSPM& zspm, const QString& agent)
        : zspm_(zspm), agent_(agent)
    {
    }
    // False with "数据库操作失败！" or "数据为空！".
    bool OpenOverdueRows(TReportData& data, QString& message);

    QString GetZsxmText(const QString& zsxm) const;
    QString GetZspmText(const QString& zspm) const;
    QString GetPeriodDateText(const QString& date) const;
    QString GetRowNumberText();

private:
    const TBMZDZSPM& zspm_;
    QString agent_;
    int counter_ = 0;
};

// What the two documents share: the white document panel, its read-only fields and the list.
class NURREL_EXPORT TPenaltyDocument : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit TPenaltyDocument(QWidget* parent = nullptr);
    ~TPenaltyDocument() override;

    TTreeListGrid* TLMain = nullptr;
    std::unique_ptr<TBMZDZSPM> Zspm;
    // The agent whose documents are shown: the run's, read where the document opens.
    const QString Agent;
    // The fields both documents have; each document makes them in its own order.
    TTozzelEdit *edtSwjgmc = nullptr, *edtWsbh = nullptr, *edtKjywrmc = nullptr, *edtFj = nullptr,
                *edtFjcn = nullptr, *edtSwjgmc2 = nullptr, *edtSwjgmc3 = nullptr, *edtRq = nullptr;
    TModalSpeedButton* BtnPrint = nullptr;

protected:
    QWidget* Page() const { return page_; }
    TTozzelEdit* Field(const QString& name, int width);
    QLabel* Text(const QString& text, bool wrap = false);
    void AddLine(std::initializer_list<QWidget*> parts, bool rightAligned = false);
    void AddWidget(QWidget* w);
    // The dialog's title and the head of the document: the office above the heading, the
    // document's number on the right and the agent it is addressed to.
    void AddHead(const QString& title);
    // A button of the row below the document, after the buttons added before it.
    TModalSpeedButton* AddButton(const QString& name, const QString& caption);
    // The head of the document from its stored row: the office (three times), the withholding
    // agent, the fine, the document's number and its date in Chinese numerals.
    void ShowHead(const TPenaltyHead& head);
    // The print of the document: its template, the parameters and the order's overdue rows.
    void PrintDocument(const QString& templateName, const QStringList& params);

private:
    QWidget* page_ = nullptr;
};

class NURREL_EXPORT Tfrm_Cfgz : public TPenaltyDocument {
    Q_OBJECT
public:
    explicit Tfrm_Cfgz(QWidget* parent = nullptr);

    void FormShow();
    void LoadNotification();
    void BtnAcceptClick();
    void BtnRefuseClick();
    void BtnPrintClick();

    TTozzelEdit *edtGzqxN = nullptr, *edtGzqxY = nullptr, *edtGzqxR = nullptr;
    TModalSpeedButton *BtnAccept = nullptr, *BtnRefuse = nullptr;

    QStringList MessageLines;
    bool ExchangeSucceeded = false;
    QString LastResultText;
};

class NURREL_EXPORT Tfrm_Cfjd : public TPenaltyDocument {
    Q_OBJECT
public:
    explicit Tfrm_Cfjd(QWidget* parent = nullptr);

    void FormShow();
    void LoadDecision();
    void BtnOKClick();
    void BtnPrintClick();

    TTozzelEdit* edtFlyj = nullptr;
    TModalSpeedButton* BtnOK = nullptr;
};
