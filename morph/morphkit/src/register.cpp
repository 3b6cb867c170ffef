// The word-editing exports: counters and batch mode, field checks, part-of-speech names,
// registration, deletion and replacement.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "edit.h"
#include "library.h"
#include "words.h"

using namespace morphkit;

namespace {

// A word as the front end hands it in, checked as registration needs it.
struct Word {
  std::string word, reading, rawReading;
  std::vector<std::string> candidates;
  int pos = 0;
};

std::vector<std::string> Candidates(const UserWordRecord* r) {
  return {Field(r->candidate1), Field(r->candidate2), Field(r->candidate3)};
}

int16_t CheckCandidateList(const std::string& word, const std::vector<std::string>& c) {
  for (const auto& s : c) {
    if (s.size() > kFieldLimit) return -1;
    if (!CandidateCharsOk(s)) return -2;
  }
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i].empty()) continue;
    if (c[i] == word) return -4;
    for (size_t j = 0; j < i; ++j)
      if (c[j] == c[i]) return -3;
  }
  return 0;
}

// False when a field would not make a registrable word.
bool TakeWord(const UserWordRecord* r, Word* w) {
  if (!r) return false;
  w->word = Field(r->word);
  w->rawReading = Field(r->reading);
  w->candidates = Candidates(r);
  const std::string pos = Field(r->partOfSpeech, kPosNameLimit);
  w->pos = pos.size() > kPosNameLimit ? 0 : PosIndex(pos);
  return w->pos != 0 && w->word.size() <= kFieldLimit && WordCharsOk(w->word) &&
         ConvertReading(w->rawReading, &w->reading) == 0 && CheckCandidateList(w->word, w->candidates) == 0;
}

// The results of the forms of a word that is registered as several entries: any failure
// outweighs "already registered", and among the failures the last of -3, -5, -4, -6 wins.
int Weight(int16_t r) {
  switch (r) {
    case 0: return 0;
    case MORPH_REG_EXISTS: return 1;
    case MORPH_REG_FAILED: return 2;
    case MORPH_REG_DISK_FULL: return 3;
    case MORPH_REG_WORD_FULL: return 4;
    case MORPH_REG_NO_ROOM: return 5;
    case MORPH_REG_TOO_MANY_CANDIDATES: return 6;
    default: return 2;
  }
}

// The entries a word stands for: one, or one per form of "カ変動詞".
bool Entries(const Word& w, std::vector<KahenForm>* out) {
  if (w.pos == kPosKahen) return KahenForms(w.word, w.rawReading, Session().batch, out);
  *out = {{w.word, w.reading, PosCode(w.pos)}};
  return true;
}

int16_t Register(UserWordRecord* r) {
  EditSession& S = Session();
  ++S.attempts;
  Word w;
  std::vector<KahenForm> forms;
  int16_t result = MORPH_REG_FAILED;
  uint8_t duplicates = 0;
  if (SessionWritable() && TakeWord(r, &w) && Entries(w, &forms)) {
    result = 0;
    for (const KahenForm& f : forms) {
      uint8_t bits = 0;
      const int16_t one = RegisterEntry(f.key, f.code, f.reading, w.candidates, &bits);
      duplicates = uint8_t(duplicates | bits);
      if (Weight(one) > Weight(result)) result = one;
    }
  }
  if (result == 0) ++S.registered;
  else ++S.rejected;
  if (r) {
    r->number = duplicates;
    r->registered = S.registered;
    r->rejected = S.rejected;
  }
  return result;
}

int16_t Delete(UserWordRecord* r) {
  Word w;
  std::vector<KahenForm> forms;
  if (!SessionWritable() || !TakeWord(r, &w) || !Entries(w, &forms)) return MORPH_REG_FAILED;
  int16_t result = MORPH_REG_EXISTS;
  for (const KahenForm& f : forms) {
    const int16_t one = DeleteEntry(f.key, f.code, f.reading, w.candidates);
    if (one == 0 && result == MORPH_REG_EXISTS) result = 0;
    if (one == MORPH_REG_FAILED || one == MORPH_REG_DISK_FULL) return one;
  }
  return result;
}

