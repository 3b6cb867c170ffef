// Registration, deletion and candidate exchange of one entry, with the block split.
#include "edit.h"

#include <algorithm>
#include <cstring>

#include "library.h"
#include "words.h"

namespace morphkit {

using namespace morph::dic;

namespace {

// A block is full for a new word when fewer trie elements than this are free, or when its
// records would come this close to the record room.
constexpr size_t kMinFreeElements = 256;
constexpr size_t kRecordReserve = 104;

enum class Outcome { Done, Full };

int16_t CommitCode(CommitResult r) {
  switch (r) {
    case CommitResult::Ok: return 0;
    case CommitResult::DiskFull: return MORPH_REG_DISK_FULL;
    case CommitResult::NoRoom: return MORPH_REG_NO_ROOM;
    default: return MORPH_REG_FAILED;
  }
}

bool SameCandidates(std::vector<std::string> a, std::vector<std::string> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

std::vector<std::string> NonEmpty(const std::vector<std::string>& v) {
  std::vector<std::string> out;
  for (const auto& s : v)
    if (!s.empty()) out.push_back(s);
  return out;
}

// Reads block `index` into the working buffers unless it is the current block already.
bool LoadBlock(size_t index) {
  EditSession& S = Session();
  Dictionary& d = State().dictionary;
  if (S.haveBlock && S.blockIndex == index) return true;
  S.haveBlock = false;
  std::memcpy(S.codes, d.byteCodes(), sizeof S.codes);
  S.block.Init(d.trieRoom(), d.recordRoom(), d.longestRecord(), S.codes);
  std::vector<uint8_t> bytes;
  if (!d.ReadBlock(index, &bytes) || !S.block.Load(bytes, d.entry(index).trieBytes)) return false;
  S.haveBlock = true;
  S.blockIndex = index;
  return true;
}

bool CodesChanged() { return std::memcmp(Session().codes, State().dictionary.byteCodes(), sizeof Session().codes) != 0; }

// Writes the edited copy of the current block; on success it becomes the current block.
int16_t WriteBlock(EditBlock& work) {
  EditSession& S = Session();
  Dictionary& d = State().dictionary;
  // Records replaced by this edit are not written out again.
  if (!work.Compact()) {
    ForgetBlock();
    return MORPH_REG_FAILED;
  }
  const BlockImage image = work.Image(S.blockIndex);
  // The disk must hold the whole block with its free space before the block may change.
  if (d.FreeDiskSpace() < image.bytes.size() + d.freeAfterBlock()) {
    ForgetBlock();
    return MORPH_REG_DISK_FULL;
  }
  const CommitResult r = d.Commit({image}, SIZE_MAX, nullptr, CodesChanged() ? S.codes : nullptr);
  if (r != CommitResult::Ok) {
    ForgetBlock();
    return CommitCode(r);
  }
  S.block = work;
  return 0;
}

// Room for a record of `size` bytes, compacting the records when that makes it.
bool RecordRoom(EditBlock& work, size_t size) {
  if (work.recordBytes() + size < work.recordRoom() - std::min(work.recordRoom(), kRecordReserve)) return true;
  if (!work.Compact()) return false;
  return work.recordBytes() + size < work.recordRoom() - std::min(work.recordRoom(), kRecordReserve);
}

// Splits the current block in two around its middle key. 0, or a result of registration.
int16_t SplitBlock() {
  EditSession& S = Session();
  Dictionary& d = State().dictionary;
  const size_t index = S.blockIndex;
  if (d.blockCount() + 1 >= d.maxBlockCount()) return MORPH_REG_WORD_FULL;
  if (d.FreeDiskSpace() < 2 * d.trieRoom() + d.entry(index).size()) return MORPH_REG_DISK_FULL;
  std::vector<KeyedRecord> keys;
  if (!S.block.Keys(&keys)) return MORPH_REG_FAILED;
  const size_t n = keys.size();
  // Blocks are found by the first bytes of a key: keys that share them stay together.
  const size_t keyLength = d.keyLength();
  auto head = [&](size_t i) {
    std::string h = keys[i].key.substr(0, keyLength);
    h.resize(keyLength, '\0');
    return h;
  };
  size_t m = n / 2;
  while (m > 0 && m < n && head(m) == head(m - 1)) ++m;
  if (n < 2 || m == 0 || m >= n || m > n * 3 / 4) return MORPH_REG_WORD_FULL;
  EditBlock lower, upper;
  lower.Init(d.trieRoom(), d.recordRoom(), d.longestRecord(), S.codes);
  upper.Init(d.trieRoom(), d.recordRoom(), d.longestRecord(), S.codes);
  for (size_t i = 0; i < n; ++i)
    if ((i < m ? lower : upper).Insert(keys[i].key, keys[i].entries) != EditBlock::Result::Ok) return MORPH_REG_WORD_FULL;
  const std::string newKey = head(m);
  char slot[7] = {};
  std::memcpy(slot, newKey.data(), keyLength);
  const CommitResult r = d.Commit({lower.Image(index), upper.Image(index + 1)}, index + 1, slot,
                                  CodesChanged() ? S.codes : nullptr);
  ForgetBlock();
  return CommitCode(r);
}

// One try in the word's block; Full when the block must be split first.
Outcome TryRegister(const std::string& key, uint16_t code, const std::string& reading,
                    const std::vector<std::string>& candidates, uint8_t* duplicates, int16_t* result) {
  EditSession& S = Session();
  Dictionary& d = State().dictionary;
  if (!LoadBlock(d.FindBlock(reinterpret_cast<const uint8_t*>(key.data()), key.size()))) {
    *result = MORPH_REG_FAILED;
    return Outcome::Done;
  }
  EditBlock work = S.block;
  std::vector<uint8_t> entries;
  int16_t found = 0;
  if (work.Find(key, nullptr, &entries)) {
    std::vector<WordEntry> parsed;
    std::vector<std::vector<uint8_t>> raw;
    if (!ParseEntries(key, entries, &parsed) || !SplitEntries(entries, &raw)) {
      *result = MORPH_REG_FAILED;
      return Outcome::Done;
    }
    size_t same = parsed.size();
    for (size_t i = 0; i < parsed.size() && same == parsed.size(); ++i)
      if (parsed[i].registered() && parsed[i].grammar() == (code & kCodeMask) && parsed[i].reading == reading) same = i;
    if (same < parsed.size()) {
      // The word is there: only new candidates can be added to its entry.
      const std::vector<std::string>& held = parsed[same].candidates;
      std::vector<std::string> added;
      uint8_t bits = 0;
      for (size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].empty()) continue;
        if (std::find(held.begin(), held.end(), candidates[i]) != held.end()) bits = uint8_t(bits | (1u << i));
        else added.push_back(candidates[i]);
      }
      *duplicates = bits;
      if (added.empty()) {
        *result = MORPH_REG_EXISTS;
        return Outcome::Done;
      }
      if (held.size() + added.size() > 3) {
        *result = MORPH_REG_TOO_MANY_CANDIDATES;
        return Outcome::Done;
      }
      std::vector<std::string> all = held;
      all.insert(all.end(), added.begin(), added.end());
      raw[same] = BuildEntry(key, parsed[same].code, reading, all);
      found = bits ? MORPH_REG_EXISTS : 0;
    } else {
      raw.push_back(BuildEntry(key, code, reading, candidates));
    }
    std::vector<uint8_t> joined;
    for (const auto& r : raw) joined.insert(joined.end(), r.begin(), r.end());
    const size_t tail = key.size();  // at most: the record keeps part of the key
    if (EditBlock::RecordSize(0, joined.size()) > d.longestRecord()) {
      *result = MORPH_REG_WORD_FULL;
      return Outcome::Done;
    }
    if (!RecordRoom(work, EditBlock::RecordSize(tail, joined.size()))) return Outcome::Full;
    const EditBlock::Result r = work.SetEntries(key, joined);
    if (r == EditBlock::Result::Full) return Outcome::Full;
    if (r != EditBlock::Result::Ok) {
      *result = MORPH_REG_FAILED;
      return Outcome::Done;
    }
  } else {
    entries = BuildEntry(key, code, reading, candidates);
    if (EditBlock::RecordSize(0, entries.size()) > d.longestRecord()) {
      *result = MORPH_REG_WORD_FULL;
      return Outcome::Done;
    }
    if (work.freeElements() < kMinFreeElements || !RecordRoom(work, EditBlock::RecordSize(key.size(), entries.size())))
      return Outcome::Full;
    const EditBlock::Result r = work.Insert(key, entries);
    if (r == EditBlock::Result::Full) return Outcome::Full;
    if (r != EditBlock::Result::Ok) {
      *result = MORPH_REG_FAILED;
      return Outcome::Done;
    }
  }
  const int16_t written = WriteBlock(work);
  *result = written ? written : found;
  return Outcome::Done;
}

// The registered entry of a key with that code, reading and candidates in the current block:
// 0 with its index among the record's entries, -2 none, -1 failure.
int16_t LocateEntry(const std::string& key, uint16_t code, const std::string& reading,
                    const std::vector<std::string>& candidates, std::vector<WordEntry>* parsed,
                    std::vector<std::vector<uint8_t>>* raw, size_t* at) {
  Dictionary& d = State().dictionary;
  if (!LoadBlock(d.FindBlock(reinterpret_cast<const uint8_t*>(key.data()), key.size()))) return MORPH_REG_FAILED;
  std::vector<uint8_t> entries;
  if (!Session().block.Find(key, nullptr, &entries)) return MORPH_REG_EXISTS;
  if (!ParseEntries(key, entries, parsed) || !SplitEntries(entries, raw)) return MORPH_REG_FAILED;
  for (size_t i = 0; i < parsed->size(); ++i) {
    const WordEntry& e = (*parsed)[i];
    if (e.registered() && e.grammar() == (code & kCodeMask) && e.reading == reading &&
        SameCandidates(e.candidates, NonEmpty(candidates))) {
      *at = i;
      return 0;
    }
  }
  return MORPH_REG_EXISTS;
}

// Removes that entry, or gives it the candidates of `replacement`.
int16_t EditEntry(const std::string& key, uint16_t code, const std::string& reading,
                  const std::vector<std::string>& candidates, const std::vector<std::string>* replacement) {
  Dictionary& d = State().dictionary;
  std::vector<WordEntry> parsed;
  std::vector<std::vector<uint8_t>> raw;
  size_t at = 0;
  if (const int16_t r = LocateEntry(key, code, reading, candidates, &parsed, &raw, &at)) return r;
  EditBlock work = Session().block;
  if (replacement) {
    raw[at] = BuildEntry(key, uint16_t(parsed[at].code & ~kFlagZeroCost), reading, *replacement);
  } else {
    raw.erase(raw.begin() + long(at));
  }
  std::vector<uint8_t> joined;
  for (const auto& r : raw) joined.insert(joined.end(), r.begin(), r.end());
  if (joined.empty()) {
    if (!work.Remove(key)) return MORPH_REG_FAILED;
  } else {
    if (EditBlock::RecordSize(0, joined.size()) > d.longestRecord()) return MORPH_REG_WORD_FULL;
    EditBlock::Result r = work.SetEntries(key, joined);
    if (r == EditBlock::Result::Full && work.Compact()) r = work.SetEntries(key, joined);
    if (r != EditBlock::Result::Ok) return MORPH_REG_FAILED;
  }
  return WriteBlock(work);
}

}  // namespace

