// The fuzzy matcher stand-in: both texts are folded unit for unit under the rule word, so that
// offsets in the folded text are offsets in the text passed.
#include <map>
#include <mutex>
#include <string>

#include "wordsplit/qoba.h"

namespace {

// Finds a pattern in a text after folding both under the handle's rule word. A handle goes through
// a fixed cycle: QobaOpen stores the pattern, QobaSetRule must succeed before matching, and a hit
// stays pending until QobaReOpen allows the next search. Failures on a live handle leave a code
// for QobaGetErrorInfo, so a plain miss and a refusal, both 0, can be told apart. All handles sit
// in one map under one mutex.
struct Handle {
  std::u16string pattern;
  uint32_t rule = 0;
  bool ruled = false;
  bool pending = false;
  int32_t error = QOBA_ERR_NONE;
  int32_t exclusive[2] = {0x20000, 0x40000};
  QobaMatch match{};
  QobaResult result{};
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::map<int32_t, Handle>& Handles() {
  static std::map<int32_t, Handle> h;
  return h;
}
int32_t& NextHandle() {
  static int32_t n = 1;
  return n;
}

// The caller must hold Lock(). Map entries do not move when others are added or erased, so
// pointers into a Handle last until QobaClose erases it.
Handle* Find(int32_t h) {
  auto it = Handles().find(h);
  return it == Handles().end() ? nullptr : &it->second;
}

char16_t FoldUnit(char16_t c, uint32_t rule) {
  // Width goes first so that the case step sees the result: with rule 0xC, U+FF41 becomes 'a' and
  // then 'A'. Each step replaces one unit by one unit, which keeps offsets unchanged.
  if ((rule & 0x14) && c >= 0xFF01 && c <= 0xFF5E) c = char16_t(c - 0xFF01 + 0x21);
  if ((rule & 0x8) && c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  // Katakana to hiragana, for example U+30A2 to U+3042.
  if ((rule & 0x20) && c >= 0x30A1 && c <= 0x30F6) c = char16_t(c - 0x60);
  return c;
}

std::u16string Fold(std::u16string_view s, uint32_t rule) {
  std::u16string out(s);
  for (char16_t& c : out) c = FoldUnit(c, rule);
  return out;
}

}  // namespace

int32_t QobaGetVersion() { return QOBA_VERSION; }

int32_t QobaOpen(const WCHAR* pattern, int32_t version, int32_t) {
  // Refusing an empty pattern also keeps the last offset, at + p.size() - 1, from falling before
  // the match.
  if (!pattern || !*pattern || version != QOBA_VERSION) return 0;
  std::lock_guard<std::mutex> g(Lock());
  int32_t h = NextHandle()++;
  Handles()[h].pattern = reinterpret_cast<const char16_t*>(pattern);
  return h;
}

int32_t QobaSetRule(int32_t handle, const QobaRule* rule) {
  std::lock_guard<std::mutex> g(Lock());
  Handle* h = Find(handle);
  if (!h) return 0;
  if (!rule || rule->version != QOBA_VERSION) {
    h->error = QOBA_ERR_ARGUMENT;
    return 0;
  }
  // Refused before anything is stored, so a rule set earlier stays in force and the caller can
  // retry without the bit named to drop.
  if ((rule->rule & 0x20000) && (rule->rule & 0x40000)) {
    h->error = QOBA_ERR_EXCLUSIVE;
    return 0;
  }
  h->rule = rule->rule;
  h->ruled = true;
  h->error = QOBA_ERR_NONE;
  return 1;
}

int32_t QobaGetErrorInfo(int32_t handle) {
  std::lock_guard<std::mutex> g(Lock());
  Handle* h = Find(handle);
  return h ? h->error : QOBA_ERR_HANDLE;
}

const int32_t* QobaGetExclusiveExpRule(int32_t handle, int32_t* count) {
  std::lock_guard<std::mutex> g(Lock());
  Handle* h = Find(handle);
  if (count) *count = h ? 1 : 0;
  return h ? h->exclusive : nullptr;
}

int32_t QobaPaternMatching(int32_t handle, const QobaRequest* request) {
  std::lock_guard<std::mutex> g(Lock());
  Handle* h = Find(handle);
  if (!h) return 0;
  if (!request || request->kind != 1 || !request->one || *request->one != 1 || request->length < 0 ||
      (request->length && !request->text)) {
    h->error = QOBA_ERR_ARGUMENT;
    return 0;
  }
  if (h->pending || !h->ruled) {  // the protocol: rules set, and QobaReOpen after each result
    h->error = QOBA_ERR_STATE;
    return 0;
  }
  std::u16string_view text(reinterpret_cast<const char16_t*>(request->text), size_t(request->length));
  std::u16string t = Fold(text, h->rule), p = Fold(h->pattern, h->rule);
  // Backward takes the last occurrence in the text, forward the first.
  size_t at = request->direction ? t.rfind(p) : t.find(p);
  h->error = QOBA_ERR_NONE;
  if (at == std::u16string::npos) return 0;
  // For a two-unit pattern found at 3, the result holds first = 4 and last = 3, so readers must
  // order the pair themselves.
  h->pending = true;
  // The stand-in reports the last offset first, as the real library may.
  h->match = QobaMatch{int32_t(sizeof(QobaMatch)), 1, int32_t(at + p.size() - 1), int32_t(at)};
  h->result = QobaResult{1, &h->match};
  return 1;
}

const QobaResult* QobaGetMatchingResult(int32_t handle) {
  std::lock_guard<std::mutex> g(Lock());
  Handle* h = Find(handle);
  return h && h->pending ? &h->result : nullptr;
}

int32_t QobaReOpen(int32_t handle) {
  std::lock_guard<std::mutex> g(Lock());
  Handle* h = Find(handle);
  if (!h) return 0;
  // The pattern and rule are kept, so the next search needs no new QobaSetRule.
  h->pending = false;
  return 1;
}

int32_t QobaClose(int32_t handle) {
  std::lock_guard<std::mutex> g(Lock());
  return Handles().erase(handle) ? 1 : 0;
}
