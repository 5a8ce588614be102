// The trend window as an operator uses it against the virtual board: opened from the main
// window, fed by every answered poll, paused, exported.

#include "tests/console/ConsoleSteps.h"
#include "trends/AxesDialog.h"
#include "trends/TrendChart.h"
#include "trends/Trends.h"

#include "recording/StatusCsv.h"
#include "widgets/MessageLabel.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QValueAxis>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QWindow>
#include <set>

namespace {

// Moves the mouse to pos of the plot's viewport as the window system reports a move.
void MoveMouse(TFormTrends& trends, QPoint pos)
{
    QTest::mouseMove(trends.windowHandle(), trends.ChartView->viewport()->mapTo(&trends, pos));
}

// Clicks the legend entry whose text is title, where the chart shows it.
void ClickLegendEntry(TFormTrends& trends, const QString& title)
{
    for (QGraphicsItem* item : trends.ChartView->scene()->items()) {
        auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        if (text && text->isVisible() && text->toPlainText() == title) {
            const QPoint at = trends.ChartView->mapFromScene(text->sceneBoundingRect().center());
            QTest::mouseClick(trends.ChartView->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    }
    ADD_FAILURE() << "no legend entry " << title.toStdString();
}

class TrendsWindowTest : public BoardTest {
protected:
    TFormTrends* Trends() { return FormMain->FormTrends; }

    void OpenByKey()
    {
        FormMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
        QTest::keyClick(FormMain, Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(Trends());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Trends()));
    }

    // Waits until the window drew count more points than it holds now.
    bool WaitForPoints(size_t count)
    {
        const size_t target = Trends()->Model.Points().size() + count;
        return QTest::qWaitFor([&] { return Trends()->Model.Points().size() >= target; }, 10000);
    }
};

TEST_F(TrendsWindowTest, OpensByCtrlTAndByTheContextMenuAndRaisesTheSameWindow)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain));
    EXPECT_FALSE(Trends());
    OpenByKey();
    TFormTrends* first = Trends();
    EXPECT_EQ(first->windowTitle(), "VorelDRV Trends");
    EXPECT_FALSE(first->isModal());

    first->close();
    ASSERT_FALSE(first->isVisible());
    FormMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
    const QStringList entries = ChooseFromContextMenu(*FormMain, "Trends...");
    EXPECT_EQ(entries, (QStringList{"Trends...", "Record..."}));
    EXPECT_EQ(Trends(), first);
    EXPECT_TRUE(first->isVisible());

    // Again while it is open: still the one window, and the main window stays usable.
    FormMain->activateWindow();
    QTest::keyClick(FormMain, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(Trends(), first);
    EXPECT_EQ(FormMain->findChildren<TFormTrends*>().size(), 1);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

// The board counts the status requests it answers in the last field: the trend holds each
// answered poll once, in order, and its line breaks where the link was lost.
TEST_F(TrendsWindowTest, OnePointPerAnsweredPollAndAGapAtALostLink)
{
    Board.SetCountPolls(true);
    ASSERT_TRUE(ConnectBoard());
    OpenByKey();
    ASSERT_TRUE(WaitForPoints(15));

    ASSERT_TRUE(Board.Unplug());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FormMain->ButtonConnect->isChecked(); }, 10000));
    ASSERT_TRUE(Board.Replug());
    QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
    ASSERT_TRUE(FormMain->ProtocolThread->Connected);
    ASSERT_TRUE(WaitForPoints(15));
    Trends()->Refresh();

    const auto& points = Trends()->Model.Points();
    std::vector<size_t> gaps;
    for (size_t i = 1; i < points.size(); ++i) {
        const TStatusSample& before = points[i - 1].Sample;
        const TStatusSample& after = points[i].Sample;
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_EQ(after.Sequence, before.Sequence + 1) << "a poll was left out or repeated";
        EXPECT_GT(after.Steady, before.Steady);
        if (!points[i].Joined)
            gaps.push_back(i);
        // The board's counter moves on by one from one answered poll to the next, unless
        // polls failed between them or the link was new.
        if (after.Live.ParamLock != before.Live.ParamLock + 1) {
            EXPECT_FALSE(points[i].Joined) << before.Live.ParamLock << " then " << after.Live.ParamLock;
        }
        EXPECT_GT(after.Live.ParamLock, before.Live.ParamLock) << "a repeated answer";
    }
    ASSERT_EQ(gaps.size(), 1u) << "the one lost link";
    EXPECT_NE(points[gaps[0]].Sample.Connection, points[gaps[0] - 1].Sample.Connection);

    // The chart draws exactly these points, at the time each reply arrived, with the break.
    for (const TTrace trace : AllTraces) {
        SCOPED_TRACE(TraceTitle(trace));
        std::vector<qsizetype> breaks;
        const QList<QPointF> drawn = Trends()->Chart->TracePoints(trace, &breaks);
        ASSERT_EQ(static_cast<size_t>(drawn.size()), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_DOUBLE_EQ(drawn[i].x(), Trends()->Chart->XOf(points[i].Sample.Steady));
            EXPECT_DOUBLE_EQ(drawn[i].y(), TraceValue(points[i].Sample.Live, trace));
        }
        EXPECT_EQ(breaks, (std::vector<qsizetype>{static_cast<qsizetype>(gaps[0])}));
    }
}

