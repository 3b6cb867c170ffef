// The stale-document walk over a small database of the builder's tests, timed alone: the
// database is made and opened before the clock starts.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lwdbbld/changelist.h"
#include "lwdbbld/maintain.h"
#include "lwdbbld/sizefiles.h"
#include "maintdb.h"

namespace benchkit {

inline double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Seconds of the walk over `docs` (made in `dir`) against `list`; `failure` is printed when the
// walk fails.
inline double TimeStaleWalk(const std::string& dir, const std::vector<maintdb::Doc>& docs, lwdbbld::ChangeList* list,
                            const char* failure) {
  maintdb::TermUniverseSupport terms;
  maintdb::Make(dir, &terms, docs);
  maintdb::WordCollector collector;
  orvane::SetFieldElementCollector(&collector);
  orvane::PrivateDBPolicy policy(nullptr, nullptr, &terms);
  lwdbbld::SetTotalSourceSize(uint64_t(docs.size()) * 100);
  double seconds;
  {
    std::unique_ptr<orvane::DatabaseCorpus> corpus(policy.OpenCorpus(dir.c_str(), 1));
    const double start = Now();
    if (!lwdbbld::RemoveStaleFromCorpus(corpus.get(), list)) std::fprintf(stderr, "%s\n", failure);
    seconds = Now() - start;
  }
  orvane::SetFieldElementCollector(nullptr);
  return seconds;
}

}  // namespace benchkit
