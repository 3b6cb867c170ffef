// The language layer's messages 3000 to 3028 (activity messages of the resource finders and
// makers, and fragments naming kinds of resource), the exception through which the
// morphological analyser's failures reach the engine, and the missing-resource exception.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "msgtable/msgtable.h"
#include "ovkit/api.h"
#include "ovkit/exception.h"
#include "ovkit/messages.h"

namespace orvane {

class Path;

constexpr uint32_t kNlpModule = 1;

// Message types take their placeholders' arguments and then the goal location.
extern const msgtable::MessageType1 Msg3000;  // "Instantiating compiled lexicon"
extern const msgtable::MessageType1 Msg3001;  // "Instantiating PMLexicon"
extern const msgtable::MessageType1 Msg3002;  // "Loading fast lexicon"
extern const msgtable::MessageType1 Msg3003;  // "Loading cached lexicon"
extern const msgtable::MessageType1 Msg3004;  // "Getting pattern rules"
extern const msgtable::MessageType1 Msg3005;  // "Getting pattern lexicon"
extern const msgtable::MessageType1 Msg3006;  // "Creating temporary storage for sequences"
extern const msgtable::MessageType1 Msg3007;  // "Making standard field scanner"
extern const msgtable::MessageType1 Msg3008;  // "Making string scanner"
extern const msgtable::MessageType1 Msg3009;  // "Deleting lexicon components"
extern const msgtable::MessageType1 Msg3010;  // "Deleting language components"
extern ORV_API const msgtable::MessageType2 Msg3011;  // "Finding lexicon %1"
extern const msgtable::MessageType2 Msg3012;  // "Finding language %1"
extern const msgtable::MessageType2 Msg3013;  // "Creating new language specification at %1"
extern const msgtable::MessageType1 Msg3014;  // "Instantiating new lexicon"
extern const msgtable::MessageType1 Msg3015;  // "Looking for language from resources"
extern const msgtable::MessageType2 Msg3016;  // "Looking for language associated with filename %1"
extern const msgtable::MessageType1 Msg3017;  // "Adding lexicon from morpher"
extern const msgtable::MessageType1 Msg3018;  // "Cleaning up after lexicon iterator"
extern ORV_API LocString Msg3019;  // "language"
extern ORV_API LocString Msg3020;  // "core lexicon"
extern ORV_API LocString Msg3021;  // "local lexicon"
extern ORV_API LocString Msg3022;  // "morpher"
extern ORV_API LocString Msg3023;  // "japanese dictionary for morphological analysis"
extern ORV_API const msgtable::MessageType1 Msg3024;  // "Checking JMorphDic option"
extern const msgtable::MessageType2 Msg3025;  // "Finding JMorphDic %1"
extern ORV_API const msgtable::MessageType1 Msg3026;  // "Initializing JMorph module"
extern ORV_API const msgtable::MessageType1 Msg3027;  // "Executing JMorph analysis"
extern const msgtable::MessageType2 Msg3028;  // "Creating new JMorphDic object at %1"

// The 29 messages in registration order.
extern ORV_API const msgtable::MessageFragment* const kNlpMessages[29];
// Enters them into the message registry (run once at start-up).
ORV_API void RegisterNlpMessages();

// kind 1: no dictionary set; 2: opening failed (code: the analyser's open result); 3:
// analysis without an open dictionary; 4: analysis failed (code: its result); 5: an invalid
// dictionary.
class ORV_API JMorphException : public Exception {
 public:
  JMorphException(int32_t kind, int16_t code);
  JMorphException(const JMorphException&) = default;

  int32_t kind;
  int16_t code;

  // The reason text of a kind and code.
  static const char* ReasonFor(int32_t kind, int16_t code);
};

// A language resource that could not be found: what kind, its name and the search path,
// each kept as a copy of its own (null stays null).
class ORV_API CouldNotFindJnlpResourceException : public CouldNotFindResourceException {
 public:
  CouldNotFindJnlpResourceException(const char* kind, const char* name, const Path* searchPath);
  CouldNotFindJnlpResourceException(const CouldNotFindJnlpResourceException&) = default;

  void Print(std::ostream& out) const override { PrintMessage(out); }
  void PrintMessage(std::ostream& out) const;
};

}  // namespace orvane
