// The run-time binding of the mail interface library that the analyzers which parse and build
// messages share: "mailface.dll" is loaded by name with the first context of the process and
// freed with the last; every name it lacks is bound to MailInterfaceStub. The counter and the
// table have no lock: contexts are made and destroyed on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mailprobe/analyzer.h"

namespace mlp::mailface {

// The first step of making a context: 0, or -3 when the library cannot be loaded (the count
// is then lowered again, so that a later context tries anew).
int Acquire();
// The last step of destroying one: -3 when freeing the library failed or none was loaded.
int Release();
// Contexts alive and whether the library is held (for tests and diagnostics).
int ContextCount();
// How many of the looked-up names the library lacks (bound to the stub).
int MissingNames();

// What every missing name is bound to: serialised by the binding lock, touches nothing, 0.
int MailInterfaceStub();

// The functions the analyzers call, through the table; a stubbed one answers 0 (or a null
// handle) and writes nothing.
void* MT_Init();
int MT_Term(void* mail);
int MT_Free(void* block);
int MT_ParseMailText(void* mail, const char* text, int length);
intptr_t MT_GetMainHeadPosition(void* mail);
// The five texts of a body part (content type first, data last); the further outputs unused.
int MT_GetMainNext(void* mail, intptr_t* position, char** texts[5], int* lengths[5]);
int MT_GetRoot(void* mail, int* mode, char** texts[5], int* lengths[5], int* count, char*** names,
               int32_t*** nameLengths, char*** values, int32_t*** valueLengths);
int MT_EntryRoot(void* mail, int mode, const char* const texts[5], int count, const char* const* names,
                 const char* const* values);
int MT_AddMain(void* mail, const char* const texts[4], const char* data, int length);
int MT_AddAttachOne(void* mail, const char* type, const char* fileName, const char* data, int length);
int MT_BuildMailText(void* mail);
int MT_GetBufferE(void* mail, char** out, int* length);
int MT_GetSubjectD(void* mail, char** out, int* length);
int MT_GetFromD(void* mail, char** out, int* length);
int MT_GetToD(void* mail, char** out, int* length);
int MT_GetMessageIDD(void* mail, char** out, int* length);
int MT_GetSendTimeD_Part2(void* mail, int* out);
int MT_GetAttach(void* mail, char*** texts[5], int32_t*** lengths[5]);

}  // namespace mlp::mailface

namespace mlp::mailface {

// One context's share of the binding: taken by Create, given back by the context's end.
class Lease {
 public:
  Lease() = default;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() { Give(); }
  int Take() {
    if (held_) return 0;
    int r = Acquire();
    held_ = r == 0;
    return r;
  }
  int Give() {
    if (!held_) return 0;
    held_ = false;
    return Release();
  }

 private:
  bool held_ = false;
};

// An analyzer of fixed address books whose contexts parse messages through the library: Create
// takes the context's share of the binding; Finish releases what the context holds (Release,
// while the library is still bound) and gives the share back.
// The caller may name the temporary file the parts are delivered to (at most `tempNameLimit`
// bytes).
class LeasedBookAnalyzer : public FixedBookAnalyzer {
 public:
  LeasedBookAnalyzer(const FieldCatalogue& fields, size_t tempNameLimit)
      : FixedBookAnalyzer(fields), tempNameLimit_(tempNameLimit) {}

  int Create() override { return lease_.Take(); }
  int Finish() override {
    Release();
    return lease_.Give();
  }
  int AdFinish() override { return Finish(); }

  int SetTempFileName(const std::string& path) override {
    if (path.empty() || path.size() > tempNameLimit_) return -3;
    temp_ = path;
    return 0;
  }

 protected:
  virtual void Release() = 0;

  std::string temp_;  // where parts are delivered

 private:
  Lease lease_;  // a base's member: given back after everything the analyzer holds
  size_t tempNameLimit_;
};

}  // namespace mlp::mailface
