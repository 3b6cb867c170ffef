// The constraint compiler's view of the database's table of term types, relations and relation
// roles; a role is spelt as its relation's name, "@" and the role's name.
#pragma once

#include <cstdint>
#include <string>

#include "constraint/cnstrenv.h"
#include "ovkit/api.h"

namespace orvane {

class ORV_API ValueVocabulary {
 public:
  static constexpr int32_t kDefineFlags = 0x300;
  static constexpr int32_t kRefused = 256;

  // A null table defines and knows nothing.
  explicit ValueVocabulary(ValueTable* table) : table_(table) {}
  virtual ~ValueVocabulary() = default;

  virtual int32_t DefineValue(const char* name, const char* text);
  virtual int32_t DefineAnonymous();
  virtual int32_t DefineRole(const char* relation, const char* role, const char* name);
  virtual int32_t TypeCode(const char* name);
  virtual int32_t RelationCode(const char* name);
  virtual int32_t RoleCode(const char* relation, const char* role);
  virtual uint8_t TypeKind(const char* name);
  virtual uint8_t RelationKind(const char* name);
  virtual const char* TypeName(int32_t code);
  virtual const char* RelationName(int32_t code);
  // 1 with the relation's name and the role's name when the code's text holds "@"; else 0
  // and both outputs untouched.
  virtual int SplitRole(int32_t code, std::string* relation, std::string* role);

 private:
  ValueTable* table_;
};

}  // namespace orvane
