// The storage providers as their clients create them, for the providers' tests: registered
// with regsvr, created through COM, walked node by node; the registry settings they read; and
// mbox stores written with python3's mailbox module for the mail-store filters.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "com/owned.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "storageapi/storage.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

extern char** environ;

namespace providertest {

using pel::com::ComPtr;

// What the road tests call by its short name: the suite's programs, runs, scratch folders and
// files, and UTF-8 literals as bytes.
namespace road {
using pel::testing::BinPath;
using pel::testing::RunCaptured;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;
using pel::testing::U8;
}  // namespace road

inline std::u16string Wide(const std::string& s) { return *pel::cp932::ToUtf16(s); }
inline std::string Narrow(const char16_t* s) { return s ? *pel::cp932::FromUtf16(s) : std::string(); }

inline void SetValue(const std::string& key, const char* name, DWORD type, const void* data, DWORD size) {
  pel::win32::UniqueKey h;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key.c_str(), h.put()), ERROR_SUCCESS);
  RegSetValueExA(h.get(), name, 0, type, static_cast<const BYTE*>(data), size);
}
inline void SetString(const std::string& key, const char* name, const std::string& value) {
  SetValue(key, name, REG_SZ, value.c_str(), DWORD(value.size() + 1));
}

// Registers the provider libraries (file names in the programs' folder) with regsvr and
// initialises COM for the test.
struct Registered {
  explicit Registered(std::initializer_list<const char*> modules) {
    for (const char* m : modules)
      EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(m)}), 0) << m;
    CoInitialize(nullptr);
  }
  ~Registered() { CoUninitialize(); }
};

inline ComPtr<IStorageSystem> Create(const CLSID& clsid) {
  ComPtr<IStorageSystem> s;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IStorageSystem, s.OutVoid()), S_OK);
  return s;
}
inline ComPtr<IStorageSystem> Create(const char16_t* progId) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
  return Create(clsid);
}

inline std::string NameOf(IStorageSystem* s) {
  pel::com::UniqueTaskMem<OLECHAR> name;
  EXPECT_EQ(s->GetName(name.put()), S_OK);
  return Narrow(name.get());
}

inline std::string PathOf(IStorageSystem* s) {
  pel::com::UniqueTaskMem<OLECHAR> scheme, host, path;
  EXPECT_EQ(s->GetUrlParts(scheme.put(), host.put(), path.put()), S_OK);
  return Narrow(path.get());
}

// The children NextChild hands out until S_FALSE, which comes with a null child.
inline std::vector<ComPtr<IStorageSystem>> Children(IStorageSystem* s) {
  std::vector<ComPtr<IStorageSystem>> all;
  for (int guard = 0; guard < 1000; ++guard) {
    IStorageSystem* child = nullptr;
    HRESULT hr = s->NextChild(&child);
    if (hr != S_OK || !child) {
      EXPECT_EQ(hr, S_FALSE);
      EXPECT_EQ(child, nullptr);
      break;
    }
    all.emplace_back(child, false);
  }
  return all;
}

inline std::vector<std::string> Paths(IStorageSystem* s) {
  std::vector<std::string> paths;
  for (auto& c : Children(s)) paths.push_back(PathOf(c.Get()));
  return paths;
}

// The text of a filter's first chunk, read in pieces of `piece` characters.
inline std::string FirstText(IFilter* filter, ULONG piece = 256) {
  ULONG flags = 0;
  EXPECT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
  STAT_CHUNK chunk{};
  EXPECT_EQ(filter->GetChunk(&chunk), S_OK);
  std::u16string text;
  std::vector<WCHAR> buffer(piece + 1);
  for (int guard = 0; guard < 100000; ++guard) {
    ULONG n = piece;
    SCODE r = filter->GetText(&n, buffer.data());
    if (r != S_OK && r != FILTER_S_LAST_TEXT) break;
    text.append(buffer.data(), n);
    if (r == FILTER_S_LAST_TEXT) break;
  }
  return *pel::cp932::FromUtf16(text);
}

// The files left in a folder (names other than "." and "..").
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA e{};
  pel::win32::UniqueFind h(FindFirstFileA((folder + "/*").c_str(), &e));
  if (!h) return names;
  do {
    std::string n = e.cFileName;
    if (n != "." && n != "..") names.push_back(n);
  } while (FindNextFileA(h.get(), &e));
  return names;
}

