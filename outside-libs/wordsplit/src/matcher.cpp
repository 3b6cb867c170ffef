// The matcher stand-in: substring conditions over fed segments, with a carried tail so that a
// word split over two feeds is still found.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wordsplit/wordsplit.h"

namespace {

// Decides whether fed text satisfies a rule by marking each condition as met once its word turns
// up. WsFeed resolves its target to a rule and an element, folds the text, searches it for the
// unmet words and asks for a tail to be fed again if a word might be cut in two. Met marks are
// never cleared, so a rule can match before WsFinish, but it can fail only after it. Rules,
// element names and sub-contexts belong to the WsMatcher and go with it.
constexpr int32_t kSubBase = 0x10000;

std::u16string Fold(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return out;
}

std::u16string_view View(const WCHAR* s) {
  return s ? std::u16string_view(reinterpret_cast<const char16_t*>(s)) : std::u16string_view();
}

struct Condition {
  std::u16string word;  // folded
  int32_t element = 0;  // 0: anywhere
  uint32_t flags = WS_COND_TEXT;
  bool met = false;
};

struct Rule {
  std::vector<Condition> conditions;
  std::vector<int32_t> elements;
  // Backing store of the list WsRuleConditions returns; it is refilled by each call, so an earlier
  // pointer must not be kept.
  std::vector<uint8_t> listBytes;
  bool finished = false;
};

struct Sub {
  int32_t rule;
  int32_t element;
};

}  // namespace

struct WsMatcher {
  std::map<int32_t, Rule> rules;
  std::map<std::u16string, uint16_t> elementNames;  // folded names
  std::map<int32_t, Sub> subs;
  int32_t nextRule = 1;
  // Rule numbers count up from 1 and sub-contexts from kSubBase, which lets WsFeed tell them apart
  // by value alone.
  int32_t nextSub = kSubBase;

  Rule* Find(int32_t rule) {
    auto it = rules.find(rule);
    return it == rules.end() ? nullptr : &it->second;
  }
};

namespace {

// Ignored conditions do not count, so a rule with no live condition is met from the start.
bool AllMet(const Rule& r) {
  for (const Condition& c : r.conditions)
    if (!(c.flags & WS_COND_IGNORE) && !c.met) return false;
  return true;
}

}  // namespace

WsMatcher* WsCreateMatcher() { return new WsMatcher; }
void WsDestroyMatcher(WsMatcher* m) { delete m; }

int32_t WsAddRule(WsMatcher* m) {
  if (!m) return -1;
  int32_t n = m->nextRule++;
  m->rules[n];
  return n;
}

int32_t WsAddCondition(WsMatcher* m, int32_t rule, const WCHAR* word, const WCHAR* element, uint32_t flags) {
  Rule* r = m ? m->Find(rule) : nullptr;
  if (!r) return -1;
  Condition c;
  c.word = Fold(View(word));
  c.flags = flags ? flags : WS_COND_TEXT;
  if (element && *element) {
    std::u16string name = Fold(View(element));
    auto it = m->elementNames.find(name);
    // Numbers start at 1 because 0 means no element. They belong to the matcher, so two rules
    // naming the same element share one number.
    uint16_t number = it != m->elementNames.end() ? it->second : uint16_t(m->elementNames.size() + 1);
    m->elementNames[name] = number;
    c.element = number;
    c.flags |= WS_COND_ELEMENT;
    if (std::find(r->elements.begin(), r->elements.end(), number) == r->elements.end()) r->elements.push_back(number);
  }
  r->conditions.push_back(std::move(c));
  return 0;
}

const WsConditionList* WsRuleConditions(WsMatcher* m, int32_t rule) {
  Rule* r = m ? m->Find(rule) : nullptr;
  if (!r) return nullptr;
  size_t n = r->conditions.size();
  // WsConditionList already holds one item, so this leaves room for one more than needed and still
  // covers the header when n is 0.
  r->listBytes.assign(sizeof(WsConditionList) + n * sizeof(WsConditionList::item[0]), 0);
  auto* list = reinterpret_cast<WsConditionList*>(r->listBytes.data());
  list->count = int32_t(n);
  for (size_t i = 0; i < n; ++i) {
    list->item[i].flags = r->conditions[i].flags;
    list->item[i].element = r->conditions[i].element;
  }
  return list;
}

