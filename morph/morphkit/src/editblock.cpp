#include "editblock.h"

#include <algorithm>
#include <cstring>

namespace morphkit {

using namespace morph::dic;

void EditBlock::Init(size_t trieRoom, size_t recordRoom, size_t longestRecord, int16_t* codes) {
  room_ = std::min(trieRoom / 4, kMaxElements);
  recordRoom_ = std::min<size_t>(recordRoom, 0x7FFF);
  longestRecord_ = longestRecord;
  codes_ = codes;
  Clear();
}

void EditBlock::Clear() {
  base_.assign(room_, 0);
  check_.assign(room_, 0);
  count_ = 2;
  records_.assign(1, 0);  // offset 0 stays unused: a leaf's base is minus its record's offset
}

bool EditBlock::Load(const std::vector<uint8_t>& bytes, size_t trieBytes) {
  Clear();
  if (trieBytes < 8 || trieBytes % 4 || trieBytes > bytes.size()) return false;
  const size_t count = Get16(bytes.data());
  const uint16_t head = Get16(bytes.data() + 2);
  const size_t used = head & 0x7FFF;
  if (count * 4 != trieBytes || count > room_ || !(head & kCheckHeader) || used > bytes.size() - trieBytes ||
      used > recordRoom_ || used < 1)
    return false;
  for (size_t t = 1; t < count; ++t) {
    base_[t] = int16_t(Get16(bytes.data() + 4 * t));
    // The editor's working marks never stay in a stored block.
    check_[t] = uint16_t(Get16(bytes.data() + 4 * t + 2) & ~(kCheckWork1 | kCheckWork2));
  }
  count_ = count;
  records_.assign(bytes.begin() + long(trieBytes), bytes.begin() + long(trieBytes + used));
  return true;
}

size_t EditBlock::Child(size_t s, uint8_t c) const {
  const int16_t code = codes_[c];
  if (s >= room_ || code <= 0 || base_[s] <= 0) return 0;
  const size_t t = size_t(base_[s]) + size_t(code);
  if (t >= room_ || t < 2 || base_[t] == 0 || Parent(t) != s) return 0;
  if ((c == kTerminator) != bool(check_[t] & kCheckTerminal)) return 0;
  return t;
}

std::vector<std::pair<uint8_t, size_t>> EditBlock::Children(size_t s) const {
  std::vector<std::pair<uint8_t, size_t>> kids;
  if (s >= room_ || base_[s] <= 0) return kids;
  if (size_t t = Child(s, kTerminator)) kids.emplace_back(kTerminator, t);
  for (int b = 0; b < 256; ++b)
    if (b != kTerminator)
      if (size_t t = Child(s, uint8_t(b))) kids.emplace_back(uint8_t(b), t);
  return kids;
}

int16_t EditBlock::CodeOf(uint8_t c) {
  if (codes_[c] > 0) return codes_[c];
  int16_t highest = 0;
  for (int b = 0; b < 256; ++b) highest = std::max(highest, codes_[b]);
  if (size_t(highest) + 1 >= room_) return 0;
  codes_[c] = int16_t(highest + 1);
  return codes_[c];
}

size_t EditBlock::FindBase(const std::vector<int16_t>& codes) const {
  for (size_t b = 1; b < room_; ++b) {
    bool fits = true;
    for (int16_t code : codes) {
      if (!Free(b + size_t(code))) {
        fits = false;
        break;
      }
    }
    if (fits) return b;
  }
  return 0;
}

bool EditBlock::Relocate(size_t p, int16_t extraCode, size_t* tracked) {
  const auto kids = Children(p);
  std::vector<int16_t> codes;
  for (const auto& [byte, t] : kids) codes.push_back(codes_[byte]);
  if (extraCode > 0) codes.push_back(extraCode);
  const size_t b = FindBase(codes);
  if (b == 0) return false;
  for (const auto& [byte, old] : kids) {
    const size_t now = b + size_t(codes_[byte]);
    const auto grandchildren = Children(old);
    base_[now] = base_[old];
    check_[now] = check_[old];
    for (const auto& g : grandchildren) check_[g.second] = uint16_t((check_[g.second] & ~kCheckParentMask) | now);
    base_[old] = 0;
    check_[old] = 0;
    if (*tracked == old) *tracked = now;
    count_ = std::max(count_, now + 1);
  }
  base_[p] = int16_t(b);
  return true;
}

size_t EditBlock::AddChild(size_t* s, uint8_t c) {
  const int16_t code = CodeOf(c);
  if (code <= 0) return 0;
  const auto kids = Children(*s);
  if (kids.empty()) {
    const size_t b = FindBase({code});
    if (b == 0) return 0;
    base_[*s] = int16_t(b);
  } else {
    const size_t t = size_t(base_[*s]) + size_t(code);
    if (!Free(t)) {
      // The state with fewer children, counting the new one, moves.
      const size_t q = t < room_ ? Parent(t) : *s;
      const bool moveOurs = t >= room_ || t < 2 || q == *s || kids.size() + 1 <= Children(q).size();
      if (moveOurs ? !Relocate(*s, code, s) : !Relocate(q, 0, s)) return 0;
    }
  }
  const size_t t = size_t(base_[*s]) + size_t(code);
  if (!Free(t)) return 0;
  count_ = std::max(count_, t + 1);
  return t;
}

size_t EditBlock::RecordSize(size_t tailSize, size_t entriesSize) {
  return tailSize + 1 + (entriesSize < 0x80 ? 1 : 2) + entriesSize;
}

size_t EditBlock::AppendRecord(std::string_view tail, const std::vector<uint8_t>& entries) {
  const size_t size = RecordSize(tail.size(), entries.size());
  const size_t offset = records_.size();
  if (entries.size() > kVarintMax || size > longestRecord_ || offset + size > recordRoom_) return 0;
  records_.insert(records_.end(), tail.begin(), tail.end());
  records_.push_back(kTerminator);
  uint8_t v[2];
  records_.insert(records_.end(), v, v + PutVarint(v, uint32_t(entries.size())));
  records_.insert(records_.end(), entries.begin(), entries.end());
  return offset;
}

bool EditBlock::ParseRecord(size_t offset, std::string* tail, std::vector<uint8_t>* entries, size_t* size) const {
  if (offset == 0 || offset >= records_.size()) return false;
  const uint8_t* p = records_.data() + offset;
  const uint8_t* end = records_.data() + records_.size();
  const uint8_t* fd = static_cast<const uint8_t*>(std::memchr(p, kTerminator, size_t(end - p)));
  if (!fd || size_t(fd - p) > kMaxWordKey) return false;
  uint32_t length = 0;
  const size_t n = GetVarint(fd + 1, end, &length);
  if (n == 0 || length > size_t(end - (fd + 1 + n))) return false;
  const size_t total = size_t(fd + 1 + n + length - p);
  if (total > longestRecord_) return false;
  if (tail) tail->assign(reinterpret_cast<const char*>(p), size_t(fd - p));
  if (entries) entries->assign(fd + 1 + n, fd + 1 + n + length);
  if (size) *size = total;
  return true;
}

void EditBlock::SetLeaf(size_t t, size_t parent, bool terminal, size_t recordOffset) {
  base_[t] = int16_t(-int(recordOffset));
  check_[t] = uint16_t(parent | (terminal ? (kCheckTerminal | kCheckKeyEnds) : 0));
  if (terminal) check_[parent] |= kCheckKeyEnds;
}

bool EditBlock::Find(std::string_view key, size_t* leaf, std::vector<uint8_t>* entries) const {
  size_t s = 1;
  for (size_t i = 0; i <= key.size(); ++i) {
    const uint8_t c = i == key.size() ? kTerminator : uint8_t(key[i]);
    if (i < key.size() && c == kTerminator) return false;
    const size_t t = Child(s, c);
    if (!t) return false;
    if (base_[t] < 0) {
      std::string tail;
      if (!ParseRecord(size_t(-base_[t]), &tail, entries, nullptr)) return false;
      const std::string_view rest = i == key.size() ? std::string_view() : key.substr(i + 1);
      if (tail != rest) return false;
      if (leaf) *leaf = t;
      return true;
    }
    if (c == kTerminator) return false;
    s = t;
  }
  return false;
}

EditBlock::Result EditBlock::Insert(std::string_view key, const std::vector<uint8_t>& entries) {
  if (key.empty() || key.size() > kMaxWordKey || key.find(char(kTerminator)) != std::string_view::npos)
    return Result::Damaged;
  size_t s = 1;
  for (size_t i = 0; i <= key.size(); ++i) {
    const uint8_t c = i == key.size() ? kTerminator : uint8_t(key[i]);
    const size_t t = Child(s, c);
    const std::string_view rest = i == key.size() ? std::string_view() : key.substr(i + 1);
    if (!t) {
      size_t state = s;
      const size_t u = AddChild(&state, c);
      if (!u) return Result::Full;
      const size_t offset = AppendRecord(rest, entries);
      if (!offset) return Result::Full;
      SetLeaf(u, state, c == kTerminator, offset);
      return Result::Ok;
    }
    if (c == kTerminator) return Result::Damaged;  // stored already
    if (base_[t] > 0) {
      s = t;
      continue;
    }
    // A leaf whose tail holds the rest of another key: the common bytes become states and the
    // two keys end in two leaves.
    std::string oldTail;
    std::vector<uint8_t> oldEntries;
    if (!ParseRecord(size_t(-base_[t]), &oldTail, &oldEntries, nullptr)) return Result::Damaged;
    if (oldTail == rest) return Result::Damaged;
    size_t m = 0;
    while (m < oldTail.size() && m < rest.size() && oldTail[m] == rest[m]) ++m;
    size_t cur = t;
    base_[cur] = 1;  // a state without children yet
    for (size_t j = 0; j < m; ++j) {
      size_t state = cur;
      const size_t u = AddChild(&state, uint8_t(oldTail[j]));
      if (!u) return Result::Full;
      base_[u] = 1;
      check_[u] = uint16_t(state);
      cur = u;
    }
    const bool oldEnds = m == oldTail.size(), newEnds = m == rest.size();
    const uint8_t x = oldEnds ? kTerminator : uint8_t(oldTail[m]);
    const uint8_t y = newEnds ? kTerminator : uint8_t(rest[m]);
    size_t state = cur;
    const size_t u1 = AddChild(&state, x);
    if (!u1) return Result::Full;
    const size_t off1 = AppendRecord(oldEnds ? std::string_view() : std::string_view(oldTail).substr(m + 1), oldEntries);
    if (!off1) return Result::Full;
    SetLeaf(u1, state, oldEnds, off1);
    const size_t u2 = AddChild(&state, y);
    if (!u2) return Result::Full;
    const size_t off2 = AppendRecord(newEnds ? std::string_view() : rest.substr(m + 1), entries);
    if (!off2) return Result::Full;
    SetLeaf(u2, state, newEnds, off2);
    return Result::Ok;
  }
  return Result::Damaged;
}

EditBlock::Result EditBlock::SetEntries(std::string_view key, const std::vector<uint8_t>& entries) {
  size_t leaf;
  if (!Find(key, &leaf, nullptr)) return Result::Damaged;
  std::string tail;
  if (!ParseRecord(size_t(-base_[leaf]), &tail, nullptr, nullptr)) return Result::Damaged;
  const size_t offset = AppendRecord(tail, entries);
  if (!offset) return Result::Full;
  base_[leaf] = int16_t(-int(offset));
  return Result::Ok;
}

bool EditBlock::Remove(std::string_view key) {
  if (!Find(key, nullptr, nullptr)) return false;
  std::vector<size_t> path{1};
  size_t s = 1;
  for (size_t i = 0; i <= key.size(); ++i) {
    const uint8_t c = i == key.size() ? kTerminator : uint8_t(key[i]);
    const size_t t = Child(s, c);
    if (!t) return false;
    path.push_back(t);
    if (base_[t] < 0) break;
    if (c == kTerminator) return false;
    s = t;
  }
  const size_t leaf = path.back();
  if (base_[leaf] >= 0) return false;
  const bool terminal = check_[leaf] & kCheckTerminal;
  base_[leaf] = 0;
  check_[leaf] = 0;
  path.pop_back();
  if (terminal) check_[path.back()] &= uint16_t(~kCheckKeyEnds);
  // States that served only this key go with it, up to the first one with other children.
  while (path.size() > 1 && Children(path.back()).empty()) {
    const size_t t = path.back();
    path.pop_back();
    base_[t] = 0;
    check_[t] = 0;
  }
  while (count_ > 2 && base_[count_ - 1] == 0 && check_[count_ - 1] == 0) --count_;
  return true;
}

bool EditBlock::Compact() {
  struct Leaf {
    size_t element, offset;
  };
  std::vector<Leaf> leaves;
  for (size_t t = 2; t < count_; ++t)
    if (base_[t] < 0) leaves.push_back({t, size_t(-base_[t])});
  std::sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) { return a.offset < b.offset; });
  std::vector<uint8_t> packed(1, 0);
  for (const Leaf& l : leaves) {
    size_t size;
    if (!ParseRecord(l.offset, nullptr, nullptr, &size)) return false;
    base_[l.element] = int16_t(-int(packed.size()));
    packed.insert(packed.end(), records_.begin() + long(l.offset), records_.begin() + long(l.offset + size));
  }
  records_ = std::move(packed);
  return true;
}

