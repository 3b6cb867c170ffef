// Capabilities and the program's global policy.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "ovkit/api.h"
#include "ovkit/avobj.h"
#include "ovkit/path.h"

namespace orvane {

class ProgramOption;

// A capability class record: an attribute descriptor whose name is "<Class>::Capability",
// kind 7 (the capability's address), default 0, with the parent's class variable after it.
struct CapabilityClass : AttrDesc {
  CapabilityClass* const* parent;
};

class ORV_API OrvaneCapability {
 public:
  // Registers the new object with the capability source under its class and every class
  // above it.
  OrvaneCapability(AVObj* source, const CapabilityClass* classRecord);
  virtual ~OrvaneCapability() = default;

  static int InitializeClass(CapabilityClass* record, CapabilityClass** classVariable);
  // The capability of the class (or of a class below it) set on the source, or null.
  static OrvaneCapability* Find(AVObj* source, const CapabilityClass* classRecord);
  // The root's class variable holds null.
  static CapabilityClass* classVariable;
};

class ORV_API OrvanePolicy : public AVObj {
 public:
  // The arguments of OrvaneSupport::SetupProgram, in the same order.
  OrvanePolicy(int* argc, char*** argv, const char* programName, ProgramOption* const* programOptions,
               ProgramOption* const* cachingOptions, std::ostream& out, int exitCode);
  ~OrvanePolicy() override;

  static void SetGlobalPolicy(OrvanePolicy* policy);
  static OrvanePolicy* GetGlobalPolicy();
  // The data path, built with the first policy from "DataPath" and deleted with the last.
  static Path* DataPath();
};

}  // namespace orvane
