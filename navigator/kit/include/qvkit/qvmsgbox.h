// Catalogued message boxes. A message is named by a 32-bit id (high word the group, low word
// the number); its text, placeholders, button sets, icon and help live in catalog modules,
// resource-only libraries loaded as data from a list that starts with "PLCDLGJ.TBL". The
// entry QvMessageBox finds and formats a message and shows it in the kit's standard box or
// its timed notice.
#pragma once

#include <string>

#include "qvkit/qvdialog.h"

constexpr int kQvMaxCatalogModules = 11;
constexpr UINT kQvMessageBoxTemplate = 30994;
constexpr UINT kQvTimedMessageTemplate = 30995;

// The last message loaded (process-wide; replaced by every load).
struct QvCatalogMessage {
  WORD textId = 0, helpFileId = 0, helpWindowId = 0, buttonSetsId = 0;
  WORD placeholderCount = 0;
  WORD nameIds[4] = {};
  WORD positions[4] = {};
  std::string values[4];
  DWORD helpContext = 0;
  WORD type = 0;  // 1 error, 2 warning, 3 question, 4 information, 5 timed notice
};

// A caller's placeholder value; a list ends at its first entry without a name.
struct QvPlaceholder {
  const char* name;
  const char* value;
};

struct QvMessageBoxInfo {
  int type = 0;
  CString lines[8];
  int lineCount = 0;
  struct Button {
    CString label, key;
  } buttons[6];
  int buttonCount = 0;
  int defaultButton = 1;
  CString caption;
  DWORD helpContext = 0;
  CString helpPath;  // file, ">" and window
  UINT helpCommand = 0;
  bool notFound = true;
};

void QvInitCatalogList();
// 0 added, 1 already listed (exact comparison), -1 the list is full, -10 empty path.
int QvAddCatalogModule(const char* path);
HMODULE QvFindCatalogModule(DWORD messageId);
void QvFreeCatalogModules();
// The kit's termination: the modules and the current message go; the next box starts the list
// again.
void QvReleaseCatalogs();
BOOL QvLoadCatalogMessage(DWORD messageId, QvCatalogMessage* out);
// Fills `info`; *buttonSet outside 1..3 (other than -1) is corrected to 1.
void QvPrepareMessageBox(DWORD messageId, const QvPlaceholder* pairs, int* buttonSet, QvMessageBoxInfo* info,
                         QvCatalogMessage* out, DWORD helpContext = 0, const char* helpPath = nullptr);
// The result code of the button at 1-based `position` of the current message's set; 1 for
// position -1 and for set -1 (its one button); 0 without a current message or button sets.
int QvGetButtonResult(int position, int set);
int QvGetDefaultButton(int set);
int QvGetAnswerButton(int set);
// The paths of the list in order (for callers that show where messages come from).
int QvCatalogModuleCount();
std::string QvCatalogModulePath(int index);

// The standard box: icon, up to 8 lines, up to 6 buttons; Run answers the chosen position
// (1-based) or -1.
class CQvMessageBoxDialog : public CQvDialog {
 public:
  explicit CQvMessageBoxDialog(const QvMessageBoxInfo& info, CWnd* owner = nullptr);
  int Run();
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  int chosen_ = -1;
  const QvMessageBoxInfo& info_;
  SIZE unit_{0, 0};  // w and h of the layout
};

// The timed notice: the text alone, closed by its timer after 2 seconds (Enter and Escape do
// nothing); DoModal answers 2.
class CQvTimedMessageDialog : public CQvDialog {
 public:
  explicit CQvTimedMessageDialog(const QvMessageBoxInfo& info, CWnd* owner = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  const QvMessageBoxInfo& info_;
};

// Shows message `messageId`: the result code of the chosen button, or -1 (not found, closed
// without a choice, a timed notice). While a catalogued box is open a further call shows
// nothing and answers -1 (1 for an information message). `reserved` has no effect.
int QvMessageBox(DWORD messageId, const QvPlaceholder* pairs = nullptr, int buttonSet = 1, DWORD reserved = 1,
                 DWORD helpContext = 0, const char* helpPath = nullptr);
BOOL QvMessageBoxShowing();
// Automatic answering (for unattended runs): errors and warnings are still shown; a question or
// an information message answers with its set's answer button (1 when it has none) and a
// timed notice with -1, without a box. Returns the previous setting.
BOOL QvSetMessageBoxAutoAnswer(BOOL on);

// Called with each catalogued box once it is laid out (for the programs' own automation).
using QvMessageBoxWatcher = void (*)(CQvDialog* box);
QvMessageBoxWatcher QvSetMessageBoxWatcher(QvMessageBoxWatcher watcher);

// The kit's own resources (the two templates and the labels "C確認" and "ﾍﾙﾌﾟ").
const PelResourceTable* QvKitResources();
