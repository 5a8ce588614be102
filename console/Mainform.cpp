#include "console/Mainform.h"

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(QWidget* parent) : QWidget(parent)
{
    setObjectName("FormMain");
    setWindowTitle("VorelDRV  ver 1.07");
    resize(740, 500);
    ProtocolThread = std::make_unique<TDRV_Protocol>();
}

TFormMain::~TFormMain()
{
    ProtocolThread.reset();
}

void TFormMain::UpdateButtons() {}
void TFormMain::RefreshLive() {}
void TFormMain::RefreshSlow() {}