// One communication-log definition, as the manager stores it, and the page cutter's file.
inline void SetLogDefinition(const std::string& number, const std::string& folder, const std::string& extension,
                             const std::string& cutter) {
  const std::string key = "SOFTWARE\\Pellucrane\\Common\\logsnip\\" + number;
  SetString(key, "Name", "log " + number);
  SetString(key, "Folder", folder);
  SetString(key, "Extension", extension);
  SetString(key, "Cutter", cutter);
}
inline void SetCutterFile(const std::string& path) {
  SetString("SOFTWARE\\Pellucrane\\Common\\pagecutter", "DefinitionFile", path);
}

// The store folder of a mail client's analyzer stand-in.
inline void SetMailStore(const char* client, const std::string& folder) {
  SetString(std::string("SOFTWARE\\Pellucrane\\mailreader\\") + client, "StoreFolder", folder);
}

// Writes an mbox folder with python3's mailbox module. Each mail: message id (empty: none),
// subject, date, and its text parts (UTF-8).
struct MailSpec {
  std::string id, subject, date;
  std::vector<std::string> parts;
};
inline void WriteMbox(const std::string& path, const std::vector<MailSpec>& mails) {
  std::string script =
      "import mailbox, sys, json\n"
      "from email.message import EmailMessage\n"
      "box = mailbox.mbox(sys.argv[1])\n"
      "for m in json.loads(sys.argv[2]):\n"
      "    msg = EmailMessage()\n"
      "    msg['Subject'] = m['subject']\n"
      "    msg['From'] = 'Sato <sato@example.jp>'\n"
      "    msg['To'] = 'Suzuki <suzuki@example.jp>'\n"
      "    if m['date']: msg['Date'] = m['date']\n"
      "    if m['id']: msg['Message-ID'] = '<' + m['id'] + '>'\n"
      "    msg.set_content(m['parts'][0])\n"
      "    for extra in m['parts'][1:]:\n"
      "        msg.add_attachment(extra, filename='note.txt')\n"
      "    box.add(msg)\n"
      "box.flush()\n";
  auto quote = [](const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      if (c == '\n') {
        out += "\\n";
        continue;
      }
      out += c;
    }
    return out + "\"";
  };
  std::string json = "[";
  for (const MailSpec& m : mails) {
    if (json.size() > 1) json += ",";
    json += "{\"id\":" + quote(m.id) + ",\"subject\":" + quote(m.subject) + ",\"date\":" + quote(m.date) + ",\"parts\":[";
    for (size_t i = 0; i < m.parts.size(); ++i) json += (i ? "," : "") + quote(m.parts[i]);
    json += "]}";
  }
  json += "]";
  ASSERT_EQ(pel::testing::RunProgram({"python3", "-c", script, path, json}), 0);
}

// The default value of a key under HKEY_CLASSES_ROOT; nullopt when the key or value is missing.
inline std::optional<std::string> ClassesDefault(const std::string& key) {
  pel::win32::UniqueKey h;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, h.put()) != ERROR_SUCCESS) return std::nullopt;
  char value[300] = {};
  DWORD size = sizeof value - 1;
  LONG r = RegQueryValueExA(h.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  return r == ERROR_SUCCESS ? std::optional<std::string>(value) : std::nullopt;
}

// A helper program of the tests (bin/<module>_<stem>) started with a pipe on its standard
// input: it writes "0\n" once it holds what it was started for, and lets go when its input
// closes (Stop, or the end of the scope).
class HeldPeer {
 public:
  explicit HeldPeer(std::vector<std::string> argv) {
    argv[0] = pel::testing::BinPath(argv[0]);
    int toChild[2], fromChild[2];
    EXPECT_EQ(pipe2(toChild, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    char line[16] = {};
    pollfd p{fromChild[0], POLLIN, 0};
    if (poll(&p, 1, 30000) > 0) {
      EXPECT_GT(read(fromChild[0], line, sizeof line - 1), 0);
    }
    close(fromChild[0]);
    EXPECT_STREQ(line, "0\n");
  }
  HeldPeer(const HeldPeer&) = delete;
  HeldPeer& operator=(const HeldPeer&) = delete;
  ~HeldPeer() { Stop(); }
  void Stop() {
    if (in_ < 0) return;
    close(in_);
    in_ = -1;
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
};

}  // namespace providertest
