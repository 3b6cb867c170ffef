#include "lwdbbld/resources.h"

#include "user/resources.h"

// The table compiled from resources/bldcore.rct.
const PelResourceTable* BuilderResources();

namespace lwdbbld {

const char* LoadBuilderString(int id) {
  int length = 0;
  const char* text = id >= 0 ? pel::user::TableString(BuilderResources(), static_cast<UINT>(id), &length) : nullptr;
  return text ? text : "";
}

}  // namespace lwdbbld
