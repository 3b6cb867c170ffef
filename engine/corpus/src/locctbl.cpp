/*
 * Runs a corpus table whose work is handed to an optional owner, and defines the corpus table
 * messages with the logging of constraint parse errors. Without an owner, closing and name
 * iteration fall back to the base table, while name resolution, opening and forwarded requests
 * give null or zero. The messages are registered during static initialisation, before any table in
 * ordinary use needs them.
 */
#include "corpus/locctbl.h"

#include <cstdlib>

#include "ovkit/goal.h"
#include "ovkit/msglog.h"
#include "ovkit/msgreg.h"

namespace orvane {

// constinit makes these objects ready at compile time, so SetUpCatalogue can hand out their
// addresses during dynamic initialisation without depending on order.
constinit const msgtable::MessageType1 Msg4000(1, kEngineModule, 4000, "Compiling internal corpus list");
constinit const msgtable::MessageType1 Msg4001(1, kEngineModule, 4001, "Opening corpus from corpus table");
constinit const msgtable::MessageType1 Msg4002(1, kEngineModule, 4002, "Closing corpus from corpus table");
constinit const msgtable::MessageType1 Msg4003(1, kEngineModule, 4003, "Finding corpus in corpus table");
constinit LocString Msg4004(kEngineModule, 4004, "term universe");
constinit const msgtable::MessageType3 Msg4005(4, kEngineModule, 4005, "Error parsing constraint %1 at offset %2");

void RegisterCorpusTableMessages() { RegisterMessages({&Msg4000, &Msg4001, &Msg4002, &Msg4003, &Msg4004, &Msg4005}); }

namespace {

TraceModule& LocalTableModule() {
  static TraceModule module("LOCCTBL");
  return module;
}

int SetUpCatalogue() {
  FreeTextsAtExit({&Msg4004});
  RegisterCorpusTableMessages();
  LocalTableModule();
  return 1;
}

// The initialiser is run for its side effects; the value 1 only gives the constant something to
// hold.
const int kCatalogueReady = SetUpCatalogue();

}  // namespace

// Constraint a= with reason bad and no error gives "a=" (bad). A null constraint gives an empty
// pair of quotes, and the brackets appear only when reason or error has text.
std::string ConstraintErrorSubject(const char* constraint, const char* reason, const char* error) {
  std::string subject = "\"";
  if (constraint) subject += constraint;
  subject += '"';
  if ((reason && *reason) || (error && *error)) {
    subject += " (";
    if (reason) subject += reason;
    if (error) subject += error;
    subject += ')';
  }
  return subject;
}

void LogConstraintParseError(const char* constraint, const char* reason, const char* error, int32_t offset,
                             const GoalLocation* location) {
  // Held in a named string because the log argument is built from its c_str() pointer, which must
  // stay valid during the call.
  const std::string subject = ConstraintErrorSubject(constraint, reason, error);
  MessageLogger::current->Log(Msg4005, AnyMessageArg::Text(subject.c_str()),
                              AnyMessageArg::Number(static_cast<uint32_t>(offset)),
                              location ? AnyMessageArg::Location(location) : kEmptyLocationArg);
}

// LocalCorpusTable

LocalCorpusTable::LocalCorpusTable(LocalCorpusTableOwner* owner, const char* const* corpusList, int32_t step,
                                   NewSlotCallback initialiser)
    : CorpusTable(step, initialiser), owner_(owner) {
  InternCorpusList(corpusList);
}

LocalCorpusTable::~LocalCorpusTable() {
  // The owner's closing must run while this table is still whole.
  try {
    // Destructors are noexcept by default, so an exception escaping from here would end the
    // program; the catch stops it.
    CloseAll();
  } catch (...) {
  }
}

const char* LocalCorpusTable::ResolveName(const char* name) {
  return owner_ && name ? owner_->ResolveName(name) : nullptr;
}

CorpusInterface* LocalCorpusTable::OpenCorpus(const char* canonicalName, int32_t mode) {
  return owner_ ? owner_->OpenCorpus(canonicalName, mode) : nullptr;
}

void LocalCorpusTable::CloseCorpus(CorpusTableEntry entry) {
  if (owner_)
    owner_->CloseCorpus(entry);
  else
    CorpusTable::CloseCorpus(entry);
}

CorpusNameIterator* LocalCorpusTable::StartNameIteration() {
  return owner_ ? owner_->StartNameIteration() : CorpusTable::StartNameIteration();
}

intptr_t LocalCorpusTable::ForwardRequest(void* request) { return owner_ ? owner_->HandleRequest(request) : 0; }

}  // namespace orvane
