// What the property settings ask of a storage provider.
#pragma once

#include "lwdbbld/properties.h"

namespace lwdbbld {

// Adds every property `source` offers that `map` accepts; answers the number offered.
int CollectOfferedProperties(IStorageSystem* source, const PropertyMap& map, AttributeList* attributes);

}  // namespace lwdbbld
