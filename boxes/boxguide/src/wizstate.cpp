#include "wizstate.h"

#include "win32/errors.h"
#include "win32/eventlog.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/registry.h"

using pel::win32::UniqueKey;

namespace boxguide {

namespace {

constexpr const char* kSetupFolderKey = "SOFTWARE\\Pellucrane\\Common\\Setup\\Folder";

// A non-empty string value of the open key, read into 260 bytes as the setup programs wrote it.
bool ReadFolderValue(HKEY key, const char* name, std::string* out) {
  char buffer[260] = {};
  DWORD type = 0, size = sizeof buffer;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  buffer[sizeof buffer - 1] = 0;
  if (!buffer[0]) return false;
  *out = buffer;
  return true;
}

bool Used(const WizState& state, int kind) { return kind >= 1 && kind <= 4 && state.kindUsed[kind - 1]; }

int StepKind(const WizState& state, int kind, int step) {
  kind += step;
  while (kind >= 1 && kind <= 4 && !Used(state, kind)) kind += step;
  return kind;
}

bool InRange(int kind) { return kind >= 1 && kind <= 4; }

// The page that shows a kind: the communication-log page for logs, the source page otherwise.
Page PageOfKind(int kind) { return kind == kKindLog ? Page::Log : Page::Source; }

}  // namespace

std::string ShownItemName(int row, const std::string& name) {
  return row == kKindFile - 1 ? pel::win32::ShownPath(name) : name;
}

void LogWizardFailure(const std::string& text) {
  HANDLE log = RegisterEventSourceA(nullptr, "boxguide");
  if (!log) return;
  LPCSTR strings[1] = {text.c_str()};
  ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

WizState::WizState() : defaultDataFolder(ReadDefaultDataFolder()) {}

void WipeSecret(std::string& secret) {
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

WizState::~WizState() {
  for (auto& row : items)
    for (auto& item : row)
      if (item) WipeSecret(item->userName), WipeSecret(item->password);
}

std::string ReadDefaultDataFolder() {
  std::string folder = "C:\\Vorn\\LWDATA";
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSetupFolderKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return folder;
  std::string value;
  if (ReadFolderValue(key.get(), "LWDATA", &value)) {
    folder = value;
  } else if (ReadFolderValue(key.get(), "VORN", &value)) {
    if (value.back() != '\\') value += '\\';
    folder = value + "LWDATA";
  }
  return folder;
}

int NextUsedKind(const WizState& state, int kind) { return StepKind(state, kind, 1); }
int PrevUsedKind(const WizState& state, int kind) { return StepKind(state, kind, -1); }

namespace {

// Makes `kind` the state's kind; false, with no kind, when it is out of range (no kind in use
// is left that way).
bool EnterKind(WizState& state, int kind) {
  if (!InRange(kind)) {
    state.kind = kKindNone;
    return false;
  }
  state.kind = static_cast<short>(kind);
  return true;
}

}  // namespace

Page StartNext(WizState& state) {
  if (state.mode == 0) return Page::Source;
  // Next is disabled without a kind; keep the start page should it come anyway.
  return EnterKind(state, NextUsedKind(state, kKindNone)) ? PageOfKind(state.kind) : Page::Start;
}

Page SourceNext(WizState& state) {
  if (state.mode == 0) return Page::BoxName;
  return EnterKind(state, NextUsedKind(state, state.kind)) ? PageOfKind(state.kind) : Page::Confirm;
}

Page SourceBack(WizState& state) {
  if (state.mode == 0) return Page::Start;
  return EnterKind(state, PrevUsedKind(state, state.kind)) ? Page::Source : Page::Start;
}

Page LogNext(WizState& state) {
  state.kind = kKindNone;
  return Page::Confirm;
}

Page LogBack(WizState& state) {
  int kind = PrevUsedKind(state, state.kind);
  if (!InRange(kind)) {
    state.kind = kKindNone;
    return Page::Start;
  }
  state.kind = static_cast<short>(kind);
  return Page::Source;
}

Page ConfirmNext(WizState&) { return Page::BoxName; }

Page ConfirmBack(WizState& state) {
  state.kind = static_cast<short>(PrevUsedKind(state, 5));
  if (!InRange(state.kind)) {
    state.kind = kKindNone;
    return Page::Start;
  }
  return PageOfKind(state.kind);
}

Page BoxNameBack(const WizState& state) { return state.mode == 1 ? Page::Confirm : Page::Source; }

}  // namespace boxguide
