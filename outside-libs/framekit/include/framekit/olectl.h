// framekit's control side: the module state that exported functions, automation entries and
// window procedures of a control module switch to, the exceptions its handlers catch, and the
// registration of a control class beside the standard server keys.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "com/guid.h"
#include "framekit/framekit.h"
#include "user/resources.h"

namespace framekit {

// One per control module: its name and its own resource table.
struct ModuleState {
  const char* name;
  const PelResourceTable* (*resources)();
};

// Makes `state` current on this thread for the scope's life (scopes nest).
class FRAMEKIT_API ModuleStateScope {
 public:
  explicit ModuleStateScope(const ModuleState& state);
  ~ModuleStateScope();
  ModuleStateScope(const ModuleStateScope&) = delete;
  ModuleStateScope& operator=(const ModuleStateScope&) = delete;

 private:
  const ModuleState* previous_;
};
// The current module's state, or null outside every scope.
FRAMEKIT_API const ModuleState* CurrentModuleState();
// String `id` of the current module's resources (CP932); empty when missing.
FRAMEKIT_API std::string ModuleString(unsigned id);

// An OLE call that failed: its status code and its message (CP932).
class FRAMEKIT_API OleException : public std::exception {
 public:
  OleException(HRESULT scode, std::string message) : scode_(scode), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  HRESULT scode() const { return scode_; }
  const std::string& message() const { return message_; }

 private:
  HRESULT scode_;
  std::string message_;
};

// A GDI or window object that could not be made.
class FRAMEKIT_API ResourceException : public std::exception {
 public:
  explicit ResourceException(std::string message = {}) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// What a control class registers besides its server keys.
struct ControlRegistration {
  CLSID clsid;
  const char* progId;
  const char* typeName;
  unsigned toolboxBitmap;  // resource id in the module
  DWORD miscStatus;
  GUID libid;
  WORD major, minor;
  bool insertable;
};
// CLSID\{clsid}: Control, MiscStatus (and \1), ToolboxBitmap32 ("<module>, <id>"), TypeLib,
// Version; Insertable when asked. False when a key cannot be written.
FRAMEKIT_API bool RegisterControlClass(const ControlRegistration& reg, const std::string& modulePath);

}  // namespace framekit
