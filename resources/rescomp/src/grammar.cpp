#include "grammar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "morph/dicformat.h"

namespace rescomp {

Grammar BuildGrammar(const Source& source, const std::map<int, CodeContext>& codes,
                     const std::map<int, int>& classes, const std::vector<StemFamily>& families) {
  using namespace morph::dic;
  Grammar g;
  g.codeClass.assign(kCodeCount, -1);
  g.codeConn.assign(kCodeCount * kCodeCount / 8, 0);
  g.fineConn.assign(256 * 256 / 8, 0);
  g.costMatrix.assign(kCostMatrixUsed, 255);
  for (auto [code, cls] : classes) g.codeClass[size_t(code)] = int16_t(cls);

  // Codes that must connect everywhere: the analyser's own and the numeral code, which digit
  // runs carry.
  auto universal = [](int code) { return code >= 491 || code == 22; };
  auto allow = [&](int a, int b) { g.codeConn[size_t(a) * 64 + size_t(b) / 8] |= uint8_t(1u << (b % 8)); };
  for (const auto& [a, ca] : codes) {
    for (const auto& [b, cb] : codes) {
      bool ok = universal(a) || universal(b);
      if (!ok && !ca.right.empty() && !cb.left.empty()) {
        int best = std::numeric_limits<int>::max();
        for (const auto& r : ca.right)
          for (const auto& l : cb.left) best = std::min(best, source.Connection(r.first, l.first));
        ok = best < kForbiddenConnection;
      }
      if (ok) allow(a, b);
    }
  }

  // Class contexts are the union of their codes' contexts.
  std::vector<CodeContext> cls(kClassCount);
  for (const auto& [code, ctx] : codes) {
    auto it = classes.find(code);
    if (it == classes.end()) continue;
    CodeContext& c = cls[size_t(it->second)];
    for (auto [id, n] : ctx.right) c.right[id] += n;
    for (auto [id, n] : ctx.left) c.left[id] += n;
    c.costSum += ctx.costSum;
    c.count += ctx.count;
  }
  for (size_t a = 0; a < kClassCount; ++a) {
    if (cls[a].right.empty()) continue;
    for (size_t b = 0; b < kClassCount; ++b) {
      if (cls[b].left.empty() || cls[b].count == 0) continue;
      // Mean connection cost over the pairs that occur, weighted by how often each id does.
      double sum = 0, weight = 0;
      for (auto [r, nr] : cls[a].right) {
        for (auto [l, nl] : cls[b].left) {
          const int c = source.Connection(r, l);
          if (c >= kForbiddenConnection) continue;
          const double w = double(nr) * double(nl);
          sum += w * c;
          weight += w;
        }
      }
      if (weight == 0) continue;
      const double value = sum / weight + double(cls[b].costSum) / double(cls[b].count);
      const long scaled = std::lround((value + kCostOffset) / kCostScale);
      g.costMatrix[a * kClassCount + b] = uint8_t(std::clamp(scaled, 0L, 255L));
    }
  }
  // An ending follows its stem alone, at the cost of the word it ends.
  for (const StemFamily& f : families) {
    for (int e : f.endings) {
      for (size_t a = 0; a < kCodeCount; ++a) g.codeConn[a * 64 + size_t(e) / 8] &= uint8_t(~(1u << (e % 8)));
      allow(f.stem, e);
      auto it = classes.find(e);
      if (it == classes.end()) continue;
      const CodeContext& c = cls[size_t(it->second)];
      const double mean = c.count ? double(c.costSum) / double(c.count) : 0;
      const long scaled = std::lround((mean + kCostOffset) / kCostScale);
      g.costMatrix[size_t(f.cls) * kClassCount + size_t(it->second)] = uint8_t(std::clamp(scaled, 0L, 255L));
    }
  }
  return g;
}

}  // namespace rescomp
