// Dialog 129: the rule word of fuzzy matching as check boxes.
#include <dlfcn.h>

#include "seekstring/plf.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/resources.h"
#include "user/user.h"

// Maps a rule word to check boxes and back through one table, both as plain functions and behind a
// modal dialog. TickedControls and RuleOfControls work without a window; RuleProc uses the table
// to tick the boxes and RuleOfControls to read them. PLFSetupQobaRule lends the dialog a RuleRun
// on its stack and copies the word out only after IDOK.
const PelResourceTable* SeekStringResources();

namespace seekstring {

namespace {

struct RuleControl {
  int id;
  DWORD bits;
};

// Two entries carry two bits each. A word with either bit shows the box ticked, and a ticked box
// gives both: 0x4 alone ticks 1002 and comes back as 0x14.
constexpr RuleControl kControls[] = {
    {1001, 0x8},        {1002, 0x4 | 0x10}, {1004, 0x20},      {1005, 0x2000},     {1006, 0x4000},
    {1007, 0x40000},    {1008, 0x1000},     {1009, 0x10000},   {1010, 0x8000},     {1011, 0x40000000},
    {1012, 0x80000000}, {1013, 0x40},       {1014, 0x80},      {1015, 0x100},      {1016, 0x200},
    {1017, 0x400},      {1018, 0x80000 | 0x100000},            {1019, 0x200000},   {1020, 0x1000000},
    {1021, 0x20000},    {1022, 0x400000},   {1023, 0x800000},
};

}  // namespace

std::vector<int> TickedControls(DWORD rule) {
  // The default word 0x1FE6FFD ticks every box except 1008 to 1012.
  if (rule == 0xFFFFFFFFu) rule = PLF_DEFAULT_RULE;
  std::vector<int> ticked;
  for (const RuleControl& c : kControls)
    if (rule & c.bits) ticked.push_back(c.id);
  return ticked;
}

DWORD RuleOfControls(const std::vector<int>& ticked) {
  // Bits 0x1 and 0x800 have no box, so they are put into every word made here. Other bits outside
  // the table are lost on the way through the boxes.
  DWORD rule = 0x801;
  for (const RuleControl& c : kControls)
    for (int id : ticked)
      if (id == c.id) rule |= c.bits;
  return rule;
}

}  // namespace seekstring

using seekstring::kControls;
using seekstring::RuleControl;

namespace {

struct RuleRun {
  DWORD rule;
  PLFHelpProc help;
  LPARAM helpData;
};

HMODULE OwnModule() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&OwnModule), &info)) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

INT_PTR CALLBACK RuleProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    auto* run = reinterpret_cast<RuleRun*>(lp);
    for (const RuleControl& c : kControls) CheckDlgButton(dlg, c.id, (run->rule & c.bits) ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  auto* run = reinterpret_cast<RuleRun*>(GetWindowLongPtrA(dlg, DWLP_USER));
  // DWLP_USER is still null for messages sent before WM_INITDIALOG.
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
      for (const RuleControl& c : kControls)
        if (IsDlgButtonChecked(dlg, c.id) == BST_CHECKED) ticked.push_back(c.id);
      // Written on IDOK alone, so a cancelled dialog leaves the word as it came in.
      run->rule = seekstring::RuleOfControls(ticked);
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

extern "C" BOOL PLFSetupQobaRule(HWND parent, DWORD* rule, int* caseSensitive, PLFHelpProc help, LPARAM helpData) {
  if (!rule || !SeekStringResources()) return FALSE;
  DWORD word = *rule == 0xFFFFFFFFu ? PLF_DEFAULT_RULE : *rule;
  // The caller's flag overrides bit 0x8 of the word: null or 0 sets it, any other value clears it.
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
