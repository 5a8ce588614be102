#pragma once
// The characters a board password may contain, and the entry-field filter that enforces them.

#include "protocol/PasswordRules.h"

#include <QString>
#include <QValidator>

// The four groups joined; used only as a set of allowed characters.
QString PasswordCharacterSet();

// Drops every character outside its set from whatever reaches the field, typed, pasted
// or dropped alike, so a disallowed character is simply ignored.
class TPasswordValidator : public QValidator {
    Q_OBJECT
public:
    explicit TPasswordValidator(QString allowed, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    QString Allowed;
};
