#pragma once
// What the forms of the migration tool and the upgrade program share: colours given as the
// system's colour values (0x00BBGGRR), the white speed buttons, the message dialog TFrmMessage
// (ShowTip) and the yes/no question TForm2.
#include <QColor>
#include <QDialog>

class QLabel;
class TModalSpeedButton;

QColor ColorFromTColor(unsigned value);
void SetFormColor(QWidget* w, unsigned value);
// White face, hot-track 16446944, light 16631174, shadow 16559174.
void StyleWhiteButton(TModalSpeedButton* b);

class TFrmMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMessage(const QString& text, bool question = false, QWidget* parent = nullptr);
    TModalSpeedButton* OkButton() const { return ok_; }
    TModalSpeedButton* CancelButton() const { return cancel_; }
private:
    TModalSpeedButton* ok_;
    TModalSpeedButton* cancel_;
};

// The message of the two programs: true when "确定" was pressed. Tests answer it through
// ScriptedAnswers (kind "MsgBox", text "提示：" + text); every text shown is also kept for
// ShownTips().
bool ShowTip(const QString& text, QWidget* parent = nullptr);
// "是" / "否" (TForm2): true for "是".
bool ShowQuestion(QWidget* parent, const QString& text);
// The texts ShowTip showed since the last call (for tests), oldest first; the list is emptied.
QStringList TakeShownTips();
