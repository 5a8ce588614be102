#include "parameters/Parameters.h"

#include "console/Mainform.h"
#include "parameterfile/ParameterFile.h"
#include "parameters/WindowFiles.h"
#include "widgets/Beep.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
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
    TDRV_Protocol* protocol = Protocol();
    ButtonSaveToBoard->setEnabled(protocol && protocol->Unlocked);
    if (protocol)
        protocol->ReadParameters();
    LoadControls();
}

void TFormParameters::ButtonLoadFromBoardClick()
{
    if (TDRV_Protocol* protocol = Protocol())
        protocol->ReadParameters();
    LoadControls();
}

void TFormParameters::ButtonSaveToBoardClick()
{
    StoreControls();
    TDRV_Protocol* protocol = Protocol();
    if (!protocol || !protocol->WriteParameters())
        Beep();
}

void TFormParameters::ButtonResetEncoderClick()
{
    if (TDRV_Protocol* protocol = Protocol())
        protocol->ResetEncoder();
}

void TFormParameters::ButtonSaveToFileClick()
{
    const QString path = SaveDialogPar ? SaveDialogPar() : QString();
    if (path.isEmpty())
        return;
    const QString saved = SavedText(QDateTime::currentDateTime());
    // A failed save reports nothing yet; the file is then as it was, and the returned
    // sentence says why.
    (void)WriteParameterFile(QFile::encodeName(path).toStdString(), ControlValues(), saved.toLocal8Bit().toStdString());
}

void TFormParameters::ButtonLoadFromFileClick()
{
    const QString path = OpenDialogPar ? OpenDialogPar() : QString();
    if (path.isEmpty())
        return;
    // A file that cannot be read (too large, no regular file) leaves the controls as they
    // were rather than filling them with defaults.
    const TParameterFileRead file = ReadParameterFile(QFile::encodeName(path).toStdString());
    if (!file.Reason.empty())
        return;
    ApplyValues(file.Values);
    UpdateEnabling();
}
