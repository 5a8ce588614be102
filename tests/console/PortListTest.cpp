/*
 * Tests the main form's serial port list. Ports are published as pseudo-terminal pairs after a
 * private port directory is set up and before the form is built. PressOnList stands for a press on
 * the list, which rebuilds it. The tests cover rebuilding without a selection and its effect on
 * Connect, the wheel leaving the port alone, and the hint drawn only while nothing is chosen. They
 * also cover a port with no device giving exactly one critical box and two beeps, device paths as
 * tooltips, and an empty list showing an unchoosable reason.
 */
#include "console/Mainform.h"
#include "console/OpenErrorBox.h"
#include "console/PortComboBox.h"
#include "serial/Commio.h"
#include "tests/console/ConsoleSteps.h"
#include "tests/support/PtyPair.h"
#include "widgets/Beep.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {
// Collects the item texts in model order so tests can check both content and ordering; an empty
// box gives an empty list.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}
}  // namespace

TEST(PortList, PressRebuildsTheListWithoutSelectingAndChoosingEnablesConnect)
{
    UsePrivatePortDirectory();
    TPtyPair com3, com12;
    com3.Publish("COM3");
    com12.Publish("COM12");
    TFormMain form;
    form.show();

    PressOnList(form);
    QStringList items = Items(form.ComboBoxSerial);
    EXPECT_TRUE(items.contains("COM3") && items.contains("COM12"));
    // COM3 before COM12 shows the order is by port number, not by text, where "COM12" would sort
    // first.
    EXPECT_LT(items.indexOf("COM3"), items.indexOf("COM12"));
    // The rebuilt list has nothing chosen, so Connect stays disabled until a port is picked.
    EXPECT_EQ(form.ComboBoxSerial->currentIndex(), -1);
    EXPECT_FALSE(form.ButtonConnect->isEnabled());

    form.ComboBoxSerial->setCurrentIndex(items.indexOf("COM12"));
    EXPECT_TRUE(form.ButtonConnect->isEnabled());

    // A port that went away is gone from the next list, and the selection is cleared.
    com12.Unpublish();
    // The second press rebuilds from the ports still published, dropping COM12 and clearing the
    // choice made above.
    PressOnList(form);
    EXPECT_EQ(form.ComboBoxSerial->currentIndex(), -1);
    EXPECT_FALSE(form.ButtonConnect->isEnabled());
    EXPECT_FALSE(Items(form.ComboBoxSerial).contains("COM12"));
    EXPECT_TRUE(Items(form.ComboBoxSerial).contains("COM3"));
}

// Only a press may change the port: it is the press that ends a running connection.
TEST(PortList, WheelDoesNotChangeThePort)
{
    UsePrivatePortDirectory();
    TPtyPair com3, com4;
    com3.Publish("COM3");
    com4.Publish("COM4");
    TFormMain form;
    form.show();
    PressOnList(form);
    const int com3Index = Items(form.ComboBoxSerial).indexOf("COM3");
    form.ComboBoxSerial->setCurrentIndex(com3Index);

    // One wheel notch each way; neither direction may move the choice off COM3.
    for (int delta : {-120, 120}) {
        const QPointF at = form.ComboBoxSerial->rect().center();
        QWheelEvent wheel(at, form.ComboBoxSerial->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.ComboBoxSerial, &wheel);
        EXPECT_EQ(form.ComboBoxSerial->currentIndex(), com3Index) << delta;
    }
}

TEST(PortList, HintIsPaintedOnlyWithoutSelection)
{
    TFormMain form;
    form.show();
    // Counts strongly green pixels (green above 60, red and blue below 40) in a grab of the box;
    // more than 20 means the hint is drawn.
    auto hintPixels = [&] {
        const QImage image = form.ComboBoxSerial->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).green() > 60 && image.pixelColor(x, y).red() < 40 &&
                         image.pixelColor(x, y).blue() < 40;
        return count;
    };
    EXPECT_GT(hintPixels(), 20);
    // Once an item is chosen, not one such pixel may remain.
    form.ComboBoxSerial->addItem("COM5");
    form.ComboBoxSerial->setCurrentIndex(form.ComboBoxSerial->count() - 1);
    EXPECT_EQ(hintPixels(), 0);
}

