#include "index/mrgterms.h"

#include <algorithm>
#include <utility>

#include "corpus/trmmerge.h"
#include "index/idfstats.h"
#include "ovpol/policyoptions.h"

namespace orvane {

namespace {

// The term merge hands an item; the merge callbacks take their step from the hook.
int Relay(const void*, void* data) {
  auto* hook = static_cast<ProgressHook*>(data);
  return hook->callback(0, hook);
}

// The term merge's hooks as the caller had them, also when the merge raises.
struct SavedTermHooks {
  TermMergeHook hooks[3] = {gTermMergeHooks[0], gTermMergeHooks[1], gTermMergeHooks[2]};
  int32_t interval = gTermMergeHookInterval;
  ~SavedTermHooks() {
    for (int i = 0; i < 3; ++i) gTermMergeHooks[i] = hooks[i];
    gTermMergeHookInterval = interval;
  }
};

}  // namespace

std::vector<int32_t> StoreTermMerger::MergeTerms(TermStore* source, TermStore* destination, char* buffer,
                                                 int32_t bufferSize) {
  SavedTermHooks saved;
  ProgressHook passes[3] = {{KnownCallback, nullptr, PolicyOptions::CallbackTerms},
                            {UnknownCallback, nullptr, PolicyOptions::CallbackTerms},
                            {PhraseCallback, nullptr, PolicyOptions::CallbackTerms}};
  if (PolicyOptions::CallbackPostings != 0) {
    for (int i = 0; i < 3; ++i) gTermMergeHooks[i] = {Relay, &passes[i]};
    gTermMergeHookInterval = PolicyOptions::CallbackPostings;
  } else {
    for (auto& hook : gTermMergeHooks) hook = {};
  }
  MapTermMerge merge(source, destination, buffer, bufferSize);
  merge.Merge();
  std::vector<std::pair<uint32_t, uint32_t>> table;
  table.reserve(merge.Table().size());
  for (const auto& [from, to] : merge.Table()) {
    if (IsNullElement(from) || IsNullElement(to)) continue;
    table.emplace_back(from & kElementMask, to & kElementMask);
  }
  // The source statistics are read in element order.
  std::sort(table.begin(), table.end());
  std::vector<int32_t> pairs;
  pairs.reserve(table.size() * 2);
  for (const auto& [from, to] : table) {
    pairs.push_back(static_cast<int32_t>(from));
    pairs.push_back(static_cast<int32_t>(to));
  }
  return pairs;
}

StoreTermMerger* StoreTerms() {
  static StoreTermMerger merger;
  return &merger;
}

namespace {

// A database merge finds its term side as soon as the library is loaded.
struct InstallTermMerger {
  InstallTermMerger() {
    TermStoreMerger* previous = SetTermStoreMerger(StoreTerms());
    if (previous) SetTermStoreMerger(previous);
  }
} gInstallTermMerger;

}  // namespace

}  // namespace orvane
