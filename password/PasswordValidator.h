#pragma once
// The entry-field filter that keeps a password to the characters a board password may contain.

#include <QString>
#include <QValidator>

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
