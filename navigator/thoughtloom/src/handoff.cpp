// What the query dialog does with its results: query by the selected text, opening a document,
// summary records of the selected documents and the hand-off of the query to LWHF.
#include <memory>

#include "digestcall/digestcall.h"
#include "querydialog.h"
#include "summarizer.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvprofile.h"
#include "win32/codepage.h"
#include "user/dialogs.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/process.h"
#include "win32/shellexec.h"
#include "win32/owned.h"

namespace thlm {

// The lowest free "TL%.3d.QLX" in the per-user temporary folder, made exclusively (0600);
// empty when none could be made.
std::string MakeHandOffFile() {
  std::string folder;
  if (!pel::win32::fs::PrivateTempFolder(&folder)) return {};
  for (int n = 0; n <= 999; ++n) {
    char name[32];
    snprintf(name, sizeof name, "TL%.3d.QLX", n);
    std::string path = folder + name;
    pel::win32::UniqueHandle h(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return {};
    }
    h.reset();
    if (!pel::win32::fs::SetPermissions(path, 0600)) {
      DeleteFileA(path.c_str());
      return {};
    }
    return path;
  }
  return {};
}

// Starts LWHF from its registered folder with the hand-off file as one argument; false when
// the folder is not registered or the program did not start.
bool StartLWHF(const std::string& handOff) {
  CQvProfile profile;
  profile.Open("Common\\SETUP");
  char folder[MAX_PATH + 1] = "";
  int got = profile.GetString("Folder", "LWHF", folder, sizeof folder);
  profile.Close();
  if (got <= 0 || !folder[0]) return false;
  std::string program = folder;
  program.append("\\LWHF.EXE");
  std::string line = "LWHF.EXE /EXIST /HFTemp ";
  line.append(pel::win32::QuoteArgument(handOff));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  // Not waited for: both handles go at once.
  pel::win32::UniqueHandle thread(info.hThread), process(info.hProcess);
  return true;
}

}  // namespace thlm

using namespace thlm;

void CQueryDialog::QueryBySelection() {
  if (currentDoc == -1) {
    KitMessage(0x040105C5);
    return;
  }
  std::string text;
  {
    if (topicOn) {
      if (viewer.GetContentSelected()) {
        text = viewer.GetSelectedText();
      } else {
        viewer.SetContentSelected(1);
        text = viewer.GetSelectedText();
        viewer.SetContentSelected(0);
      }
    } else {
      if (viewer.GetContentSelected()) text = viewer.GetSelectedText();
      if (text.empty()) text = CQuerySession::GetDocumentText(viewer);
    }
  }
  if (text.empty()) {
    KitMessage(0x040105CD);
    return;
  }
  SetQueryField(text);
  UpdateQueryButtons();
  QueryCommand();
}

void CQueryDialog::HandOffToLWHF() {
  std::string file = MakeHandOffFile();
  if (file.empty()) {
    ::MessageBoxA(m_hWnd, "問い合わせ文を渡すファイルを作成できませんでした。", hostName.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  session.SaveQueryForHandOff(QueryFieldText(), file);
  // Nobody reads a file that no program was started for.
  if (!StartLWHF(file)) DeleteFileA(file.c_str());
}

void CQueryDialog::RunToolCommand() {
  std::string target = session.CurrentDocumentTarget(results);
  if (target.empty()) return;
  // Documents come from the boxes: each is opened only when the user agrees, and only by the
  // desktop's opener, which refuses anything that would run.
  std::string question = "次の文書を開きますか？\n";
  question.append(target);
  if (::MessageBoxA(m_hWnd, question.c_str(), hostName.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  HINSTANCE r = ShellExecuteA(m_hWnd, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(r) <= 32) {
    std::string refused = "この文書は開けません。\n";
    refused.append(target);
    ::MessageBoxA(m_hWnd, refused.c_str(), hostName.c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
  if (copyMode == 0) EndDialog(2);
}

void CQueryDialog::SummarizeSelection() {
  std::vector<int> docs = selectedDocs.Items();
  if (docs.empty()) {
    KitMessage(0x040105C4);
    return;
  }
  auto records = std::make_unique<SummaryDocRecord[]>(docs.size());
  auto flags = std::make_unique<int32_t[]>(docs.size());
  // Until the summarizer has them, the temporary documents made so far are ours to delete,
  // whichever way this ends.
  struct Made {
    const SummaryDocRecord* records;
    const int32_t* flags;
    int count = 0;
    ~Made() { DeleteTemporaryDocuments(records, flags, count); }
  } made{records.get(), flags.get()};
  for (size_t i = 0; i < docs.size(); ++i) {
    made.count = static_cast<int>(i + 1);  // a record that fails halfway may hold its file
    if (session.MakeSummaryRecord(docs[i], &records[i], &flags[i]) < 0) return;
  }
  // The dialog deletes the temporary documents once the summarizer has read them.
  {
    CQvLWSumDialog summary;
    summary.settings = &session;
    summary.ratioText = "10 20 50";
    summary.ratioCount = 3;
    BOOL summarized = summary.Summarize(records.get(), flags.get(), static_cast<int>(docs.size()));
    made.count = 0;
    if (summarized) summary.DoModal();
  }
  QvSetAppTitle(hostName.c_str());
}
