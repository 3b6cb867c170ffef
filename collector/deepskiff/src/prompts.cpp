#include "prompts.h"

#include <utility>

#include "user/dialogs.h"
#include "user/resources.h"
#include "user/user.h"

const PelResourceTable* DeepskiffResources();

namespace deepskiff {
namespace {
PromptHook& Hook() {
  static PromptHook hook;
  return hook;
}
}  // namespace

PromptHook SetPromptHook(PromptHook hook) { return std::exchange(Hook(), std::move(hook)); }

int Prompt(HWND owner, const std::string& text, UINT style) {
  if (Hook()) return Hook()(text, style);
  return MessageBoxA(owner, text.c_str(), "Deepskiff", style);
}

bool AskYesNo(HWND owner, const std::string& text) {
  return Prompt(owner, text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void DispatchOneMessage() {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    return;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

void UseResources() {
  static const PelResourceTable* table = DeepskiffResources();
  (void)table;
}

}  // namespace deepskiff
