/*
 * Shows a message with an icon and up to three buttons, and returns the number of the button
 * pressed. InfoMsg takes a scripted answer if there is one; otherwise it builds the dialog,
 * centres it and runs it modally. The constructor creates all three buttons hidden, and the table
 * row for the type then decides which appear and with what text. A click stores its number in
 * iResult and accepts, which is how InfoMsg tells a button from another way of closing.
 */
#include "f_MessageBox.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_BusinFunc.h"
#include "f_FormStyle.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {

class Tfrm_MessageBox : public QDialog {
public:
    Tfrm_MessageBox(int type, const QString& message, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frm_MessageBox"));
        setFont(morvidform::DialogFont());
        auto* root = new QVBoxLayout(this);
        // Makes the window follow its content's size, since the buttons are shown only later and
        // the message length varies.
        root->setSizeConstraint(QLayout::SetFixedSize);
        auto* top = new QHBoxLayout;
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("imgIcon"));
        icon->setFixedSize(55, 38);
        top->addWidget(icon, 0, Qt::AlignTop);
        auto* lblMessage = new QLabel(message + QStringLiteral("  "), this);
        lblMessage->setObjectName(QStringLiteral("lblMessage"));
        lblMessage->setWordWrap(true);
        lblMessage->setMaximumWidth(520);
        top->addWidget(lblMessage, 1);
        root->addLayout(top);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        const char* names[] = {"sBtnLeft", "sBtnCenter", "sBtnRight"};
        TModalSpeedButton* buttons[3];
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new TModalSpeedButton(this);
            buttons[i]->setObjectName(QString::fromLatin1(names[i]));
            buttons[i]->setFixedSize(60, 22);
            buttons[i]->hide();
            connect(buttons[i], &QPushButton::clicked, this, [this, i] {
                // The position gives the result, so an OK/cancel box, which has no centre button,
                // returns 1 or 3.
                iResult = i + 1;
                accept();
            });
            row->addWidget(buttons[i]);
        }
        row->addStretch(1);
        root->addLayout(row);
        morvidform::ApplyFrameColour(this);
        SetXPCtrls(this);

        struct Row { const char* caption; QStyle::StandardPixmap pix; const char* text[3]; };
        static const Row rows[] = {
            {"提示信息", QStyle::SP_MessageBoxInformation, {nullptr, "确定(&O)", nullptr}},
            {"警告信息", QStyle::SP_MessageBoxWarning, {nullptr, "确定(&O)", nullptr}},
            {"错误信息", QStyle::SP_MessageBoxCritical, {nullptr, "确定(&O)", nullptr}},
            {"确认信息", QStyle::SP_MessageBoxQuestion, {"确定(&O)", nullptr, "取消"}},
            {"确认信息", QStyle::SP_MessageBoxQuestion, {"是(&Y)", "否(&N)", "取消"}},
        };
        if (type < 1 || type > 5) {
            setWindowTitle(QStringLiteral("未知信息"));
            return;
        }
        // Types count from 1 and rows from 0, so type 4 uses rows[3]; a new row also needs the
        // range test above widened.
        const Row& r = rows[type - 1];
        setWindowTitle(QString::fromUtf8(r.caption));
        icon->setPixmap(style()->standardIcon(r.pix).pixmap(32, 32));
        for (int i = 0; i < 3; ++i) {
            if (!r.text[i])
                continue;
            buttons[i]->setText(QString::fromUtf8(r.text[i]));
            buttons[i]->show();
        }
    }
    int iResult = 3;
};

}  // namespace

int InfoMsg(int msgType, const QString& message)
{
    // Types 1 to 3 have one button, so a scripted true gives 2 for them and 1 for the others.
    if (auto answer = ScriptedAnswers::take(QStringLiteral("MsgBox"), message))
        return morvidform::ScriptedButton(msgType >= 1 && msgType <= 3, *answer);
    Tfrm_MessageBox dlg(msgType, message, QApplication::activeWindow());
    morvidform::CentreOnScreen(&dlg);
    return dlg.exec() == QDialog::Accepted ? dlg.iResult : 3;
}