TEST_F(TrendsWindowTest, PauseFreezesTheViewAndResumeJumpsToNow)
{
    ASSERT_TRUE(ConnectBoard());
    OpenByKey();
    ASSERT_TRUE(WaitForPoints(5));
    TFormTrends& trends = *Trends();
    QTest::mouseClick(trends.ButtonPause, Qt::LeftButton);
    EXPECT_EQ(trends.ButtonPause->text(), "Resume");
    const uint64_t frozenAt = trends.Model.Points().back().Sample.Sequence;
    const QList<QPointF> frozen = trends.Chart->TracePoints(TTrace::Position);
    const QDateTime axisEnd = trends.Chart->TimeAxis()->max();

    const TStatusStream& stream = FormMain->ProtocolThread->StatusPolls;
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.LastSequence() >= frozenAt + 10; }, 5000));
    EXPECT_EQ(trends.Model.Points().back().Sample.Sequence, frozenAt);
    EXPECT_EQ(trends.Chart->TracePoints(TTrace::Position), frozen);
    EXPECT_EQ(trends.Chart->TimeAxis()->max(), axisEnd);

    const uint64_t newest = stream.LastSequence();
    QTest::mouseClick(trends.ButtonPause, Qt::LeftButton);
    EXPECT_EQ(trends.ButtonPause->text(), "Pause");
    EXPECT_GE(trends.Model.Points().back().Sample.Sequence, newest);
    EXPECT_GT(trends.Chart->TimeAxis()->max(), axisEnd);
    // Nothing that came during the pause is missing after it.
    const auto& points = trends.Model.Points();
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_EQ(points[i].Sample.Sequence, points[i - 1].Sample.Sequence + 1);
    EXPECT_EQ(static_cast<size_t>(trends.Chart->TracePoints(TTrace::Position).size()), points.size());
}

// A span picked with the keyboard shows the newest points of that span; the points older
// than it leave the plot.
TEST_F(TrendsWindowTest, ASpanChosenWithTheKeyboardShowsOnlyItsPoints)
{
    ASSERT_TRUE(ConnectBoard());
    OpenByKey();
    ASSERT_TRUE(WaitForPoints(5));
    TFormTrends& trends = *Trends();
    trends.ComboBoxSpan->setFocus();
    QTest::keyClick(trends.ComboBoxSpan, Qt::Key_Up);
    ASSERT_EQ(trends.ComboBoxSpan->currentText(), "10 s");
    EXPECT_EQ(trends.Model.Span(), std::chrono::seconds(10));
    const QDateTime from = trends.Chart->TimeAxis()->min();
    const QDateTime to = trends.Chart->TimeAxis()->max();
    EXPECT_NEAR(from.msecsTo(to), 10000, 2);
    for (const QPointF& p : trends.Chart->TracePoints(TTrace::Supply))
        EXPECT_GE(p.x(), static_cast<qreal>(from.toMSecsSinceEpoch()) - 1);
}

