/*
 * Builds the trend window: a row of controls, the chart view, a readout line and a message line.
 * The TTrendModel turns the stream of answered polls into TTrendChange values, and every path that
 * alters the model hands its change to Draw, which applies it to the chart and to the axes dialog
 * if that is open. A timer calls Refresh only while the window is visible and not paused, so
 * StartTimer must run after every change of visibility, pause state or span. Mouse moves over the
 * chart viewport reach the form through its event filter and show the values of the nearest point.
 */
#include "trends/Trends.h"

#include "parameterfile/FileReplace.h"
#include "trends/AxesDialog.h"
#include "trends/TrendChart.h"
#include "widgets/Beep.h"
#include "widgets/FileDialogs.h"
#include "widgets/MessageLabel.h"

#include <QBuffer>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A proposed file name with the date and time: "trend-2024-05-01-142301.csv".
QString StampedName(const QString& stem, const QString& suffix)
{
    // The dot before the suffix is part of the format string, so suffix is passed without one.
    return stem + QDateTime::currentDateTime().toString("-yyyy-MM-dd-HHmmss.") + suffix;
}

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

}  // namespace

TFormTrends::TFormTrends(const TStatusStream& polls, QWidget* parent) : QWidget(parent, Qt::Window), Polls(polls)
{
    setObjectName("FormTrends");
    setWindowTitle("VorelDRV Trends");
    resize(900, 600);

    ComboBoxSpan = new QComboBox;
    ComboBoxSpan->setObjectName("ComboBoxSpan");
    ComboBoxSpan->addItems({"10 s", "1 min", "10 min"});
    ComboBoxSpan->setCurrentIndex(1);
    ButtonPause = new QPushButton("Pause");
    ButtonPause->setObjectName("ButtonPause");
    ButtonPause->setCheckable(true);
    ButtonAxes = new QPushButton("Axes...");
    ButtonAxes->setObjectName("ButtonAxes");
    ButtonExportCsv = new QPushButton("Export CSV...");
    ButtonExportCsv->setObjectName("ButtonExportCsv");
    ButtonExportPng = new QPushButton("Export PNG...");
    ButtonExportPng->setObjectName("ButtonExportPng");
    auto* spanLabel = new QLabel("Span");
    spanLabel->setBuddy(ComboBoxSpan);

    auto* controls = new QHBoxLayout;
    controls->addWidget(spanLabel);
    controls->addWidget(ComboBoxSpan);
    controls->addWidget(ButtonPause);
    controls->addWidget(ButtonAxes);
    controls->addStretch();
    controls->addWidget(ButtonExportCsv);
    controls->addWidget(ButtonExportPng);

    Chart = new TTrendChart;
    ChartView = new QChartView(Chart);
    ChartView->setObjectName("ChartView");
    // Mouse tracking makes the viewport report moves with no button held, which the readout needs;
    // the filter sits on the viewport because that widget receives the mouse events.
    ChartView->viewport()->setMouseTracking(true);
    ChartView->viewport()->installEventFilter(this);

    LabelReadout = new QLabel;
    LabelReadout->setObjectName("LabelReadout");
    LabelReadout->setTextFormat(Qt::PlainText);
    // Reserving one text line keeps the layout from jumping when the readout switches between
    // empty and filled.
    LabelReadout->setMinimumHeight(LabelReadout->fontMetrics().height());
    LabelMessage = new TMessageLabel;
    LabelMessage->setObjectName("LabelMessage");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(ChartView, 1);
    layout->addWidget(LabelReadout);
    layout->addWidget(LabelMessage);

    TimerRefresh = new QTimer(this);
    TimerRefresh->setObjectName("TimerRefresh");
    connect(TimerRefresh, &QTimer::timeout, this, &TFormTrends::Refresh);
    connect(ComboBoxSpan, &QComboBox::currentIndexChanged, this, &TFormTrends::ComboBoxSpanChange);
    connect(ButtonPause, &QPushButton::clicked, this, &TFormTrends::ButtonPauseClick);
    connect(ButtonAxes, &QPushButton::clicked, this, &TFormTrends::ButtonAxesClick);
    connect(ButtonExportCsv, &QPushButton::clicked, this, &TFormTrends::ButtonExportCsvClick);
    connect(ButtonExportPng, &QPushButton::clicked, this, &TFormTrends::ButtonExportPngClick);

    // Each call proposes a fresh time-stamped name, because the name is made when the dialog runs
    // and not when the form is built.
    SaveDialogCsv = [this] {
        return RunSaveDialog(this, {"CSV files (*.csv)", "csv", StampedName("trend", "csv")});
    };
    SaveDialogPng = [this] {
        return RunSaveDialog(this, {"PNG pictures (*.png)", "png", StampedName("trend", "png")});
    };

    // The model takes the span at the selector's starting index 1, which is 60 s, and the chart is
    // drawn at once. The timer is not started here: StartTimer needs the window visible, and
    // showEvent starts it.
    Model = TTrendModel(Spans[static_cast<size_t>(ComboBoxSpan->currentIndex())]);
    Draw(Model.Rebuild(Polls));
    ComboBoxSpan->setFocus();
}

