// The corpus table of a locally opened database, which hands name resolution, opening and
// closing to the object that owns it; the corpus-table activity messages 4000 to 4003, the
// "term universe" fragment 4004 and the constraint parse error message 4005.
#pragma once

#include <cstdint>
#include <string>

#include "corpus/corptbl.h"
#include "msgtable/msgtable.h"
#include "ovkit/api.h"
#include "ovkit/messages.h"
#include "ovkit/msgarg.h"

namespace orvane {

extern ORV_API const msgtable::MessageType1 Msg4000;  // "Compiling internal corpus list"
extern ORV_API const msgtable::MessageType1 Msg4001;  // "Opening corpus from corpus table"
extern ORV_API const msgtable::MessageType1 Msg4002;  // "Closing corpus from corpus table"
extern ORV_API const msgtable::MessageType1 Msg4003;  // "Finding corpus in corpus table"
extern ORV_API LocString Msg4004;                     // "term universe"
extern ORV_API const msgtable::MessageType3 Msg4005;  // "Error parsing constraint %1 at offset %2"

// Registers the six messages, in number order (done once at start-up).
void RegisterCorpusTableMessages();

// What message 4005 names as the constraint: the constraint text in double quotes, then in
// parentheses the reason and the specific error ("Constraint parse error: missing comma").
ORV_API std::string ConstraintErrorSubject(const char* constraint, const char* reason, const char* error);
// Sends message 4005 for a constraint that failed to compile at the offset.
ORV_API void LogConstraintParseError(const char* constraint, const char* reason, const char* error, int32_t offset,
                             const GoalLocation* location);

// The object that owns a local corpus table: the local database interface.
class LocalCorpusTableOwner {
 public:
  virtual ~LocalCorpusTableOwner() = default;
  virtual const char* ResolveName(const char* name) = 0;
  virtual CorpusInterface* OpenCorpus(const char* canonicalName, int32_t mode) = 0;
  // Destroys the entry's corpus and clears the pointer.
  virtual void CloseCorpus(CorpusTableEntry entry) = 0;
  virtual CorpusNameIterator* StartNameIteration() { return new CorpusNameIterator; }
  // The request that the table hands on.
  virtual intptr_t HandleRequest(void* request) = 0;
};

class ORV_API LocalCorpusTable : public CorpusTable {
 public:
  // Builds the table, then compiles the corpus list (null-terminated; may be null) into it.
  LocalCorpusTable(LocalCorpusTableOwner* owner, const char* const* corpusList, int32_t step = 16,
                   NewSlotCallback initialiser = &CorpusTable::InitCorpusEntry);
  ~LocalCorpusTable() override;

  const char* ResolveName(const char* name) override;
  CorpusInterface* OpenCorpus(const char* canonicalName, int32_t mode) override;
  void CloseCorpus(CorpusTableEntry entry) override;
  CorpusNameIterator* StartNameIteration() override;

  // Hands the request to the owner and answers its result.
  virtual intptr_t ForwardRequest(void* request);

  LocalCorpusTableOwner* Owner() const { return owner_; }

 private:
  LocalCorpusTableOwner* owner_;
};

}  // namespace orvane