TEST_F(TrendsWindowTest, LegendEntriesSwitchTracesAndTheReadoutShowsTheShownValues)
{
    ASSERT_TRUE(ConnectBoard());
    OpenByKey();
    ASSERT_TRUE(WaitForPoints(10));
    TFormTrends& trends = *Trends();
    trends.ButtonPause->click();

    // A click on the legend entry of the speed hides its line and its axis; another shows them.
    const QString speed = QString::fromStdString(TraceTitle(TTrace::Speed));
    ClickLegendEntry(trends, speed);
    EXPECT_FALSE(trends.Chart->Shown(TTrace::Speed));
    EXPECT_FALSE(trends.Chart->ValueAxis(TTrace::Speed)->isVisible());
    EXPECT_TRUE(trends.Chart->Shown(TTrace::Supply));
    ClickLegendEntry(trends, speed);
    EXPECT_TRUE(trends.Chart->Shown(TTrace::Speed));
    ClickLegendEntry(trends, speed);

    // The mouse over the middle of the plot reads the values of the poll there.
    const QRectF plot = trends.Chart->plotArea();
    const QPointF middle = trends.Chart->mapToScene(plot.center());
    const QPoint inView = trends.ChartView->mapFromScene(middle);
    const auto& points = trends.Model.Points();
    const qreal x = trends.Chart->mapToValue(plot.center(), trends.Chart->LegendSeries(TTrace::Supply)).x();
    const bool pointThere = points.front().Sample.Steady <= trends.Chart->TimeOf(x);
    MoveMouse(trends, inView);
    QTest::qWait(50);
    const QString readout = trends.LabelReadout->text();
    if (pointThere) {
        EXPECT_TRUE(readout.contains("Supply voltage ")) << readout.toStdString();
        EXPECT_TRUE(readout.contains(" V")) << readout.toStdString();
    } else {
        EXPECT_EQ(readout, "No answered poll here");
    }
    EXPECT_FALSE(readout.contains("Motor speed")) << "a hidden line is not read out";

    // Pointing at the newest point reads its values.
    const QPointF newest(trends.Chart->XOf(points.back().Sample.Steady),
                         TraceValue(points.back().Sample.Live, TTrace::Supply));
    const QPointF at = trends.Chart->mapToPosition(newest, trends.Chart->LegendSeries(TTrace::Supply));
    MoveMouse(trends, trends.ChartView->mapFromScene(trends.Chart->mapToScene(at)));
    QTest::qWait(50);
    EXPECT_TRUE(trends.LabelReadout->text().contains(
        QString::fromStdString("Position " + TraceText(points.back().Sample.Live, TTrace::Position))))
        << trends.LabelReadout->text().toStdString();
}

// Clicks into a number box as the window system delivers the click, replaces what it holds
// with text typed by the operator, then leaves it by key.
void TypeInto(QDoubleSpinBox* box, const QString& text, Qt::Key leave)
{
    QWidget* window = box->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, box->mapTo(window, box->rect().center()));
    if (!QTest::qWaitFor([box] { return box->hasFocus(); }, 2000))
        ADD_FAILURE() << "the click put no focus in the box";
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, leave);
}

