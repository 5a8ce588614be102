#include "parameters/ValueBoxes.h"

#include <QWheelEvent>
#include <algorithm>
#include <optional>

namespace {

// The text as a whole number (an optional sign and digits, blanks around ignored).
std::optional<qlonglong> WholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace

TNumberBox::TNumberBox(QWidget* parent) : QSpinBox(parent)
{
    // Wheel changes need the focus (see wheelEvent); a click or Tab gives it.
    setFocusPolicy(Qt::StrongFocus);
    // Text that is no number at all brings back the value the box had.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QValidator::State TNumberBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    return WholeNumber(input) ? QValidator::Intermediate : QValidator::Invalid;
}

void TNumberBox::fixup(QString& input) const
{
    if (const std::optional<qlonglong> number = WholeNumber(input)) {
        input = QString::number(std::clamp<qlonglong>(*number, minimum(), maximum()));
        return;
    }
    QSpinBox::fixup(input);
}

void TNumberBox::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QSpinBox::wheelEvent(event);
    else
        event->ignore();
}

TChoiceBox::TChoiceBox(QWidget* parent) : QComboBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TChoiceBox::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}
