// The rule word of fuzzy matching and the check boxes of the rule dialog that show it.
#include "rulecontrols.h"
#include "seekstring/plf.h"

#include <dlfcn.h>

#include <string>

#include "win32/library.h"

namespace seekstring {

std::vector<int> TickedControls(DWORD rule) {
  if (rule == 0xFFFFFFFFu) rule = PLF_DEFAULT_RULE;
  std::vector<int> ticked;
  for (const RuleControl& c : kRuleControls)
    if (rule & c.bits) ticked.push_back(c.id);
  return ticked;
}

DWORD RuleOfControls(const std::vector<int>& ticked) { return RuleWordOf(ticked); }

}  // namespace seekstring

namespace {

using RuleDialog = BOOL (*)(HWND, DWORD*, int*, PLFHelpProc, LPARAM);

// The dialog's module beside this library, loaded at the first call and kept.
RuleDialog LoadRuleDialog() {
  static const RuleDialog dialog = []() -> RuleDialog {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&PLFSetupQobaRule), &info) || !info.dli_fname) return nullptr;
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "seekrule.so";
    HMODULE module = LoadLibraryA(path.c_str());
    return module ? reinterpret_cast<RuleDialog>(GetProcAddress(module, "SeekRuleDialog")) : nullptr;
  }();
  return dialog;
}

}  // namespace

extern "C" BOOL PLFSetupQobaRule(HWND parent, DWORD* rule, int* caseSensitive, PLFHelpProc help, LPARAM helpData) {
  if (!rule) return FALSE;
  const RuleDialog dialog = LoadRuleDialog();
  return dialog ? dialog(parent, rule, caseSensitive, help, helpData) : FALSE;
}
