#pragma once
// The main window: connection and motion controls, live display, owner of the one
// protocol object.

#include "protocol/Protocol.h"
#include "version/Version.h"

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTimer;
class QFrame;
class QPropertyAnimation;
class TScaledLayout;
class TLamp;
class TPortComboBox;
class TActivityIndicator;
class TPictureButton;
class TLogoImage;
class TClickLabel;
class TMessageLabel;
class TValueBar;
class TFormTrends;
class TStatusRecorder;

// Program texts; the caption is ProgramName, two blanks, ProgramVersion.
inline constexpr const char* ProgramName = "VorelDRV";
inline constexpr const char* ProgramVersion = "ver " VORELDRV_VERSION;

class TFormMain : public QWidget {
    Q_OBJECT
public:
    // sleep is the protocol object's way to wait; tests give one that bears a slow machine.
    explicit TFormMain(QWidget* parent = nullptr, TSleepFunction sleep = RealSleep);
    ~TFormMain() override;

    // The one protocol object; null only while the window is being taken down.
    std::unique_ptr<TDRV_Protocol> ProtocolThread;
    // Mode of the error label: only error texts (true) or every diagnostic text.
    bool ShowErrors = true;
    // Display timer ticks since start.
    uint32_t DisplayTicks = 0;

    // Re-applies the enabling and caption rules of the buttons to the connection state.
    void UpdateButtons();
    // Live values, bars, lamps: every display tick.
    void RefreshLive();
    // Mode, identity texts, counters, error label: every tenth tick.
    void RefreshSlow();

    // Event handlers, public so that other windows and tests can drive them.
    void TimerDisplayTimer();
    void ComboBoxSerialMouseDown();
    void ComboBoxSerialChange();
    void ButtonConnectClick();
    void ButtonSetPassClick();
    void ButtonParametersClick();
    void ButtonStopClick();
    void ButtonREVClick();
    void ButtonMIDClick();
    void ButtonFWDClick();
    void LabelErrDblClick();
    void ImageLogoMouseDown();
    void ImageLogoMouseUp();

    // A short message beside a beep, for a few seconds; other windows report through it
    // when they have closed themselves.
    void ShowMessage(const QString& text);
    // Escape: the stop request, sent whenever connected, and every held jog let go.
    void EscapeStop();
    // Ends the program as the close button does, from a signal: open dialogs are closed
    // without asking, then the main window, which disconnects with the closing frame.
    void CloseBySignal();

    // Ctrl+T and "Trends...": opens the trend window, or raises it when it is open.
    void ShowTrends();
    // Ctrl+R, "Record..." and "Stop recording": asks for a file and starts recording every
    // answered status poll into it, or stops the recording that runs.
    void ActionRecordTriggered();
    // Stops a running recording; why, when not empty, is said as "Recording stopped: why".
    // False when the last rows could not be written, which is said instead.
    bool StopRecording(const QString& why);
    bool Recording() const;
    // The save dialog of a recording; tests may put their own in.
    std::function<QString()> RecordDialog;

    // Controls; each one's Qt object name is its member name.
    TScaledLayout* ScaledLayoutMain = nullptr;

    QWidget* LayoutSupply = nullptr;
    QLabel* LabelSupply = nullptr;
    TValueBar* ProgressBarSupply = nullptr;
    QLabel* TextSupply = nullptr;

    QWidget* LayoutCurrent = nullptr;
    QLabel* LabelCurrent = nullptr;
    TValueBar* ProgressBarCurrent = nullptr;
    QLabel* TextCurrent = nullptr;

    QWidget* LayoutSpeed = nullptr;
    QLabel* LabelSpeed = nullptr;
    TValueBar* ProgressBarSpeed = nullptr;
    QLabel* TextSpeed = nullptr;

    QWidget* LayoutPower = nullptr;
    QLabel* LabelPower = nullptr;
    TValueBar* ProgressBarPower = nullptr;
    QLabel* TextPower = nullptr;

    QWidget* LayoutPosition = nullptr;
    QLabel* LabelPosition = nullptr;
    QLabel* TextPosition = nullptr;

    QWidget* LayoutInfo = nullptr;
    QLabel* TextProduct = nullptr;
    QLabel* TextVersion = nullptr;

    QWidget* LayoutMode = nullptr;
    QLabel* LabelModeLab = nullptr;
    QLabel* LabelMode = nullptr;

    QWidget* LayoutLimit = nullptr;
    QLabel* LabelLimit = nullptr;
    TLamp* CircleLimitREV = nullptr;
    TLamp* CircleLimitMID = nullptr;
    TLamp* CircleLimitFWD = nullptr;

