// Amounts are kept in millionths so that sums stay exact.
#pragma once

#include <cmath>
#include <cstdint>

namespace zarnel::devserver {

using Micros = std::int64_t;

inline Micros to_micros(double amount) {
    return std::llround(amount * 1e6);
}
inline double from_micros(Micros micros) {
    return static_cast<double>(micros) / 1e6;
}

} // namespace zarnel::devserver
