#include "widgets/Beep.h"

#include <QApplication>
#include <atomic>

namespace {
std::atomic<int> DefaultBeeps{0};
std::atomic<int> WarningBeeps{0};
}  // namespace

void Beep(TBeepKind kind)
{
    (kind == TBeepKind::Warning ? WarningBeeps : DefaultBeeps)++;
    // Linux desktops have one alert sound; both kinds ring it.
    QApplication::beep();
}

int BeepCount(TBeepKind kind)
{
    return kind == TBeepKind::Warning ? WarningBeeps.load() : DefaultBeeps.load();
}

void ResetBeepCounts()
{
    DefaultBeeps = 0;
    WarningBeeps = 0;
}
