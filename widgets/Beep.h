#pragma once
// Every beep of the program goes through here, so that tests can count them.

enum class TBeepKind { Default, Warning };

// Sounds the system's default beep, or the warning beep of the port layer.
void Beep(TBeepKind kind = TBeepKind::Default);

// How many beeps of the kind sounded since the last reset (for tests).
int BeepCount(TBeepKind kind);
void ResetBeepCounts();
