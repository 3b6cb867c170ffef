#include "ovkit/backingstore.h"

#include "ovkit/osfile.h"
#include "ovkit/version.h"

namespace orvane {

// The scrambler and the header transfers come with the paged store itself.
BackingStore::~BackingStore() = default;

uint32_t BackingStore::VersionKey() const { return Version::MakeKey("BST", 3); }

const char* BackingStore::FileName() const { return file && file->Name() ? file->Name() : "(no file name given)"; }

// The paged store itself is not part of this library yet: the byte and integer transfers that
// the containers' stored forms call raise until they are built.
int32_t BackingStore::RetrieveChars(void*, int32_t, bool) { FatalError("BackingStore::RetrieveChars is not available"); }
int32_t BackingStore::StoreChars(void*, int32_t, bool, bool) { FatalError("BackingStore::StoreChars is not available"); }
int32_t BackingStore::RetrieveInt() { FatalError("BackingStore::RetrieveInt is not available"); }
void BackingStore::StoreInt(int32_t) { FatalError("BackingStore::StoreInt is not available"); }
int32_t BackingStore::RetrieveIntSeq(void*, int32_t) { FatalError("BackingStore::RetrieveIntSeq is not available"); }
void BackingStore::StoreIntSeq(void*, int32_t, bool) { FatalError("BackingStore::StoreIntSeq is not available"); }

}  // namespace orvane
