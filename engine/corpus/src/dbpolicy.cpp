/*
 * Sets up the run-time class records of two capability classes and registers both during static
 * initialization, chained in the same way as the C++ classes, so that the constructors can use
 * them.
 */
#include "corpus/dbpolicy.h"

namespace orvane {

namespace {

CapabilityClass gDatabaseClass{{"DatabasePolicy::Capability", 7, 0, 0}, &SimpleDatabasePolicy::Capability::classVariable};
CapabilityClass gBuildDBClass{{"BuildDBPolicy::Capability", 7, 0, 0}, &DatabasePolicy::classVariable};

}  // namespace

CapabilityClass* DatabasePolicy::classVariable = nullptr;
CapabilityClass* BuildDBPolicy::classVariable = nullptr;

namespace {
// Initializers in one file run top to bottom, so the base class is set up before the class whose
// record refers to it.
const int kDatabaseClassReady = OrvaneCapability::InitializeClass(&gDatabaseClass, &DatabasePolicy::classVariable);
const int kBuildDBClassReady = OrvaneCapability::InitializeClass(&gBuildDBClass, &BuildDBPolicy::classVariable);
}  // namespace

// A null classRecord selects this class's own record; BuildDBPolicy passes its own up, which this
// test leaves in place.
DatabasePolicy::DatabasePolicy(AVObj* source, int32_t setting, const CapabilityClass* classRecord)
    : SimpleDatabasePolicy::Capability(source, classRecord ? classRecord : classVariable), setting_(setting) {}

BuildDBPolicy::BuildDBPolicy(AVObj* source, int32_t setting, const CapabilityClass* classRecord)
    : DatabasePolicy(source, setting, classRecord ? classRecord : classVariable) {}

}  // namespace orvane
