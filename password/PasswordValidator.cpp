#include "password/PasswordValidator.h"

TPasswordValidator::TPasswordValidator(QString allowed, QObject* parent)
    : QValidator(parent), Allowed(std::move(allowed))
{
}

QValidator::State TPasswordValidator::validate(QString& input, int& pos) const
{
    QString kept;
    kept.reserve(input.size());
    int newPos = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (!Allowed.contains(input[i]))
            continue;
        kept.append(input[i]);
        if (i < pos)
            ++newPos;
    }
    // The field applies the filtered text; nothing is ever refused as a whole.
    input = kept;
    pos = newPos;
    return Acceptable;
}