TEST_F(TrendsWindowTest, AnAxisFixedByTheOperatorKeepsItsRangeUntilMadeAutomaticAgain)
{
    ASSERT_TRUE(ConnectBoard());
    OpenByKey();
    ASSERT_TRUE(WaitForPoints(3));
    TFormTrends& trends = *Trends();
    QTest::mouseClick(trends.ButtonAxes, Qt::LeftButton);
    ASSERT_TRUE(trends.DialogAxes && trends.DialogAxes->isVisible());
    TAxesDialog& axes = *trends.DialogAxes;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&axes));
    const size_t supply = static_cast<size_t>(TTrace::Supply);
    QValueAxis* axis = trends.Chart->ValueAxis(TTrace::Supply);
    const double autoMin = axis->min();
    const double autoMax = axis->max();

    // Fixing starts from the range on the screen.
    QTest::mouseClick(axes.CheckBoxAuto[supply], Qt::LeftButton, {}, QPoint(5, axes.CheckBoxAuto[supply]->height() / 2));
    ASSERT_TRUE(trends.Model.Fixed(TTrace::Supply));
    EXPECT_DOUBLE_EQ(axis->min(), autoMin);
    EXPECT_DOUBLE_EQ(axis->max(), autoMax);

    TypeInto(axes.NumberBoxFrom[supply], "10", Qt::Key_Tab);
    TypeInto(axes.NumberBoxTo[supply], "40", Qt::Key_Return);
    EXPECT_DOUBLE_EQ(axis->min(), 10);
    EXPECT_DOUBLE_EQ(axis->max(), 40);
    ASSERT_TRUE(WaitForPoints(3));
    EXPECT_DOUBLE_EQ(axis->max(), 40) << "new points leave a fixed range alone";

    // A range that ends before it starts is refused and said.
    const int beeps = BeepCount(TBeepKind::Default);
    TypeInto(axes.NumberBoxFrom[supply], "50", Qt::Key_Return);
    EXPECT_EQ(BeepCount(TBeepKind::Default), beeps + 1);
    EXPECT_EQ(axes.LabelProblem->text(), "Supply voltage [V]: From must be less than To");
    EXPECT_DOUBLE_EQ(axis->min(), 10);

    QTest::mouseClick(axes.CheckBoxAuto[supply], Qt::LeftButton, {}, QPoint(5, axes.CheckBoxAuto[supply]->height() / 2));
    EXPECT_FALSE(trends.Model.Fixed(TTrace::Supply));
    EXPECT_DOUBLE_EQ(axis->min(), trends.Model.Range(TTrace::Supply).Min);
    EXPECT_DOUBLE_EQ(axis->max(), trends.Model.Range(TTrace::Supply).Max);
    EXPECT_TRUE(axes.LabelProblem->text().isEmpty());
}

TEST_F(TrendsWindowTest, ExportWritesTheVisibleDataAsCsvAndThePlotAsPng)
{
    Board.SetCountPolls(true);
    ASSERT_TRUE(ConnectBoard());
    OpenByKey();
    ASSERT_TRUE(WaitForPoints(10));
    TFormTrends& trends = *Trends();
    QTest::mouseClick(trends.ButtonPause, Qt::LeftButton);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString csvPath = folder.filePath("trend.csv");
    const QString pngPath = folder.filePath("trend.png");
    trends.SaveDialogCsv = [&] { return csvPath; };
    trends.SaveDialogPng = [&] { return pngPath; };

    // Twice over the same file: the second export replaces the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(trends.ButtonExportCsv, Qt::LeftButton);
        QFile csv(csvPath);
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0].toStdString() + "\n", StatusCsvHeader());
        const auto& points = trends.Model.Points();
        ASSERT_EQ(static_cast<size_t>(lines.size()), points.size() + 2) << "header, rows, the empty end";
        for (size_t i = 0; i < points.size(); ++i) {
            // The last column is the board's poll counter.
            EXPECT_EQ(lines[static_cast<qsizetype>(i) + 1].split(',').constLast().toInt(), points[i].Sample.Live.ParamLock);
        }
    }

    QTest::mouseClick(trends.ButtonExportPng, Qt::LeftButton);
    QImage picture;
    ASSERT_TRUE(picture.load(pngPath, "PNG"));
    EXPECT_EQ(picture.size(), trends.ChartView->size() * trends.ChartView->devicePixelRatio());
    EXPECT_FALSE(trends.LabelMessage->Shown());

    // A folder that is not there: said beside a beep, nothing written.
    trends.SaveDialogCsv = [&] { return folder.filePath("missing/trend.csv"); };
    const int beeps = BeepCount(TBeepKind::Default);
    QTest::mouseClick(trends.ButtonExportCsv, Qt::LeftButton);
    EXPECT_EQ(BeepCount(TBeepKind::Default), beeps + 1);
    EXPECT_TRUE(trends.LabelMessage->text().startsWith("Cannot write the CSV file " + folder.filePath("missing/trend.csv")))
        << trends.LabelMessage->text().toStdString();
}

}  // namespace
