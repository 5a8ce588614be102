#pragma once
// The three windows connected to a virtual board the way an operator connects: the port
// list of the main window, then its Connect button.

#include "console/PortComboBox.h"
#include "sim/SimServer.h"
#include "tests/support/PtyPair.h"
#include "tests/window-support/WindowFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

class BoardWindowsTest : public WindowsTest {
protected:
    static constexpr const char* PortName = "COM4";

    // The board's starting state; a test's constructor may change it.
    TSimOptions Options;
    std::unique_ptr<TSimServer> Board;

    TDRV_Protocol& Protocol() { return *FormMain->ProtocolThread; }

    void SetUp() override
    {
        UsePrivatePortDirectory();
        WindowsTest::SetUp();
        Board = std::make_unique<TSimServer>(Options);
        std::string error;
        ASSERT_TRUE(Board->Start(PortName, &error)) << error;
        FormMain->ComboBoxSerialMouseDown();
        const int index = FormMain->ComboBoxSerial->findText(PortName);
        ASSERT_GE(index, 0) << "the board's port is not listed";
        FormMain->ComboBoxSerial->setCurrentIndex(index);
        FormMain->ButtonConnect->click();
        ASSERT_TRUE(Protocol().Connected);
        Board->ClearFrames();
        ResetBeepCounts();
    }

    void TearDown() override
    {
        if (FormMain)
            FormMain->close();
        WindowsTest::TearDown();
        Board.reset();
    }

    // Bodies (without checksum and carriage return) of the frames the board received since
    // the last ClearFrames that begin with letter, oldest first.
    std::vector<std::string> Received(char letter) const
    {
        std::vector<std::string> bodies;
        for (const TSimFrame& frame : Board->Frames())
            if (frame.Received && frame.Bytes.size() >= 5 && frame.Bytes[0] == letter)
                bodies.push_back(frame.Bytes.substr(0, frame.Bytes.size() - 5));
        return bodies;
    }
};
