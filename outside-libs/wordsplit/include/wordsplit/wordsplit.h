// wordsplit's matcher: rules of conditions that text segments are fed against. A rule matches
// when every condition's word occurs; a condition bound to an element counts only in text fed
// through a sub-context opened for that element. Words compare without case of ASCII letters.
#pragma once

#include <cstdint>

#include "win32/types.h"

#define WS_API extern "C" PEL_EXPORT

struct WsMatcher;

// Condition flags.
#define WS_COND_TEXT 1
#define WS_COND_ELEMENT 2
#define WS_COND_PHRASE 4
#define WS_COND_IGNORE 8

// Answers of WsFeed.
#define WS_FEED_FAILED 0
#define WS_FEED_VERDICT 1
#define WS_FEED_CARRY 2
#define WS_FEED_GO_ON 3

// Verdicts.
#define WS_NO_MATCH 0
#define WS_MATCH 1
#define WS_UNDECIDED 2

// The conditions of a rule: `count`, then `count` pairs {flags, element}.
struct WsConditionList {
  int32_t count;
  struct {
    uint32_t flags;
    int32_t element;
  } item[1];
};

// One fed segment. `kind` is the element of the text (0: body). `carry` receives the number of
// trailing characters to feed again at the start of the next segment.
struct WsSegment {
  int32_t kind;
  const WCHAR* text;
  int32_t length;
  int32_t start;
  int32_t carry;
};

WS_API WsMatcher* WsCreateMatcher();
WS_API void WsDestroyMatcher(WsMatcher* m);
// A new rule (number above 0) or -1.
WS_API int32_t WsAddRule(WsMatcher* m);
// Adds a condition: a word that must occur, in the element named `element` when it is not null.
WS_API int32_t WsAddCondition(WsMatcher* m, int32_t rule, const WCHAR* word, const WCHAR* element, uint32_t flags);

// The rule's conditions (owned by the matcher, valid until it changes) or null.
WS_API const WsConditionList* WsRuleConditions(WsMatcher* m, int32_t rule);
// The element number of an entry name (0 for a name no rule names).
WS_API uint16_t WsElementOfName(WsMatcher* m, const WCHAR* name);
// The element numbers the rule names; *count below 0 on failure.
WS_API const int32_t* WsRuleElements(WsMatcher* m, int32_t rule, int32_t* count);
// A sub-context of the rule for one element (0: failure), and its end.
WS_API int32_t WsOpenElement(WsMatcher* m, int32_t rule, int32_t element, int32_t one);
WS_API int32_t WsCloseElement(WsMatcher* m, int32_t sub);
// Feeds a segment to a rule or a sub-context.
WS_API int32_t WsFeed(WsMatcher* m, int32_t ruleOrSub, WsSegment* segment);
// The end of the text, and the rule's verdict.
WS_API int32_t WsFinish(WsMatcher* m, int32_t rule);
WS_API int32_t WsVerdict(WsMatcher* m, int32_t rule);
// Counts the element as present in the text.
WS_API int32_t WsMarkElement(WsMatcher* m, int32_t rule, int32_t element, int32_t zero, int32_t one,
                             int32_t position, int32_t zero2);
