// The collector's message boxes, caption "Deepskiff". Tests answer them through a hook that
// sees each text and style in turn.
#pragma once

#include <functional>
#include <string>

#include "win32/windows.h"

namespace deepskiff {

using PromptHook = std::function<int(const std::string& text, UINT style)>;
// The previous hook is returned; null shows real boxes again.
PromptHook SetPromptHook(PromptHook hook);
int Prompt(HWND owner, const std::string& text, UINT style);
// Yes/No with No as the default and the question icon: true for Yes.
bool AskYesNo(HWND owner, const std::string& text);
// One waiting window message dispatched (the loops of long operations keep their windows alive).
void DispatchOneMessage();
// The collector's dialog templates registered with the program (once).
void UseResources();

}  // namespace deepskiff
