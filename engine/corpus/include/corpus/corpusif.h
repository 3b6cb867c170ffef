// The corpus that documents belong to. The document model only asks it for the names of
// field tags; the corpus kinds of the index and query side add the rest of their interface
// on top of this one.
#pragma once

#include <cstdint>

namespace orvane {

class Term;
class TermStore;

class CorpusInterface {
 public:
  CorpusInterface() = default;
  CorpusInterface(const CorpusInterface&) = delete;
  CorpusInterface& operator=(const CorpusInterface&) = delete;
  virtual ~CorpusInterface() = default;

  // The name of a field tag, or null when the corpus knows none.
  virtual const char* GetFieldName(int32_t tag) {
    (void)tag;
    return nullptr;
  }
  // The database's term store, or null.
  virtual TermStore* GetTermStore() { return nullptr; }
  // The database's term of the text (kept by the corpus), or null.
  virtual Term* GetTermByText(const char* text) {
    (void)text;
    return nullptr;
  }
};

}  // namespace orvane
