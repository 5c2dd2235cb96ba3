#include "platform/widgets/numberfield.h"

#include <QLineEdit>
#include <QValidator>

namespace numberfield {
namespace {

// Rewrites the text instead of judging it: the fields take any text, and their handlers decide
// what a text that is no number means.
class AsciiDigitsValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // One UTF-16 unit for another: the cursor position stays valid.
        input = asciiDigits(input);
        return Acceptable;
    }
};

} // namespace

QString asciiDigits(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QChar(0xFF10) && c <= QChar(0xFF19))
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    }
    return result;
}

void acceptFullWidthDigits(QLineEdit *edit)
{
    edit->setValidator(new AsciiDigitsValidator(edit));
}

} // namespace numberfield
