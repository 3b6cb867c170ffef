// The suite's regular-expression engine. One template on the character unit: the UTF-16 build
// is CRegExp, exported by seekstring; the byte build (Shift-JIS bytes, used by metaseek) is
// CByteRegExp, which adds only a 256-byte pattern limit and CR LF for "\n" in replacements.
//
// Backtracking is driven by a table of choice points and has no natural bound, and patterns
// come from downloaded definition files: a search gives up after kRegExpStepLimit steps with
// REGEXP_ERR_STEP_LIMIT (status REGEXP_ERROR).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/types.h"

#define SEEKSTRING_API PEL_EXPORT

// RegExpError values.
enum : int {
  REGEXP_OK = 0,
  REGEXP_ERR_CLASS = 1,        // a class has no closing "]"
  REGEXP_ERR_PAREN = 2,        // parentheses do not balance
  REGEXP_ERR_REPEAT = 3,       // a repeat operator has nothing to repeat
  REGEXP_ERR_OPEN_BAR = 4,     // "(|"
  REGEXP_ERR_DOUBLE_BAR = 5,   // "||"
  REGEXP_ERR_HYPHENS = 6,      // two hyphens in a class not followed by "]"
  REGEXP_ERR_NO_PATTERN = 8,
  REGEXP_ERR_NO_SUBJECT = 9,
  REGEXP_ERR_NO_REPLACE = 10,
  REGEXP_ERR_BUFFER = 11,
  REGEXP_ERR_NO_MATCH = 12,
  REGEXP_ERR_TOO_LONG = 13,    // byte build: a pattern longer than 256 bytes (also PLF: conversion failed)
  REGEXP_ERR_PROGRAM = 14,     // the program would need more than 255 opcodes or operand units
  REGEXP_ERR_STEP_LIMIT = 15,  // a search took more than kRegExpStepLimit steps
};
typedef int RegExpError;

// RegExpStatus values.
enum : int {
  REGEXP_FOUND = 0,
  REGEXP_NOT_FOUND = 1,
  REGEXP_PAST_END = 2,
  REGEXP_BEFORE_START = 3,
  REGEXP_REPLACE_PLAIN = 4,
  REGEXP_REPLACE_GROUPS = 5,
  REGEXP_ERROR = 6,
};
typedef int RegExpStatus;
typedef int RegExpDir;  // 0 forward, any other value backward

// Mode bits.
#define REGEXP_MODE_NOCASE 1
#define REGEXP_MODE_KANA_PAIR 2
#define REGEXP_MODE_STORED 4
#define REGEXP_MODE_SKIP_CONTROLS 8

constexpr long kRegExpStepLimit = 1000000;

namespace seekstring {

// A heap block: a 32-bit count of units (the terminating zero included), then the text.
// Released with free().
template <class Unit>
struct StrInners {
  int32_t count;
  Unit text[1];
};

template <class Unit>
struct RegExpProgram;

template <class Unit>
class SEEKSTRING_API RegExpEngine {
 public:
  using String = std::basic_string<Unit>;

  RegExpEngine();
  ~RegExpEngine();
  RegExpEngine(const RegExpEngine&) = delete;
  RegExpEngine& operator=(const RegExpEngine&) = delete;

  RegExpError Compile(const Unit* pattern);
  int SetString(const Unit* text, int length);
  int SetString(const StrInners<Unit>* block);
  void SetMode(int mode) { mode_ = mode; }
  void SetDirection(RegExpDir direction);
  void SetPosition(int position);
  RegExpStatus SearchFirst();
  RegExpStatus SearchNext();
  // Sub-match n (0 the whole match, 1 to 9 the groups); 0 and 0 for a group that took no part.
  int GetFoundPos(int n = 0) const;
  int GetFoundLen(int n = 0) const;
  RegExpStatus CompileReplaceStr(const Unit* text);
  RegExpStatus CompileReplaceStr(const StrInners<Unit>* block);
  // A new block (free() it) with the replacement for the current match, or null with the error set.
  StrInners<Unit>* GetReplaceStr();
  int GetReplaceStr(Unit* buffer, int size);
  // The object's own block holding the new subject (not to be freed), or null with the error set.
  StrInners<Unit>* Replace();
  void Reset();
  RegExpError GetError() const { return error_; }
  int GetErrorPos() const { return errorPos_; }

  // The compiled program, for tools and tests: opcodes and operands without their terminating
  // zeros, and the anchor flags.
  const std::vector<uint8_t>& Opcodes() const;
  const std::vector<uint16_t>& Operands() const;
  bool AnchoredAtStart() const;
  bool AnchoredAtEnd() const;
  // Whether the rewriting pass changed the program (which group captures what may then differ
  // from the pattern read literally).
  bool Rewritten() const;
  bool HasProgram() const { return program_ != nullptr; }
  const Unit* Subject() const { return subject_; }
  int SubjectLength() const { return length_; }

 private:
  RegExpStatus SearchFrom(int start);
  // A program and a subject are there; else the error is set.
  bool Ready();
  bool ExpandReplacement(String& out);

  std::unique_ptr<RegExpProgram<Unit>> program_;
  std::vector<int> replacement_;  // units; -n for a reference to group n
  bool hasReplacement_ = false;
  bool replacementRefs_ = false;
  const Unit* subject_ = nullptr;
  int length_ = 0;
  StrInners<Unit>* owned_ = nullptr;
  // Byte build: which bytes of the subject are trail bytes, worked out at its first search.
  std::vector<bool> trail_;
  bool trailKnown_ = false;
  int position_ = 0;
  RegExpDir direction_ = 0;
  int mode_ = 0;
  int spans_[10][2] = {};
  bool searched_ = false;
  bool replaced_ = false;
  RegExpError error_ = 0;
  int errorPos_ = 0;
};

extern template class RegExpEngine<char16_t>;
extern template class RegExpEngine<char>;

}  // namespace seekstring

typedef seekstring::StrInners<char16_t> CSprStrInners;

// The UTF-16 build that seekstring exports.
class SEEKSTRING_API CRegExp : public seekstring::RegExpEngine<char16_t> {};

// The byte build over Shift-JIS text.
class SEEKSTRING_API CByteRegExp : public seekstring::RegExpEngine<char> {};

// The error's text as metaseek's report writes it (CP932), or null for a code without one.
SEEKSTRING_API const char* RegExpErrorText(int code);
