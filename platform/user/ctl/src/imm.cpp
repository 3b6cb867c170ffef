// Input contexts of the fake input method.
#include "user/imm.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/thread.h"

namespace {

struct Context {
  bool open = false;
  DWORD conversion = IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE | IME_CMODE_ROMAN;
  DWORD sentence = IME_SMODE_PHRASEPREDICT;
  COMPOSITIONFORM form{};
  LOGFONTW font{};
  bool composing = false;
  HWND target = nullptr;  // the window the composition goes to
  std::u16string comp, result, resultReading;
  std::u16string kana;  // the last preedit made only of kana
};

std::mutex g_lock;
std::map<uintptr_t, std::unique_ptr<Context>> g_contexts;
std::map<HWND, HIMC> g_associated;      // windows given a context (or none) of their own
std::map<DWORD, HIMC> g_threadDefault;  // each thread's default context
uintptr_t g_next = 0x5000;

HIMC NewLocked() {
  uintptr_t id = g_next += 4;
  g_contexts[id] = std::make_unique<Context>();
  return reinterpret_cast<HIMC>(id);
}

Context* FindLocked(HIMC h) {
  auto it = g_contexts.find(reinterpret_cast<uintptr_t>(h));
  return it == g_contexts.end() ? nullptr : it->second.get();
}

HIMC ContextOfLocked(HWND hwnd) {
  auto it = g_associated.find(hwnd);
  if (it != g_associated.end()) return it->second;
  DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
  auto& d = g_threadDefault[thread];
  if (!d) d = NewLocked();
  return d;
}

}  // namespace

HIMC ImmCreateContext() {
  std::lock_guard<std::mutex> guard(g_lock);
  return NewLocked();
}

BOOL ImmDestroyContext(HIMC context) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_contexts.erase(reinterpret_cast<uintptr_t>(context))) return FALSE;
  for (auto it = g_associated.begin(); it != g_associated.end();)
    it = it->second == context ? g_associated.erase(it) : std::next(it);
  return TRUE;
}

HIMC ImmGetContext(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  return ContextOfLocked(hwnd);
}

BOOL ImmReleaseContext(HWND, HIMC context) {
  std::lock_guard<std::mutex> guard(g_lock);
  return FindLocked(context) != nullptr;
}

HIMC ImmAssociateContext(HWND hwnd, HIMC context) {
  if (!IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  if (context && !FindLocked(context)) return nullptr;
  HIMC old = ContextOfLocked(hwnd);
  g_associated[hwnd] = context;
  return old;
}

BOOL ImmGetOpenStatus(HIMC context) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  return c && c->open;
}

BOOL ImmSetOpenStatus(HIMC context, BOOL open) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c) return FALSE;
  c->open = open != FALSE;
  return TRUE;
}

BOOL ImmGetConversionStatus(HIMC context, LPDWORD conversion, LPDWORD sentence) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c) return FALSE;
  if (conversion) *conversion = c->conversion;
  if (sentence) *sentence = c->sentence;
  return TRUE;
}

BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD sentence) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c) return FALSE;
  c->conversion = conversion;
  c->sentence = sentence;
  return TRUE;
}

bool pel::user::ImeActive(HWND hwnd) {
  if (!IsWindow(hwnd)) return false;
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(ContextOfLocked(hwnd));
  return c && c->open;
}

