// What the manager's tests share: a message recorder in place of the screen, and the settings
// a box needs (the language's default data path with its field definitions, the search
// program's folder with the templates and its preference file).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app.h"
#include "document.h"
#include "messages.h"
#include "boxmodel/scheduler.h"
#include "pel/testing.h"
#include "regwrite.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace boxkeeper::testing {

class Recorder : public MessageSink {
 public:
  Recorder() { old_ = SetMessageSink(this); }
  ~Recorder() override { SetMessageSink(old_); }
  int Show(UINT id, const std::string& text, const char*, UINT style) override {
    shown.push_back(id);
    texts.push_back(text);
    styles.push_back(style);
    auto it = answers.find(id);
    return it != answers.end() ? it->second : ((style & MB_TYPEMASK) == MB_OK ? IDOK : IDYES);
  }
  std::vector<UINT> shown;
  std::vector<std::string> texts;
  std::vector<UINT> styles;
  std::map<UINT, int> answers;

 private:
  MessageSink* old_ = nullptr;
};

inline void SetText(const std::string& path, const char* name, const std::string& value) {
  treetest::SetText(HKEY_LOCAL_MACHINE, path, name, value);
}

// A box with one folder source, saved as it stands, kept in memory only.
inline CInfoBox* AddBox(CKVTLDBDoc& doc, int id, int status) {
  auto box = std::make_unique<CInfoBox>();
  box->id = id;
  box->SetNew("Box" + std::to_string(id), "D:\\P", 1);
  box->record.Status = status;
  box->savedLanguage = 1;
  box->changes = 0;
  auto src = std::make_unique<CBoxSource>();
  src->kind = sourcepath::kKindFolder;
  src->url = "file:///D:/docs/";
  box->AddSource(std::move(src));
  return doc.AddBox(std::move(box));
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The fixture's folders below `base`: "default" (the default data path), and the search
// program's preference file "hfpref.ini".
struct Setup {
  std::string base, defaultPath, searchPref;
  explicit Setup(const std::string& b) : base(b), defaultPath(b + "/default"), searchPref(b + "/hfpref.ini") {
    mkdir(base.c_str(), 0700);
    mkdir(defaultPath.c_str(), 0700);
    pel::testing::WriteFile(defaultPath + "/stdfscan.def", "# field definitions\n");
    SetRegistryRoots();
    SetText("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\JP", "DataPath", defaultPath);
    SetText("Software\\Pellucrane\\Common\\SETUP\\Folder", "Lwhf", pel::testing::BinPath(""));
    SetText("SOFTWARE\\Pellucrane\\LWHF\\1.0\\PrefFileName", "Japanese", searchPref);
    // The language data folder and the search program's box list, as an installed system has them.
    SetText("Software\\Pellucrane\\Common\\SETUP\\Folder", "LwdataJdata", pel::testing::BinPath(""));
    HKEY list = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\DataBases", 0, nullptr, 0, KEY_WRITE,
                    nullptr, &list, nullptr);
    RegCloseKey(list);
    pel::testing::WriteFile(searchPref, "[search]\nDataPath\t= \"" + defaultPath + "\"\n");
  }
};

// Ends a scheduler a test started and removes its working folder.
inline void StopSchedulerProgram() {
  if (HWND hwnd = SchedulerWindow()) {
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    for (int i = 0; i < 100 && SchedulerWindow(); ++i) Sleep(100);
  }
  pel::testing::RemoveTree(pel::testing::TempFolder() + "/boxclock-" + std::to_string(getuid()));
}

// What a scheduler stand-in was sent, in order (command, schedule id).
inline std::vector<std::pair<WPARAM, LPARAM>>& SchedulerReceived() {
  static std::vector<std::pair<WPARAM, LPARAM>> received;
  return received;
}

// A window of the scheduler's class and title in this process, so the scheduler "runs", recording
// what it is sent.
class SchedulerStandIn {
 public:
  SchedulerStandIn() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg != kSchedulerMessage) return DefWindowProcA(hwnd, msg, wParam, lParam);
      SchedulerReceived().emplace_back(wParam, lParam);
      return 1;
    };
    wc.lpszClassName = kSchedulerClass;
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, kSchedulerClass, kSchedulerTitle, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SchedulerReceived().clear();
  }
  ~SchedulerStandIn() { DestroyWindow(hwnd_); }

 private:
  HWND hwnd_;
};

}  // namespace boxkeeper::testing
