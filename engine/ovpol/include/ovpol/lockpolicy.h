// Transaction-lock policies.
#pragma once

#include "ovkit/api.h"
#include "ovpol/policy.h"

namespace orvane {

// Read-lock cancelling as a capability: an abstract base declares the cancelling call and takes
// the capability source and class record, while the local subclass overrides the call and offers a
// static Create.
class ORV_API TransactionLockPolicy : public OrvaneCapability {
 public:
  TransactionLockPolicy(AVObj* source, const CapabilityClass* classRecord);
  virtual int CancelReadLocks(const char* lockArgument) = 0;
  static CapabilityClass* classVariable;
};

class ORV_API LocalXActLockPolicy : public TransactionLockPolicy {
 public:
  int CancelReadLocks(const char* lockArgument) override;
  static LocalXActLockPolicy* Create(AVObj* source);

 private:
  using TransactionLockPolicy::TransactionLockPolicy;
};

}  // namespace orvane