TEST(PortList, MissingPortShowsOneErrorBoxAndSpringsBack)
{
    UsePrivatePortDirectory();
    InstallOpenErrorHandler();
    TFormMain form;
    form.show();
    // COM99 is added directly and never published, so no device stands behind it.
    form.ComboBoxSerial->addItem("COM99");
    form.ComboBoxSerial->setCurrentIndex(form.ComboBoxSerial->count() - 1);
    // Counts start at zero here so the checks below see only the beeps of this failed connect.
    ResetBeepCounts();

    int boxes = 0;
    QString boxText, cause;
    // The click does not return while a modal box is open, so this 20 ms timer finds the active
    // box, records its texts and accepts it; the counter shows whether a second box followed.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            boxText = box->text();
            cause = box->informativeText();
            // The second line holds paths, which are shown as they are, never as markup.
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text() == cause) {
                    EXPECT_EQ(label->textFormat(), Qt::PlainText);
                }
            }
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            box->accept();
        }
    });
    dismiss.start(20);
    QTest::mouseClick(form.ButtonConnect, Qt::LeftButton);
    dismiss.stop();
    SetOpenErrorHandler(nullptr);

    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(boxText, "Error opening COM99");
    EXPECT_TRUE(cause.startsWith("No device is mapped to COM99 (looked for ")) << cause.toStdString();
    // A failed open gives one warning beep and one default beep, and Connect springs back
    // unchecked.
    EXPECT_EQ(BeepCount(TBeepKind::Warning), 1);
    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
    EXPECT_FALSE(form.ButtonConnect->isChecked());
    EXPECT_EQ(form.ButtonConnect->text(), "Connect");
    EXPECT_FALSE(form.ButtonParameters->isEnabled());
}

// Each listed name carries the device it maps to; the names themselves stay as they are.
TEST(PortList, EachPortShowsItsDeviceAndAnEmptyListSaysWhy)
{
    UsePrivatePortDirectory();
    TPtyPair com3;
    com3.Publish("COM3");
    TFormMain form;
    form.show();
    PressOnList(form);
    const int index = form.ComboBoxSerial->findText("COM3");
    ASSERT_GE(index, 0);
    const QString device = QString::fromStdString(com3.TerminalPath());
    // The item's tooltip role holds the pair's terminal path; once chosen, the box's own tooltip
    // shows the same path.
    EXPECT_EQ(form.ComboBoxSerial->itemData(index, Qt::ToolTipRole).toString(), device);
    form.ComboBoxSerial->setCurrentIndex(index);
    EXPECT_EQ(form.ComboBoxSerial->toolTip(), device);

    // No port at all: the reason stands in the list and cannot be chosen.
    const QString reason = "No serial device was found; plug in the board's adapter.";
    form.ComboBoxSerial->setCurrentIndex(-1);  // as a press on the list does first
    form.ComboBoxSerial->SetPorts({}, reason);
    ASSERT_EQ(Items(form.ComboBoxSerial), QStringList{reason});
    EXPECT_EQ(form.ComboBoxSerial->currentIndex(), -1);
    EXPECT_FALSE(form.ButtonConnect->isEnabled());
    // The reason item lacks ItemIsSelectable, so Down and Return in the popup below leave the
    // index at -1.
    EXPECT_FALSE(form.ComboBoxSerial->model()->flags(form.ComboBoxSerial->model()->index(0, 0)) & Qt::ItemIsSelectable);
    form.ComboBoxSerial->showPopup();
    QTest::keyClick(form.ComboBoxSerial->view(), Qt::Key_Down);
    QTest::keyClick(form.ComboBoxSerial->view(), Qt::Key_Return);
    EXPECT_EQ(form.ComboBoxSerial->currentIndex(), -1);
    EXPECT_FALSE(form.ButtonConnect->isEnabled());
}
