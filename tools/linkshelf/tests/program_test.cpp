// The editor as started: one instance, its published names, its events and its placement.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "linkshelf.h"
#include "pel/regfixture.h"
#include "pel/started.h"
#include "win32/owned.h"
#include "pel/testing.h"
#include "user/messages.h"
#include "user/user.h"
#include "win32/mapping.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/stateroot.h"
#include "win32/sync.h"

namespace {

using pel::testing::WaitFor;

struct Started : pel::testing::StartedProgram {
  Started() : StartedProgram(pel::testing::BinPath("linkshelf"), pel::testing::BinPath("linkshelf")) {}
};

// The manager's side: the setup folder, the collection path and the two events it creates.
struct Manager {
  std::string dir = pel::testing::TempFolder() + "/case";
  std::string path = dir + "/LWHFMark.htm";
  pel::win32::UniqueHandle changeEvent, exitEvent;
  HANDLE change = nullptr, exit = nullptr;
  Manager() {
    mkdir(dir.c_str(), 0700);
    pel::testing::SetRegString(HKEY_LOCAL_MACHINE, kSetupFolderKey, "Lwhf", dir);
    pel::testing::SetRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\pellucrane\\boxkeeper\\User\\InternetLinks", "Path", path);
    changeEvent.reset(change = CreateEventA(nullptr, TRUE, FALSE, kChangeEvent));
    exitEvent.reset(exit = CreateEventA(nullptr, FALSE, FALSE, kExitEvent));
  }
  ~Manager() { pel::testing::RemoveTree(dir); }
};

HWND WaitForEditor() {
  HWND frame = nullptr;
  // The class compares without case.
  WaitFor([&] { return (frame = FindWindowA("linkshelf", nullptr)) != nullptr; });
  return frame;
}

DWORD PublishedPid() {
  pel::win32::UniqueHandle m(OpenFileMappingA(FILE_MAP_READ, FALSE, kProcIdName));
  if (!m) return 0;
  DWORD pid = 0;
  if (const void* v = MapViewOfFile(m.get(), FILE_MAP_READ, 0, 0, 4)) {
    pid = *static_cast<const DWORD*>(v);
    UnmapViewOfFile(v);
  }
  return pid;
}

DWORD StoredDword(const char* name) {
  pel::win32::UniqueKey key;
  DWORD value = 0xFFFFFFFF, size = sizeof value;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPlacementKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return value;
  RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
  return value;
}

std::string StoredPath() {
  pel::win32::UniqueKey key;
  char value[600] = {};
  DWORD size = sizeof value - 1;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\pellucrane\\boxkeeper\\User\\InternetLinks", 0, KEY_READ,
                    key.put()) != ERROR_SUCCESS)
    return "(none)";
  RegQueryValueExA(key.get(), "Path", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size);
  return value;
}

TEST(Program, StartPublishesTheEditorAndASecondStartEnds) {
  Manager manager;
  Started first;
  ASSERT_TRUE(first.ok);
  HWND frame = WaitForEditor();
  ASSERT_NE(frame, nullptr);
  const std::string expected = std::string("リンク集作成 - ") + manager.path;
  char caption[512] = {};
  EXPECT_TRUE(WaitFor([&] {
    GetWindowTextA(frame, caption, sizeof caption);
    return expected == caption;
  })) << caption;
  EXPECT_TRUE(WaitFor([&] { return PublishedPid() == first.processId; }));

  Started second;
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(WaitForSingleObject(manager.exit, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(first.Wait(300), -1);

  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(WaitForSingleObject(manager.exit, 0), WAIT_OBJECT_0);
  // Set once: the auto-reset event is not set again.
  EXPECT_EQ(WaitForSingleObject(manager.exit, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// Started with no collection named, the editor keeps the collection it makes in the state
// root's user folder and names it there for the others; the program's folder gets nothing.
TEST(Program, AFirstStartKeepsTheCollectionInTheUsersFolderNotBesideTheProgram) {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\pellucrane\\boxkeeper\\User\\InternetLinks", 0, KEY_ALL_ACCESS,
                    key.put()) == ERROR_SUCCESS)
    RegDeleteValueA(key.get(), "Path");  // left by a case before this one in the same process
  const std::string beside = pel::testing::BinPath("LWHFMark.htm");
  struct stat st{};
  const bool wasBeside = stat(beside.c_str(), &st) == 0;
  Started editor;
  ASSERT_TRUE(editor.ok);
  HWND frame = WaitForEditor();
  ASSERT_NE(frame, nullptr);
  const std::string expected = pel::StatePath("user") + "/LWHFMark.htm";
  EXPECT_TRUE(WaitFor([&] { return stat(expected.c_str(), &st) == 0; })) << expected;
  EXPECT_EQ(StoredPath(), expected);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(editor.Wait(), 0);
  if (!wasBeside) {
    EXPECT_NE(stat(beside.c_str(), &st), 0) << beside;
  }
}

// The save command of the running editor sets the change event that this process, the
// manager, created. (Another process's text does not reach the editor's dialogs through the
// layer yet, so the folder and the site are added by the view's tests.)
TEST(Program, SavingThroughTheEditorSetsTheChangeEventForTheManager) {
  Manager manager;
  Started editor;
  ASSERT_TRUE(editor.ok);
  HWND frame = WaitForEditor();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(WaitForSingleObject(manager.change, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Sorting marks the collection changed (an unchanged one is not written).
  PostMessageA(frame, WM_COMMAND, 32775, 0);
  PostMessageA(frame, WM_COMMAND, 32798, 0);
  EXPECT_EQ(WaitForSingleObject(manager.change, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(pel::testing::ReadFile(manager.path),
            "<!DOCTYPE Vorn HFDBManager-HTMLoutput-file>\r\n<HTML>\r\n<H1>HFDBManager URL List</H1>\r\n<DL>\r\n"
            "</DL>\r\n</HTML>\r\n");
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(editor.Wait(), 0);
}

// Commands through the running editor's frame: the about box opens and closes, and the
// context key's menu shows for the selected root.
TEST(Program, TheAboutBoxAndTheContextMenuOpenFromTheFrame) {
  Manager manager;
  Started editor;
  ASSERT_TRUE(editor.ok);
  HWND frame = WaitForEditor();
  ASSERT_NE(frame, nullptr);
  PostMessageA(frame, WM_COMMAND, 57664, 0);
  HWND about = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (about = FindWindowA(nullptr, "ﾊﾞｰｼﾞｮﾝ情報")) != nullptr; }));
  if (about) PostMessageA(about, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return FindWindowA(nullptr, "ﾊﾞｰｼﾞｮﾝ情報") == nullptr; }));
  PostMessageA(frame, WM_COMMAND, 32810, 0);
  HWND menu = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (menu = FindWindowA("#32768", nullptr)) != nullptr; }));
  if (menu) PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitFor([&] { return FindWindowA("#32768", nullptr) == nullptr; }));
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(editor.Wait(), 0);
}