EditSession& Session() {
  static EditSession session;
  return session;
}

bool SessionWritable() {
  const EditSession& S = Session();
  return S.open && S.mode != MORPH_EDIT_READ && State().dictionary.open() && State().dictionary.writable();
}

void ForgetBlock() { Session().haveBlock = false; }

int16_t RegisterEntry(const std::string& key, uint16_t code, const std::string& reading,
                      const std::vector<std::string>& candidates, uint8_t* duplicates) {
  *duplicates = 0;
  if (!SessionWritable()) return MORPH_REG_FAILED;
  // A full block is split once and the word registered again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int16_t result = 0;
    if (TryRegister(key, code, reading, candidates, duplicates, &result) == Outcome::Done) return result;
    if (attempt == 1) break;
    if (const int16_t split = SplitBlock()) return split;
  }
  ForgetBlock();
  return MORPH_REG_WORD_FULL;
}

int16_t DeleteEntry(const std::string& key, uint16_t code, const std::string& reading,
                    const std::vector<std::string>& candidates) {
  if (!SessionWritable()) return MORPH_REG_FAILED;
  return EditEntry(key, code, reading, candidates, nullptr);
}

bool HasEntry(const std::string& key, uint16_t code, const std::string& reading,
              const std::vector<std::string>& candidates) {
  std::vector<WordEntry> parsed;
  std::vector<std::vector<uint8_t>> raw;
  size_t at = 0;
  return SessionWritable() && LocateEntry(key, code, reading, candidates, &parsed, &raw, &at) == 0;
}

int16_t ReplaceCandidates(const std::string& key, uint16_t code, const std::string& reading,
                          const std::vector<std::string>& oldCandidates, const std::vector<std::string>& candidates) {
  if (!SessionWritable()) return MORPH_REG_FAILED;
  return EditEntry(key, code, reading, oldCandidates, &candidates);
}

}  // namespace morphkit
