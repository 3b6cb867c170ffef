#include "ovkit/exception.h"
#include "ovkit/path.h"

#include <cstdlib>
#include <cstring>
#include <ostream>

#include "ovkit/goal.h"
#include "ovkit/messages.h"
#include "ovkit/msglog.h"
#include "ovkit/strutil.h"

namespace orvane {

Exception* Exception::current = nullptr;

Exception::Exception(const char* reason, const char* className, int notify)
    : className_(className ? className : "Exception"),
      reason_(reason ? reason : "(No reason given)") {
  if (notify && current == nullptr) MessageLogger::current->ExceptionRaised();
  current = this;
}

Exception::Exception(const Exception& other)
    : fatal_(other.fatal_),
      className_(other.className_),
      reason_(other.reason_),
      location_(other.location_) {
  if (current == &other) current = this;
}

Exception::~Exception() {
  if (current == this) current = nullptr;
}

void Exception::Print(std::ostream& out) const { out << className_ << ": " << reason_; }

void Exception::Report() const {
  MessageLogger::current->Log(Msg101, AnyMessageArg::Text(className_),
                              AnyMessageArg::Text(reason_), AnyMessageArg::Location(&location_));
}

FatalException::FatalException(const char* reason, const char* className)
    : Exception(reason, className ? className : "Fatal Exception", 1) {
  fatal_ = 1;
}

InvalidArgument::InvalidArgument(const char* condition, const char* function)
    : FatalException(function, "Invalid argument"), condition_(condition), function_(function) {}

void InvalidArgument::Print(std::ostream& out) const {
  out << className_ << ": Function " << (function_ ? function_ : "") << " expects ("
      << (condition_ ? condition_ : "") << ")";
}

InvalidMethod::InvalidMethod(const char* className, const char* operation)
    : FatalException(operation ? operation : "<unknown method>", "InvalidMethod"),
      methodClass_(className ? className : "<unknown class>") {}

void InvalidMethod::Print(std::ostream& out) const {
  out << className_ << ": " << methodClass_ << "::" << reason_;
}

SubclassResponsibility::SubclassResponsibility(const char* className, const char* method)
    : Exception(method ? method : "<unknown method>", "SubclassResponsibility", 1),
      methodClass_(className ? className : "<unknown class>") {}

void SubclassResponsibility::Print(std::ostream& out) const {
  out << className_ << ": " << methodClass_ << "::" << reason_;
}

CouldNotFindResourceException::CouldNotFindResourceException(const char* kind, const char* name,
                                                             const char* searchPathText)
    : Exception(nullptr, nullptr, 1),
      kind_(StrUtil::DuplicateOrNull(kind)),
      name_(StrUtil::DuplicateOrNull(name)),
      path_(StrUtil::DuplicateOrNull(searchPathText)) {}

CouldNotFindResourceException::CouldNotFindResourceException(const char* kind, const char* name,
                                                             const Path* searchPath)
    : CouldNotFindResourceException(kind, name, searchPath ? searchPath->Text() : nullptr) {}

CouldNotFindResourceException::CouldNotFindResourceException(
    const CouldNotFindResourceException& other)
    : Exception(other),
      kind_(StrUtil::DuplicateOrNull(other.kind_)),
      name_(StrUtil::DuplicateOrNull(other.name_)),
      path_(StrUtil::DuplicateOrNull(other.path_)) {}

CouldNotFindResourceException::~CouldNotFindResourceException() {
  std::free(kind_);
  std::free(name_);
  std::free(path_);
}

void CouldNotFindResourceException::Print(std::ostream& out) const {
  out << "Could not find " << (kind_ ? kind_ : "resource");
  if (name_) out << " with name \"" << name_ << '"';
  if (path_) out << " on search path \"" << path_ << '"';
}

SysMem_MemoryExhausted::SysMem_MemoryExhausted()
    : Exception("in Sysmem::ThrowMemoryExhausted", "SysMem_MemoryExhausted", 1) {}

MessageRegistry_DuplicateEntry::MessageRegistry_DuplicateEntry()
    : Exception("MessageRegistry::AddEntry", "MessageRegistry_DuplicateEntry", 1) {}

VersionMismatch::VersionMismatch() : Exception("in Version::CheckVersion", "VersionMismatch", 1) {}

UnhandledVersionNumber::UnhandledVersionNumber(const char* reason, const char* fileName)
    : Exception(reason, nullptr, 1), fileName_(StrUtil::DuplicateOrNull(fileName)) {
  className_ = fileName_ ? fileName_ : "UnhandledVersionNumber";
}

UnhandledVersionNumber::UnhandledVersionNumber(const UnhandledVersionNumber& other)
    : Exception(other), fileName_(StrUtil::DuplicateOrNull(other.fileName_)) {
  className_ = fileName_ ? fileName_ : "UnhandledVersionNumber";
}

UnhandledVersionNumber::~UnhandledVersionNumber() { std::free(fileName_); }

void FatalError(const char* reason) {
  ORV_RAISE(FatalException, reason, "Fatal Error");
}

void InvalidArgumentError(const char* condition, const char* function) {
  ORV_RAISE(InvalidArgument, condition, function);
}

namespace Sysmem {

void ThrowMemoryExhausted() { RaiseAt<SysMem_MemoryExhausted>(__FILE_NAME__, ORV_STR(__LINE__)); }

namespace {
void NewHandler() { ThrowMemoryExhausted(); }
// A failing operator new anywhere in the process raises the engine's exhaustion error.
const bool kHandlerInstalled = (std::set_new_handler(&NewHandler), true);
}  // namespace

}  // namespace Sysmem

// Goal locations and message arguments.

int32_t GoalLocation::WriteToBuff(char* buffer, int32_t bufLen) const {
  const char* fileText = file;
  if (fileText) {
    for (const char* p = file; *p; ++p)
      if (*p == '\\' || *p == '/') fileText = p + 1;
  }
  const char* parts[5] = {module, className, method, fileText, line};
  int64_t total = 6;
  for (const char* t : parts)
    if (t) total += static_cast<int64_t>(std::strlen(t));
  if (total > bufLen) InvalidArgumentError("bufLen >= length + 6", "GoalLocation::WriteToBuff");
  char* out = buffer;
  for (const char* t : parts) {
    if (t) {
      size_t n = std::strlen(t);
      std::memcpy(out, t, n);
      out += n;
    }
    *out++ = '\r';
  }
  *out = '\0';
  return static_cast<int32_t>(total);
}

namespace {
char gLocationText[512];
}

msgtable::MessageArg* AnyMessageArg::Copy() const {
  if (type_ < kNumber || type_ > kReference) return nullptr;
  return new AnyMessageArg(*this);
}

void AnyMessageArg::Append(msgtable::MessageBuilder& builder) const {
  switch (type_) {
    case kNumber:
      builder.AppendNumber(value_.number);
      break;
    case kText:
      if (value_.pointer) builder.AppendChars(text(), std::strlen(text()));
      break;
    case kLocation: {
      int32_t n = location()->WriteToBuff(gLocationText, sizeof gLocationText);
      builder.AppendChars(gLocationText, static_cast<size_t>(n));
      break;
    }
    case kReference:
      builder.AppendReference(value_.pointer);
      break;
    default:
      break;
  }
}

// Goals.

void Goal::ReportLeaving() const noexcept {
  try {
    Report();
  } catch (...) {
    // A goal reports on the way out of an operation and must never throw from there.
  }
}

void Goal0::Report() const {
  MessageLogger::current->Log(message_, AnyMessageArg::Location(location_));
}

void Goal1::Report() const {
  MessageLogger::current->Log(message_, *arg_, AnyMessageArg::Location(location_));
}

void Goal2::Report() const {
  MessageLogger::current->Log(message_, *arg1_, *arg2_, AnyMessageArg::Location(location_));
}

// The message logger.

constinit NullMessageLogger NullMessageLogger::instance;
constinit NullMessageStream NullMessageLogger::stream;
constinit MessageLogger* MessageLogger::current = &NullMessageLogger::instance;

MessageStream* NullMessageLogger::GetStream(int32_t) { return &stream; }
MessageStream* NullMessageLogger::GetStream() { return &stream; }

constinit const GoalLocation kEmptyGoalLocation{nullptr, nullptr, nullptr, nullptr, nullptr};
const AnyMessageArg kEmptyLocationArg = AnyMessageArg::Location(&kEmptyGoalLocation);

}  // namespace orvane
