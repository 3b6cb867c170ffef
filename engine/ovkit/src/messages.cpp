/*
 * Defines the engine's numbered messages and hands them to the message registry while static
 * objects are still being initialized. The fragments are constinit, so they are complete before
 * the two dynamic initializers at the end run. One exit routine walks a shared list to free the
 * text buffers of the LocString fragments.
 */
#include "ovkit/messages.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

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

// Never destroyed: the exit routine reads it after the static objects are gone.
std::vector<LocString*>& FragmentsToFree() {
  static auto* fragments = new std::vector<LocString*>;
  return *fragments;
}

void FreeListedTexts() {
  for (LocString* fragment : FragmentsToFree()) FreeMessageText(*fragment);
  FragmentsToFree().clear();
}

}  // namespace

void RegisterMessages(std::span<const msgtable::MessageFragment* const> messages) {
  MessageRegistry::AddLater(messages);
}

void RegisterMessages(std::initializer_list<const msgtable::MessageFragment*> messages) {
  RegisterMessages(std::span<const msgtable::MessageFragment* const>(messages.begin(), messages.size()));
}

void FreeTextsAtExit(std::initializer_list<LocString*> fragments) {
  // The static initializer runs once, so the exit routine is registered a single time however many
  // callers add fragments.
  static const bool registered = (std::atexit(&FreeListedTexts), true);
  (void)registered;
  std::vector<LocString*>& list = FragmentsToFree();
  // A fragment passed twice is listed once, so the exit routine frees its buffer once.
  for (LocString* fragment : fragments)
    if (std::find(list.begin(), list.end(), fragment) == list.end()) list.push_back(fragment);
}

void RegisterModule1Messages() {
  RegisterMessages({&Msg100, &Msg101, &Msg102, &Msg103, &Msg104, &Msg105, &Msg106, &Msg107});
  FreeTextsAtExit({&Msg105, &Msg106, &Msg107});
}

namespace {
// Initializers in one source file run from top to bottom: the messages are handed over first, then
// the tracer is set up.
const bool kModule1Registered = (RegisterModule1Messages(), true);
const bool kTracerReady = (Tracer::Initialize(), true);
}  // namespace

}  // namespace orvane
