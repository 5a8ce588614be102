#pragma once
// The main window: connection and motion controls, live display, owner of the one
// protocol object.

#include "protocol/Protocol.h"

#include <QWidget>
#include <memory>

class TFormMain : public QWidget {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    std::unique_ptr<TDRV_Protocol> ProtocolThread;
    bool ShowErrors = true;

    void UpdateButtons();
    void RefreshLive();
    void RefreshSlow();
};

extern TFormMain* FormMain;