uint16_t WsElementOfName(WsMatcher* m, const WCHAR* name) {
  if (!m || !name) return 0;
  auto it = m->elementNames.find(Fold(View(name)));
  return it == m->elementNames.end() ? 0 : it->second;
}

const int32_t* WsRuleElements(WsMatcher* m, int32_t rule, int32_t* count) {
  Rule* r = m ? m->Find(rule) : nullptr;
  if (!count) return nullptr;
  if (!r) {
    *count = -1;
    return nullptr;
  }
  *count = int32_t(r->elements.size());
  return r->elements.data();
}

int32_t WsOpenElement(WsMatcher* m, int32_t rule, int32_t element, int32_t) {
  if (!m || !m->Find(rule) || element <= 0) return 0;
  int32_t n = m->nextSub++;
  m->subs[n] = {rule, element};
  return n;
}

// Closing only forgets the number; conditions met through the sub-context stay met.
int32_t WsCloseElement(WsMatcher* m, int32_t sub) { return m && m->subs.erase(sub) ? 0 : -1; }

int32_t WsFeed(WsMatcher* m, int32_t ruleOrSub, WsSegment* segment) {
  if (!m || !segment || segment->length < 0 || (segment->length && !segment->text)) return WS_FEED_FAILED;
  int32_t rule = ruleOrSub, element = 0;
  if (ruleOrSub >= kSubBase) {
    auto it = m->subs.find(ruleOrSub);
    if (it == m->subs.end()) return WS_FEED_FAILED;
    rule = it->second.rule;
    element = it->second.element;
  }
  Rule* r = m->Find(rule);
  if (!r) return WS_FEED_FAILED;
  std::u16string text =
      Fold(std::u16string_view(reinterpret_cast<const char16_t*>(segment->text), size_t(segment->length)));
  size_t longest = 0;
  for (Condition& c : r->conditions) {
    if (c.flags & WS_COND_IGNORE || c.met) continue;
    // Unbound conditions are searched in element text too, while bound ones see only their own
    // element.
    if (c.element && c.element != element) continue;
    // An empty word without an element is met by any feed, even an empty one. With an element it
    // stays unmet here and waits for WsMarkElement.
    if (c.word.empty() ? c.element != 0 : text.find(c.word) != std::u16string::npos)
      c.met = true;
    else
      longest = std::max(longest, c.word.size());
  }
  segment->carry = 0;
  if (AllMet(*r)) return WS_FEED_VERDICT;
  // An unmet word may start in the tail and end in the next segment.
  if (longest > 1 && !text.empty()) {
    // One character less than the longest unmet word is enough, as a full word would have been
    // found already. For HELLO after "say hel" the carry is min(4, 7) = 4, so " hel" is fed again
    // before "lo" and the word is found.
    segment->carry = int32_t(std::min(longest - 1, text.size()));
    return WS_FEED_CARRY;
  }
  return WS_FEED_GO_ON;
}

int32_t WsFinish(WsMatcher* m, int32_t rule) {
  Rule* r = m ? m->Find(rule) : nullptr;
  if (!r) return -1;
  r->finished = true;
  return 0;
}

int32_t WsVerdict(WsMatcher* m, int32_t rule) {
  Rule* r = m ? m->Find(rule) : nullptr;
  if (!r) return -1;
  if (AllMet(*r)) return WS_MATCH;
  // Until WsFinish an unmet word may still arrive, so the answer stays open.
  return r->finished ? WS_NO_MATCH : WS_UNDECIDED;
}

int32_t WsMarkElement(WsMatcher* m, int32_t rule, int32_t element, int32_t, int32_t, int32_t, int32_t) {
  Rule* r = m ? m->Find(rule) : nullptr;
  if (!r) return -1;
  // Presence alone meets only the conditions without a word; one with a word still needs matching
  // text.
  for (Condition& c : r->conditions)
    if (c.element == element && c.word.empty()) c.met = true;
  return 0;
}
