// mailwire-probe mbox ...: a mailbox's file pair worked on as a user of the library would.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mailwire/mailbox.h"
#include "win32/codepage.h"
#include "win32/process.h"

namespace {

int MboxUsage() {
  std::fputs(
      "usage: mailwire-probe mbox add INDEX DATA MODE FILE...   (MODE 0-3: how far each message is parsed)\n"
      "       mailwire-probe mbox list INDEX DATA   (number, priority, offset, length, sender, subject)\n"
      "       mailwire-probe mbox show INDEX DATA NUMBER   (the message's text)\n"
      "       mailwire-probe mbox remove INDEX DATA NUMBER...\n"
      "       mailwire-probe mbox compact INDEX DATA\n"
      "       mailwire-probe mbox rebuild INDEX DATA   (progress on standard error)\n"
      "       mailwire-probe mbox check INDEX DATA   (converts an index of an older version)\n",
      stderr);
  return 2;
}

std::string Shown(const CString& text) { return pel::cp932::ToUtf8Lossy(text.str()); }

bool ReadWholeFile(const std::string& path, CString& out) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
  try {
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    UINT got = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    bytes.resize(got);
    out = CString(std::string_view(bytes));
    file.Close();
    return true;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

int Fail(CMailBox& box, const char* what) {
  std::fprintf(stderr, "mailwire-probe: %s: %s\n", what, Shown(box.GetLastErrorText()).c_str());
  return 1;
}

// Prints each report of a rebuild.
int Progress(INT_PTR, CArgumentMap* arguments, CArgumentMap*) {
  CString status;
  int number = 0, total = 0;
  arguments->GetString("strStatus", status);
  arguments->GetInt("iNo", number);
  arguments->GetInt("iTotalCount", total);
  std::fprintf(stderr, "%s %d/%d\n", Shown(status).c_str(), number, total);
  return 1;
}

// Reads a number; false for anything else.
bool Number(const std::string& text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < 0 || v > 0x7FFFFFFF) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int MailBoxCommand() {
  // Paths in the system's text (CP932), as the library takes them.
  const std::vector<std::string>& args = pel::win32::ProgramArguments();
  if (args.size() < 5) return MboxUsage();
  const std::string& verb = args[2];
  CMailBox box(0);
  box.InitMailBox(args[3].c_str(), args[4].c_str());
  // Held from the read to the write, so that other processes changing the mailbox wait.
  if (!box.LockMailBox()) return Fail(box, "the mailbox cannot be locked");
  if (verb == "check") {
    if (!box.CheckVersion()) return Fail(box, "the index cannot be converted");
    return 0;
  }
  if (verb == "rebuild") {
    if (!box.Rebuild(0, Progress)) return Fail(box, "the index cannot be rebuilt");
    std::printf("%d\n", box.GetCount());
    return 0;
  }
  CString version;
  bool exists = box.GetVersion(version);
  if (!box.ReadMailBox() && exists) return Fail(box, "the index cannot be read");
  if (verb == "add") {
    int mode = 0;
    if (args.size() < 7 || !Number(args[5], mode)) return MboxUsage();
    for (size_t i = 6; i < args.size(); ++i) {
      CString text;
      if (!ReadWholeFile(args[i], text)) {
        std::fprintf(stderr, "mailwire-probe: %s cannot be read\n", pel::cp932::ToUtf8Lossy(args[i]).c_str());
        return 1;
      }
      int flags = 0;
      POSITION p = box.AddTail(text, mode, &flags);
      if (!p) return Fail(box, "the message cannot be added");
      std::printf("%d\t%d\n", box.GetNumber(p), flags);
    }
    if (!box.WriteMailBox()) return Fail(box, "the index cannot be written");
    return 0;
  }
  if (verb == "list") {
    for (POSITION p = box.GetHeadPosition(); p;) {
      CMailIndex* r = box.GetNextIndex(p);
      std::printf("%d\t%d\t%d\t%d\t%s\t%s\n", r->iNumber, r->iPriority, r->iOffset, r->iLength,
                  Shown(r->strSender).c_str(), Shown(r->strSubject).c_str());
    }
    return 0;
  }
  if (verb == "show") {
    int number = 0;
    CString text;
    if (args.size() != 6 || !Number(args[5], number)) return MboxUsage();
    if (!box.GetAtData(number, text)) return Fail(box, "no such message");
    std::fwrite(static_cast<LPCSTR>(text), 1, static_cast<size_t>(text.GetLength()), stdout);
    return 0;
  }
  if (verb == "remove") {
    if (args.size() < 6) return MboxUsage();
    for (size_t i = 5; i < args.size(); ++i) {
      int number = 0;
      if (!Number(args[i], number) || !box.RemoveAt(number)) {
        std::fprintf(stderr, "mailwire-probe: no message %s\n", args[i].c_str());
        return 1;
      }
    }
    if (!box.WriteMailBox()) return Fail(box, "the index cannot be written");
    return 0;
  }
  if (verb == "compact") {
    if (!box.Compact()) return Fail(box, "the mailbox cannot be compacted");
    return 0;
  }
  return MboxUsage();
}
