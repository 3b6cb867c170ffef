// Engine exceptions: one base that carries a class-name text, a reason and the place it was
// raised, reports itself as message 101 and prints itself; the raising functions of the
// engine and the exception classes of the core.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <new>
#include <utility>

#include "ovkit/api.h"
#include "ovkit/msgarg.h"

namespace orvane {

class Path;

class ORV_API Exception {
 public:
  Exception(const char* reason = nullptr, const char* className = nullptr, int notify = 1);
  Exception(const Exception& other);
  Exception& operator=(const Exception&) = delete;
  virtual ~Exception();

  void Notify() { Report(); }
  virtual void Print(std::ostream& out) const;
  virtual void Report() const;

  // Step 2 of a raise: the raise site's file and line, as texts.
  void SetRaiseSite(const char* file, const char* line) {
    location_.file = file;
    location_.line = line;
  }

  int32_t IsFatal() const { return fatal_; }
  const char* ClassName() const { return className_; }
  const char* Reason() const { return reason_; }
  const GoalLocation& Location() const { return location_; }

  // The most recently constructed engine exception still alive, or null.
  static Exception* current;

 protected:
  int32_t fatal_ = 0;
  const char* className_;
  const char* reason_;
  GoalLocation location_{};
};

class ORV_API FatalException : public Exception {
 public:
  FatalException(const char* reason = nullptr, const char* className = nullptr);
  FatalException(const FatalException&) = default;
};

class ORV_API InvalidArgument : public FatalException {
 public:
  InvalidArgument(const char* condition, const char* function);
  InvalidArgument(const InvalidArgument&) = default;
  void Print(std::ostream& out) const override;
  const char* Condition() const { return condition_; }
  const char* Function() const { return function_; }

 private:
  const char* condition_;
  const char* function_;
};

// Raised by operations that a class does not support; prints "<class>::<operation>".
class ORV_API InvalidMethod : public FatalException {
 public:
  InvalidMethod(const char* className, const char* operation);
  InvalidMethod(const InvalidMethod&) = default;
  void Print(std::ostream& out) const override;
  const char* MethodClass() const { return methodClass_; }

 private:
  const char* methodClass_;
};

class ORV_API SubclassResponsibility : public Exception {
 public:
  SubclassResponsibility(const char* className, const char* method);
  SubclassResponsibility(const SubclassResponsibility&) = default;
  void Print(std::ostream& out) const override;

 private:
  const char* methodClass_;
};

class ORV_API CouldNotFindResourceException : public Exception {
 public:
  CouldNotFindResourceException(const char* kind, const char* name, const Path* searchPath);
  // The same with the search path's text.
  CouldNotFindResourceException(const char* kind, const char* name, const char* searchPathText);
  CouldNotFindResourceException(const CouldNotFindResourceException& other);
  ~CouldNotFindResourceException() override;
  void Print(std::ostream& out) const override;

  const char* Kind() const { return kind_; }
  const char* Name() const { return name_; }
  const char* SearchPath() const { return path_; }

 private:
  char* kind_;
  char* name_;
  char* path_;
};

// Also a std::bad_alloc, so that a host that embeds the engine sees a standard allocation
// failure.
class ORV_API SysMem_MemoryExhausted : public Exception, public std::bad_alloc {
 public:
  SysMem_MemoryExhausted();
  SysMem_MemoryExhausted(const SysMem_MemoryExhausted&) = default;
  const char* what() const noexcept override { return "SysMem_MemoryExhausted"; }
};

class ORV_API MessageRegistry_DuplicateEntry : public Exception {
 public:
  MessageRegistry_DuplicateEntry();
  MessageRegistry_DuplicateEntry(const MessageRegistry_DuplicateEntry&) = default;
};

class ORV_API VersionMismatch : public Exception {
 public:
  VersionMismatch();
  VersionMismatch(const VersionMismatch&) = default;
};

// Reason: the reading operation with a leading blank (" in LinStkMap::ReadFrom"); class-name
// text: the name of the file being read, kept as a copy of its own (the exception may outlive
// the file object whose name it quotes).
class ORV_API UnhandledVersionNumber : public Exception {
 public:
  UnhandledVersionNumber(const char* reason, const char* fileName);
  UnhandledVersionNumber(const UnhandledVersionNumber& other);
  ~UnhandledVersionNumber() override;

 private:
  char* fileName_;
};

[[noreturn]] ORV_API void FatalError(const char* reason);
[[noreturn]] ORV_API void InvalidArgumentError(const char* condition, const char* function);

namespace Sysmem {
[[noreturn]] ORV_API void ThrowMemoryExhausted();
}

// The raise steps: build the exception, record the raise site, notify, throw a copy.
template <class E, class... A>
[[noreturn]] void RaiseAt(const char* file, const char* line, A&&... args) {
  E e(std::forward<A>(args)...);
  e.SetRaiseSite(file, line);
  e.Notify();
  throw E(e);
}

#define ORV_STR2(x) #x
#define ORV_STR(x) ORV_STR2(x)
#define ORV_RAISE(Type, ...) ::orvane::RaiseAt<Type>(__FILE_NAME__, ORV_STR(__LINE__) __VA_OPT__(,) __VA_ARGS__)
#define ORV_ASSERT(cond, function) \
  do {                             \
    if (!(cond)) ::orvane::InvalidArgumentError("(" #cond ")", function); \
  } while (0)

}  // namespace orvane
