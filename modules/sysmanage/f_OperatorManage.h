#pragma once
// Tfrm_OperatorMgr: the page on which the operators (not the administrator, not cancelled ones)
// are listed, looked up, added, modified and cancelled.
#include "wendak_export.h"
#include "f_CustomForm.h"

#include <cstdint>

class QAction;
class QFrame;
class QMenu;
class TModalSpeedButton;
class TTozzelEdit;
class TTreeListGrid;

class WENDAK_EXPORT Tfrm_OperatorMgr : public Tfrm_Custom {
    Q_OBJECT
public:
    explicit Tfrm_OperatorMgr(QWidget* parent = nullptr);
    ~Tfrm_OperatorMgr() override;

    // Fills the list; the extra condition is "" or a search (bound values).
    bool LoadOperators(const QString& codeLike = QString(), const QString& nameLike = QString(), bool search = false);
    void UpdateButtons();

    void tbtnAddOperatorClick();
    void tbtnEditOperatorClick();
    void tbtnCancelOperatorClick();
    void tbtnQueryClick();
    void sBtnFindClick();
    void sBtnClearClick();

    TTreeListGrid* cxTLOperator = nullptr;
    QAction* tbtnAddOperator = nullptr;
    QAction* tbtnEditOperator = nullptr;
    QAction* tbtnCancelOperator = nullptr;
    QAction* tbtnQuery = nullptr;
    QAction* tbtnClose = nullptr;
    QMenu* pmuOperator = nullptr;
    QAction* pmiNew = nullptr;
    QAction* pmiModify = nullptr;
    QAction* pmiDelete = nullptr;
    QFrame* pnlFind = nullptr;
    TTozzelEdit* edtUserID = nullptr;
    TTozzelEdit* edtUserName = nullptr;
    TModalSpeedButton* sBtnFind = nullptr;
    TModalSpeedButton* sBtnClear = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QString selectedCode() const;
};

// The module's page (created when none is open).
WENDAK_EXPORT Tfrm_OperatorMgr* OperatorMgrPage(bool create);
void GetOperatorMgrHandle(intptr_t& handle);
