// The one-shot search of a page against a wordsplit matcher.
#include <algorithm>
#include <vector>

#include "context.h"
#include "wordsplit/wordsplit.h"

namespace tagseek {

namespace {

constexpr size_t kPiece = 32000;
constexpr size_t kCarry = 4096;

enum class Fed { kGoOn, kDecided, kFailed };

struct Search {
  WsMatcher* matcher;
  int32_t rule;
  int32_t verdict = WS_UNDECIDED;

  // Feeds one segment in pieces, carrying the tail the matcher asks for.
  Fed Segment(int32_t target, int32_t element, std::u16string_view text) {
    std::u16string carry;
    bool start = true;
    do {
      std::u16string_view piece = text.substr(0, kPiece);
      text.remove_prefix(piece.size());
      std::u16string fed = carry + std::u16string(piece);
      WsSegment s{element, reinterpret_cast<const WCHAR*>(fed.c_str()), int32_t(fed.size()), start ? 1 : 0, 0};
      start = false;
      int32_t r = WsFeed(matcher, target, &s);
      carry.clear();
      if (r == WS_FEED_FAILED) return Fed::kFailed;
      if (r == WS_FEED_VERDICT) {
        int32_t v = WsVerdict(matcher, rule);
        if (v == WS_MATCH || v == WS_NO_MATCH) {
          verdict = v;
          return Fed::kDecided;
        }
      } else if (r == WS_FEED_CARRY) {
        size_t k = std::min({size_t(std::max(s.carry, 0)), kCarry, fed.size()});
        carry = fed.substr(fed.size() - k);
      }
    } while (!text.empty());
    return Fed::kGoOn;
  }
};

}  // namespace

int32_t SearchOnce(VareParams* p, VareStatus* status) {
  if (p->once.streamCount == 0 || !p->once.stream || !IsHtml(p->once.format) || !p->once.matcher ||
      !p->once.rule) {
    VareFail(status, VARE_CLASS_ENGINE, VARE_E_STATE);
    return -1;
  }
  auto* matcher = *static_cast<WsMatcher**>(p->once.matcher);
  int32_t rule = *p->once.rule;
  const WsConditionList* conditions = WsRuleConditions(matcher, rule);
  if (!conditions) {
    VareFail(status, VARE_CLASS_ENGINE, VARE_E_STATE);
    return -1;
  }
  bool bound = false;
  for (int32_t i = 0; i < conditions->count; ++i)
    if (!(conditions->item[i].flags & WS_COND_IGNORE) && (conditions->item[i].flags & WS_COND_ELEMENT)) bound = true;
  std::vector<int32_t> elements;
  if (bound) {
    int32_t count = 0;
    const int32_t* list = WsRuleElements(matcher, rule, &count);
    if (count < 0) {
      VareFail(status, VARE_CLASS_ENGINE, VARE_E_GENERAL);
      return -1;
    }
    if (list) elements.assign(list, list + count);
  }

  Context* c = nullptr;
  // A page that cannot be read is offered to the user rather than hidden.
  if (OpenContext(*p->once.stream, VARE_MODE_BODY | VARE_MODE_TAGS, &c, status) < 0) return 1;
  Search search{matcher, rule};
  bool failed = false, decided = false;
  while (!decided && !failed) {
    uint32_t position = 0;
    int32_t r = NextBlock(c, status, &position);
    if (r < 0) failed = true;
    if (r < 0 || r == VARE_NO_MORE_BLOCKS) break;
    for (std::u16string* buffer : {&c->tags, &c->body}) {
      bool body = buffer == &c->body;
      TextBlockReader reader(buffer->data(), buffer->size());
      std::u16string_view name;
      const char16_t* value = nullptr;
      uint16_t values = 0;
      while (!decided && !failed && reader.Next(&name, &value, &values)) {
        int32_t target = rule, element = 0, sub = 0;
        if (bound) {
          std::u16string n(name);
          uint16_t e = WsElementOfName(matcher, reinterpret_cast<const WCHAR*>(n.c_str()));
          if (e && std::find(elements.begin(), elements.end(), e) != elements.end()) {
            sub = WsOpenElement(matcher, rule, e, 1);
            if (sub) target = sub, element = e;
          }
        }
        for (uint16_t v = 0; v < values && !decided && !failed; ++v) {
          std::u16string_view text(value);
          value += text.size() + 1;
          std::vector<std::u16string_view> segments;
          if (body) {
            size_t from = 0;
            for (size_t at; (at = text.find(u'\x1B', from)) != std::u16string_view::npos; from = at + 1)
              segments.push_back(text.substr(from, at - from));
            segments.push_back(text.substr(from));
          } else {
            segments.push_back(text);
          }
          for (std::u16string_view s : segments) {
            Fed f = search.Segment(target, element, s);
            if (f == Fed::kDecided) decided = true;
            // A failure inside an element still leaves the rule's verdict to read.
            if (f == Fed::kFailed && !sub) failed = true;
            if (decided || failed) break;
          }
        }
        if (sub) WsCloseElement(matcher, sub);
      }
      if (decided || failed) break;
    }
  }
  CloseContext(c);
  if (decided) return search.verdict;
  if (failed) {
    if (status && status->cls == 0) VareFail(status, VARE_CLASS_ENGINE, VARE_E_GENERAL);
    return -1;
  }
  WsFinish(matcher, rule);
  int32_t v = WsVerdict(matcher, rule);
  return v < 0 ? -1 : v == WS_MATCH ? 1 : 0;
}

}  // namespace tagseek
