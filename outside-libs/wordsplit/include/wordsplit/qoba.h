// wordsplit's fuzzy matcher as seekstring binds it by name: a pattern opened under a rule word,
// matched against texts. The stand-in folds a few rules (case 0x8, width 0x4/0x10, kana kind
// 0x20) and reports the rules 0x20000 and 0x40000 as excluding each other (error 5, with
// 0x40000 named to drop), so that callers exercise the whole protocol.
#pragma once

#include <cstdint>

#include "win32/types.h"

#define QOBA_API extern "C" PEL_EXPORT

#define QOBA_VERSION 0x0200
#define QOBA_ERR_NONE 0
#define QOBA_ERR_HANDLE 1
#define QOBA_ERR_ARGUMENT 2
#define QOBA_ERR_STATE 6
#define QOBA_ERR_EXCLUSIVE 5

struct QobaRule {
  int32_t version;
  uint32_t rule;
};

// {1, pointer to a 32-bit 1, text, its length, 1, direction (0 forward, 1 backward), 0}
struct QobaRequest {
  int32_t kind;
  const int32_t* one;
  const WCHAR* text;
  int32_t length;
  int32_t count;
  int32_t direction;
  int32_t reserved;
};

// One match: first and last code-unit offsets within the text passed (in either order).
struct QobaMatch {
  int32_t size;
  int32_t usable;
  int32_t first;
  int32_t last;
};

struct QobaResult {
  int32_t count;
  const QobaMatch* match;
};

typedef int32_t (*QobaGetVersionProc)();
typedef int32_t (*QobaOpenProc)(const WCHAR* pattern, int32_t version, int32_t zero);
typedef int32_t (*QobaSetRuleProc)(int32_t handle, const QobaRule* rule);
typedef int32_t (*QobaGetErrorInfoProc)(int32_t handle);
typedef const int32_t* (*QobaGetExclusiveExpRuleProc)(int32_t handle, int32_t* count);
typedef int32_t (*QobaPaternMatchingProc)(int32_t handle, const QobaRequest* request);
typedef const QobaResult* (*QobaGetMatchingResultProc)(int32_t handle);
typedef int32_t (*QobaReOpenProc)(int32_t handle);
typedef int32_t (*QobaCloseProc)(int32_t handle);

QOBA_API int32_t QobaGetVersion();
// A handle above 0, or 0.
QOBA_API int32_t QobaOpen(const WCHAR* pattern, int32_t version, int32_t zero);
// Non-zero on success.
QOBA_API int32_t QobaSetRule(int32_t handle, const QobaRule* rule);
QOBA_API int32_t QobaGetErrorInfo(int32_t handle);
// `count` pairs {rule, rule to drop}, owned by the handle.
QOBA_API const int32_t* QobaGetExclusiveExpRule(int32_t handle, int32_t* count);
// Above 0 when the pattern occurs; the result then stays pending until QobaReOpen.
QOBA_API int32_t QobaPaternMatching(int32_t handle, const QobaRequest* request);
QOBA_API const QobaResult* QobaGetMatchingResult(int32_t handle);
QOBA_API int32_t QobaReOpen(int32_t handle);
QOBA_API int32_t QobaClose(int32_t handle);
