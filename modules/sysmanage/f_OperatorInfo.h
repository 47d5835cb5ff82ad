#pragma once
// The operator add and modify dialogs: code, name, password with its repetition, and the agents
// the operator may work on (a check list). Both store through TOperator.
#include "wendak_export.h"
#include "f_CustomDlg.h"

#include <QStringList>
#include <memory>

class QLabel;
class QListWidget;
class TModalSpeedButton;
class TOperator;
class TTozzelEdit;

class WENDAK_EXPORT Tfrm_OperatorInfo : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_OperatorInfo(bool adding, QWidget* parent = nullptr);
    ~Tfrm_OperatorInfo() override;

    // The agents the signed-in operator may grant ("001": all). False (6100074) when unreadable.
    bool LoadAgentList();
    // Ticks the items whose agent code is in the list.
    void CheckOperatorRights(const QStringList& agents);
    // The agent codes of the ticked items, in list order.
    QStringList CheckedAgents() const;
    // The password and its confirmation agree and the operators' password rule takes it; else
    // the message errorCode (or the rule's reason), both boxes emptied.
    bool PasswordsAgree(int errorCode);
    static QString AgentCodeOfItem(const QString& itemText);

    TTozzelEdit* edtOpId = nullptr;
    TTozzelEdit* edtOpName = nullptr;
    TTozzelEdit* edtPassword = nullptr;
    TTozzelEdit* edtConfirmPassword = nullptr;
    QListWidget* cbxPopedom = nullptr;
    TModalSpeedButton* sBtnSave = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    virtual void sbtnSaveClick() = 0;
};

class WENDAK_EXPORT Tfrm_OpAdd : public Tfrm_OperatorInfo {
    Q_OBJECT
public:
    explicit Tfrm_OpAdd(QWidget* parent = nullptr);
protected:
    void sbtnSaveClick() override;
};

class WENDAK_EXPORT Tfrm_OpModify : public Tfrm_OperatorInfo {
    Q_OBJECT
public:
    explicit Tfrm_OpModify(QWidget* parent = nullptr);
    ~Tfrm_OpModify() override;
    std::unique_ptr<TOperator> Operator;
protected:
    void sbtnSaveClick() override;
};

WENDAK_EXPORT bool ShowOperatorAdd();
WENDAK_EXPORT bool ShowOperatorModify(const QString& code);
