// The boolean query language: infix and function-style predicates combined with AND, OR, NOT
// and parentheses, translated into constraint text. Operators have no precedence: each combines
// as soon as its right operand arrives, left to right, so "a = x AND b = y" is "=" of
// ("a = x" AND b) and y; parentheses group. Quoted strings have no escapes: text built by a
// program from values it does not control belongs in the constraint language's literals.
#pragma once

#include <cstdint>
#include <string>

#include "ovkit/api.h"
#include "ovkit/exception.h"

namespace orvane {

class TxBuffer;

class BoolParseError : public Exception {
 public:
  explicit BoolParseError(const char* message) : Exception(message, "BoolParseError") {}
  BoolParseError(const BoolParseError&) = default;
};

struct BoolKeyword {
  const char* name;
  const char* canonical;
  int32_t kind;
  int32_t precedence;  // 1 NOT, 2 AND, 3 OR, 0 the others; the parser does not consult it
};

// The 63 keywords in search order.
ORV_API const BoolKeyword* BoolKeywords(int32_t* count);
// The first keyword whose name equals the word without regard to the case of ASCII letters.
ORV_API const BoolKeyword* FindBoolKeyword(const std::string& word);

// How deep the predicates of one query may nest.
constexpr int kMaxQueryDepth = 1000;

// 1 with the constraint text of the query's one complete predicate in out (emptied first);
// 0, out untouched, when the query held no complete predicate. Raises BoolParseError.
ORV_API int EvaluateBooleanQuery(const char* query, std::string* out);
ORV_API int EvaluateBooleanQuery(const char* query, TxBuffer* out);

}  // namespace orvane