TFormTrends::~TFormTrends() = default;

// Worked: 600 s is 600000 ms, and 600000 / 800 gives 750 ms; 60 s gives 75 ms and 10 s gives 12
// ms, both raised to the 100 ms floor.
std::chrono::milliseconds TFormTrends::RefreshPeriod(std::chrono::seconds span)
{
    using std::chrono::milliseconds;
    // Some 800 pixels of time axis: 10 min move a pixel in about 0.75 s.
    return std::clamp<milliseconds>(std::chrono::duration_cast<milliseconds>(span) / 800, milliseconds(100),
                                    milliseconds(1000));
}

void TFormTrends::StartTimer()
{
    // The span is cut to whole seconds before the period is worked out.
    if (isVisible() && !Model.Paused())
        TimerRefresh->start(RefreshPeriod(std::chrono::duration_cast<std::chrono::seconds>(Model.Span())));
    else
        TimerRefresh->stop();
}

void TFormTrends::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // What came while the window was hidden is drawn at once.
    Refresh();
    StartTimer();
}

void TFormTrends::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Qt sends the hide event after the widget is hidden, so isVisible is false and StartTimer
    // stops the timer.
    StartTimer();
}

void TFormTrends::Draw(const TTrendChange& change)
{
    Chart->Apply(Model, change);
    // An open dialog is refreshed on each draw because the ranges it shows can move with each
    // change.
    if (DialogAxes && DialogAxes->isVisible())
        DialogAxes->ShowRanges(Model);
}

void TFormTrends::Refresh()
{
    const TTrendChange change = Model.Update(Polls);
    // A change with nothing added or dropped and no axis move is not drawn, so idle ticks cost no
    // redraw.
    if (change.Added > 0 || change.Dropped > 0 || change.AxisMoved)
        Draw(change);
}

void TFormTrends::ComboBoxSpanChange()
{
    const int index = ComboBoxSpan->currentIndex();
    // The index is -1 only when the selector holds no item, and then there is no span to pick.
    if (index < 0)
        return;
    // A new span shows the newest points, so a paused view goes on.
    ButtonPause->setChecked(false);
    // setChecked does not emit clicked, so ButtonPauseClick does not run, and the text is set here
    // by hand.
    ButtonPause->setText("Pause");
    Draw(Model.SetSpan(Spans[static_cast<size_t>(index)], Polls));
    StartTimer();
}

void TFormTrends::ButtonPauseClick()
{
    if (ButtonPause->isChecked()) {
        // Pausing draws nothing. Resume returns a change that catches up on the polls that arrived
        // meanwhile.
        Model.Pause();
        ButtonPause->setText("Resume");
    } else {
        Draw(Model.Resume(Polls));
        ButtonPause->setText("Pause");
    }
    // This stops the timer while paused and restarts it on resume.
    StartTimer();
}

