// The engine's commands over one context: Open, the text pass, the tag pre-scan and collection,
// the emission of tags and properties, Close.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "context.h"
#include "tables.h"
#include "vessel/subengine.h"
#include "vessel/vessel.h"

namespace tagseek {

namespace {

// Buffers are sized from the stream's size; a hint beyond this is capped (larger pages come in
// several blocks).
constexpr size_t kMaxHint = 4u << 20;
// Distinct tag names the pre-scan keeps; names beyond it are never balanced.
constexpr size_t kMaxBalance = 4096;
// At this depth a further balanced start tag opens no frame and goes into no list, though its
// bytes still reach the frames already open.
constexpr size_t kMaxNesting = 255;
// Markup subtracts this from the capacity, which OpenContext sets to at least 514, so the limit
// cannot wrap below zero.
constexpr size_t kEntryRoom = 16;  // entry header and terminators around the body text

bool SpaceByte(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f'; }
bool Space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
char UpperByte(uint8_t b) { return char(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b); }

using vessel::VareRefuse;

std::string Narrow(std::u16string_view name) {
  std::string out;
  for (char16_t c : name) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

// ---- Text buffers

void AddEntry(std::u16string& buffer, std::u16string_view name, const std::u16string* value) {
  // Unit 0 of a buffer counts its entries. An entry is name, 0, 0, number of values, then the
  // value and its 0: name "<P>" with value "AB" is stored as "<P>" 0 0 1 "AB" 0.
  if (buffer.empty()) buffer.push_back(0);
  // The count is a single 16-bit unit, so once it is full further entries are dropped; adding one
  // more would wrap it to 0 and hide the whole buffer.
  if (buffer[0] == 0xFFFF) return;
  buffer.append(name).push_back(0);
  buffer.push_back(0);
  buffer.push_back(value ? 1 : 0);
  if (value) buffer.append(*value).push_back(0);
  buffer[0] = char16_t(buffer[0] + 1);
}

// ---- Balance table

BalanceRecord* FindBalance(Context* c, const std::string& name) {
  // The map holds indexes and not pointers because Insert may move the records. A returned pointer
  // is good only until the next Insert into the table.
  auto it = c->balanceIndex.find(name);
  return it == c->balanceIndex.end() ? nullptr : static_cast<BalanceRecord*>(c->balance.At(it->second));
}

// False means only that the table could not grow. A name left out on purpose, such as the empty
// one from "</>", counts as success.
bool RecordTag(Context* c, const std::string& name, bool end) {
  if (name.empty()) return true;
  if (BalanceRecord* r = FindBalance(c, name)) {
    ++(end ? r->close : r->open);
    // Recomputed at each tag, so the flag is final only after the whole stream: "<B><B></B>"
    // leaves 2 against 1, and one more "</B>" makes it balanced.
    r->balanced = r->open == r->close;
    return true;
  }
  // An end tag does not create a record, so "</B><B></B>" counts one start and one end and is
  // balanced.
  if (end || c->balance.count() >= kMaxBalance) return true;
  BalanceRecord r{};
  r.open = 1;
  std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name - 1));
  if (!c->balance.Insert(c->balance.count(), &r, 1)) return false;
  // Indexed only after the insert has succeeded, so the map does not point past the end of the
  // table.
  c->balanceIndex[name] = c->balance.count() - 1;
  return true;
}

bool Balanced(Context* c, const std::string& name) {
  BalanceRecord* r = FindBalance(c, name);
  return r && r->balanced;
}

// Reads the whole stream for tag names and counts starts and ends, then rewinds.
int32_t Prescan(Context* c, VareStatus* status) {
  // Scanner state lives outside the read loop, so a tag or escape split between two chunks is
  // still recognised.
  enum { kOut, kLt, kName, kRest } state = kOut;
  bool jis = false, end = false;
  std::string esc, name;
  uint8_t chunk[kWindow];
  for (;;) {
    uint32_t got = 0;
    int32_t r = VesselRead(c->stream, 0x3000, chunk, sizeof chunk, 0, &got);
    if (r < 0) return VareRefuse(status, r, -1, VARE_CLASS_VESSEL);
    if (r == 0) break;
    for (int32_t i = 0; i < r; ++i) {
      uint8_t b = chunk[i];
      if (!esc.empty() || b == 0x1B) {
        esc.push_back(char(b));
        int e = JisEscape(reinterpret_cast<const uint8_t*>(esc.data()), esc.size(), false);
        if (e == kEscapeMore) continue;
        // A positive answer turns double-byte mode on, a negative one turns it off, and 0 leaves
        // the mode as it was.
        if (e) jis = e > 0;
        esc.clear();
        continue;
      }
      // In double-byte mode a byte equal to "<" or ">" is half of a character and must not count
      // as markup.
      if (jis) continue;
      switch (state) {
        case kOut:
          if (b == '<') state = kLt, end = false, name.clear();
          break;
        case kLt:
          if (SpaceByte(b) || b == '>')
            state = kOut;
          else if (b == '/')
            end = true, state = kName;
          else
            name.push_back(UpperByte(b)), state = kName;
          break;
        case kName:
          if (SpaceByte(b) || b == '>') {
            // "<BR/>" arrives here as "BR/" and is counted as a start of "BR".
            if (name.size() > 1 && name.back() == '/') name.pop_back();
            if (!RecordTag(c, name, end)) return VareRefuse(status, VARE_E_MEMORY, -3, VARE_CLASS_ENGINE);
            state = b == '>' ? kOut : kRest;
          } else if (name.size() >= 62) {
            state = kRest;  // too long a name: no tag
          } else {
            name.push_back(UpperByte(b));
          }
          break;
        case kRest:
          if (b == '>') state = kOut;
          break;
      }
    }
  }
  // The text pass reads from the current stream position, so without this rewind it would find the
  // stream already at its end.
  int32_t r = VesselSeek(c->stream, VESSEL_SEEK_SET, 0, nullptr);
  if (r < 0) return VareRefuse(status, r, -1, VARE_CLASS_VESSEL);
  return 0;
}

// ---- Collection pass

void StopCollecting(Context* c) {
  // This flag is not reset. The frames vanish here, so code holding an index or reference into
  // them must test the flag before going on. Items already in the two lists stay and are still
  // emitted.
  c->collectFailed = true;
  c->collect.frames.clear();
  c->collect.tag.clear();
}

// Each item is closed with a zero byte, which Emit uses to split the list again. Collect drops
// zero bytes from the input, so an item cannot contain one.
void AddItem(Context* c, GrowArray& list, const std::string& item) {
  if (c->collectFailed) return;
  if (!list.Insert(list.count(), item.data(), item.size()) || !list.Insert(list.count(), "", 1)) StopCollecting(c);
}

// Each open frame keeps its own copy of the text, so 10 bytes inside three nested elements cost
// 30. The limit bounds this growth: with a capacity of 4096 collecting stops above 1114112 bytes.
void PutFrames(Context* c, std::string_view bytes) {
  auto& k = c->collect;
  for (Frame& f : k.frames) f.bytes.append(bytes);
  k.frameBytes += bytes.size() * k.frames.size();
  if (k.frameBytes > 16 * c->capacity + (1u << 20)) StopCollecting(c);
}

void CloseFrame(Context* c, size_t index) {
  auto& k = c->collect;
  AddItem(c, c->contentList, k.frames[index].bytes);
  // A failed AddItem has emptied the frame vector, and the index would no longer exist.
  if (c->collectFailed) return;
  k.frameBytes -= std::min(k.frameBytes, k.frames[index].bytes.size());
  k.frames.erase(k.frames.begin() + long(index));
}

// Handles one complete tag. Its bytes go to the open frames before it is interpreted, so an
// element's text includes its own end tag, which EmitItem cuts off later.
void TagDone(Context* c) {
  auto& k = c->collect;
  std::string tag = std::move(k.tag);
  k.tag.clear();
  k.state = Context::Collector::State::kOut;
  PutFrames(c, tag);
  if (c->collectFailed) return;
  if (tag.starts_with("<!")) {
    AddItem(c, c->contentList, tag);
    return;
  }
  // For an end tag the "<" is cut off, so the slash takes its place and the name comes out without
  // it, ready to compare with the frame names.
  bool end = tag.size() > 1 && tag[1] == '/';
  std::u16string wide(tag.begin(), tag.end());  // only ASCII matters for the name
  std::string name = Narrow(TagName(end ? std::u16string_view(wide).substr(1) : std::u16string_view(wide)));
  if (!k.frames.empty() && k.frames.back().xmp) {
    // Nothing inside XMP is an element; only its own nesting counts.
    if (name != "XMP") return;
    Frame& f = k.frames.back();
    if (!end)
      ++f.depth;
    else if (--f.depth == 0)
      CloseFrame(c, k.frames.size() - 1);
    return;
  }
  if (end) {
    bool closed = false;
    // Runs from the innermost frame outwards, so erasing one does not shift those still to be
    // visited. In "<DIV>a<DIV>b</DIV></DIV>" the first end tag takes the inner depth from 1 to 0
    // and the outer from 2 to 1; the second closes the outer.
    for (size_t i = k.frames.size(); i-- > 0 && !c->collectFailed;) {
      if (k.frames[i].name != name) continue;
      if (--k.frames[i].depth == 0) {
        CloseFrame(c, i);
        closed = true;
      }
    }
    if (!closed) AddItem(c, c->plainList, tag);
    return;
  }
  // Same-named outer frames must count this start, or its end tag would close them too early.
  for (Frame& f : k.frames)
    if (f.name == name) ++f.depth;
  // The pre-scan's totals decide here: a name with as many ends as starts is collected with its
  // content, while one like "<BR>" that has no end is stored as a bare tag.
  if (Balanced(c, name)) {
    if (k.frames.size() < kMaxNesting) {
      Frame f;
      f.name = name;
      f.xmp = name == "XMP";
      // The frame begins with its start tag because EmitItem reads the attributes from there.
      f.bytes = tag;
      k.frameBytes += tag.size();
      k.frames.push_back(std::move(f));
    }
    return;
  }
  AddItem(c, c->plainList, tag);
}

// Takes the raw bytes in whatever pieces ReadWindow delivers. All state is kept in the context, so
// a tag, comment or escape may span calls.
void Collect(Context* c, const uint8_t* bytes, size_t n) {
  using State = Context::Collector::State;
  auto& k = c->collect;
  // Routes by state: text goes to all open frames, while bytes of a tag or comment gather in the
  // tag until it is complete. Set the state before calling it.
  auto put = [&](std::string_view s) {
    if (k.state == State::kOut) {
      PutFrames(c, s);
    } else {
      k.tag.append(s);
      if (k.tag.size() > c->capacity) StopCollecting(c);
    }
  };
  for (size_t i = 0; i < n && !c->collectFailed; ++i) {
    uint8_t b = bytes[i];
    if (b == 0) continue;
    if (!k.esc.empty() || b == 0x1B) {
      k.esc.push_back(char(b));
      int e = JisEscape(reinterpret_cast<const uint8_t*>(k.esc.data()), k.esc.size(), false);
      if (e == kEscapeMore) continue;
      if (e) k.jis = e > 0;
      std::string esc = std::move(k.esc);
      k.esc.clear();
      // The escape is stored along with the content, so an item carries the same mode switches as
      // the stream.
      put(esc);
      continue;
    }
    if (k.jis) {
      put(std::string_view(reinterpret_cast<const char*>(&b), 1));
      continue;
    }
    switch (k.state) {
      case State::kOut:
        if (b == '<') {
          k.state = State::kTag;
          k.tag.assign(1, '<');
          k.quote = false;
        } else {
          put(std::string_view(reinterpret_cast<const char*>(&b), 1));
        }
        break;
      case State::kTag:
        if (k.tag.size() == 1 && SpaceByte(b)) {  // "< " is text
          k.state = State::kOut;
          std::string text{'<', char(b)};
          k.tag.clear();
          put(text);
          break;
        }
        put(std::string_view(reinterpret_cast<const char*>(&b), 1));
        // Stopping clears the tag, so the tests below would look at an empty one.
        if (c->collectFailed) break;
        if (k.tag == "<!--") {
          k.state = State::kComment;
          // The two dashes of the opening do not count towards the end, so "<!-->" leaves the
          // comment open.
          k.dashes = 0;
        } else if (b == '"') {
          // A ">" between double quotes does not end the tag, so <A TITLE="a>b"> is kept whole.
          // Single quotes are not tracked.
          k.quote = !k.quote;
        } else if (b == '>' && !k.quote) {
          TagDone(c);
        }
        break;
      case State::kComment:
        put(std::string_view(reinterpret_cast<const char*>(&b), 1));
        if (b == '-') {
          ++k.dashes;
        } else if (b == '>' && k.dashes >= 2) {
          std::string comment = std::move(k.tag);
          k.tag.clear();
          k.state = State::kOut;
          AddItem(c, c->contentList, comment);
          PutFrames(c, comment);
        } else {
          k.dashes = 0;
        }
        break;
    }
  }
}

void FinishCollecting(Context* c) {
  // Elements still open at the end of the stream are stored with the text they have, outermost
  // first. Each close shortens the vector, so index 0 is the next one.
  auto& k = c->collect;
  while (!k.frames.empty() && !c->collectFailed) CloseFrame(c, 0);
  k.frames.clear();
}

// Collection depends on the pre-scan's counts, so nothing is collected until that has run.
bool Collecting(const Context* c) { return c->prescanned && !c->collectFailed; }

// ---- Text pass

int32_t ReadWindow(Context* c, VareStatus* status) {
  // Unread bytes move to the front so that a character split between reads becomes whole. NextChar
  // calls this with at most 4 bytes left, so there is room for at least 4092 more; a zero-length
  // read could be mistaken for the end.
  size_t tail = c->windowLength - c->windowPos;
  std::memmove(c->window, c->window + c->windowPos, tail);
  c->windowLength = tail;
  c->windowPos = 0;
  uint32_t got = 0;
  int32_t r = VesselRead(c->stream, 0x3000, c->window + tail, uint32_t(kWindow - tail), 0, &got);
  if (r < 0) return VareRefuse(status, r, -1, VARE_CLASS_VESSEL);
  if (r == 0) {
    c->atEnd = true;
    return 0;
  }
  // Only the new bytes are passed on; the tail was collected when it was first read.
  if (Collecting(c)) Collect(c, c->window + tail, size_t(r));
  c->windowLength += size_t(r);
  return 0;
}

// 1 and a character, 0 at the end of the stream, negative on failure.
int32_t NextChar(Context* c, char16_t* ch, VareStatus* status) {
  for (;;) {
    // Characters handed back by Markup come before anything from the window, which keeps the text
    // in order.
    if (c->pendingPos < c->pending.size()) {
      *ch = c->pending[c->pendingPos++];
      return 1;
    }
    c->pending.clear();
    c->pendingPos = 0;
    size_t avail = c->windowLength - c->windowPos;
    // Five bytes ahead cover every escape and double-byte character.
    if (avail >= 5 || (c->atEnd && avail > 0)) {
      size_t used = c->bytes.Step(c->window + c->windowPos, avail, c->atEnd, ch);
      // At least one byte is consumed each time, or the loop would stall on input the scanner does
      // not accept.
      c->windowPos += used ? used : 1;
      // A zero character means the step yielded nothing for the text, so the next one is tried.
      if (*ch) return 1;
      continue;
    }
    if (c->atEnd) return 0;
    if (int32_t r = ReadWindow(c, status); r < 0) return r;
  }
}

void PushBack(Context* c, std::u16string_view chars) {
  // The unread rest stays behind the returned characters: with "abc" read up to "b", pushing "X"
  // leaves "Xbc".
  c->pending = std::u16string(chars) + c->pending.substr(c->pendingPos);
  c->pendingPos = 0;
}

// kGo asks for the next character, kEnd reports a finished block tag, and kFull says the buffer
// limit is reached and the unstored characters have been pushed back.
enum class Feed { kGo, kEnd, kFull };

Feed Markup(Context* c, char16_t ch) {
  using M = Context::Markup;
  size_t limit = c->capacity - kEntryRoom;
  switch (c->markup) {
    case M::kComment:
      if (ch == u'-')
        ++c->dashes;
      else if (ch == u'>' && c->dashes >= 2)
        c->markup = M::kText;
      else
        c->dashes = 0;
      return Feed::kGo;
    case M::kSkip:
      // Each "<" starts a new candidate name, so other tags inside a script or style are passed
      // over until "/SCRIPT" or "/STYLE" matches.
      if (ch == u'<') {
        c->skipInName = true;
        c->skipName.clear();
      } else if (c->skipInName) {
        if (Space(ch) || ch == u'>') {
          c->skipInName = false;
          if (c->skipName == c->skipUntil) c->markup = ch == u'>' ? M::kText : M::kDropTag;
        } else if (c->skipName.size() < 16) {
          c->skipName.push_back(ch >= u'a' && ch <= u'z' ? char16_t(ch - u'a' + u'A') : ch);
        }
      }
      return Feed::kGo;
    case M::kDropTag:
      if (ch == u'>') c->markup = M::kText;
      return Feed::kGo;
    case M::kText:
      if (c->raw.size() >= limit) {
        PushBack(c, std::u16string_view(&ch, 1));
        return Feed::kFull;
      }
      if (ch == u'<') {
        c->tagStart = c->raw.size();
        c->markup = M::kTag;
      }
      c->raw.push_back(ch);
      return Feed::kGo;
    case M::kTag:
      break;
  }
  if (c->raw.size() - c->tagStart == 1 && Space(ch)) {  // "< " is text
    c->markup = M::kText;
    // The state is already kText, so this recursion goes one level deep.
    return Markup(c, ch);
  }
  if (c->raw.size() >= limit) {
    // The block is cut before the "<". In the next block the tag starts at index 0, so if it still
    // does not fit it is dropped below and the pass keeps moving forward.
    if (c->tagStart > 0) {
      // The open tag goes to the next block whole.
      std::u16string again = c->raw.substr(c->tagStart);
      again.push_back(ch);
      c->raw.resize(c->tagStart);
      c->markup = M::kText;
      PushBack(c, again);
      return Feed::kFull;
    }
    // One tag longer than the whole buffer: dropped.
    c->raw.clear();
    c->markup = ch == u'>' ? M::kText : M::kDropTag;
    return Feed::kGo;
  }
  c->raw.push_back(ch);
  if (c->raw.size() - c->tagStart == 4 && c->raw.compare(c->tagStart, 4, u"<!--") == 0) {
    c->raw.resize(c->tagStart);
    c->markup = M::kComment;
    c->dashes = 0;
    return Feed::kGo;
  }
  if (ch != u'>') return Feed::kGo;
  std::u16string_view tag = std::u16string_view(c->raw).substr(c->tagStart);
  std::u16string name = TagName(tag);
  c->markup = M::kText;
  if (name == u"SCRIPT" || name == u"STYLE") {
    // Tested before the resize, because the view points into the characters about to be removed.
    // "<SCRIPT/>" has no content to skip.
    bool empty = tag.size() >= 3 && tag[tag.size() - 2] == u'/';
    c->raw.resize(c->tagStart);
    if (!empty) {
      c->markup = M::kSkip;
      c->skipUntil = u"/" + name;
      c->skipInName = false;
    }
    return Feed::kGo;
  }
  // A block tag stays in the raw text, so ConvertMarkup sees it as the last thing in the block.
  return BlockKind(name) >= 0 ? Feed::kEnd : Feed::kGo;
}

// One body block: 0 at a block boundary, 1 cut (buffer full), 3 at the end of the stream.
int32_t TextPass(Context* c, VareStatus* status) {
  c->raw.clear();
  // Stands unless a block tag or a full buffer ends the loop first.
  int32_t result = 3;
  for (;;) {
    char16_t ch = 0;
    int32_t r = NextChar(c, &ch, status);
    if (r < 0) return r;
    if (r == 0) break;
    Feed f = Markup(c, ch);
    if (f == Feed::kEnd) {
      result = 0;
      break;
    }
    if (f == Feed::kFull) {
      result = 1;
      break;
    }
  }
  std::u16string text;
  // The XMP state is kept in the context and so carries over from one block to the next.
  ConvertMarkup(c->raw, text, &c->xmp);
  c->raw.clear();
  // A block without text adds no entry but is still reported, so a caller must expect an entry
  // count of 0.
  if (!text.empty()) AddEntry(c->body, kVareBodyText, &text);
  return result;
}

// ---- Emission pass

std::u16string StripCr(std::u16string_view s) {
  std::u16string out;
  for (char16_t ch : s)
    if (ch != u'\r') out.push_back(ch);
  return out;
}

std::u16string Unquote(const std::u16string& v) {
  if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"') return v.substr(1, v.size() - 2);
  return v;
}

bool SameWord(std::u16string_view value, std::u16string_view word) {
  // Only the value is folded to lower case, so the word must be passed in lower case: "Keywords",
  // with or without its quotes, matches u"keywords".
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') value = value.substr(1, value.size() - 2);
  if (value.size() != word.size()) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    char16_t a = value[i] >= u'A' && value[i] <= u'Z' ? char16_t(value[i] - u'A' + u'a') : value[i];
    if (a != word[i]) return false;
  }
  return true;
}

// The value keeps its double quotes. Thus ALT="" has a value of two quotes, while ALT= followed by
// ">" has none.
struct Attribute {
  std::u16string name, value;
  bool hasValue = false;
};

// Turns one stored item into entries. A plain tag gives its name entry first and then its
// attributes; a content element gives the attributes first and then the name entry with its text.
void EmitItem(Context* c, std::string_view item, bool content) {
  std::u16string w = Widen(item);
  std::u16string& out = c->tags;
  // "<!DOCTYPE HTML>" becomes the entry "<!>" with the value "DOCTYPE HTML"; a comment keeps its
  // dashes.
  if (w.starts_with(u"<!")) {
    std::u16string_view v = std::u16string_view(w).substr(2);
    if (!v.empty() && v.back() == u'>') v.remove_suffix(1);
    std::u16string value = StripCr(v);
    AddEntry(out, u"<!>", &value);
    return;
  }
  size_t n = w.size(), i = 1;
  std::u16string name = TagName(w);
  while (i < n && !Space(w[i]) && w[i] != u'>') ++i;
  std::vector<Attribute> attributes;
  for (;;) {
    while (i < n && (Space(w[i]) || w[i] == u'/')) ++i;
    // Leaves the index on the ">" of the start tag; the element's body is taken from just after
    // it.
    if (i >= n || w[i] == u'>') break;
    Attribute a;
    while (i < n && !Space(w[i]) && w[i] != u'=' && w[i] != u'>')
      a.name.push_back(w[i] >= u'a' && w[i] <= u'z' ? char16_t(w[i] - u'a' + u'A') : w[i]), ++i;
    while (i < n && Space(w[i])) ++i;
    if (i < n && w[i] == u'=') {
      ++i;
      while (i < n && Space(w[i])) ++i;
      size_t start = i;
      if (i < n && w[i] == u'"') {
        // Without a closing quote the value takes the rest of the item.
        size_t close = w.find(u'"', i + 1);
        i = close == std::u16string::npos ? n : close + 1;
      } else {
        while (i < n && !Space(w[i]) && w[i] != u'>') ++i;
      }
      a.value = w.substr(start, i - start);
      a.hasValue = !a.value.empty();
    }
    if (a.name.empty() && !a.hasValue) {
      ++i;
      continue;
    }
    attributes.push_back(std::move(a));
  }
  // XMP text is literal, so it loses only its carriage returns and does not go through
  // ConvertMarkup.
  bool raw = name == u"XMP";
  auto convert = [&](std::u16string_view v) {
    if (raw) return StripCr(v);
    std::u16string text;
    int xmp = 0;
    ConvertMarkup(v, text, &xmp);
    return text;
  };
  std::u16string tagEntry = u"<" + name + u">";
  if (!content) AddEntry(out, tagEntry, nullptr);
  // In META, NAME="keywords" or NAME="author" makes the next CONTENT a document property.
  const char16_t* property = nullptr;
  bool meta = name == u"META";
  for (const Attribute& a : attributes) {
    std::u16string value = a.hasValue ? convert(a.value) : std::u16string();
    AddEntry(out, u"<" + name + u" " + a.name + u"=>", a.hasValue ? &value : nullptr);
    if (!meta) continue;
    if (a.name == u"NAME") {
      // Any other NAME clears a pending property, so the CONTENT after it is not taken for
      // keywords or author.
      property = SameWord(value, u"keywords") ? u"＠キーワード" : SameWord(value, u"author") ? u"＠作成者" : nullptr;
    } else if (a.name == u"CONTENT" && property) {
      std::u16string plain = Unquote(value);
      AddEntry(out, property, &plain);
      property = nullptr;
    }
  }
  if (!content) return;
  std::u16string_view body = i < n ? std::u16string_view(w).substr(i + 1) : std::u16string_view();
  // The element's own end tag is not part of its text.
  if (size_t last = body.rfind(u"</"); last != std::u16string_view::npos && TagName(body.substr(last)) == u"/" + name)
    body = body.substr(0, last);
  std::u16string value = convert(body);
  AddEntry(out, tagEntry, &value);
  if (name == u"TITLE") AddEntry(out, u"＠見出し", &value);
}

// The next stored item into the tag buffer; false when both lists are done.
bool Emit(Context* c) {
  // Bare tags come first, then elements with content, one item per call. The lists no longer grow
  // at this point, so pointers into them hold.
  while (c->emitList < 2) {
    GrowArray& list = c->emitList == 0 ? c->plainList : c->contentList;
    if (c->emitOffset >= list.count()) {
      ++c->emitList;
      c->emitOffset = 0;
      continue;
    }
    const char* base = list.bytes() + c->emitOffset;
    size_t left = list.count() - c->emitOffset;
    const char* nul = static_cast<const char*>(std::memchr(base, 0, left));
    size_t length = nul ? size_t(nul - base) : left;
    c->emitOffset += length + 1;
    if (length == 0) continue;
    EmitItem(c, std::string_view(base, length), c->emitList == 1);
    return true;
  }
  return false;
}

}  // namespace

