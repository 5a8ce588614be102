#include "parameters/Parameters.h"

#include "console/Mainform.h"
#include "parameterfile/ParameterFile.h"
#include "parameters/WindowFiles.h"
#include "widgets/Beep.h"
#include "widgets/BusyTime.h"
#include "widgets/MessageLabel.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

TDRV_Protocol* Protocol()
{
    return FormMain ? FormMain->ProtocolThread.get() : nullptr;
}

}  // namespace

TParameterSet TFormParameters::ControlValues() const
{
    TParameterSet values;
    for (int i = 0; i < TParameterSet::Count; ++i) {
        const TParameterInfo& control = ParameterTable[i];
        values.*control.Field = control.Kind == TParameterKind::Choice ? static_cast<QComboBox*>(Controls[i])->currentIndex()
                                               : static_cast<QSpinBox*>(Controls[i])->value();
    }
    return values;
}

void TFormParameters::ApplyValues(const TParameterSet& incoming)
{
    // Controls are set one by one in window order, so the Hall and Mode change events may
    // run UpdateEnabling on the way; the caller settles the enabling afterwards.
    const TParameterSet values = ApplyControlRules(incoming, ControlValues());
    for (int i = 0; i < TParameterSet::Count; ++i) {
        const TParameterInfo& control = ParameterTable[i];
        const int32_t value = values.*control.Field;
        if (control.Kind == TParameterKind::Choice) {
            auto* box = static_cast<QComboBox*>(Controls[i]);
            if (value < box->count())
                box->setCurrentIndex(value < 0 ? -1 : value);
        } else {
            static_cast<QSpinBox*>(Controls[i])->setValue(value);
        }
    }
}

void TFormParameters::LoadControls()
{
    if (TDRV_Protocol* protocol = Protocol())
        ApplyValues(protocol->ParameterSet);
    UpdateEnabling();
    Kept = ControlValues();
}

void TFormParameters::StoreControls()
{
    if (TDRV_Protocol* protocol = Protocol())
        protocol->ParameterSet = ControlValues();
}

void TFormParameters::UpdateEnabling()
{
    const int hall = ComboBoxHall->currentIndex();
    const int mode = ComboBoxMode->currentIndex();
    LayoutSpeed->setEnabled(hall != 0);
    ButtonResetEncoder->setEnabled(hall == 2);
    const bool positions = hall == 2 && mode != 0;
    LayoutPos_FW->setEnabled(positions);
    LayoutPos_MID->setEnabled(positions);
    LayoutPos_REV->setEnabled(positions);
}

void TFormParameters::FormShow()
{
    LabelMessage->Clear();
    TDRV_Protocol* protocol = Protocol();
    ButtonSaveToBoard->setEnabled(protocol && protocol->Unlocked);
    if (protocol) {
        const TBusyTime busy;
        protocol->ReadParameters();
    }
    LoadControls();
}

void TFormParameters::ButtonLoadFromBoardClick()
{
    if (TDRV_Protocol* protocol = Protocol()) {
        const TBusyTime busy;
        protocol->ReadParameters();
    }
    LoadControls();
}

void TFormParameters::ButtonSaveToBoardClick()
{
    StoreControls();
    TDRV_Protocol* protocol = Protocol();
    bool written = false;
    if (protocol) {
        const TBusyTime busy;
        written = protocol->WriteParameters();
        // The record then holds the refused edit; read back what the board keeps, so that
        // the main window shows the board's mode. The controls keep the edit.
        if (!written)
            protocol->ReadParameters();
    }
    if (!written) {
        Beep();
        LabelMessage->Show("The board refused the parameters");
        return;
    }
    Kept = ControlValues();
}

void TFormParameters::ButtonResetEncoderClick()
{
    if (TDRV_Protocol* protocol = Protocol()) {
        const TBusyTime busy;
        protocol->ResetEncoder();
    }
}

void TFormParameters::ButtonSaveToFileClick()
{
    const int hides = Hides;
    const QString path = SaveDialogPar ? SaveDialogPar() : QString();
    // A window that closed while its dialog was open (a lost link) saves nothing.
    if (path.isEmpty() || Hides != hides)
        return;
    const TParameterSet values = ControlValues();
    const QString saved = SavedText(QDateTime::currentDateTime());
    const TParameterFileSaved result =
        WriteParameterFile(QFile::encodeName(path).toStdString(), values, saved.toLocal8Bit().toStdString());
    if (!result) {
        Beep();
        LabelMessage->Show(QString::fromLocal8Bit(result.Message.c_str()));
        return;
    }
    Kept = values;
}

void TFormParameters::ButtonLoadFromFileClick()
{
    const int hides = Hides;
    const QString path = OpenDialogPar ? OpenDialogPar() : QString();
    // Nor is anything loaded into it.
    if (path.isEmpty() || Hides != hides)
        return;
    // A file that cannot be read (too large, no regular file) leaves the controls as they
    // were rather than filling them with defaults.
    const TParameterFileRead file = ReadParameterFile(QFile::encodeName(path).toStdString());
    if (!file.Reason.empty()) {
        Beep();
        LabelMessage->Show(QString::fromLocal8Bit(file.Message.c_str()));
        return;
    }
    ApplyValues(file.Values);
    UpdateEnabling();
    Kept = ControlValues();
    if (!file.HasSection)
        LabelMessage->Show(QFileInfo(path).fileName() + " holds no [Parameters] section: the defaults were loaded");
}

bool TFormParameters::HasUnsavedEdits() const
{
    return ControlValues() != Kept;
}

bool TFormParameters::ConfirmDiscard()
{
    QMessageBox question(QMessageBox::Question, windowTitle(),
                         "The changed parameters were neither saved to the board nor to a file.",
                         QMessageBox::Discard | QMessageBox::Cancel, this);
    question.setObjectName("DiscardQuestion");
    question.setTextFormat(Qt::PlainText);
    question.setInformativeText("Discard the changes?");
    question.setDefaultButton(QMessageBox::Cancel);
    question.setEscapeButton(QMessageBox::Cancel);
    return question.exec() == QMessageBox::Discard;
}

void TFormParameters::reject()
{
    if (!ClosingWithoutAsking && HasUnsavedEdits() && !ConfirmDiscard())
        return;
    // The question may have been closed by a lost link, which closed this window too.
    if (isVisible())
        QDialog::reject();
}

void TFormParameters::CloseForLostLink()
{
    ClosingWithoutAsking = true;
    // A dialog of this window ends its own loop when control returns to it; its caller
    // then finds this window gone and does nothing more.
    for (QDialog* dialog : findChildren<QDialog*>())
        if (dialog->isVisible())
            dialog->reject();
    if (isVisible())
        QDialog::reject();
    ClosingWithoutAsking = false;
}
