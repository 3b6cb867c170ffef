// The kit framework's fixed layout metrics, in pixels.
#pragma once

namespace qvkit {

// Order matters: callers index them.
inline constexpr int kLayoutMetrics[4] = {2, 2, 10, 3};
inline constexpr int kLayoutMetricCount = 4;

}  // namespace qvkit

// One layout metric by its index (0 to 3); -1 for any other index.
int QvGetLayoutMetric(int index);