// ---- Growable array

bool GrowArray::Create(size_t elementSize, long step, long count) {
  if (elementSize < 1 || elementSize > 2048 || step <= 0 || count < 0) return false;
  size_ = elementSize;
  step_ = size_t(step);
  capacity_ = std::max(step_, size_t(count));
  threshold_ = 2 * capacity_;
  count_ = size_t(count);
  data_.assign(capacity_ * size_, 0);
  return true;
}

bool GrowArray::Insert(size_t position, const void* elements, size_t n) {
  if (position > count_ || n > (SIZE_MAX / 2) / size_ - count_) return false;
  size_t wanted = count_ + n;
  if (wanted > capacity_) {
    // With a step of 2048 the capacity starts at 2048 and the threshold at 4096. Needing 2049
    // elements grows to 4096; a jump to 10000 passes the threshold and gives 2048 * 5 = 10240.
    size_t next = wanted < threshold_ ? threshold_ : step_ * (wanted / step_ + 1);
    try {
      // Capacity and threshold change only after this succeeds, so a failed insert leaves the
      // array as it was.
      data_.resize(next * size_);
    } catch (const std::exception&) {
      return false;
    }
    capacity_ = next;
    threshold_ = 2 * next;
  }
  // Taken after the resize, which may move the data. For the same reason the source elements must
  // not lie inside this array.
  char* at = data_.data() + position * size_;
  std::memmove(at + n * size_, at, (count_ - position) * size_);
  std::memcpy(at, elements, n * size_);
  count_ = wanted;
  return true;
}

