// The stale-document walk over a small database of the builder's tests, timed alone: the
// database is made and opened before the clock starts.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchkit/clock.h"
#include "lwdbbld/changelist.h"
#include "lwdbbld/maintain.h"
#include "lwdbbld/sizefiles.h"
#include "maintdb.h"

namespace benchkit {

// The sources of a walk over `documents` documents of one size: `kindOf(i)` 0 for a source
// gone (not in the change list), 1 for one changed since the build, anything else unchanged.
struct StaleWalkInput {
  std::vector<maintdb::Doc> docs;
  std::unique_ptr<lwdbbld::ChangeList, void (*)(lwdbbld::ChangeList*)> list{lwdbbld::NewChangeList(),
                                                                            lwdbbld::FreeChangeList};
};
template <class KindOf>
StaleWalkInput MakeStaleWalkInput(int documents, KindOf kindOf) {
  constexpr uint64_t kTime = 126227808000000000ull;
  const long saved = lwdbbld::ChangeTimeSeconds(kTime);
  StaleWalkInput in;
  for (int i = 0; i < documents; ++i) {
    std::string url = "file://host/folder/document" + std::to_string(i) + ".txt";
    const int kind = kindOf(i);
    in.docs.push_back({url, 100, kind == 1 ? saved - 60 : saved});
    if (kind != 0)
      lwdbbld::AppendChange(in.list.get(), url, 0, "", "", {}, static_cast<DWORD>(kTime), static_cast<DWORD>(kTime >> 32));
  }
  return in;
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
