#include "f_OperatorPassword.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// The UTF-16 units of the code point that ends at `end` (1 or 2).
int unitsBefore(const QString& text, int end)
{
    return end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate() ? 2 : 1;
}

// Cuts what goes past the rule: first the characters just before the cursor (what was just put
// in), then, with the cursor at the start, the last ones.
class TOperatorPasswordValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        int excess = OperatorPasswordLength(input) - kMaxOperatorPasswordLength;
        pos = qBound(0, pos, int(input.size()));
        for (; excess > 0 && pos > 0; --excess) {
            const int n = unitsBefore(input, pos);
            input.remove(pos - n, n);
            pos -= n;
        }
        for (; excess > 0; --excess)
            input.chop(unitsBefore(input, int(input.size())));
        return Acceptable;
    }
};

} // namespace

int OperatorPasswordLength(const QString& password)
{
    int count = 0;
    for (qsizetype i = 0; i < password.size(); ++i, ++count)
        if (password.at(i).isHighSurrogate() && i + 1 < password.size() && password.at(i + 1).isLowSurrogate())
            ++i;
    return count;
}

QString OperatorPasswordProblem(const QString& password)
{
    if (OperatorPasswordLength(password) > kMaxOperatorPasswordLength)
        return QStringLiteral("密码长度不能超过%1个字符！").arg(kMaxOperatorPasswordLength);
    return QString();
}

void LimitToOperatorPassword(QLineEdit* box)
{
    box->setMaxLength(32767); // QLineEdit's own default: no limit of its own
    box->setValidator(new TOperatorPasswordValidator(box));
}
