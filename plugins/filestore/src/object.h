// CFileStorageObject: one folder or file of the file system as a storage node.
#pragma once

#include "com/com.h"

namespace filestore {

// A new storage object with one reference; `parent` (held) is the object whose enumeration
// made it, null for a root. Null when out of memory.
IUnknown* NewStorageObject(IUnknown* parent);

}  // namespace filestore
