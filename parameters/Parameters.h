#pragma once
// The parameters window: the board's fifteen parameters, to and from the board and files.

#include "protocol/ParameterSet.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;
class TMessageLabel;
class TScaledLayout;

class TFormParameters : public QDialog {
    Q_OBJECT
public:
    explicit TFormParameters(QWidget* parent = nullptr);

    // Holds every control at design coordinates and scales them with the window.
    TScaledLayout* ScaledLayoutParameters;

    // The rows in window order; each row holds a label and one value control.
    std::array<QWidget*, TParameterSet::Count> Rows{};
    std::array<QLabel*, TParameterSet::Count> Labels{};
    std::array<QWidget*, TParameterSet::Count> Controls{};

    QComboBox* ComboBoxHall;
    QComboBox* ComboBoxPolarity;
    QComboBox* ComboBoxMode;
    QSpinBox* NumberBoxRampUp;
    QSpinBox* NumberBoxCan;
    QSpinBox* NumberBoxCurrent;
    QSpinBox* NumberBoxCurrentT;
    QSpinBox* NumberBoxSpeed;
    QSpinBox* NumberBoxMinPower;
    QSpinBox* NumberBoxMaxPower;
    QSpinBox* NumberBoxPos_FW;
    QSpinBox* NumberBoxPos_MID;
    QSpinBox* NumberBoxPos_REV;
    QSpinBox* NumberBoxMotorTimeout;
    QComboBox* ComboBoxMiddleBehaviour;

    QWidget* LayoutSpeed;
    QWidget* LayoutPos_FW;
    QWidget* LayoutPos_MID;
    QWidget* LayoutPos_REV;

    QPushButton* ButtonResetEncoder;
    QPushButton* ButtonLoadFromFile;
    QPushButton* ButtonSaveToFile;
    QPushButton* ButtonLoadFromBoard;
    QPushButton* ButtonSaveToBoard;

    // Failures in words beside their beeps, in the free corner beside Reset Encoder.
    TMessageLabel* LabelMessage;

    // Ask the operator for a file to save to or load from; an empty name means cancelled.
    // Tests replace them to drive the file buttons without a dialog.
    std::function<QString()> SaveDialogPar;
    std::function<QString()> OpenDialogPar;

    // What the controls hold now, one field per control.
    TParameterSet ControlValues() const;
    // Puts values into the controls by their rules: a negative choice clears the box, a
    // choice past its last item keeps the selection, a number takes the nearer bound.
    void ApplyValues(const TParameterSet& values);

    void LoadControls();
    void StoreControls();
    void UpdateEnabling();
    void FormShow();

    void ButtonLoadFromBoardClick();
    void ButtonSaveToBoardClick();
    void ButtonResetEncoderClick();
    void ButtonSaveToFileClick();
    void ButtonLoadFromFileClick();

    // True when the controls hold values that went neither to the board nor to a file
    // since they were last loaded.
    bool HasUnsavedEdits() const;

    // Closes the window without asking, together with any dialog it has open (a file
    // dialog, the question about unsaved edits): the link is gone, or the program ends.
    void CloseForLostLink();

    // Closing by the close box or Escape asks first when there are unsaved edits.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // How often the window was hidden: a file dialog finds its window gone by it.
    int Hides = 0;
    // The values last loaded from or written to the board or a file.
    TParameterSet Kept;
    // Set while CloseForLostLink closes the window.
    bool ClosingWithoutAsking = false;
    // Asks whether unsaved edits may go; true to close.
    bool ConfirmDiscard();
};

extern TFormParameters* FormParameters;
