#include "password/PasswordValidator.h"

TPasswordValidator::TPasswordValidator(QString allowed, int maxLength, QObject* parent)
    : QValidator(parent), Allowed(std::move(allowed)), MaxLength(maxLength)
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
    // What was just typed or pasted ends at the cursor: the excess is cut from there
    // backwards, so a twelfth typed character is refused and a long paste keeps its start.
    const qsizetype excess = kept.size() - MaxLength;
    if (excess > 0) {
        const qsizetype from = std::max<qsizetype>(0, newPos - excess);
        kept.remove(from, excess);
        newPos = static_cast<int>(std::min<qsizetype>(from, kept.size()));
    }
    // The field applies the filtered text; nothing is ever refused as a whole.
    input = kept;
    pos = newPos;
    return Acceptable;
}
