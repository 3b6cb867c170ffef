// The dialogs page scripts open: the prompt (265) and the script error report (266).
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"

std::function<INT_PTR(HWND, const char*, std::string*)>& HtmScriptOutside::Prompt() {
  static std::function<INT_PTR(HWND, const char*, std::string*)> f;
  return f;
}

std::function<INT_PTR(HWND, const char*, const char*, const char*, const char*)>& HtmScriptOutside::ErrorReport() {
  static std::function<INT_PTR(HWND, const char*, const char*, const char*, const char*)> f;
  return f;
}