    QWidget* LayoutCommands = nullptr;
    QLabel* LabelCommands = nullptr;
    TLamp* CircleCommandsREV = nullptr;
    TLamp* CircleCommandsMID = nullptr;
    TLamp* CircleCommandsFWD = nullptr;
    QLabel* TextCommandsMID = nullptr;

    QWidget* LayoutPowerOn = nullptr;
    QLabel* LabelPowerOn = nullptr;
    QLabel* TextPowerOnC = nullptr;
    QLabel* TextPowerOnT = nullptr;
    QWidget* LayoutMotorOn = nullptr;
    QLabel* LabelMotorOn = nullptr;
    QLabel* TextMotorOnC = nullptr;
    QLabel* TextMotorOnT = nullptr;
    QWidget* LayoutRelay = nullptr;
    QLabel* LabelRelay = nullptr;
    QLabel* TextRelay1 = nullptr;
    QLabel* TextRelay2 = nullptr;
    QWidget* LayoutFail = nullptr;
    QLabel* LabelFail = nullptr;
    QLabel* TextPowerFailC = nullptr;
    QLabel* TextCurrentFail = nullptr;

    QWidget* LayoutErr = nullptr;
    QFrame* RectangleErr = nullptr;
    TClickLabel* LabelErr = nullptr;

    TPortComboBox* ComboBoxSerial = nullptr;
    QPushButton* ButtonConnect = nullptr;
    TActivityIndicator* AniIndicatorConnect = nullptr;
    QPushButton* ButtonSetPass = nullptr;
    QPushButton* ButtonParameters = nullptr;

    QWidget* LayoutButtonsSemi = nullptr;
    TPictureButton* ButtonStop = nullptr;
    QPushButton* ButtonREV = nullptr;
    QPushButton* ButtonMID = nullptr;
    QPushButton* ButtonFWD = nullptr;

    QWidget* LayoutButtonsManual = nullptr;
    TPictureButton* ButtonMANREV = nullptr;
    TPictureButton* ButtonMANFWD = nullptr;

    QWidget* LayoutLogo = nullptr;
    TLogoImage* ImageLogo = nullptr;
    QPropertyAnimation* FloatAnimationLogo = nullptr;

    QPushButton* ButtonProva = nullptr;
    QTimer* TimerDisplay = nullptr;

    // Failures in words beside their beeps; a lost link stays until the next connect.
    TMessageLabel* LabelMessage = nullptr;

    // The trend window, made when it is first opened; it goes with this window.
    TFormTrends* FormTrends = nullptr;
    QAction* ActionTrends = nullptr;
    QAction* ActionRecord = nullptr;
    // The recording of answered status polls, fed at every display tick.
    std::unique_ptr<TStatusRecorder> Recorder;

    // Left and Right held down jog like the jog buttons held with the mouse.
    bool JogKeyFwd = false;
    bool JogKeyRev = false;
    // A mouse-held jog ended by Escape stays ended until a jog button is pressed anew.
    bool JogMouseStopped = false;

protected:
    // FormClose: ends a running connection so that the board gets its closing frame.
    void closeEvent(QCloseEvent* event) override;
    // Escape and the jog keys, whichever control of this window has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A window that loses the focus gets no key release: its jog keys are let go.
    void changeEvent(QEvent* event) override;
    // A right click on the window's background: trends and recording.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The controls at their design coordinates, group by group (MainformControls.cpp).
    void BuildControls();
    void BuildMeasurements();
    void BuildStateDisplay();
    void BuildCounters();
    void BuildErrorLabel();
    void BuildConnectionControls();
    void BuildMotionButtons();
    void BuildLogo();
    static void SetTextColour(QWidget* widget, QColor colour);
    void ReleaseConnectButton();
    // The jog bits from the held buttons and keys, as the display timer sets them.
    void ApplyJogBits();
    void ReleaseJogKeys();
    // True for a key press or release of the jog keys or Escape, which it handles.
    bool OperatorKey(QKeyEvent* key);
    // Rebuilds the port list with each port's device, or the reason why none is listed.
    void FillPortList();
    // The actions of the trend window and the recording, with their keys (MainformTrends.cpp).
    void BuildTrendActions();
    // Appends the rows of the polls answered since the last tick; a failed write stops.
    void TakeRecordedRows();
    // The caption, with " - recording NAME.csv" while a recording runs.
    void UpdateCaption();
    void UpdateRecordAction();
};

extern TFormMain* FormMain;
