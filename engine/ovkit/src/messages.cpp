#include "ovkit/messages.h"

#include <cstdlib>

#include "ovkit/memory.h"
#include "ovkit/msgreg.h"

namespace orvane {

constinit const msgtable::MessageType2 Msg100(0, kEngineModule, 100, "Entering %1.");
constinit const msgtable::MessageType3 Msg101(4, kEngineModule, 101, "Exception %1 raised: %2");
constinit const msgtable::MessageType2 Msg102(1, kEngineModule, 102, "%1");
constinit const msgtable::MessageType3 Msg103(1, kEngineModule, 103, "%1 <%2>");
constinit const msgtable::MessageType2 Msg104(4, kEngineModule, 104, "%1");
constinit LocString Msg105(kEngineModule, 105, "\t[");
constinit LocString Msg106(kEngineModule, 106, "%1");
constinit LocString Msg107(kEngineModule, 107, "]");

void FreeMessageText(LocString& fragment) {
  void* block = fragment.textBuffer;
  SystemAllocator::Instance()->Free(&block);
  fragment.textBuffer = nullptr;
}

namespace {
void FreeModule1Texts() {
  FreeMessageText(Msg105);
  FreeMessageText(Msg106);
  FreeMessageText(Msg107);
}
}  // namespace

void RegisterModule1Messages() {
  MessageRegistry::AddEntry(Msg100);
  MessageRegistry::AddEntry(Msg101);
  MessageRegistry::AddEntry(Msg102);
  MessageRegistry::AddEntry(Msg103);
  MessageRegistry::AddEntry(Msg104);
  MessageRegistry::AddEntry(Msg105);
  MessageRegistry::AddEntry(Msg106);
  MessageRegistry::AddEntry(Msg107);
  std::atexit(&FreeModule1Texts);
}

namespace {
const bool kModule1Registered = (RegisterModule1Messages(), true);
const bool kTracerReady = (Tracer::Initialize(), true);
}  // namespace

}  // namespace orvane
