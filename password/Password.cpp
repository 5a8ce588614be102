#include "password/Password.h"

#include "console/Mainform.h"
#include "password/PasswordValidator.h"
#include "protocol/PasswordRules.h"
#include "widgets/Beep.h"
#include "widgets/BusyTime.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string.h>

TFormPassword* FormPassword = nullptr;

namespace {

constexpr int ResultOK = 1;
constexpr int ResultCancel = 2;
// Longest text the field takes in at once, before the validator filters and cuts it.
constexpr int PasswordPasteLimit = 1024;

// One labelled entry row: the label at the left, the masked field filling the rest.
QWidget* MakeRow(QWidget* parent, const char* name, int y, QLabel*& label, const QString& caption,
                 QLineEdit*& edit, QValidator* validator)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    row->setGeometry(16, y, 271, 33);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    label = new QLabel(caption, row);
    label->setFixedWidth(141);
    edit = new QLineEdit(row);
    // Password echo mode also disables copying and dragging the text out of the field.
    edit->setEchoMode(QLineEdit::Password);
    // The field would cut a paste to its maximum length before the validator drops the
    // characters a password may not hold; the validator keeps the length instead.
    edit->setMaxLength(PasswordPasteLimit);
    edit->setValidator(validator);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    return row;
}

// Overwrites a copy of a password before its memory is released.
void Wipe(std::string& text)
{
    explicit_bzero(text.data(), text.size());
}

}  // namespace

TFormPassword::TFormPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("FormPassword");
    // An empty title would be replaced by the application's name: one blank shows nothing.
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(300, 147);
    QFont font;
    font.setFamilies({"Arial", "Liberation Sans"});
    font.setPixelSize(16);
    setFont(font);

    auto* validator = new TPasswordValidator(QString::fromStdString(PasswordCharacterSet()), PasswordMaxLength, this);
    LayoutEnterPassword = MakeRow(this, "LayoutEnterPassword", 16, LabelEnterPassword,
                                  "Enter password", EditEnterPassword, validator);
    LayoutConfirmPassword = MakeRow(this, "LayoutConfirmPassword", 56, LabelConfirmPassword,
                                    "Confirm password", EditConfirmPassword, validator);
    LabelEnterPassword->setObjectName("LabelEnterPassword");
    EditEnterPassword->setObjectName("EditEnterPassword");
    LabelConfirmPassword->setObjectName("LabelConfirmPassword");
    EditConfirmPassword->setObjectName("EditConfirmPassword");

    ButtonCancel = new QPushButton("CANCEL", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setGeometry(88, 109, 94, 22);
    ButtonOK = new QPushButton("OK", this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setGeometry(192, 109, 94, 22);
    ButtonOK->setDefault(true);

    setTabOrder(EditEnterPassword, EditConfirmPassword);
    setTabOrder(EditConfirmPassword, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);

    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        ButtonOKClick();
        done(ResultOK);
    });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    EditEnterPassword->setFocus();
    ChangeMode = false;
}

void TFormPassword::FormActivate()
{
    LayoutConfirmPassword->setVisible(ChangeMode);
    EditEnterPassword->clear();
    EditConfirmPassword->clear();
}

void TFormPassword::ButtonOKClick()
{
    TDRV_Protocol* protocol = FormMain ? FormMain->ProtocolThread.get() : nullptr;
    // The dialog closes after OK whatever happened: the main window says what failed.
    QString failure;
    if (protocol) {
        std::string password = EditEnterPassword->text().toStdString();
        if (ChangeMode) {
            if (EditConfirmPassword->text() != EditEnterPassword->text()) {
                failure = "The two passwords differ";
            } else {
                const TBusyTime busy;
                if (!protocol->SetPassword(password))
                    failure = "The board refused the new password";
            }
        } else {
            const TBusyTime busy;
            if (!protocol->EnterPassword(password))
                failure = "The board refused the password";
        }
        Wipe(password);
    }
    if (!failure.isEmpty()) {
        Beep();
        if (FormMain)
            FormMain->ShowMessage(failure);
    }
    if (FormMain)
        FormMain->UpdateButtons();
}

void TFormPassword::reject()
{
    done(ResultCancel);
}

void TFormPassword::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
    EditEnterPassword->setFocus();
}

void TFormPassword::hideEvent(QHideEvent* event)
{
    // The typed password must not outlive the dialog's use in its hidden fields.
    EditEnterPassword->clear();
    EditConfirmPassword->clear();
    QDialog::hideEvent(event);
}

void TFormPassword::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}
