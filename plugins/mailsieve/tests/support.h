// The mail-store filters as their clients create them, over stores of mbox folders written
// with python3's mailbox module and the analyzer stand-ins that read them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"
#include "storageapi/storage.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace mailtest {

using pel::com::ComPtr;

inline std::u16string Wide(const std::string& s) { return *pel::cp932::ToUtf16(s); }
inline std::string Narrow(const char16_t* s) { return s ? *pel::cp932::FromUtf16(s) : std::string(); }

inline void SetString(const std::string& key, const char* name, const std::string& value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key.c_str(), &h), ERROR_SUCCESS);
  RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(h);
}

inline void SetStore(const char* client, const std::string& folder) {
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

struct Registered {
  Registered() {
    for (const char* m : {"mailsieve-imail.so", "mailsieve-netscape.so", "mailsieve-quillmer.so"})
      EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(m)}), 0);
    CoInitialize(nullptr);
  }
  ~Registered() { CoUninitialize(); }
};

inline ComPtr<IStorageSystem> Create(const char16_t* progId) {
  ComPtr<IStorageSystem> s;
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IStorageSystem, s.OutVoid()), S_OK);
  return s;
}

inline std::string NameOf(IStorageSystem* s) {
  LPOLESTR name = nullptr;
  EXPECT_EQ(s->GetName(&name), S_OK);
  std::string out = Narrow(name);
  CoTaskMemFree(name);
  return out;
}

inline std::string PathOf(IStorageSystem* s) {
  LPOLESTR scheme = nullptr, host = nullptr, path = nullptr;
  EXPECT_EQ(s->GetUrlParts(&scheme, &host, &path), S_OK);
  std::string out = Narrow(path);
  CoTaskMemFree(scheme);
  CoTaskMemFree(host);
  CoTaskMemFree(path);
  return out;
}

inline std::vector<ComPtr<IStorageSystem>> Children(IStorageSystem* s) {
  std::vector<ComPtr<IStorageSystem>> all;
  for (int guard = 0; guard < 1000; ++guard) {
    IStorageSystem* child = nullptr;
    HRESULT hr = s->NextChild(&child);
    if (hr != S_OK || !child) {
      EXPECT_EQ(hr, S_FALSE);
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

}  // namespace mailtest
