/*
 * Tests how the main window shows the board's values. It covers the hundredths formatter, live
 * values with their bars and lamps, slow values and counters, the error label's two modes and the
 * display timer's tick counting. It also checks that board texts are shown as plain characters and
 * that fonts scale with the window size. Most tests fill the protocol object's fields directly and
 * call a refresh method with no board behind them; only the markup test connects to a virtual
 * board.
 */
#include "console/DisplayFormat.h"
#include "console/Mainform.h"
#include "console/PortComboBox.h"
#include "sim/SimServer.h"
#include "tests/support/PtyPair.h"
#include "tests/window-support/WindowFixture.h"
#include "widgets/ClickLabel.h"
#include "widgets/Lamp.h"
#include "widgets/ValueBar.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(DisplayFormat, HundredthsWithACommaAndOneMinusSign)
{
    // Values below 10 get a leading space where a minus sign would go, so 5 gives " 0,05" and -5
    // gives "-0,05". INT32_MIN must format with its full digits and one minus sign.
    const std::pair<int32_t, const char*> cases[] = {
        {1234, "12,34"}, {5, " 0,05"}, {0, " 0,00"}, {999, " 9,99"}, {12345, "123,45"},
        {-150, "-1,50"}, {-5, "-0,05"}, {-1234, "-12,34"},
        {INT32_MIN, "-21474836,48"}, {INT32_MAX, "21474836,47"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatHundredths(value), text) << value;
}

namespace {
// One display state: record values in, what the window shows out.
struct TDisplayCase {
    // Values as the protocol object holds them; Supply and Current go through the hundredths
    // format, as 1234 showing as "12,34" bears out.
    int32_t Supply, Current, Speed, Power, Position;
    uint32_t StatusBits;
    int32_t MiddleBehaviour;
    const char *SupplyText, *CurrentText, *SpeedText, *PositionText;
    // Expected progress bar values. The cases show them limited: speed 45000 shows as 40000, power
    // 150 as 100, current 1500 as 10, supply 12345 as 50, and negative inputs as 0.
    int SupplyBar, CurrentBar, SpeedBar, PowerBar;
    // The middle command lamp's text, which the cases tie to MiddleBehaviour: 0 shows STOP, while
    // 1 and 2 show MID.
    const char* MidLampText;
    bool Lamps[6];  // commands REV MID FWD, limits REV MID FWD
};
}  // namespace

TEST(Display, LiveValuesBarsAndLamps)
{
    // The decimal comma must not come from the locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TFormMain form;
    const TDisplayCase cases[] = {
        {1234, 250, 1000, 50, 0, 0x000, 0, "12,34", " 2,50", "1000", "0", 12, 2, 1000, 50, "STOP",
         {false, false, false, false, false, false}},
        {999, 1500, 45000, 150, -42, 0x3F0, 1, " 9,99", "15,00", "45000", "-42", 9, 10, 40000, 100, "MID",
         {true, true, true, true, true, true}},
        {12345, 5, -7, -3, 123456, 0x00F, 2, "123,45", " 0,05", "-7", "123456", 50, 0, 0, 0, "MID",
         {false, false, false, false, false, false}},
        {-150, -5, 0, 0, 0, 0x090, 0, "-1,50", "-0,05", "0", "0", 0, 0, 0, 0, "STOP",
         {false, false, true, false, false, true}},
        {0, 0, 0, 0, 0, 0x260, 0, " 0,00", " 0,00", "0", "0", 0, 0, 0, 0, "STOP",
         {true, true, false, true, false, false}},
    };
    // RefreshLive reads these fields directly, so each case sets them on the form's own protocol
    // object and refreshes without any board.
    TDRV_Protocol& p = *form.ProtocolThread;
    for (const TDisplayCase& c : cases) {
        p.SupplyVoltage = c.Supply;
        p.MotorCurrent = c.Current;
        p.MotorSpeed = c.Speed;
        p.ActualPower = c.Power;
        p.Position = c.Position;
        p.StatusBits = c.StatusBits;
        p.ParameterSet.MiddleBehaviour = c.MiddleBehaviour;
        form.RefreshLive();
        SCOPED_TRACE(c.SupplyText);
        EXPECT_EQ(form.TextSupply->text(), c.SupplyText);
        EXPECT_EQ(form.TextCurrent->text(), c.CurrentText);
        EXPECT_EQ(form.TextSpeed->text(), c.SpeedText);
        EXPECT_EQ(form.TextPower->text(), QString::number(c.Power));
        EXPECT_EQ(form.TextPosition->text(), c.PositionText);
        EXPECT_EQ(form.ProgressBarSupply->value(), c.SupplyBar);
        EXPECT_EQ(form.ProgressBarCurrent->value(), c.CurrentBar);
        EXPECT_EQ(form.ProgressBarSpeed->value(), c.SpeedBar);
        EXPECT_EQ(form.ProgressBarPower->value(), c.PowerBar);
        EXPECT_EQ(form.TextCommandsMID->text(), c.MidLampText);
        const TLamp* lamps[] = {form.CircleCommandsREV, form.CircleCommandsMID, form.CircleCommandsFWD,
                                form.CircleLimitREV, form.CircleLimitMID, form.CircleLimitFWD};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(lamps[i]->Lit(), c.Lamps[i]) << lamps[i]->objectName().toStdString();
            // A lamp that is off is expected to report a fill colour of zero, not a dark colour.
            EXPECT_EQ(lamps[i]->FillColor().rgba(), c.Lamps[i] ? 0xFF07FB17u : 0u);
        }
    }
    // Restores the C locale so later tests in the process do not inherit the English one; a failed
    // EXPECT does not skip this line.
    QLocale::setDefault(QLocale::c());
}

