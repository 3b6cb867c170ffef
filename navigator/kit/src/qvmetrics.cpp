#include "qvkit/qvmetrics.h"

int QvGetLayoutMetric(int index) {
  if (index < 0 || index >= qvkit::kLayoutMetricCount) return -1;
  return qvkit::kLayoutMetrics[index];
}
