// What the property settings ask of a storage provider.
#pragma once

#include <string>

#include "com/owned.h"
#include "lwdbbld/properties.h"
#include "lwdbbld/text.h"

namespace lwdbbld {

// A name a provider hands out in task memory, and its text in the system's code page.
using TaskText = pel::com::UniqueTaskMem<OLECHAR>;
inline std::string SystemText(const TaskText& text) { return text ? WideToSystem(text.get()) : std::string(); }

// Adds every property `source` offers that `map` accepts; answers the number offered.
int CollectOfferedProperties(IStorageSystem* source, const PropertyMap& map, AttributeList* attributes);

}  // namespace lwdbbld
