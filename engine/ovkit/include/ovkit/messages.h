// The engine's own message fragments and the messages of module 1 that exceptions and goals
// send. Every engine message lives for the whole program.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>

#include "msgtable/msgtable.h"
#include "ovkit/api.h"

namespace orvane {

// A message fragment with a text buffer of the engine's, owned through the system allocator
// and released by FreeMessageText.
class LocString : public msgtable::MessageFragment {
 public:
  constexpr LocString(uint32_t module, uint32_t number, const char* text)
      : MessageFragment(module, number, text) {}

  char* textBuffer = nullptr;
};

void FreeMessageText(LocString& fragment);

// What every catalogue of the engine does once at start-up: its messages go into the registry
// in the order given, and its fragments' texts are released at program exit, each once.
ORV_API void RegisterMessages(std::span<const msgtable::MessageFragment* const> messages);
ORV_API void RegisterMessages(std::initializer_list<const msgtable::MessageFragment*> messages);
ORV_API void FreeTextsAtExit(std::initializer_list<LocString*> fragments);

constexpr uint32_t kEngineModule = 1;

extern ORV_API const msgtable::MessageType2 Msg100;  // "Entering %1."
extern ORV_API const msgtable::MessageType3 Msg101;  // "Exception %1 raised: %2"
extern const msgtable::MessageType2 Msg102;  // "%1"
extern const msgtable::MessageType3 Msg103;  // "%1 <%2>"
extern const msgtable::MessageType2 Msg104;  // "%1"
extern ORV_API LocString Msg105;                     // "\t["
extern LocString Msg106;                     // "%1"
extern LocString Msg107;                     // "]"

// Registers the eight messages of module 1, in number order (run once at start-up).
void RegisterModule1Messages();

}  // namespace orvane
