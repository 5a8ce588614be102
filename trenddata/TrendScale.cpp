#include "trenddata/TrendScale.h"

#include <algorithm>
#include <cmath>

namespace {

// The round step nearest above raw: 1, 2 or 5 times a power of ten.
double RoundStep(double raw)
{
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (raw <= factor * power * (1 + 1e-9))
            return factor * power;
    return 10 * power;
}

}  // namespace

int TValueRange::Ticks() const
{
    return static_cast<int>(std::lround((Max - Min) / Step)) + 1;
}

TValueRange NiceRange(double low, double high)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return {};
    if (low > high)
        std::swap(low, high);
    if (high - low < 1e-9 * std::max({1.0, std::fabs(low), std::fabs(high)})) {
        // A flat line: one round step of about a tenth of its size on either side.
        const double step = RoundStep(std::max(std::fabs(low) / 10, 1.0));
        const double centre = std::round(low / step) * step;
        return {centre - step, centre + step, step};
    }
    // A step of at least a sixth of the values' spread gives three to eight steps in all.
    const double step = RoundStep((high - low) / 6);
    return {std::floor(low / step + 1e-9) * step, std::ceil(high / step - 1e-9) * step, step};
}