TEST(Display, SlowValuesModeTextsAndCounters)
{
    TFormMain form;
    TDRV_Protocol& p = *form.ProtocolThread;
    p.ParameterSet.Mode = 2;
    p.ProductName.Set("Drive 24V");
    p.FirmwareVersion.Set("FW 3.1 \xc3\xa9");
    p.PowerOnCount = 17;
    p.PowerOnTime = 119;
    p.MotorOnCount = -3;
    p.MotorOnTime = 120;
    // The largest int32 count must show in full.
    p.RelayFwdStrokes = 2147483647;
    p.RelayRevStrokes = 8;
    p.PowerFailCount = 9;
    p.CurrentFaultCount = 10;
    form.RefreshSlow();
    EXPECT_EQ(form.LabelMode->text(), "SemiAuto");
    EXPECT_EQ(form.TextProduct->text(), "Drive 24V");
    // The version holds UTF-8 bytes, which the label must show decoded as UTF-8.
    EXPECT_EQ(form.TextVersion->text(), QString::fromUtf8("FW 3.1 \xc3\xa9"));
    // Times show divided by 60 and rounded down, so 119 gives 1 and 120 gives 2. Counts show as
    // stored, negative ones included.
    const std::pair<QLabel*, const char*> counters[] = {
        {form.TextPowerOnC, "17"}, {form.TextPowerOnT, "1"}, {form.TextMotorOnC, "-3"},
        {form.TextMotorOnT, "2"}, {form.TextRelay1, "2147483647"}, {form.TextRelay2, "8"},
        {form.TextPowerFailC, "9"}, {form.TextCurrentFail, "10"},
    };
    for (const auto& [label, text] : counters)
        EXPECT_EQ(label->text(), text) << label->objectName().toStdString();
    p.ParameterSet.Mode = 0;
    form.RefreshSlow();
    EXPECT_EQ(form.LabelMode->text(), "Manual");
}

TEST(Display, ErrorLabelModes)
{
    TFormMain form;
    TDRV_Protocol& p = *form.ProtocolThread;
    auto show = [&](const char* text) {
        p.ErrorText.Set(text);
        form.RefreshSlow();
        return std::make_pair(form.LabelErr->text(), form.LabelErr->palette().color(QPalette::WindowText).rgba());
    };
    using Shown = std::pair<QString, QRgb>;
    // Normal mode: only error texts, in red; the colour stays when the label empties.
    EXPECT_EQ(show("Overcurrent error 3"), Shown("Overcurrent error 3", 0xFFFF0000));
    // In normal mode, a text that is not an error text empties the label. As the cases show,
    // "ERROR 5" does not count as an error text, while "Overcurrent error 3", "Error: hall" and
    // "error" do.
    EXPECT_EQ(show("All fine"), Shown("", 0xFFFF0000));
    EXPECT_EQ(show("ERROR 5"), Shown("", 0xFFFF0000));

    // A double-click switches to showing every text; error texts red, others black.
    QTest::mouseDClick(form.LabelErr, Qt::LeftButton);
    // ShowErrors is true in the normal mode and false while every text is shown.
    EXPECT_FALSE(form.ShowErrors);
    EXPECT_EQ(show("All fine"), Shown("All fine", 0xFF000000));
    EXPECT_EQ(show("ERROR 5"), Shown("ERROR 5", 0xFF000000));
    EXPECT_EQ(show("Error: hall"), Shown("Error: hall", 0xFFFF0000));
    EXPECT_EQ(show("Ready"), Shown("Ready", 0xFF000000));

    // And back: the colour last set (black) stays while nothing is shown.
    QTest::mouseDClick(form.LabelErr, Qt::LeftButton);
    EXPECT_TRUE(form.ShowErrors);
    EXPECT_EQ(show("Ready"), Shown("", 0xFF000000));
    EXPECT_EQ(show("error"), Shown("error", 0xFFFF0000));
}

