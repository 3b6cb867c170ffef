// Dialog 129: the rule word of fuzzy matching as check boxes. A module of its own, loaded when
// the dialog is asked for, so that a search alone loads no controls or drawing.
#include <dlfcn.h>

#include "rulecontrols.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/resources.h"
#include "user/user.h"

// Shows the caller's rule word as ticked boxes in a modal dialog and writes the edited word back
// only when IDOK ends it. SeekRuleDialog puts the word and the help callback into a RuleRun on its
// stack and passes its address through DialogBoxParamA. RuleProc keeps that pointer in DWLP_USER
// for the messages that follow. Bit 0x8 also travels apart from the word, as the inverse of
// caseSensitive.
const PelResourceTable* SeekRuleResources();

using seekstring::kRuleControls;
using seekstring::RuleControl;

namespace {

struct RuleRun {
  DWORD rule;
  PLFHelpProc help;
  LPARAM helpData;
};

// Asks the loader which module holds this very function, so that the template of dialog 129 is
// looked up in this module and not in the executable.
HMODULE OwnModule() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&OwnModule), &info)) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

INT_PTR CALLBACK RuleProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    auto* run = reinterpret_cast<RuleRun*>(lp);
    for (const RuleControl& c : kRuleControls) CheckDlgButton(dlg, c.id, (run->rule & c.bits) ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  auto* run = reinterpret_cast<RuleRun*>(GetWindowLongPtrA(dlg, DWLP_USER));
  // Messages that come before WM_INITDIALOG find no pointer stored yet.
  if (!run) return FALSE;
  if (msg == WM_HELP) {
    if (run->help) run->help(dlg, run->helpData);
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    const int id = LOWORD(wp);
    if (id == 9) {
      if (run->help) run->help(dlg, run->helpData);
      return TRUE;
    }
    if (id == IDOK) {
      std::vector<int> ticked;
      for (const RuleControl& c : kRuleControls)
        if (IsDlgButtonChecked(dlg, c.id) == BST_CHECKED) ticked.push_back(c.id);
      run->rule = seekstring::RuleWordOf(ticked);
      EndDialog(dlg, IDOK);
      return TRUE;
    }
    if (id == IDCANCEL) {
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

extern "C" PEL_EXPORT BOOL SeekRuleDialog(HWND parent, DWORD* rule, int* caseSensitive, PLFHelpProc help, LPARAM helpData) {
  if (!rule || !SeekRuleResources()) return FALSE;
  DWORD word = *rule == 0xFFFFFFFFu ? PLF_DEFAULT_RULE : *rule;
  // A null caseSensitive counts as 0 and sets 0x8, whatever the caller's word had there.
  if (!caseSensitive || *caseSensitive == 0)
    word |= 0x8;
  else
    word &= ~DWORD(0x8);
  RuleRun run{word, help, helpData};
  INT_PTR r = DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(129), parent, RuleProc, reinterpret_cast<LPARAM>(&run));
  if (r != IDOK) return FALSE;
  *rule = run.rule;
  if (caseSensitive) *caseSensitive = (run.rule & 0x8) ? 0 : 1;
  return TRUE;
}
