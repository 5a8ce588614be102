// Pictures of the connected main window at its design size and enlarged, kept in the
// build tree for a person to look at; also checks that no text is cut off.

#include "tests/console/ConsoleSteps.h"
#include "trends/TrendChart.h"
#include "trends/Trends.h"
#include "widgets/Lamp.h"
#include "widgets/PictureButton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineSeries>
#include <QPen>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <iostream>

namespace {
// Texts that do not fit their control at the window's present size.
std::vector<std::string> ClippedTexts(const QWidget& window)
{
    std::vector<std::string> clipped;
    auto check = [&](const QWidget* widget, const QString& text, QRect room) {
        if (text.isEmpty() || !widget->isVisibleTo(&window))
            return;
        const QRect needed = widget->fontMetrics().boundingRect(text);
        if (needed.width() > room.width() || widget->fontMetrics().height() > room.height())
            clipped.push_back(widget->objectName().toStdString() + " \"" + text.toStdString() + "\" needs " +
                              std::to_string(needed.width()) + "x" + std::to_string(widget->fontMetrics().height()) +
                              ", has " + std::to_string(room.width()) + "x" + std::to_string(room.height()));
    };
    for (const QLabel* label : window.findChildren<QLabel*>())
        check(label, label->text(), label->contentsRect());
    // A button's frame takes a few pixels on each side.
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        check(button, button->text(), button->rect().adjusted(4, 2, -4, -2));
    return clipped;
}

// Pixels of the image that are close to colour.
int PixelsNear(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                         std::abs(c.blue() - colour.blue()) <
                     60;
        }
    return count;
}

// The window as the screen shows it; the offscreen platform has no screen to read back.
QImage Shot(QWidget& window)
{
    if (QGuiApplication::platformName() == "xcb")
        return window.screen()->grabWindow(window.winId()).toImage();
    return window.grab().toImage();
}
}  // namespace

TEST_F(BoardTest, ConnectedWindowScreenshots)
{
    TFormMain& form = *FormMain;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(ConnectBoard());
    // A move lights a command lamp and brings speed and current.
    QTest::mouseClick(form.ButtonFWD, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.CircleCommandsFWD->Lit(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!form.TextProduct->text().isEmpty(), 5000);

    const QString folder = QStringLiteral(VORELDRV_ARTIFACT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::pair<QSize, const char*> sizes[] = {
        {QSize(740, 500), "main-window-740x500.png"},
        {QSize(1110, 750), "main-window-1110x750.png"},
    };
    for (const auto& [size, file] : sizes) {
        SCOPED_TRACE(file);
        form.resize(size);
        QTRY_COMPARE(form.size(), size);
        QTest::qWait(300);  // a display tick or two, and the repaint
        const QImage image = Shot(form);
        EXPECT_EQ(image.size(), size);
        const QString path = folder + "/" + file;
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        std::cout << "screenshot (" << QGuiApplication::platformName().toStdString() << "): " << path.toStdString()
                  << "\n";

        for (const std::string& text : ClippedTexts(form))
            ADD_FAILURE() << "clipped: " << text;
        // The pictures are there: the red stop sign, the blue arrows, a lit lamp.
        const QPoint stop = form.ButtonStop->mapTo(&form, QPoint(0, 0));
        EXPECT_GT(PixelsNear(image.copy(QRect(stop, form.ButtonStop->size())), QColor(0xCC, 0x10, 0x10)), 50);
        for (const QWidget* arrow : {form.ButtonMANREV, form.ButtonMANFWD}) {
            const QPoint at = arrow->mapTo(&form, QPoint(0, 0));
            EXPECT_GT(PixelsNear(image.copy(QRect(at, arrow->size())), QColor(0x20, 0x60, 0xD0)), 30)
                << arrow->objectName().toStdString();
        }
        EXPECT_GT(PixelsNear(image, TLamp::LitColor()), 100);
    }
}

// The trend window beside it, on the 10 s span, while the motor goes forward and back.
TEST_F(BoardTest, TrendWindowScreenshot)
{
    TFormMain& form = *FormMain;
    form.move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(ConnectBoard());
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(form.FormTrends);
    TFormTrends& trends = *form.FormTrends;
    // Below the main window, so that neither hides the other on the screen.
    trends.resize(800, 450);
    trends.move(0, form.frameGeometry().bottom() + 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trends));
    trends.ComboBoxSpan->setCurrentIndex(0);

    QTest::mouseClick(form.ButtonFWD, Qt::LeftButton);
    QTest::qWait(5000);
    QTest::mouseClick(form.ButtonREV, Qt::LeftButton);
    QTest::qWait(4000);
    trends.Refresh();
    QTest::qWait(300);  // the repaint

    const QImage image = Shot(trends);
    EXPECT_EQ(image.size(), trends.size() * trends.devicePixelRatio());
    const QString folder = QStringLiteral(VORELDRV_ARTIFACT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/trend-window.png";
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    std::cout << "screenshot (" << QGuiApplication::platformName().toStdString() << "): " << path.toStdString() << "\n";

    for (const std::string& text : ClippedTexts(trends))
        ADD_FAILURE() << "clipped: " << text;
    // Every line is drawn in its colour.
    for (const TTrace trace : AllTraces) {
        const QColor colour = trends.Chart->LegendSeries(trace)->pen().color();
        EXPECT_GT(PixelsNear(image, colour), 100) << TraceTitle(trace);
    }
}
