/*
 * Asks for the declaration password in a modal dialog and hands it back through a reference.
 * OpenInputDeclPwd first looks for a scripted answer and, if there is one, returns without
 * building a window. Otherwise the dialog runs until BtnMimaOkClick finds a non-blank password
 * that matches its repetition, or the user cancels. The two boxes filter typed keys themselves,
 * and the second passes Enter on to the same check as the OK button.
 */
#include "f_InputDeclPwd.h"

#include "Kestrine.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_BusinFunc.h"
#include "f_FormStyle.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Only control characters, "-", digits, "@" and ASCII letters may be typed.
bool allowedChar(QChar c)
{
    const ushort u = c.unicode();
    // Control characters must pass, since keys such as Backspace and shortcuts such as Ctrl+V can
    // carry them as their text.
    return u < 32 || c == QLatin1Char('-') || (u >= '0' && u <= '9') || u == 64 || (u >= 'A' && u <= 'Z')
        || (u >= 'a' && u <= 'z');
}

class TPwdEdit : public TTozzelEdit {
public:
    using TTozzelEdit::TTozzelEdit;
    std::function<void()> onEnter;   // set on the second box: Enter acts as "确定"

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // The first box has no handler, so Enter does nothing there; the event is accepted and
            // never reaches the dialog, where it could press a default button.
            if (onEnter)
                onEnter();
            e->accept();
            return;
        }
        const QString t = e->text();
        if (!t.isEmpty()) {
            // One disallowed character drops the whole key press; keys without text, such as the
            // arrows, go straight to the base class.
            for (QChar c : t)
                if (!allowedChar(c)) {
                    e->accept();
                    return;
                }
        }
        TTozzelEdit::keyPressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent* e) override { e->accept(); }   // no composed input
};

class Tfrm_InputDeclPwd : public QDialog {
public:
    explicit Tfrm_InputDeclPwd(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frm_InputDeclPwd"));
        setWindowTitle(QStringLiteral("申报密码"));
        setFont(morvidform::DialogFont());
        SetWidgetBackColor(this, qRgb(255, 255, 255));
        auto* root = new QVBoxLayout(this);
        auto* head = new QLabel(QStringLiteral("请输入申报密码"), this);
        QFont hf = head->font();
        hf.setPixelSize(14);
        head->setFont(hf);
        root->addWidget(head);
        auto* grid = new QGridLayout;
        EdtMima = addRow(grid, 0, QStringLiteral("请输入密码："), "EdtMima");
        EdtReMima = addRow(grid, 1, QStringLiteral("请确认密码："), "EdtReMima");
        root->addLayout(grid);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* ok = new TModalSpeedButton(QStringLiteral("确定"), this);
        ok->setObjectName(QStringLiteral("BtnMimaOk"));
        ok->setFixedSize(67, 22);
        auto* cancel = new TModalSpeedButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("BtnMimaCance"));
        cancel->setFixedSize(67, 22);
        row->addWidget(ok);
        row->addWidget(cancel);
        root->addLayout(row);
        resize(288, 165);
        SetXPCtrls(this);
        connect(ok, &QPushButton::clicked, this, [this] { BtnMimaOkClick(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        EdtReMima->onEnter = [this] { BtnMimaOkClick(); };
    }

    void BtnMimaOkClick()
    {
        // Tested before the comparison, because two blank boxes would match each other and be
        // accepted.
        if (EdtMima->text().trimmed().isEmpty()) {
            InfoMsgBox(QStringLiteral("申报密码不能为空！"));
            EdtMima->setFocus();
            return;
        }
        if (EdtMima->text().trimmed() == EdtReMima->text().trimmed()) {
            accept();
            return;
        }
        InfoMsgBox(QStringLiteral("两次输入的申报密码不一致！\r\n请重新输入。"));
        // Both boxes are masked, so the user cannot see which one was mistyped and starts over
        // with both.
        EdtMima->clear();
        EdtReMima->clear();
        EdtMima->setFocus();
    }

    TPwdEdit* EdtMima = nullptr;
    TPwdEdit* EdtReMima = nullptr;

private:
    TPwdEdit* addRow(QGridLayout* grid, int r, const QString& caption, const char* name)
    {
        grid->addWidget(new QLabel(caption, this), r, 0);
        auto* e = new TPwdEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(20);
        e->setFixedWidth(152);
        grid->addWidget(e, r, 1);
        auto* mark = new QLabel(QStringLiteral("*"), this);
        QPalette p = mark->palette();
        p.setColor(QPalette::WindowText, QColor(0xFF, 0x99, 0x00));
        mark->setPalette(p);
        grid->addWidget(mark, r, 2);
        return e;
    }
};

}  // namespace

bool OpenInputDeclPwd(QString& password)
{
    if (auto answer = ScriptedAnswers::take(QStringLiteral("Password"), QStringLiteral("申报密码"))) {
        // Only a text answer with something besides spaces counts; a number or a bool takes the
        // cancel path and leaves password unchanged.
        if (answer->typeId() == QMetaType::QString && !answer->toString().trimmed().isEmpty()) {
            password = answer->toString();
            return true;
        }
        return false;
    }
    Tfrm_InputDeclPwd dlg(QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Read while dlg still exists: the edit boxes are its children and go with it at the end of
    // the function.
    password = dlg.EdtMima->text();
    return true;
}