TEST(Display, TimerRefreshesSlowValuesOnEveryTenthTick)
{
    TFormMain form;
    // Stopped so that only the calls below advance DisplayTicks.
    form.TimerDisplay->stop();
    form.ProtocolThread->PowerOnCount = 5;
    form.ProtocolThread->MotorSpeed = 77;
    // The first tick refreshes the live speed but not the slow counter, which keeps its initial 0.
    form.TimerDisplayTimer();
    EXPECT_EQ(form.TextSpeed->text(), "77");
    EXPECT_EQ(form.TextPowerOnC->text(), "0");
    for (int tick = 2; tick <= 9; ++tick)
        form.TimerDisplayTimer();
    EXPECT_EQ(form.TextPowerOnC->text(), "0");
    // The tenth call brings DisplayTicks to 10 and runs the slow refresh.
    form.TimerDisplayTimer();
    EXPECT_EQ(form.DisplayTicks, 10u);
    EXPECT_EQ(form.TextPowerOnC->text(), "5");
}

namespace {
// Pixels of the pure green that only the markup below could draw.
int GreenPixels(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The bool adds 1 for each pixel close to pure green: green above 200, red and blue
            // below 80.
            count += c.green() > 200 && c.red() < 80 && c.blue() < 80;
        }
    return count;
}
}  // namespace

// A board's texts are drawn as the characters they are: read as markup, they would draw
// headings of the board's choosing and make the console load local files.
TEST_F(WindowsTest, BoardTextsAreShownAsTheCharactersTheyAre)
{
    // The private port directory also holds the picture file the img tag points at.
    const std::string dir = UsePrivatePortDirectory();
    const std::string picture = dir + "/green.png";
    QImage green(60, 20, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    ASSERT_TRUE(green.save(QString::fromStdString(picture)));
    TSimOptions options;
    // Each of the three texts would draw green if read as markup: a green heading, the green
    // picture loaded from disk, or green bold text.
    options.ProductName = "<h1><font color=#00ff00>HACKED</font></h1>";
    options.FirmwareVersion = "<img src=\"" + picture + "\">";
    const std::string diagnostic = "Error <b><font color=#00ff00>&lt;X&gt;</font></b>";
    TSimServer board(options);
    std::string error;
    ASSERT_TRUE(board.Start("COM2", &error)) << error;
    board.SetDiagnosticText(diagnostic);
    FormMain->show();

    FormMain->ComboBoxSerialMouseDown();
    FormMain->ComboBoxSerial->setCurrentIndex(FormMain->ComboBoxSerial->findText("COM2"));
    QTest::mouseClick(FormMain->ButtonConnect, Qt::LeftButton);
    ASSERT_TRUE(FormMain->ProtocolThread->Connected);
    // The display timer shows identity texts and the error label once a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !FormMain->LabelErr->text().isEmpty(); }, 10000));

    const std::pair<QLabel*, std::string> shown[] = {
        {FormMain->TextProduct, options.ProductName},
        {FormMain->TextVersion, options.FirmwareVersion},
        {FormMain->LabelErr, diagnostic},
    };
    for (const auto& [label, text] : shown) {
        SCOPED_TRACE(label->objectName().toStdString());
        // The label must hold the raw text unchanged, entities such as &lt; included.
        EXPECT_EQ(label->text().toStdString(), text);
        EXPECT_EQ(GreenPixels(label), 0);
        // What is drawn is as wide as the characters, not as the rendered markup.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
}

// Every text of the window follows its size, the lamps' texts included.
TEST(Display, TextsScaleWithTheWindow)
{
    TFormMain form;
    form.show();
    struct TCase {
        QSize Client;
        int LampPixels, SupplyPixels;
    };
    // At 740x500 the lamps get 11 px and the supply text 24 px, and double the size gives twice
    // that. Half the size gives 6 and 12, where halving 11 would give 5.5.
    const TCase cases[] = {{{740, 500}, 11, 24}, {{1480, 1000}, 22, 48}, {{370, 250}, 6, 12}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Client.width() << "x" << c.Client.height());
        form.resize(c.Client);
        // Lets the resize events reach the form so its fonts are recomputed before they are read.
        QApplication::processEvents();
        for (const TLamp* lamp : {form.CircleLimitREV, form.CircleCommandsMID, form.CircleCommandsFWD}) {
            EXPECT_EQ(lamp->Text()->font().pixelSize(), c.LampPixels) << lamp->objectName().toStdString();
            EXPECT_TRUE(lamp->Text()->font().bold());
        }
        EXPECT_EQ(form.TextSupply->font().pixelSize(), c.SupplyPixels);
    }
}
