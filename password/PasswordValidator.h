#pragma once
// The entry-field filter that keeps a password to the characters a board password may contain.

#include <QString>
#include <QValidator>

// Drops every character outside its set from whatever reaches the field, typed, pasted
// or dropped alike, so a disallowed character is simply ignored; then cuts what was just
// inserted so that at most maxLength characters remain. Filtering comes first, so that a
// pasted blank does not cost a place of the password.
class TPasswordValidator : public QValidator {
    Q_OBJECT
public:
    TPasswordValidator(QString allowed, int maxLength, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    QString Allowed;
    int MaxLength;
};