namespace {

bool IsKana(char16_t c) {
  return (c >= 0x3041 && c <= 0x3096) || (c >= 0x309B && c <= 0x309E) || (c >= 0x30A1 && c <= 0x30FE) ||
         (c >= 0xFF66 && c <= 0xFF9F);
}

bool KanaOnly(std::u16string_view s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (!IsKana(c)) return false;
  return true;
}

std::string Narrow(std::u16string_view w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// wParam of WM_IME_COMPOSITION: the last character, as the double-byte code of CP932.
WPARAM LastCharacter(std::u16string_view w) {
  if (w.empty()) return 0;
  std::string n = Narrow(w.substr(w.size() - 1));
  WPARAM v = 0;
  for (unsigned char c : n) v = (v << 8) | c;
  return v;
}

// The context of the window that gets what an input method reports, with the lock held; null
// unless the window has an open one.
Context* OpenContextLocked(HWND hwnd) {
  Context* c = FindLocked(ContextOfLocked(hwnd));
  return c && c->open ? c : nullptr;
}

HWND Target(HWND hwnd) { return hwnd ? hwnd : GetFocus(); }

struct Message {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Sent with no lock held: the window reads the context back from its procedure.
void Deliver(HWND hwnd, const std::vector<Message>& messages) {
  for (const Message& m : messages) SendMessageA(hwnd, m.msg, m.wParam, m.lParam);
}

std::vector<Message> CommitLocked(Context* c, HWND hwnd, std::u16string_view text) {
  std::vector<Message> out;
  if (!c->composing) out.push_back({WM_IME_STARTCOMPOSITION, 0, 0});
  c->result.assign(text);
  c->resultReading = KanaOnly(text) ? std::u16string(text) : c->kana;
  c->comp.clear();
  c->kana.clear();
  c->composing = false;
  c->target = hwnd;
  out.push_back({WM_IME_COMPOSITION, LastCharacter(text), GCS_RESULTSTR | GCS_RESULTREADSTR});
  out.push_back({WM_IME_ENDCOMPOSITION, 0, 0});
  return out;
}

std::vector<Message> CancelLocked(Context* c) {
  std::vector<Message> out;
  if (!c->composing) return out;
  c->comp.clear();
  c->kana.clear();
  c->composing = false;
  out.push_back({WM_IME_COMPOSITION, 0, 0});
  out.push_back({WM_IME_ENDCOMPOSITION, 0, 0});
  return out;
}

LONG CopyOut(const void* data, size_t bytes, LPVOID buffer, DWORD size) {
  if (!buffer || size == 0) return static_cast<LONG>(bytes);
  size_t n = bytes < size ? bytes : size;
  memcpy(buffer, data, n);
  return static_cast<LONG>(n);
}

const std::u16string* PartOf(const Context* c, DWORD index) {
  switch (index) {
    case GCS_COMPSTR: case GCS_COMPREADSTR: return &c->comp;
    case GCS_RESULTSTR: return &c->result;
    case GCS_RESULTREADSTR: return &c->resultReading;
  }
  return nullptr;
}

std::optional<std::u16string> FromUtf8Line(std::string_view line) {
  if (line.empty()) return std::u16string();
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::u16string w(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()), w.data(), n);
  return w;
}

}  // namespace

LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bytes) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c) return IMM_ERROR_GENERAL;
  const std::u16string* part = PartOf(c, index);
  if (!part) return IMM_ERROR_NODATA;
  return CopyOut(part->data(), part->size() * 2, buffer, bytes);
}

LONG ImmGetCompositionStringA(HIMC context, DWORD index, LPVOID buffer, DWORD bytes) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c) return IMM_ERROR_GENERAL;
  const std::u16string* part = PartOf(c, index);
  if (!part) return IMM_ERROR_NODATA;
  std::string narrow = Narrow(*part);
  return CopyOut(narrow.data(), narrow.size(), buffer, bytes);
}

BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c || !form) return FALSE;
  c->form = *form;
  return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC context, LPCOMPOSITIONFORM form) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c || !form) return FALSE;
  *form = c->form;
  return TRUE;
}

BOOL ImmSetCompositionFontW(HIMC context, const LOGFONTW* font) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c || !font) return FALSE;
  c->font = *font;
  c->font.lfFaceName[LF_FACESIZE - 1] = u'\0';
  return TRUE;
}

BOOL ImmGetCompositionFontW(HIMC context, LOGFONTW* font) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c || !font) return FALSE;
  *font = c->font;
  return TRUE;
}

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD) {
  std::vector<Message> out;
  HWND hwnd = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Context* c = FindLocked(context);
    if (!c || action != NI_COMPOSITIONSTR || (index != CPS_COMPLETE && index != CPS_CANCEL)) return FALSE;
    hwnd = c->target;
    if (!c->composing) return TRUE;
    out = index == CPS_COMPLETE ? CommitLocked(c, hwnd, std::u16string(c->comp)) : CancelLocked(c);
  }
  if (IsWindow(hwnd)) Deliver(hwnd, out);
  return TRUE;
}

