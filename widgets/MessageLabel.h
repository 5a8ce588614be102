#pragma once
// A short message beside a beep: shown for a few seconds, or until cleared, on a pale
// panel that covers no control. The text is plain; the whole of it is also the tooltip,
// for a sentence longer than the panel.

#include <QLabel>
#include <QTimer>

class TMessageLabel : public QLabel {
    Q_OBJECT
public:
    explicit TMessageLabel(QWidget* parent = nullptr);

    // How long a message shows unless it is kept.
    int ShowMilliseconds = 8000;

    // Shows text for ShowMilliseconds; replaces whatever was shown.
    void Show(const QString& text);
    // Shows text until Clear or the next message.
    void Keep(const QString& text);
    void Clear();
    bool Shown() const { return !text().isEmpty(); }

private:
    void Display(const QString& text);
    QTimer Expiry;
};
