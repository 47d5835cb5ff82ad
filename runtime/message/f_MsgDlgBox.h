#pragma once
// The host's modal message dialog with six message types, button numbers as results and an
// optional detail text behind "显示详细信息".
#include "message_export.h"
#include <QDialog>

class QFrame;
class QLabel;
class QTextEdit;
class TModalSpeedButton;

namespace Message {

enum TMsgType : quint8 { mtInfo = 0, mtError = 1, mtWarning = 2, mtConfirmA = 3, mtConfirmB = 4, mtConfirmC = 5 };

QString MsgTypeCaption(TMsgType t);   // 提示信息, 错误信息, 警告信息, 确认信息

class MESSAGE_EXPORT Tfrm_MsgDlg : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_MsgDlg(QWidget* parent = nullptr);

    // Steps 1-3 of MsgDlg without showing: type, label text, detail, arrangement.
    void Prepare(TMsgType type, const QString& text, const QString& detail);
    int PressedButton() const { return pressed_; }
    bool HasDetail() const { return hasDetail_; }
    bool DetailShown() const;
    // The result MsgDlg gives for the way the dialog ended.
    int ResultNumber() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void press(int number);
    void toggleDetail();
    void arrange();
    void setFormHeight(bool detailShown);

    TMsgType type_ = mtInfo;
    int pressed_ = 3;
    bool hasDetail_ = false;
    QLabel* lblMsg_;
    QLabel* icons_[4];
    QFrame* pnlMsg_;
    QFrame* pnlButtons_;
    QFrame* pnlDetail_;
    QTextEdit* moInfo_;
    TModalSpeedButton* sBtnLeft_;
    TModalSpeedButton* sBtnCenter_;
    TModalSpeedButton* sBtnRight_;
    TModalSpeedButton* sBtnDetail_;
};

// Shows the dialog; the number of the button pressed (1 left, 2 centre, 3 right; 1 for the
// one-button types), 3 when it was closed otherwise. Asks ScriptedAnswers first (kind
// "MsgBox", text "<caption>：<text>"): an int answer is taken as the button pressed.
MESSAGE_EXPORT int MsgDlg(TMsgType type, const QString& text, const QString& detail = QString());

}  // namespace Message
