#include "ovpol/lockpolicy.h"

#include "ovkit/transact.h"
#include "poltrace.h"

namespace orvane {

namespace {

CapabilityClass gLockPolicyClass{{"TransactionLockPolicy::Capability", 7, 0, 0}, &OrvaneCapability::classVariable};

}  // namespace

CapabilityClass* TransactionLockPolicy::classVariable = nullptr;

namespace {
const int kLockPolicyClassReady =
    OrvaneCapability::InitializeClass(&gLockPolicyClass, &TransactionLockPolicy::classVariable);
}  // namespace

TransactionLockPolicy::TransactionLockPolicy(AVObj* source, const CapabilityClass* classRecord)
    : OrvaneCapability(source, classRecord ? classRecord : classVariable) {}

LocalXActLockPolicy* LocalXActLockPolicy::Create(AVObj* source) {
  ORV_POL_GOAL("LocalXActLockPolicy", "Create");
  ORV_POL_SUBGOAL0(Msg2006);
  return new LocalXActLockPolicy(source, nullptr);
}

int LocalXActLockPolicy::CancelReadLocks(const char*) {
  ORV_POL_GOAL("LocalXActLockPolicy", "CancelReadLocks");
  return 1;
}

// The lock-policy form of a transaction lives with the policies it calls.

LockPolicyTransaction::LockPolicyTransaction(TransactionLockPolicy* policy, int32_t cachePages, int32_t pageSize,
                                             const char* directory, const char* name, const Path* searchPath)
    : OrvaneTransaction(cachePages, pageSize, directory, name, searchPath), lockArgument_(directory),
      policy_(policy) {}

void LockPolicyTransaction::CancelReadLocks() {
  if (policy_) policy_->CancelReadLocks(lockArgument_);
}

}  // namespace orvane
