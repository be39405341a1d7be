// The driver set's units: 180 dots per inch across and along the tape, and
// the millimetre divisor of label lengths.
#pragma once

namespace labelunits {

inline constexpr double kDotsPerInch = 180.0;

// Label lengths are turned into dots and points with this divisor instead
// of 25.4 (kept for compatibility: printers and queues already carry custom
// formats sized with it, and built-in formats follow so that both agree).
inline constexpr double kLabelMmPerInch = 25.43859649;

}  // namespace labelunits
