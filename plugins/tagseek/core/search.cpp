// The one-shot search of a page against a wordsplit matcher.
#include <algorithm>
#include <vector>

#include "context.h"
#include "wordsplit/feeder.h"

namespace tagseek {

namespace {

using Fed = wordsplit::Feeder;

}  // namespace

// Answers 1 for a match, 0 for none and -1 for an error with the status set.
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
  // Entry names are looked up only if some condition that is not ignored is tied to an element;
  // otherwise all text goes straight to the rule.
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
  wordsplit::Feeder search(matcher, rule);
  bool failed = false, decided = false;
  while (!decided && !failed) {
    uint32_t position = 0;
    int32_t r = NextBlock(c, status, &position);
    if (r < 0) failed = true;
    // A block cut by a full buffer returns 1 and is searched like any other.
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
            // If no element can be opened, the text is fed to the rule itself with element 0.
            sub = WsOpenElement(matcher, rule, e, 1);
            if (sub) target = sub, element = e;
          }
        }
        for (uint16_t v = 0; v < values && !decided && !failed; ++v) {
          std::u16string_view text(value);
          // Values lie one after another, each closed by a zero, so the step is the length plus
          // one.
          value += text.size() + 1;
          std::vector<std::u16string_view> segments;
          if (body) {
            // Block breaks become U+001B in body text, and each piece is fed separately: "AB",
            // U+001B, "C" gives "AB" and "C". Tag values are passed whole.
            size_t from = 0;
            for (size_t at; (at = text.find(u'\x1B', from)) != std::u16string_view::npos; from = at + 1)
              segments.push_back(text.substr(from, at - from));
            segments.push_back(text.substr(from));
          } else {
            segments.push_back(text);
          }
          for (std::u16string_view s : segments) {
            Fed::Fed f = search.Segment(target, element, s);
            if (f == Fed::kDecided) decided = true;
            // A failure inside an element still leaves the rule's verdict to read.
            if (f == Fed::kFailed && !sub) failed = true;
            if (decided || failed) break;
          }
        }
        // The loops above leave by their conditions and not by a return, so an opened element is
        // closed even when the search has just been decided or has failed.
        if (sub) WsCloseElement(matcher, sub);
      }
      if (decided || failed) break;
    }
  }
  // All paths out of the loop meet here, so the context is released once whatever the outcome.
  CloseContext(c);
  if (decided) return search.verdict();
  if (failed) {
    // A status already set by NextBlock is kept, as it names the actual cause.
    if (status && status->cls == 0) VareFail(status, VARE_CLASS_ENGINE, VARE_E_GENERAL);
    return -1;
  }
  // Without an early decision the rule must be finished before its verdict is read.
  WsFinish(matcher, rule);
  int32_t v = WsVerdict(matcher, rule);
  return v < 0 ? -1 : v == WS_MATCH ? 1 : 0;
}

}  // namespace tagseek
