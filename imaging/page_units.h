// The driver set's units: the head's dots per inch (across and along the
// tape alike), the inch in millimetres and points, and the millimetre
// divisor of label lengths. Every conversion between dots, millimetres and
// points is written with these names, in the order of operations each caller
// has always used, so that results stay the same bit for bit.
#pragma once

namespace labelimaging {

// Dots per inch as a whole number (resolutions, integer sizes) and as the
// factor of floating-point conversions.
inline constexpr int kResolutionDpi = 180;
inline constexpr double kDotsPerInch = kResolutionDpi;

inline constexpr double kMmPerInch = 25.4;
inline constexpr double kPointsPerInch = 72.0;

// Label lengths are turned into dots and points with this divisor instead
// of 25.4 (kept for compatibility: printers and queues already carry custom
// formats sized with it, and built-in formats follow so that both agree).
inline constexpr double kLabelMmPerInch = 25.43859649;

// Millimetres of a length in dots, and dots of a length in millimetres.
inline double PixelsToMm(double px) { return px * kMmPerInch / kDotsPerInch; }
inline double MmToPixels(double mm) { return mm * kDotsPerInch / kMmPerInch; }

}  // namespace labelimaging
