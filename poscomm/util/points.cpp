// Loyalty points: two percentages of the base amount, each rounded half up
// from its integer part, plus an optional extra amount.
#include <climits>
#include <cmath>

#include "poscomm/util/util.h"

namespace poscomm {
namespace {

double RoundHalfUp(double value) {
    const double whole = std::trunc(value);
    return (value - whole >= 0.5) ? whole + 1.0 : whole;
}

}  // namespace

int CalculatePoints(const char* base, const char* factor1, const char* factor2, const char* extra) {
    const double baseValue = TextToDouble(base);
    const double v1 = TextToDouble(factor1) * baseValue * 0.01;
    const double v2 = TextToDouble(factor2) * baseValue * 0.01;
    double sum = RoundHalfUp(v1) + RoundHalfUp(v2);
    if (extra != nullptr && extra[0] != '\0') {
        const long extraValue = TextToInt(extra);
        if (extraValue != 0) sum += static_cast<double>(extraValue);
    }
    // Host figures far outside the eight-digit field must not overflow.
    if (!(sum >= INT_MIN)) return INT_MIN;  // also catches NaN
    if (sum > INT_MAX) return INT_MAX;
    return static_cast<int>(sum);
}

}  // namespace poscomm
