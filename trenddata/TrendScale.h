#pragma once
// Axis ranges with round ticks, for values whose size is not known in advance.

struct TValueRange {
    double Min = 0;
    double Max = 1;
    double Step = 0.2;  // between two ticks
    bool operator==(const TValueRange&) const = default;
    // How many ticks the range shows, both ends included.
    int Ticks() const;
    bool Holds(double low, double high) const { return Min <= low && high <= Max; }
};

// The smallest range from a multiple of a round step (1, 2 or 5 times a power of ten) to
// another that holds low..high in three to eight steps. A single value gets a step on either
// side, so that a flat line sits in the middle and not on an edge.
TValueRange NiceRange(double low, double high);
