// The feeding protocol the search sub-engines follow in their one-shot searches: a segment goes
// to the matcher in pieces of at most 32000 characters, each starting with the tail the
// matcher asked to keep; the first decided verdict ends the search.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "wordsplit/wordsplit.h"

namespace wordsplit {

class Feeder {
 public:
  enum Fed { kGoOn, kDecided, kFailed };
  static constexpr size_t kPiece = 32000;
  static constexpr size_t kCarry = 4096;

  Feeder(WsMatcher* matcher, int32_t rule) : matcher_(matcher), rule_(rule) {}

  // Feeds one segment to the rule or a sub-context; `element` is the segment's element kind.
  Fed Segment(int32_t target, int32_t element, std::u16string_view text) {
    std::u16string carry;
    bool start = true;
    do {
      std::u16string_view piece = text.substr(0, kPiece);
      text.remove_prefix(piece.size());
      std::u16string fed = carry + std::u16string(piece);
      WsSegment s{element, reinterpret_cast<const WCHAR*>(fed.c_str()), int32_t(fed.size()), start ? 1 : 0, 0};
      start = false;
      int32_t r = WsFeed(matcher_, target, &s);
      carry.clear();
      if (r == WS_FEED_FAILED) return kFailed;
      if (r == WS_FEED_VERDICT) {
        int32_t v = WsVerdict(matcher_, rule_);
        if (v == WS_MATCH || v == WS_NO_MATCH) {
          verdict_ = v;
          return kDecided;
        }
      } else if (r == WS_FEED_CARRY) {
        size_t k = std::min({size_t(std::max(s.carry, 0)), kCarry, fed.size()});
        carry = fed.substr(fed.size() - k);
      }
    } while (!text.empty());
    return kGoOn;
  }

  // Whether any live condition of the rule is bound to an element.
  bool Bound() const {
    const WsConditionList* conditions = WsRuleConditions(matcher_, rule_);
    if (!conditions) return false;
    for (int32_t i = 0; i < conditions->count; ++i)
      if (!(conditions->item[i].flags & WS_COND_IGNORE) && (conditions->item[i].flags & WS_COND_ELEMENT)) return true;
    return false;
  }

  // A sub-context for the entry name when the rule names its element (0: none).
  int32_t OpenFor(std::u16string_view name, int32_t* element) {
    std::u16string n(name);
    uint16_t e = WsElementOfName(matcher_, reinterpret_cast<const WCHAR*>(n.c_str()));
    if (!e) return 0;
    int32_t count = 0;
    const int32_t* list = WsRuleElements(matcher_, rule_, &count);
    if (count <= 0 || !list || std::find(list, list + count, int32_t(e)) == list + count) return 0;
    int32_t sub = WsOpenElement(matcher_, rule_, e, 1);
    if (sub) *element = e;
    return sub;
  }

  // The end of the text: the rule's verdict (negative on failure).
  int32_t Finish() {
    WsFinish(matcher_, rule_);
    return WsVerdict(matcher_, rule_);
  }

  int32_t verdict() const { return verdict_; }
  WsMatcher* matcher() const { return matcher_; }
  int32_t rule() const { return rule_; }

 private:
  WsMatcher* matcher_;
  int32_t rule_;
  int32_t verdict_ = WS_UNDECIDED;
};

}  // namespace wordsplit