void StorePlacement(DWORD x, DWORD y, DWORD w, DWORD h, DWORD max, DWORD tool, DWORD status) {
  CHFRegistry reg;
  pel::win32::UniqueKey key;
  ASSERT_EQ(reg.OpenKey(kPlacementKey, KEY_WRITE, key.put(), TRUE), ERROR_SUCCESS);
  const struct {
    const char* name;
    DWORD value;
  } values[] = {{"x", x}, {"y", y}, {"Width", w}, {"Height", h}, {"Maximized", max}, {"Toolbar", tool}, {"Statusbar", status}};
  for (const auto& v : values) reg.WriteDword(v.name, key.get(), v.value);
}

// Closing stores the placement; the next start takes it (and stores it unchanged again).
TEST(Program, ThePlacementStoredAtCloseIsRestoredOnTheNextStart) {
  Manager manager;
  // A start closed at once: the first stores 768 by 576 with both bars; a stored placement
  // comes back unchanged (a hidden tool bar stays hidden, a maximized window comes back
  // maximized with its normal rectangle); maximizing or minimizing before the close stores
  // "Maximized" with the normal rectangle kept.
  struct Run {
    bool store;
    DWORD stored[7];
    WPARAM command;  // a system command before the close, 0 for none
    DWORD expected[7];
  } runs[] = {{false, {}, 0, {128, 96, 768, 576, 0, 1, 1}},
              {true, {30, 40, 500, 350, 0, 0, 1}, 0, {30, 40, 500, 350, 0, 0, 1}},
              {true, {30, 40, 500, 350, 1, 1, 0}, 0, {30, 40, 500, 350, 1, 1, 0}},
              {true, {60, 70, 400, 300, 0, 1, 1}, SC_MAXIMIZE, {60, 70, 400, 300, 1, 1, 1}},
              {true, {60, 70, 400, 300, 0, 1, 1}, SC_MINIMIZE, {60, 70, 400, 300, 1, 1, 1}},
              {true, {60, 70, 400, 300, 1, 1, 1}, SC_RESTORE, {60, 70, 400, 300, 0, 1, 1}}};
  const char* const names[] = {"x", "y", "Width", "Height", "Maximized", "Toolbar", "Statusbar"};
  for (const Run& run : runs) {
    const DWORD* v = run.stored;
    if (run.store) StorePlacement(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    Started editor;
    ASSERT_TRUE(editor.ok);
    HWND frame = WaitForEditor();
    ASSERT_NE(frame, nullptr);
    if (run.command) PostMessageA(frame, WM_SYSCOMMAND, run.command, 0);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    ASSERT_EQ(editor.Wait(), 0);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(StoredDword(names[i]), run.expected[i]) << names[i] << " " << run.command;
  }
}

TEST(Placement, DefaultsAndValidity) {
  FramePlacement p;
  const RECT screen{0, 0, 1024, 768};
  EXPECT_FALSE(ReadPlacement(&p, screen));
  EXPECT_EQ(p.rect.left, 128);
  EXPECT_EQ(p.rect.top, 96);
  EXPECT_EQ(p.rect.right, 896);
  const RECT small{0, 0, 640, 480};
  RECT r = DefaultPlacement(small);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
  // A stored width of 0 makes the whole placement invalid.
  StorePlacement(5, 6, 0, 100, 1, 0, 0);
  EXPECT_FALSE(ReadPlacement(&p, screen));
  EXPECT_EQ(p.toolbar, 1u);
  StorePlacement(5, 6, 200, 100, 1, 0, 0);
  EXPECT_TRUE(ReadPlacement(&p, screen));
  EXPECT_EQ(p.rect.right, 205);
  EXPECT_TRUE(p.maximized);
  EXPECT_EQ(p.toolbar, 0u);
}

}  // namespace
