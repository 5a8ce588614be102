// The password dialog without a board: what the fields accept, rows per mode, emptying.

#include "tests/window-support/WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using PasswordDialog = WindowsTest;

// Types text one character at a time, any character, as a keyboard layout would.
void Type(QWidget* widget, const QString& text)
{
    // Sends each character as a key event with Key_unknown and the character as its text, so
    // characters with no key code of their own, such as € or ü, still reach the field's input
    // filter.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// One input, typed key by key or pasted at once, and the text the field must hold afterwards.
struct TEntryCase {
    bool Paste;
    QString Input;
    QString Kept;
};

TEST_F(PasswordDialog, FieldsKeepOnlyAllowedCharactersUpToEleven)
{
    const TEntryCase cases[] = {
        {false, "Az09!$%&()?", "Az09!$%&()?"},
        {false, "^#@.,;:<>+-[]", "^#@.,;:<>+-"},
        {false, "ABCDEFGHIJKL", "ABCDEFGHIJK"},
        {false, "a b*c_d/e=f~g\"h\\i{j}k|l'm`", "abcdefghijk"},
        {false, QString::fromUtf8("pässwörd€"), "psswrd"},
        {true, "x y*z\t", "xyz"},
        {true, "0123456789ABCDEF", "0123456789A"},
        {true, QString::fromUtf8("ü*_"), ""},
        // Filtered first, then cut: the blanks of a paste cost no place.
        {true, "abc defghijk", "abcdefghijk"},
        {true, "a b c d e f g h i j k l", "abcdefghijk"},
    };
    // Both fields must apply the same filter and limit, and both hide their text.
    for (QLineEdit* edit : {FormPassword->EditEnterPassword, FormPassword->EditConfirmPassword}) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        for (const TEntryCase& c : cases) {
            SCOPED_TRACE(c.Input.toStdString());
            edit->clear();
            if (c.Paste) {
                QApplication::clipboard()->setText(c.Input);
                QTest::keySequence(edit, QKeySequence::Paste);
            } else {
                Type(edit, c.Input);
            }
            EXPECT_EQ(edit->text(), c.Kept);
        }
        // A character typed into a full field is refused wherever the cursor stands.
        edit->clear();
        QTest::keyClicks(edit, "ABCDEFGHIJK");
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, "z");
        EXPECT_EQ(edit->text(), "ABCDEFGHIJK");
    }
}

TEST_F(PasswordDialog, EveryOpeningShowsTheRowsOfItsModeWithEmptyFields)
{
    EXPECT_FALSE(FormPassword->ChangeMode);
    EXPECT_EQ(FormPassword->focusWidget(), FormPassword->EditEnterPassword);
    EXPECT_EQ(FormPassword->ButtonOK->text(), "OK");
    EXPECT_EQ(FormPassword->ButtonCancel->text(), "CANCEL");
    // The dialog shows no close button in its frame.
    EXPECT_FALSE(FormPassword->windowFlags() & Qt::WindowCloseButtonHint);
    // No title text: the window system shows the application's name for an empty title.
    EXPECT_FALSE(FormPassword->windowTitle().isEmpty());
    EXPECT_TRUE(FormPassword->windowTitle().trimmed().isEmpty());

    // Alternating the modes checks that each opening shows the rows of the current ChangeMode, not
    // those left from the opening before.
    for (bool change : {true, false, true}) {
        SCOPED_TRACE(change ? "change mode" : "enter mode");
        FormPassword->ChangeMode = change;
        const int result = RunModal(FormPassword, [change] {
            EXPECT_TRUE(FormPassword->LayoutEnterPassword->isVisible());
            EXPECT_EQ(FormPassword->LayoutConfirmPassword->isVisible(), change);
            EXPECT_EQ(FormPassword->EditEnterPassword->text(), "");
            EXPECT_EQ(FormPassword->EditConfirmPassword->text(), "");
            QTest::keyClicks(FormPassword->EditEnterPassword, "Secret1");
            QTest::keyClicks(FormPassword->EditConfirmPassword, "Secret1");
            QTest::mouseClick(FormPassword->ButtonCancel, Qt::LeftButton);
        });
        // CANCEL ends the modal run with result 2.
        EXPECT_EQ(result, 2);
        // Nothing typed stays behind in the hidden dialog.
        EXPECT_EQ(FormPassword->EditEnterPassword->text(), "");
        EXPECT_EQ(FormPassword->EditConfirmPassword->text(), "");
    }
    EXPECT_EQ(BeepCount(TBeepKind::Default), 0);
}

// Escape acts as CANCEL and yields 2. OK with "abc" against "ABC" beeps once, so the comparison is
// case-sensitive, yet the dialog still closes with 1.
TEST_F(PasswordDialog, EscapeCancelsAndOkClosesWithOneEvenAfterABeep)
{
    FormPassword->ChangeMode = true;
    EXPECT_EQ(RunModal(FormPassword, [] { QTest::keyClick(FormPassword->EditEnterPassword, Qt::Key_Escape); }), 2);
    const int result = RunModal(FormPassword, [] {
        QTest::keyClicks(FormPassword->EditEnterPassword, "abc");
        QTest::keyClicks(FormPassword->EditConfirmPassword, "ABC");
        QTest::mouseClick(FormPassword->ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(BeepCount(TBeepKind::Default), 1);
}

}  // namespace
