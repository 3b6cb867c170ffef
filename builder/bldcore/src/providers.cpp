// Storage providers: binding by URL scheme, log-on, and the walks over their nodes.
#include "providers_internal.h"

namespace lwdbbld {

int CollectOfferedProperties(IStorageSystem*, const PropertyMap&, AttributeList*) { return 0; }

}  // namespace lwdbbld