// ---- Context

int32_t OpenContext(VesselHandle stream, uint32_t mode, Context** out, VareStatus* status) {
  *out = nullptr;
  void* key = nullptr;
  if (VesselCreateValue(1, VESSEL_VII, 0, &key) < 0) return VareRefuse(status, VARE_E_MEMORY, -3, VARE_CLASS_ENGINE);
  *static_cast<uint32_t*>(key) = VESSEL_KEY_SIZE;
  void* info = nullptr;
  uint32_t count = 0;
  int32_t r = VesselGetProperty(stream, 0, key, &info, &count);
  VesselFreeValue(key);
  // Starts as missing, so a property query that fails is refused in the same way as a stream
  // reported absent.
  uint32_t absent = 1;
  uint64_t size = 0;
  if (r >= 0 && info) {
    std::memcpy(&absent, static_cast<char*>(info) + 12, 4);
    std::memcpy(&size, static_cast<char*>(info) + 16, 8);
  }
  VesselFreeValue(info);
  if (absent) return VareRefuse(status, VARE_E_DAMAGED, -4, VARE_CLASS_ENGINE);

  // Read through vessel's conversion to Shift-JIS; without it the stream is read as stored.
  void* conversion = nullptr;
  void* client = nullptr;
  if (VesselCreateConversion("Auto", 0x130008, 0, &conversion) >= 0 &&
      VesselCreateClient(0x110002, "TagseekV1.0", &client) >= 0 &&
      VesselAttachConversion(stream, 0, conversion, client, nullptr, 0) >= 0) {
    void* element = nullptr;
    if (VesselCreateValue(1, VESSEL_VII, 0, &element) >= 0) {
      *static_cast<uint32_t*>(element) = VESSEL_KEY_ELEMENT;
      void* answer = nullptr;
      if (VesselQueryInfo(stream, 0, element, &answer, 0) >= 0 && answer) {
        uint32_t tooLarge = 0, low = 0;
        std::memcpy(&tooLarge, static_cast<char*>(answer) + 84, 4);
        std::memcpy(&low, static_cast<char*>(answer) + 88, 4);
        // The converted size replaces the stored one, because the buffers have to fit what will
        // actually be read.
        if (!tooLarge) size = low;
      }
      VesselFreeValue(answer);
      VesselFreeValue(element);
    }
  }
  VesselFreeValue(conversion);
  VesselFreeValue(client);

  try {
    // The unique_ptr frees the context on every early exit; the caller owns it only after the
    // release, and ends it with CloseContext.
    auto c = std::make_unique<Context>();
    c->stream = stream;
    c->mode = mode;
    c->hint = size_t(std::min<uint64_t>(size, kMaxHint));
    // A size of 1000 gives 2512 characters, a size at the cap gives 8389120, and an unknown or
    // empty size falls back to 4096.
    c->capacity = c->hint ? 2 * c->hint + 512 : 4096;
    c->body.reserve(c->capacity);
    if (!c->balance.Create(sizeof(BalanceRecord), 64, 0) || !c->plainList.Create(1, 2048, 0) ||
        !c->contentList.Create(1, 2048, 0))
      return VareRefuse(status, VARE_E_MEMORY, -3, VARE_CLASS_ENGINE);
    *out = c.release();
    return 0;
  } catch (const std::bad_alloc&) {
    return VareRefuse(status, VARE_E_MEMORY, -3, VARE_CLASS_ENGINE);
  }
}

