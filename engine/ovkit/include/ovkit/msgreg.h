// The message registry (every static engine message under its number, each number once) and
// the tracer (named trace modules and the mode bits that decide which lines are traced).
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <span>

#include "msgtable/msgtable.h"
#include "ovkit/api.h"

namespace orvane {

class HshStkMap;
class LinStkMap;

class ORV_API MessageRegistry {
 public:
  // Raises MessageRegistry_DuplicateEntry when the number is taken (the newer object stays).
  static void AddEntry(const msgtable::MessageFragment& message);
  // Before the registry's first use: entered in order at that use, which raises
  // MessageRegistry_DuplicateEntry once all are in when a number was taken twice. Once it is in
  // use: entered at once, the first number taken raising and leaving the rest out.
  static void AddLater(std::span<const msgtable::MessageFragment* const> messages);
  // Messages waiting for the first use.
  static int32_t Waiting();
  // The message registered under the number, or null.
  static const msgtable::MessageFragment* Find(uint32_t number);
  static int32_t Count();
};

enum TraceMode : uint32_t {
  GoalMode = 0x1,
  WarningMode = 0x2,
  FatalMode = 0x4,
  ExceptionMode = 0x8,
  EntryMode = 0x10,
  ExitMode = 0x20,
  ParamMode = 0x40,
  IteratorMode = 0x80,
  FileMode = 0x100,
  ReadMode = 0x200,
  WriteMode = 0x400,
  BufferMode = 0x800,
  MallocMode = 0x1000,
  FreeMode = 0x2000,
  ReservedMode2 = 0x4000,
  ReservedMode1 = 0x8000,
  GUIInputMode = 0x10000,
  GUIOutputMode = 0x20000,
  ReservedMode3 = 0x40000,
  ReservedMode4 = 0x80000,
  AllLocalModes = 0xFFF00000,
  AllGlobalModes = 0x000FFFFF,
  AllModes = 0xFFFFFFFF,
};

class ORV_API Tracer {
 public:
  explicit Tracer(const char* moduleName);
  virtual ~Tracer();

  static int Initialize();
  static Tracer* FindModule(const char* moduleName);
  // The environment callback: reads "LogFile", "TraceMode" and "TraceAll".
  static void ApplySettings();
  // What ApplySettings does with the three values (null or false when unset).
  static void Configure(const char* logFile, const char* traceMode, bool traceAll);

  // A site of this module writes its line when its bit is set here or in the global word.
  bool IsTracing(uint32_t mode) const { return ((globalMode | localMode) & mode) != 0; }
  // The stream to write to, when the mode is traced; null otherwise.
  std::ostream* Stream(uint32_t mode) const;
  // The bits of a mode name, or 0 for a name not in the vocabulary.
  static uint32_t ModeBits(const char* name);

  const char* Name() const { return name_; }

  uint32_t localMode = 0;

  static uint32_t globalMode;
  static std::ostream* traceStream;

 private:
  const char* name_;
};

// A traced unit's module: its tracer is found by name or made (and then owned by the unit) at
// its first use, or when a module of its name is looked up; until then it costs a link.
class ORV_API TraceModule {
 public:
  explicit TraceModule(const char* name);
  ~TraceModule();
  TraceModule(const TraceModule&) = delete;
  TraceModule& operator=(const TraceModule&) = delete;
  Tracer* operator->() const { return get(); }
  Tracer* get() const {
    Tracer* t = tracer_.load(std::memory_order_acquire);
    return t ? t : Make();
  }

 private:
  friend class Tracer;
  Tracer* Make() const;
  // Under the modules' lock: the tracer found or made, the module taken off the waiting list.
  void MakeLocked() const;
  // The waiting module of that name, or null (under the lock).
  static const TraceModule* Waiting(const char* name);

  const char* name_;
  mutable std::atomic<Tracer*> tracer_{nullptr};
  mutable bool owned_ = false;
  mutable const TraceModule* next_ = nullptr;  // the waiting list, while no tracer is made
  mutable bool waiting_ = true;
};

}  // namespace orvane