void TFormTrends::ButtonAxesClick()
{
    // The dialog is made once with this form as parent and is reused; later clicks only refresh it
    // and bring it to the front.
    if (!DialogAxes) {
        DialogAxes = new TAxesDialog(this);
        connect(DialogAxes, &TAxesDialog::RangeChosen, this, [this](TTrace trace, std::optional<TValueRange> range) {
            Model.FixRange(trace, range);
            // An empty change still goes through Draw, so the chart and the open dialog take up
            // the newly fixed range.
            Draw(TTrendChange());
        });
    }
    DialogAxes->ShowRanges(Model);
    DialogAxes->show();
    DialogAxes->raise();
    DialogAxes->activateWindow();
}

void TFormTrends::Export(const QString& path, const QByteArray& content, const char* what)
{
    // An empty reason means the file was written.
    const std::string reason = SaveWholeFile(path.toStdString(), std::string_view(content.constData(), content.size()));
    if (reason.empty()) {
        // A successful write clears any earlier failure message.
        LabelMessage->Clear();
        return;
    }
    Beep();
    LabelMessage->Show(QString("Cannot write the %1 %2: %3.").arg(what, path, Text(reason)));
}

void TFormTrends::ButtonExportCsvClick()
{
    // The data as it is now, not as it will be when the dialog closes.
    const std::string csv = Model.Csv();
    const QString path = SaveDialogCsv();
    if (!path.isEmpty())
        Export(path, QByteArray::fromStdString(csv), "CSV file");
}

void TFormTrends::ButtonExportPngClick()
{
    // The grab comes before the dialog, so the picture shows the chart as it was at the click.
    const QPixmap picture = ChartView->grab();
    const QString path = SaveDialogPng();
    if (path.isEmpty())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory first, so that writing it takes the same Export path as the
    // CSV, with the same failure reporting.
    if (!picture.save(&buffer, "PNG")) {
        Beep();
        LabelMessage->Show("Cannot make the picture " + path + ".");
        return;
    }
    Export(path, png, "picture");
}

void TFormTrends::ShowReadoutAt(QPoint pos)
{
    // pos is in viewport coordinates; it goes through the scene into chart coordinates, the ones
    // plotArea uses.
    const QPointF inChart = Chart->mapFromScene(ChartView->mapToScene(pos));
    const QRectF plot = Chart->plotArea();
    // A zero-width plot would make the per-pixel time below divide by zero.
    if (!plot.contains(inChart) || plot.width() <= 0) {
        LabelReadout->clear();
        return;
    }
    // A few pixels either side of the pointer, but no less than a poll apart.
    const auto perPixel = std::chrono::duration_cast<std::chrono::milliseconds>(Model.Span()) / plot.width();
    const auto tolerance = std::max(std::chrono::milliseconds(150),
                                    std::chrono::milliseconds(static_cast<int64_t>(4 * perPixel.count())));
    // A null result means no point lies within the tolerance of that time.
    const TTrendPoint* point = Model.Nearest(Chart->TimeAt(inChart), tolerance);
    if (!point) {
        LabelReadout->setText("No answered poll here");
        return;
    }
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(point->Sample.Time.time_since_epoch()).count();
    QString text = QDateTime::fromMSecsSinceEpoch(ms).toString("hh:mm:ss.zzz");
    // Only the traces shown are listed, so the readout matches the visible lines.
    for (const TTrace trace : AllTraces)
        if (Chart->Shown(trace))
            text += "    " + Text(TraceInfo(trace).Name) + " " + Text(TraceText(point->Sample.Live, trace));
    LabelReadout->setText(text);
}

bool TFormTrends::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ChartView->viewport()) {
        if (event->type() == QEvent::MouseMove)
            ShowReadoutAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            LabelReadout->clear();
    }
    // The filter never consumes an event; it only watches and passes each one on.
    return QWidget::eventFilter(watched, event);
}
