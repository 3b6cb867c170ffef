// Transaction-lock policies.
#pragma once

#include "ovpol/policy.h"

namespace orvane {

class TransactionLockPolicy : public OrvaneCapability {
 public:
  TransactionLockPolicy(AVObj* source, const CapabilityClass* classRecord);
  virtual int CancelReadLocks(const char* lockArgument) = 0;
  static CapabilityClass* classVariable;
};

class LocalXActLockPolicy : public TransactionLockPolicy {
 public:
  int CancelReadLocks(const char* lockArgument) override;
  static LocalXActLockPolicy* Create(AVObj* source);

 private:
  using TransactionLockPolicy::TransactionLockPolicy;
};

}  // namespace orvane
