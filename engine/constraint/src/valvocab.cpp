/*
 * Wraps a table that maps names and texts to integer codes, turning a missing table into kRefused,
 * null or 0 instead of a crash. A role shares the code space of types and relations: its text is
 * relation, '@', role, so "purchase" and "buyer" give "purchase@buyer". The Define methods store
 * that text, RoleCode looks it up, and SplitRole takes it apart again.
 */
#include "constraint/valvocab.h"

#include <cstring>

namespace orvane {

namespace {

std::string RoleText(const char* relation, const char* role) {
  std::string text = relation ? relation : "";
  text += '@';
  if (role) text += role;
  return text;
}

}  // namespace

int32_t ValueVocabulary::DefineValue(const char* name, const char* text) {
  if (!table_) return kRefused;
  int32_t code = table_->Define(name, kDefineFlags, 0, 0);
  // A refused code has no entry to carry text, so SetText runs only after a successful Define.
  if (code != kRefused) table_->SetText(code, text, 0);
  return code;
}

int32_t ValueVocabulary::DefineAnonymous() {
  if (!table_) return kRefused;
  int32_t code = table_->Define(nullptr, kDefineFlags, 0, 0);
  if (code != kRefused) table_->SetText(code, nullptr, 0);
  return code;
}

int32_t ValueVocabulary::DefineRole(const char* relation, const char* role, const char* name) {
  if (!table_) return kRefused;
  int32_t code = table_->Define(name, kDefineFlags, 0, 0);
  if (code != kRefused) table_->SetText(code, RoleText(relation, role).c_str(), 0);
  return code;
}

int32_t ValueVocabulary::TypeCode(const char* name) { return table_ ? table_->CodeOf(name) : kRefused; }

int32_t ValueVocabulary::RelationCode(const char* name) { return TypeCode(name); }

int32_t ValueVocabulary::RoleCode(const char* relation, const char* role) {
  return TypeCode(RoleText(relation, role).c_str());
}

uint8_t ValueVocabulary::TypeKind(const char* name) {
  const char* entry = table_ ? table_->FindEntry(name) : nullptr;
  return entry ? static_cast<uint8_t>(entry[0]) : 0;
}

uint8_t ValueVocabulary::RelationKind(const char* name) { return TypeKind(name); }

const char* ValueVocabulary::TypeName(int32_t code) { return table_ ? table_->TextOf(code) : nullptr; }

const char* ValueVocabulary::RelationName(int32_t code) { return TypeName(code); }

// Returns 0 and leaves both outputs untouched when the code has no text or its text has no '@'.
// The split is at the first '@', so a later one stays in the role.
int ValueVocabulary::SplitRole(int32_t code, std::string* relation, std::string* role) {
  const char* text = TypeName(code);
  if (!text) return 0;
  const char* at = std::strchr(text, '@');
  if (!at) return 0;
  std::string head(text, at);
  // table_ cannot be null here, because TypeName already returned a text from it.
  const char* name = table_->TextOf(table_->CodeOf(head.c_str()));
  *relation = name ? name : "";
  *role = at + 1;
  return 1;
}

}  // namespace orvane
