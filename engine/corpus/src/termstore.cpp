/*
 * Turns texts and terms into term codes and back, and lists the subterms of a phrase. A text
 * passes through the morpher into word records; a single word is coded from its own record, while
 * several words are found or added as a phrase. The subterm iterators keep lexeme codes in an
 * array and move a window over it, asking the store which spans of several words are known
 * phrases. The variant that works on a Term fills the array from the term's components and can
 * also build Term objects from the results.
 */
#include "corpus/termstore.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lexicon/lexicon.h"
#include "morpher/morpher.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovkit/pool.h"

namespace orvane {

namespace {

BlockPool& SubtermPool() {
  static BlockPool& pool = NewPool("TermStore_SubtermIterator");
  return pool;
}
BlockPool& TermSubtermPool() {
  static BlockPool& pool = NewPool("TermStore_TermSubtermIterator");
  return pool;
}
BlockPool& SubtermObjectsPool() {
  static BlockPool& pool = NewPool("TermStore_TermSubtermObjects");
  return pool;
}

void RequireBuffer(const TxBuffer* buffer, const char* operation) {
  if (!buffer) InvalidArgumentError("buffer != NULL", operation);
}

// The text of one lexicon entry; an entry of a layer the morpher lacks writes nothing.
void InsertEntry(Morpher* morpher, int32_t layer, uint32_t entry, TxBuffer* buffer) {
  if (!morpher || layer < 0 || layer >= morpher->Lexicons().LayerCount()) return;
  morpher->Lexicons().Layer(layer)->InsertString(entry, buffer);
}

}  // namespace

// TermStore

void TermStore::SetModifiable(int32_t flag) {
  // The flag and the morpher's mode are opposites: a nonzero flag sets mode 0, a zero flag sets
  // mode 1.
  if (morpher_) morpher_->SetMode(flag == 0);
}

// A store without a morpher reports 0.
int32_t TermStore::IsModifiable() { return morpher_ && morpher_->Mode() == 0 ? 1 : 0; }
Morpher* TermStore::GetLexicons() { return morpher_; }
int TermStore::GetCreationStamp(CreationStamp*) { return 0; }

void TermStore::TermRepresentation(Term* term, TxBuffer* buffer) {
  RequireBuffer(buffer, "TermStore::TermRepresentation");
  int32_t count = 0;
  ComponentIterator* components = term->StartMorphemeIteration(&count);
  WordRecord* component;
  bool first = true;
  while (components->Next(&component)) {
    if (!first) buffer->PutChar(' ');
    first = false;
    InsertEntry(morpher_, component->layer, component->value, buffer);
  }
  delete components;
}

void TermStore::LexemeRepresentation(const TermRecord& record, LexemeResolver* resolver, TxBuffer* buffer) {
  RequireBuffer(buffer, "TermStore::LexemeRepresentation");
  // A single-lexeme record holds the layer in first and the entry in second, as LookupText writes
  // them. In other records first leads to the component sequence.
  if (record.code & kSingleLexemeBit) {
    InsertEntry(morpher_, static_cast<int32_t>(record.first), record.second, buffer);
    return;
  }
  IntSeqIterator* codes = NewComponentIterator(&record.first);
  if (!codes) return;
  int32_t code;
  while (codes->Next(&code)) {
    uint32_t lexeme = static_cast<uint32_t>(code);
    if (const LexemeEntry* entry = resolver ? resolver->Lookup(&lexeme, 0) : nullptr)
      InsertEntry(morpher_, entry->layer, entry->entry, buffer);
    // The space depends on the sequence and not on the lookup, so a component that was not
    // resolved still leaves its separator.
    if (codes->HasMore()) buffer->PutChar(' ');
  }
  delete codes;
}

int TermStore::LookupText(const char* text, TermRecord* record, WordRecordArray* scratch, int findOnly) {
  if (!morpher_ || !text) return 0;
  const int32_t oldMode = morpher_->Mode();
  // A find-only lookup analyzes in mode 1, the mode IsModifiable reports as 0. The old mode must
  // come back on the normal and on the throwing path, since the morpher is shared with the store's
  // other callers.
  if (findOnly) morpher_->SetMode(1);
  int result = 0;
  try {
    morpher_->AnalyzeString(text, scratch);
    const int32_t n = scratch->count;
    if (n > 0) {
      morpher_->VisitRecords(*scratch);
      if (n == 1) {
        WordRecord* only = scratch->At(0);
        // The bit is set in the scratch record too, so the caller sees the same code there as in
        // the result.
        only->code |= kSingleLexemeBit;
        *record = {only->code, static_cast<uint32_t>(only->layer), only->value};
        result = IsUnknownTermCode(only->code) ? 0 : 1;
      } else {
        // Phrases are entered cut to their first lexemes: a longer text is looked up the same.
        uint32_t codes[kMaxPhraseLength];
        const int32_t taken = std::min(n, kMaxPhraseLength);
        bool known = true;
        for (int32_t i = 0; i < taken; ++i) {
          codes[i] = scratch->At(i)->code;
          if (IsUnknownTermCode(codes[i])) known = false;
        }
        // One unknown lexeme among those taken leaves the result at 0 and the record untouched.
        // Lexemes beyond the cut are not looked at.
        if (known) result = findOnly ? FindTerm(codes, taken, record) : AddTerm(codes, taken, record);
      }
    }
  } catch (...) {
    if (findOnly) morpher_->SetMode(oldMode);
    throw;
  }
  if (findOnly) morpher_->SetMode(oldMode);
  return result;
}

// TermStore_SubtermIterator

TermStore_SubtermIterator::TermStore_SubtermIterator(TermStore* store, int32_t mode)
    : store_(store), mode_(mode), codes_(work_) {}

TermStore_SubtermIterator::TermStore_SubtermIterator(TermStore* store, const TermRecord& record, int32_t mode)
    : TermStore_SubtermIterator(store, mode) {
  // In mode 0, or with an unknown code, no lexemes are loaded.
  if (mode == 0 || IsUnknownTermCode(record.code)) return;
  if (record.code & kSingleLexemeBit) {
    work_[count_++] = record.code & kTermIdMask;
  } else if (IntSeqIterator* codes = store->NewComponentIterator(&record.first)) {
    int32_t code;
    while (count_ < TermStore::kWorkCodes && codes->Next(&code)) work_[count_++] = static_cast<uint32_t>(code);
    delete codes;
  }
  end_ = count_ - 1;
  // Mode 1 lists single lexemes from position 0. The other modes start at 1, because the window
  // from 0 to the end would be the whole phrase and not a part of it.
  start_ = mode == 1 ? 0 : 1;
}

// Gives the next subterm with its position and length. For each end the start moves right, so
// longer spans come before shorter ones; then the end moves one left. For lexemes a b c, mode 3
// tries bc, gives c, tries ab, then gives b and a. Mode 2 tries the same spans but leaves out the
// single lexemes, and mode 1 gives just a, b, c.
bool TermStore_SubtermIterator::Step(uint32_t* code, int32_t* position, int32_t* length) {
  if (mode_ == 0) return false;
  if (mode_ == 1) {
    if (start_ > end_) return false;
    *position = start_;
    *length = 1;
    *code = SingleLexemeCode(codes_[start_++]);
    return true;
  }
  while (end_ >= 0) {
    if (start_ < end_) {
      const int32_t from = start_++;
      TermRecord found;
      // A span comes out only if the store already holds it as a phrase; otherwise the loop goes
      // on with the next start. Nothing is added here.
      if (store_->FindTerm(codes_ + from, end_ - from + 1, &found)) {
        *position = from;
        *length = end_ - from + 1;
        *code = found.code;
        return true;
      }
      continue;
    }
    const int32_t at = end_--;
    start_ = 0;
    if (mode_ != 2) {
      *position = at;
      *length = 1;
      *code = SingleLexemeCode(codes_[at]);
      return true;
    }
  }
  return false;
}

bool TermStore_SubtermIterator::Next(uint32_t* code) {
  int32_t position, length;
  return Step(code, &position, &length);
}

void* TermStore_SubtermIterator::operator new(size_t size) { return SubtermPool().Take(size); }
void TermStore_SubtermIterator::operator delete(void* block, size_t size) { SubtermPool().Give(block, size); }

// TermStore_TermSubtermIterator

TermStore_TermSubtermIterator::TermStore_TermSubtermIterator(TermStore* store, Term* term, int32_t mode,
                                                             int32_t weightMode, TermRecord* record)
    : TermStore_SubtermIterator(store, mode), term_(term), weightMode_(weightMode) {
  int32_t c = 0;
  components_ = term->StartMorphemeIteration(&c);
  WordRecord* component = nullptr;
  // Without components the record can carry only the term's own code, so both other fields are set
  // to kNoTermCode.
  if (c <= 0) {
    if (record) {
      term->GetTermCode(&record->code);
      record->first = record->second = kNoTermCode;
    }
    return;
  }
  // The one component is consumed just to fill the record, in the same form LookupText gives a
  // single word.
  if (c == 1) {
    if (record && components_->Next(&component)) {
      component->code |= kSingleLexemeBit;
      *record = {component->code, static_cast<uint32_t>(component->layer), component->value};
    }
    return;
  }
  int32_t taken = c;
  // A long phrase stays whole only if the mode has bit 2 and either no record is wanted or the
  // store is read-only. Otherwise it is cut, and the components not read here wait in components_
  // for NextItem.
  if (c > TermStore::kMaxPhraseLength && !((mode & 2) && (!record || store->IsReadOnly())))
    taken = TermStore::kMaxPhraseLength;
  if (taken > TermStore::kWorkCodes) {
    // The work array has room for kWorkCodes codes; a longer phrase gets a heap array, which the
    // destructor frees.
    heap_ = new (std::nothrow) uint32_t[static_cast<size_t>(taken)];
    if (!heap_) Sysmem::ThrowMemoryExhausted();
    codes_ = heap_;
  }
  bool known = true;
  while (count_ < taken && components_->Next(&component)) {
    codes_[count_] = component->code;
    if (IsUnknownTermCode(component->code)) known = false;
    ++count_;
  }
  // The first component left unread has this position in the term.
  rest_ = count_;
  if (record) {
    // The same cap as LookupText: a phrase is found by its text again.
    const int32_t n = std::min(count_, TermStore::kMaxPhraseLength);
    TermRecord found;
    // Asking for a record can add the phrase to the store, so building the iterator may change it.
    // An unknown component, or fewer than two lexemes, gives kNoTermRecord instead.
    if (known && n > 1 && store->AddTerm(codes_, n, &found))
      *record = found;
    else
      *record = kNoTermRecord;
  }
  end_ = count_ - 1;
  start_ = mode == 1 ? 0 : 1;
}

TermStore_TermSubtermIterator::~TermStore_TermSubtermIterator() {
  delete components_;
  delete[] heap_;
}

// Once the window is exhausted, components beyond the cut follow as single lexemes if the mode has
// bit 1. If ten components were cut to four, these come out at positions 4 to 9. At the end the
// component iterator is deleted and set to null, so further calls return false and the destructor
// does not delete it again.
bool TermStore_TermSubtermIterator::NextItem(uint32_t* code, int32_t* position, int32_t* length) {
  if (Step(code, position, length)) return true;
  if (!components_) return false;
  WordRecord* component;
  if ((mode_ & 1) && count_ > 1 && components_->Next(&component)) {
    component->code |= kSingleLexemeBit;
    *code = component->code;
    *position = rest_++;
    *length = 1;
    return true;
  }
  delete components_;
  components_ = nullptr;
  return false;
}

bool TermStore_TermSubtermIterator::Next(uint32_t* code) {
  int32_t position, length;
  return NextItem(code, &position, &length);
}

// Single lexemes with an unknown code are passed over, and so is an item for which NewInstance
// returns null; neither ends the iteration. Weight mode 2 passes on the weight of the whole term,
// other modes use 1.0.
bool TermStore_TermSubtermIterator::NextTerm(Term** subterm) {
  uint32_t code;
  int32_t position, length;
  while (NextItem(&code, &position, &length)) {
    if (length == 1 && IsUnknownTermCode(code)) continue;
    const double weight = weightMode_ == 2 ? term_->Weight() : 1.0;
    if (Term* made = term_->NewInstance(position, length, code, weight, term_->Attribute())) {
      *subterm = made;
      return true;
    }
  }
  return false;
}

void* TermStore_TermSubtermIterator::operator new(size_t size) { return TermSubtermPool().Take(size); }
void TermStore_TermSubtermIterator::operator delete(void* block, size_t size) {
  TermSubtermPool().Give(block, size);
}

// The wrapper owns the iterator it draws from.
TermStore_TermSubtermObjects::~TermStore_TermSubtermObjects() { delete codes_; }
bool TermStore_TermSubtermObjects::Next(Term** term) { return codes_->NextTerm(term); }
void* TermStore_TermSubtermObjects::operator new(size_t size) { return SubtermObjectsPool().Take(size); }
void TermStore_TermSubtermObjects::operator delete(void* block, size_t size) {
  SubtermObjectsPool().Give(block, size);
}

}  // namespace orvane