void CloseContext(Context* c) { delete c; }

int32_t NextBlock(Context* c, VareStatus* status, uint32_t* position) {
  // Both buffers restart with an entry count of 0, so pointers into the previous block end with
  // this call.
  c->body.assign(1, 0);
  c->tags.assign(1, 0);
  *position = 0;
  bool tags = c->mode & VARE_MODE_TAGS;
  // The counts must be complete before the first byte of text is read, since collection runs along
  // with the text pass.
  if (tags && !c->prescanned) {
    c->prescanned = true;
    if (c->started) {
      c->collectFailed = true;  // tags asked for only after the text was read
    } else if (int32_t r = Prescan(c, status); r < 0) {
      return r;
    }
  }
  c->started = true;
  // The text pass runs even when only tags are wanted, because its reads are what feed the
  // collection.
  if (c->phase == kPhaseBody && (c->mode & (VARE_MODE_BODY | VARE_MODE_TAGS))) {
    uint32_t before = c->blocks;
    int32_t r = TextPass(c, status);
    if (r < 0) return r;
    *position = before;
    // A cut block does not advance the number, so its continuation carries the same one: a cut
    // first block returns 1 at position 0, and its remainder returns 0, also at position 0.
    if (r == 0) ++c->blocks;
    if (r == 3) {
      // Open elements must be stored before the phase changes, as Emit reads the lists from the
      // next call on.
      if (Collecting(c)) FinishCollecting(c);
      c->phase = kPhaseTags;
      r = 0;
    }
    return r;
  }
  if (c->phase == kPhaseTags && tags) {
    if (Emit(c)) return 0;
    c->phase = kPhaseDone;
  }
  return VARE_NO_MORE_BLOCKS;
}

}  // namespace tagseek