int16_t Replace(UserWordRecord* oldRecord, UserWordRecord* newRecord) {
  Word o, n;
  std::vector<KahenForm> oldForms, newForms;
  if (!SessionWritable() || !TakeWord(oldRecord, &o) || !TakeWord(newRecord, &n) || !Entries(o, &oldForms) ||
      !Entries(n, &newForms))
    return MORPH_REG_FAILED;
  if (o.word == n.word && o.reading == n.reading && o.pos == n.pos) {
    // The same entry: only its candidates change.
    auto sorted = [](std::vector<std::string> v) {
      v.erase(std::remove(v.begin(), v.end(), std::string()), v.end());
      std::sort(v.begin(), v.end());
      return v;
    };
    if (sorted(o.candidates) == sorted(n.candidates)) return 0;
    for (const KahenForm& f : oldForms) {
      const int16_t r = ReplaceCandidates(f.key, f.code, f.reading, o.candidates, n.candidates);
      if (r) return r == MORPH_REG_EXISTS ? int16_t(MORPH_REG_OLD_MISSING) : r;
    }
    return 0;
  }
  // The new entry is written before the old one goes, so that a failure never loses both.
  for (const KahenForm& f : oldForms)
    if (!HasEntry(f.key, f.code, f.reading, o.candidates)) return MORPH_REG_OLD_MISSING;
  const int16_t r = Register(newRecord);
  if (r != 0) return r;
  const int16_t d = Delete(oldRecord);
  return d == MORPH_REG_EXISTS ? int16_t(MORPH_REG_OLD_MISSING) : d;
}

}  // namespace

extern "C" int16_t Morph_ResetCounters() {
  Session().registered = Session().rejected = 0;
  return 0;
}

extern "C" int16_t Morph_BeginBatch() {
  Morph_ResetCounters();
  Session().batch = true;
  return 0;
}

extern "C" int16_t Morph_EndBatch() {
  ForgetBlock();
  Session().batch = false;
  return 0;
}

extern "C" int16_t Morph_EndRegistration() {
  ForgetBlock();
  return 0;
}

extern "C" int16_t Morph_EndDeletion() {
  ForgetBlock();
  return 0;
}

extern "C" int16_t Morph_Reserved30() { return 0; }

extern "C" int16_t Morph_CheckWord(UserWordRecord* r) {
  if (!r) return -1;
  const std::string word = Field(r->word);
  if (word.size() > kFieldLimit) return -1;
  return WordCharsOk(word) ? 0 : -2;
}

extern "C" int16_t Morph_CheckReading(UserWordRecord* r) {
  if (!r) return -1;
  std::string half;
  return int16_t(ConvertReading(Field(r->reading), &half));
}

extern "C" int16_t Morph_CheckCandidates(UserWordRecord* r) {
  if (!r) return -1;
  return CheckCandidateList(Field(r->word), Candidates(r));
}

extern "C" int16_t Morph_CheckPartOfSpeech(int16_t batch, UserWordRecord* r) {
  if (!r) return -1;
  const std::string name = Field(r->partOfSpeech, kPosNameLimit);
  const int index = name.size() > kPosNameLimit ? 0 : PosIndex(name);
  if (index == 0) return -1;
  if (index == kPosKahen && !KahenReadingOk(Field(r->reading), batch != 0)) return -1;
  r->number = int16_t(index);
  return 0;
}

extern "C" int16_t Morph_GetPartOfSpeechName(UserWordRecord* r) {
  if (State().version == 0) return -1;
  if (!r || r->number < 0 || r->number >= kPosCount) return 0;
  CopyOut(r->partOfSpeech, MORPH_POS_ROOM, PosName(r->number + 1));
  return 1;
}

extern "C" int16_t Morph_InitPartOfSpeechNames() {
  State().version = 0x0502;
  return 0;
}

extern "C" int16_t Morph_RegisterWord(UserWordRecord* r) { return Register(r); }

extern "C" int16_t Morph_RegisterWordOnce(UserWordRecord* r) {
  Morph_ResetCounters();
  const int16_t result = Register(r);
  ForgetBlock();
  return result;
}

extern "C" int16_t Morph_DeleteWord(UserWordRecord* r) { return Delete(r); }

extern "C" int16_t Morph_DeleteWordOnce(UserWordRecord* r) {
  const int16_t result = Delete(r);
  ForgetBlock();
  return result;
}

extern "C" int16_t Morph_ReplaceWord(UserWordRecord* oldRecord, UserWordRecord* newRecord) {
  return Replace(oldRecord, newRecord);
}

extern "C" int16_t Morph_ReplaceWordOnce(UserWordRecord* oldRecord, UserWordRecord* newRecord) {
  Morph_ResetCounters();
  EditSession& S = Session();
  S.batch = true;
  const int16_t result = Replace(oldRecord, newRecord);
  S.batch = false;
  ForgetBlock();
  return result;
}
