/*
 * Keeps messages findable by number, and trace modules and mode names findable by text. Messages
 * handed over before the registry's first use wait in a queue, and that first use enters them as
 * one batch. Trace modules wait in a linked list until Make or FindModule builds their Tracer,
 * with gModulesLock guarding the list and the making. Tracer::Initialize builds the name tables
 * and is repeated at the entry points, so these work during static initialization too.
 */
#include "ovkit/msgreg.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "ovkit/environment.h"
#include "ovkit/errout.h"
#include "ovkit/exception.h"
#include "ovkit/hshstkmap.h"
#include "ovkit/mapping.h"
#include "ovkit/slotsearch.h"
#include "win32/filesystem.h"
#include "stderr_decl.h"

namespace orvane {

// Message registry

namespace {

// Keys are read as signed, so numbers from 0x80000000 up sort below zero. Adding and finding share
// this order, so it stays consistent.
int CompareNumbers(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return ThreeWay(x, y);
}

// The bucket count must not be zero. Key 100 with 64 buckets, for example, lands in bucket 36.
uint32_t HashByModulo(const void* key, int32_t buckets) {
  uint32_t k;
  std::memcpy(&k, key, sizeof k);
  return k % static_cast<uint32_t>(buckets);
}

HshStkMap*& RegistryTable() {
  static HshStkMap* table = nullptr;
  return table;
}

// Clearing the pointer makes a later call of Registry build a new table instead of using the
// deleted one.
void DestroyRegistry() {
  delete RegistryTable();
  RegistryTable() = nullptr;
}

// The catalogues' messages as the libraries register them at load, entered at the first use of
// the registry: most runs never look a message up. Never destroyed, as the registry may be
// first used by an exit routine.
std::vector<const msgtable::MessageFragment*>& Pending() {
  static auto* pending = new std::vector<const msgtable::MessageFragment*>;
  return *pending;
}

// Set by the first call of Registry and not reset; from then on AddLater enters messages directly
// instead of queuing them.
bool g_inUse = false;

// The table stores the message's address, not its contents, so a message must outlive the table. A
// nonzero result from Add is reported as false, which callers raise as a duplicate.
bool Enter(HshStkMap& table, const msgtable::MessageFragment& message) {
  uint32_t number = message.number();
  const msgtable::MessageFragment* object = &message;
  return table.Add(&number, &object) == 0;
}

HshStkMap& Registry() {
  HshStkMap*& table = RegistryTable();
  if (!table) {
    table = new HshStkMap(4, kPointerSize, &IdentityAccessor, &CompareNumbers, 1, 1, &FindSlotBinary,
                          128, 1000, &HashByModulo);
    std::atexit(&DestroyRegistry);
  }
  g_inUse = true;
  std::vector<const msgtable::MessageFragment*>& pending = Pending();
  if (!pending.empty()) {
    std::vector<const msgtable::MessageFragment*> batch;
    // The queue is emptied before anything is entered, so a raised duplicate error does not leave
    // the batch to be entered again.
    batch.swap(pending);
    bool unique = true;
    // Enter stands before the && so that it runs for each message: one duplicate does not keep the
    // rest of the batch out, and the error is raised after the loop.
    for (const msgtable::MessageFragment* message : batch) unique = Enter(*table, *message) && unique;
    if (!unique) ORV_RAISE(MessageRegistry_DuplicateEntry);
  }
  return *table;
}

}  // namespace

void MessageRegistry::AddEntry(const msgtable::MessageFragment& message) {
  if (!Enter(Registry(), message)) ORV_RAISE(MessageRegistry_DuplicateEntry);
}

// While messages are only queued, a duplicate number goes unnoticed here and is raised at the
// registry's first use.
void MessageRegistry::AddLater(std::span<const msgtable::MessageFragment* const> messages) {
  if (!g_inUse) {
    Pending().insert(Pending().end(), messages.begin(), messages.end());
    return;
  }
  for (const msgtable::MessageFragment* message : messages) AddEntry(*message);
}

// Reads the queue without going through Registry, so asking does not itself cause the queued
// messages to be entered.
int32_t MessageRegistry::Waiting() { return g_inUse ? 0 : static_cast<int32_t>(Pending().size()); }

// Returns null for an unknown number. The first call may also enter the queue, and so may raise
// the duplicate error.
const msgtable::MessageFragment* MessageRegistry::Find(uint32_t number) {
  const msgtable::MessageFragment* object = nullptr;
  if (!Registry().Lookup(&number, &object, nullptr)) return nullptr;
  return object;
}

int32_t MessageRegistry::Count() { return Registry().Count(); }

// Tracer

uint32_t Tracer::globalMode = 14;
std::ostream* Tracer::traceStream = &std::cerr;

namespace {

// The keys are pointers to names, but the characters are compared, so equal names at different
// addresses match. The tables keep only the pointer: the name's storage must last as long as its
// entry.
int CompareNames(const void* a, const void* b) {
  const char* x;
  const char* y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  int c = std::strcmp(x, y);  // strcmp compares the bytes as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The two flags are separate because ReleaseTracer clears only initialized: setting up again
// afterwards must not register the exit routine twice.
struct TracerState {
  LinStkMap* modules = nullptr;
  LinStkMap* modes = nullptr;
  std::unique_ptr<std::ofstream> logFile;
  bool initialized = false;
  bool exitRegistered = false;
};

// Modules not yet made, and the lock over them and their making.
constinit std::mutex gModulesLock;
// Head of the list linked through next_, newest first. Constant initialization lets a TraceModule
// constructor link itself in, whatever order static objects are built in.
constinit const TraceModule* gWaitingModules = nullptr;

TracerState& State() {
  static TracerState* state = new TracerState;
  return *state;
}

// The last two sizes equal four pairs of key and value: with 8-byte pointers and 4-byte mode bits,
// 4 * (8 + 4) = 48.
LinStkMap* NewNameMap(int32_t valueSize) {
  return new LinStkMap(kPointerSize, valueSize, &IdentityAccessor, &CompareNames, 1, 1,
                       &FindSlotBinary, 4 * (kPointerSize + valueSize), 4 * (kPointerSize + valueSize));
}

void ReleaseTracer() {
  TracerState& s = State();
  delete s.modules;
  delete s.modes;
  s.modules = s.modes = nullptr;
  // The stream is redirected before the log file is destroyed, so traceStream is not left pointing
  // at a dead object.
  if (Tracer::traceStream == s.logFile.get()) Tracer::traceStream = &std::cerr;
  s.logFile.reset();
  s.initialized = false;
}

struct ModeName {
  const char* name;
  uint32_t bits;
};

// The vocabulary of mode names, in the order of insertion (ReservedMode1 before 2).
constexpr ModeName kModes[] = {
    {"GoalMode", GoalMode},         {"WarningMode", WarningMode},
    {"FatalMode", FatalMode},       {"ExceptionMode", ExceptionMode},
    {"EntryMode", EntryMode},       {"ExitMode", ExitMode},
    {"ParamMode", ParamMode},       {"IteratorMode", IteratorMode},
    {"FileMode", FileMode},         {"ReadMode", ReadMode},
    {"WriteMode", WriteMode},       {"BufferMode", BufferMode},
    {"MallocMode", MallocMode},     {"FreeMode", FreeMode},
    {"ReservedMode1", ReservedMode1}, {"ReservedMode2", ReservedMode2},
    {"GUIInputMode", GUIInputMode}, {"GUIOutputMode", GUIOutputMode},
    {"ReservedMode3", ReservedMode3}, {"ReservedMode4", ReservedMode4},
    {"AllLocalModes", AllLocalModes}, {"AllGlobalModes", AllGlobalModes},
    {"AllModes", AllModes},
};

}  // namespace

// Repeated calls return early. After ReleaseTracer a new call rebuilds both tables and goes back
// to the starting mode and stream.
int Tracer::Initialize() {
  TracerState& s = State();
  if (!s.exitRegistered) {
    s.exitRegistered = true;
    std::atexit(&ReleaseTracer);
  }
  if (s.initialized) return 1;
  Environment::Initialize();
  Environment::AddArgument("LogFile", nullptr);
  Environment::AddArgument("TraceMode", nullptr);
  Environment::AddFlag("TraceAll", 0, 0);
  Environment::AddCallback(&Tracer::ApplySettings);
  globalMode = 14;
  traceStream = &std::cerr;
  delete s.modules;
  delete s.modes;
  s.modules = NewNameMap(kPointerSize);
  s.modes = NewNameMap(4);
  for (const ModeName& m : kModes) {
    const char* name = m.name;
    if (s.modes->Add(&name, &m.bits)) FatalError("Tracer::Initialize -- unable to set up global modes");
  }
  s.initialized = true;
  return 1;
}

Tracer::Tracer(const char* moduleName) : name_(moduleName) {
  Initialize();
  Tracer* self = this;
  // Looked up first, so that a refused module never replaces the registered one.
  if (State().modules->Find(&moduleName) || State().modules->Add(&moduleName, &self))
    FatalError("Tracer::Tracer -- module name already exists");
  localMode = 0;
}

Tracer::~Tracer() {
  // A deleted module must not stay findable.
  TracerState& s = State();
  if (!s.modules) return;
  Tracer* found = nullptr;
  const char* name = name_;
  // The entry is removed only if it points at this object; another tracer registered under the
  // same name stays findable.
  if (s.modules->Lookup(&name, &found, nullptr) && found == this) s.modules->RemoveByKey(&name, nullptr, nullptr);
}

Tracer* Tracer::FindModule(const char* moduleName) {
  Initialize();
  Tracer* found = nullptr;
  // Under the lock: a module made meanwhile by another thread leaves the waiting list and enters
  // the table in one step, so the table is read after the lock is taken.
  std::lock_guard<std::mutex> hold(gModulesLock);
  if (State().modules->Lookup(&moduleName, &found, nullptr)) return found;
  if (const TraceModule* waiting = TraceModule::Waiting(moduleName)) {
    // MakeLocked rather than Make, because this thread already holds gModulesLock and a std::mutex
    // cannot be locked again by its owner.
    waiting->MakeLocked();
    return waiting->tracer_.load(std::memory_order_relaxed);
  }
  return nullptr;
}

uint32_t Tracer::ModeBits(const char* name) {
  Initialize();
  uint32_t bits = 0;
  if (!State().modes->Lookup(&name, &bits, nullptr)) return 0;
  return bits;
}

// A setting that cannot be looked up becomes null, which Configure takes as "leave unchanged".
// TraceMode is not even looked up when TraceAll is on.
void Tracer::ApplySettings() {
  const char* logFile = nullptr;
  const char* traceMode = nullptr;
  if (Environment::LookupValue("LogFile", &logFile)) logFile = nullptr;
  bool traceAll = Environment::LookupFlag("TraceAll") != 0;
  if (!traceAll && Environment::LookupValue("TraceMode", &traceMode)) traceMode = nullptr;
  Configure(logFile, traceMode, traceAll);
}

// Returns null when the mode is not being traced, so callers must test the result before writing.
std::ostream* Tracer::Stream(uint32_t mode) const {
  if (!IsTracing(mode)) return nullptr;
  if (traceStream == &std::cerr) ErrorStream();  // the standard streams set up before a first write
  return traceStream;
}

void Tracer::Configure(const char* logFile, const char* traceMode, bool traceAll) {
  Initialize();
  TracerState& s = State();
  if (logFile) {
    // A name in the system's form reaches the file through the platform's path mapping.
    auto file = std::make_unique<std::ofstream>(pel::win32::fs::OutputStream(logFile));
    if (!file->is_open()) {
      ErrorStream() << "Tracer: unable to open log file '" << logFile << "'\n";
      ErrorStream() << "Tracer: using cerr instead" << std::endl;
      // A failed open also gives up a log file opened earlier; output goes to cerr from here on.
      if (traceStream == s.logFile.get()) traceStream = &std::cerr;
      s.logFile.reset();
      traceStream = &std::cerr;
    } else {
      // The new stream is published before the assignment destroys the old file. Moving the
      // unique_ptr does not move the stream, so the address stays valid.
      traceStream = file.get();
      s.logFile = std::move(file);
    }
  }
  if (traceAll)
    globalMode = 0xFFFFFFFFu;
  else if (traceMode)
    globalMode = static_cast<uint32_t>(std::strtoll(traceMode, nullptr, 10));
}

// Only links the name into the waiting list; the Tracer itself is built on demand.
TraceModule::TraceModule(const char* name) : name_(name) {
  Tracer::Initialize();  // the settings' names are known before the environment is read
  std::lock_guard<std::mutex> hold(gModulesLock);
  next_ = gWaitingModules;
  gWaitingModules = this;
}

TraceModule::~TraceModule() {
  std::lock_guard<std::mutex> hold(gModulesLock);
  if (waiting_) {
    // Walking by the address of each link lets the head be unlinked like any other element.
    for (const TraceModule** at = &gWaitingModules; *at; at = &(*at)->next_) {
      if (*at == this) {
        *at = next_;
        break;
      }
    }
  }
  if (owned_) delete tracer_.load(std::memory_order_relaxed);
}

// The caller must hold gModulesLock. If two waiting modules share a name, the one constructed last
// is found.
const TraceModule* TraceModule::Waiting(const char* name) {
  for (const TraceModule* m = gWaitingModules; m; m = m->next_)
    if (std::strcmp(m->name_, name) == 0) return m;
  return nullptr;
}

// Needs gModulesLock held and the tracer initialized, as both callers ensure. A second call
// returns at once.
void TraceModule::MakeLocked() const {
  if (tracer_.load(std::memory_order_relaxed)) return;
  for (const TraceModule** at = &gWaitingModules; *at; at = &(*at)->next_) {
    if (*at == this) {
      *at = next_;
      break;
    }
  }
  waiting_ = false;
  next_ = nullptr;
  Tracer* found = nullptr;
  const char* name = name_;
  // A Tracer already registered under this name is shared and not owned; creating another would
  // end in the constructor's fatal error.
  Tracer* t = State().modules->Lookup(&name, &found, nullptr) ? found : nullptr;
  if (!t) {
    t = new Tracer(name_);
    owned_ = true;
  }
  // The release store lets a thread that reads the pointer with acquire see the fully built
  // Tracer.
  tracer_.store(t, std::memory_order_release);
}

// When two threads race here, the second waits for the lock, finds the pointer set and returns the
// same Tracer.
Tracer* TraceModule::Make() const {
  Tracer::Initialize();
  std::lock_guard<std::mutex> hold(gModulesLock);
  MakeLocked();
  return tracer_.load(std::memory_order_relaxed);
}

}  // namespace orvane