namespace {

// One report of an input method to the window's open context; the messages it makes are sent
// once the lock is given back.
template <typename Step>
bool Report(HWND hwnd, Step step) {
  hwnd = Target(hwnd);
  if (!IsWindow(hwnd)) return false;
  std::vector<Message> out;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Context* c = OpenContextLocked(hwnd);
    if (!c) return false;
    out = step(c, hwnd);
  }
  Deliver(hwnd, out);
  return true;
}

}  // namespace

bool pel::user::ImePreedit(HWND hwnd, std::u16string_view text) {
  return Report(hwnd, [&](Context* c, HWND to) {
    if (text.empty()) return CancelLocked(c);
    std::vector<Message> out;
    if (!c->composing) {
      out.push_back({WM_IME_STARTCOMPOSITION, 0, 0});
      c->kana.clear();
    }
    c->composing = true;
    c->target = to;
    c->comp.assign(text);
    if (KanaOnly(text)) c->kana.assign(text);
    out.push_back({WM_IME_COMPOSITION, LastCharacter(text), GCS_COMPSTR | GCS_COMPREADSTR | GCS_CURSORPOS});
    return out;
  });
}

bool pel::user::ImeCommit(HWND hwnd, std::u16string_view text) {
  if (text.empty()) return false;
  return Report(hwnd, [&](Context* c, HWND to) { return CommitLocked(c, to, text); });
}

bool pel::user::ImeCancel(HWND hwnd) {
  return Report(hwnd, [](Context* c, HWND) { return CancelLocked(c); });
}

bool pel::user::ImeRunScript(HWND hwnd, std::string_view script) {
  size_t pos = 0;
  while (pos < script.size()) {
    size_t end = script.find('\n', pos);
    if (end == std::string_view::npos) end = script.size();
    std::string_view line = script.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    size_t space = line.find(' ');
    std::string_view verb = line.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    bool ok = false;
    if (verb == "cancel" && rest.empty()) {
      ok = ImeCancel(hwnd);
    } else if (verb == "lang" && rest.empty()) {
      HWND to = Target(hwnd);
      ok = IsWindow(to);
      if (ok) SendMessageA(to, WM_INPUTLANGCHANGE, 128 /* SHIFTJIS_CHARSET */, 0x04110411);
    } else if (verb == "preedit" || verb == "commit") {
      std::optional<std::u16string> text = FromUtf8Line(rest);
      if (text) ok = verb == "preedit" ? ImePreedit(hwnd, *text) : ImeCommit(hwnd, *text);
    }
    if (!ok) return false;
  }
  return true;
}

namespace {

// DefWindowProc's WM_IME_COMPOSITION: a result becomes WM_IME_CHAR messages, one a character
// (a double-byte one as its CP932 code), as a window that reads no composition expects.
bool ResultAsCharacters(HWND hwnd, WPARAM, LPARAM lParam) {
  if (!(lParam & GCS_RESULTSTR)) return false;
  HIMC context = ImmGetContext(hwnd);
  if (!context) return false;
  LONG size = ImmGetCompositionStringA(context, GCS_RESULTSTR, nullptr, 0);
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) ImmGetCompositionStringA(context, GCS_RESULTSTR, text.data(), static_cast<DWORD>(size));
  ImmReleaseContext(hwnd, context);
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    WPARAM code = b;
    if (IsDBCSLeadByte(b) && i + 1 < text.size()) code = (code << 8) | static_cast<unsigned char>(text[++i]);
    SendMessageA(hwnd, WM_IME_CHAR, code, 1);
  }
  return true;
}

bool FromDisplay(HWND hwnd, pel::user::ImeReport kind, const char16_t* text, size_t length) {
  std::u16string_view t(text ? text : u"", text ? length : 0);
  switch (kind) {
    case pel::user::ImeReport::Preedit: return pel::user::ImePreedit(hwnd, t);
    case pel::user::ImeReport::Commit: return pel::user::ImeCommit(hwnd, t);
    case pel::user::ImeReport::Cancel: return pel::user::ImeCancel(hwnd);
    case pel::user::ImeReport::Active: return pel::user::ImeActive(hwnd);
  }
  return false;
}

struct ImeAtLoad {
  ImeAtLoad() {
    pel::user::SetImeCompositionHandler(&ResultAsCharacters);
    pel::user::SetImeReportHandler(&FromDisplay);
  }
} g_imeAtLoad;

}  // namespace