bool EditBlock::CollectKeys(size_t s, std::string& prefix, size_t depth, std::vector<KeyedRecord>* out) const {
  if (depth > kMaxWordKey) return false;
  for (const auto& [byte, t] : Children(s)) {
    if (base_[t] < 0) {
      KeyedRecord r;
      std::string tail;
      if (!ParseRecord(size_t(-base_[t]), &tail, &r.entries, nullptr)) return false;
      r.key = prefix;
      if (byte != kTerminator) r.key += char(byte);
      r.key += tail;
      if (r.key.empty() || r.key.size() > kMaxWordKey) return false;
      out->push_back(std::move(r));
    } else if (byte != kTerminator) {
      prefix.push_back(char(byte));
      const bool ok = CollectKeys(t, prefix, depth + 1, out);
      prefix.pop_back();
      if (!ok) return false;
    }
  }
  return true;
}

bool EditBlock::Keys(std::vector<KeyedRecord>* out) const {
  out->clear();
  std::string prefix;
  return CollectKeys(1, prefix, 0, out);
}

BlockImage EditBlock::Image(size_t index) const {
  BlockImage im;
  im.index = index;
  im.trieBytes = uint16_t(count_ * 4);
  im.bytes.resize(count_ * 4 + records_.size());
  Put16(im.bytes.data(), uint16_t(count_));
  Put16(im.bytes.data() + 2, uint16_t(kCheckHeader | records_.size()));
  for (size_t t = 1; t < count_; ++t) {
    Put16(im.bytes.data() + 4 * t, uint16_t(base_[t]));
    Put16(im.bytes.data() + 4 * t + 2, check_[t]);
  }
  std::memcpy(im.bytes.data() + count_ * 4, records_.data(), records_.size());
  return im;
}

}  // namespace morphkit
