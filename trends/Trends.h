#pragma once
// The trend window: supply voltage, motor current, speed, power and position of every
// answered status poll against the time its reply arrived, over a span of 10 s, 1 min or
// 10 min; paused, read under the mouse, exported as CSV or PNG. It reads the stream of
// answered polls on its own timer in the GUI thread; the poll thread never waits on it.

#include "trenddata/TrendModel.h"

#include <QString>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TAxesDialog;
class TMessageLabel;
class TTrendChart;

class TFormTrends : public QWidget {
    Q_OBJECT
public:
    // The spans the selector offers, in its order.
    static constexpr std::array<std::chrono::seconds, 3> Spans = {std::chrono::seconds(10), std::chrono::seconds(60),
                                                                  std::chrono::seconds(600)};

    // polls must outlive the window.
    explicit TFormTrends(const TStatusStream& polls, QWidget* parent = nullptr);
    ~TFormTrends() override;

    // Draws what the stream published since the last refresh; the refresh timer calls it.
    void Refresh();
    // How often the refresh timer runs for a span: about when a new point moves a pixel.
    static std::chrono::milliseconds RefreshPeriod(std::chrono::seconds span);

    // Event handlers, public so that tests can drive them.
    void ComboBoxSpanChange();
    void ButtonPauseClick();
    void ButtonAxesClick();
    void ButtonExportCsvClick();
    void ButtonExportPngClick();
    // The values of the point under pos (viewport coordinates of the plot), or nothing.
    void ShowReadoutAt(QPoint pos);

    // The file dialogs of the two exports; tests put their own in.
    std::function<QString()> SaveDialogCsv;
    std::function<QString()> SaveDialogPng;

    TTrendModel Model;

    QComboBox* ComboBoxSpan = nullptr;
    QPushButton* ButtonPause = nullptr;
    QPushButton* ButtonAxes = nullptr;
    QPushButton* ButtonExportCsv = nullptr;
    QPushButton* ButtonExportPng = nullptr;
    QChartView* ChartView = nullptr;
    TTrendChart* Chart = nullptr;
    QLabel* LabelReadout = nullptr;
    TMessageLabel* LabelMessage = nullptr;
    QTimer* TimerRefresh = nullptr;
    TAxesDialog* DialogAxes = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Mouse moves over the plot show the readout; leaving it clears it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Draw(const TTrendChange& change);
    void StartTimer();
    // Writes content whole to path; a failure beeps and says why.
    void Export(const QString& path, const QByteArray& content, const char* what);

    const TStatusStream& Polls;
};
