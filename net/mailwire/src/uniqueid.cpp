// The POP3 unique-id state file.
#include "mailwire/uniqueid.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "mailwire/dataope.h"
#include "mailwire/digest.h"
#include "mailwire/mailbox.h"

namespace {

constexpr const char* kHeader[] = {"# Mailer POP3 State File", "# This is a generated file!  Do not edit.", ""};

CString Trimmed(const CString& s) {
  CString t = s;
  t.Trim();
  return t;
}

CString Hex(const CString& text) {
  CMessageDigest digest;
  CString hex;
  digest.MD5String(text, hex);
  return hex;
}

CString ExceptionText(CException* e) {
  char text[1024] = {};
  e->GetErrorMessage(text, sizeof text);
  return CString(text);
}

// The white-space-delimited tokens of a line.
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (i < s.size()) {
    while (i < s.size() && space(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !space(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// The server and user of an account line ("*server user"); false when it has no blank.
bool SplitAccount(const CString& line, CString& server, CString& user) {
  CString rest = Trimmed(line.Mid(1));
  int space = rest.Find(' ');
  if (space < 0) return false;
  server = rest.Left(space);
  user = Trimmed(rest.Mid(space + 1));
  return true;
}

bool IsEntryLine(const CString& trimmed) { return !trimmed.IsEmpty() && (trimmed[0] == 'k' || trimmed[0] == 'K'); }

// One mutex for every user of a file, whatever account: it guards each read-modify-write.
struct FileLock {
  explicit FileLock(const CString& path) {
    CDataOpe ope;
    try {
      mutex = new CMutex(FALSE, ope.PathObjectName("ZEVADAR_Mutex_MailUniqueIDFile_", path));
      lock = new CSingleLock(mutex);
      held = lock->Lock(INFINITE) != 0;
    } catch (CException* e) {
      error = ExceptionText(e);
      e->Delete();
    }
  }
  ~FileLock() {
    if (held) lock->Unlock();
    delete lock;
    delete mutex;
  }
  CMutex* mutex = nullptr;
  CSingleLock* lock = nullptr;
  bool held = false;
  CString error;
};

}  // namespace

CMailUniqueID::CMailUniqueID(CWnd* owner) : m_pOwner(owner) {}

CMailUniqueID::CMailUniqueID(CWnd* owner, const CString& path, const CString& server, const CString& user)
    : m_pOwner(owner), m_strPath(path), m_strServer(server), m_strUser(user) {
  LockFile();
  Prepare();
}

CMailUniqueID::~CMailUniqueID() { UnlockFile(); }

BOOL CMailUniqueID::Open(const CString& path, const CString& server, const CString& user) {
  UnlockFile();
  m_strPath = path;
  m_strServer = server;
  m_strUser = user;
  if (!LockFile()) return 0;
  Prepare();
  return 1;
}

CString CMailUniqueID::BuildLockName() const {
  CString name;
  name.Format("ZEVADAR_Mutex_MailUniqueID_%s_%s_%s", static_cast<LPCSTR>(Hex(m_strPath)),
              static_cast<LPCSTR>(Hex(m_strServer)), static_cast<LPCSTR>(Hex(m_strUser)));
  return name;
}

BOOL CMailUniqueID::LockFile() {
  if (m_pLock) return 1;
  try {
    m_pMutex = new CMutex(FALSE, BuildLockName());
    m_pLock = new CSingleLock(m_pMutex);
    if (m_pLock->Lock(INFINITE)) return 1;
    m_strError = "the state file's lock cannot be taken";
  } catch (CException* e) {
    m_strError = ExceptionText(e);
    e->Delete();
  }
  delete m_pLock;
  delete m_pMutex;
  m_pLock = nullptr;
  m_pMutex = nullptr;
  return 0;
}

void CMailUniqueID::UnlockFile() {
  if (m_pLock) m_pLock->Unlock();
  delete m_pLock;
  delete m_pMutex;
  m_pLock = nullptr;
  m_pMutex = nullptr;
}

void CMailUniqueID::Prepare() {
  CDataOpe ope;
  CString folder;
  ope.GetFolder(m_strPath, folder);
  if (!folder.IsEmpty() && !ope.IsDirectory(folder)) ope.CreateFolder(folder, 1);
  FileLock file(m_strPath);
  if (ope.IsFile(m_strPath)) return;
  CStringList fresh;
  for (const char* line : kHeader) fresh.AddTail(line);
  SaveFile(fresh);
  m_lines.RemoveAll();
}

int CMailUniqueID::Now() {
  CDataOpe ope;
  int now = 0;
  ope.GetCurrentTime(now);
  return now;
}

CString CMailUniqueID::FormatEntry(const CString& id, int time) {
  CDataOpe ope;
  CString date, clock, zone;
  ope.FormatDateTime(&time, date, clock, zone);
  return "k " + id + " " + date + " " + clock + " " + zone;
}

BOOL CMailUniqueID::ParseEntry(const CString& line, CString& id, int& time) {
  time = Now();
  id.Empty();
  std::vector<std::string> t = Tokens(line.str());
  if (t.empty() || t[0][0] == '*' || t[0][0] == '#') return 0;
  if (t[0] != "k" && t[0] != "K") return 0;
  if (t.size() < 2) return 0;
  id = CString(std::string_view(t[1]));
  if (t.size() < 5) return 0;
  CDataOpe ope;
  int value = 0;
  if (!ope.ParseDateTime(t[2].c_str(), t[3].c_str(), t[4].c_str(), value)) return 0;
  time = value;
  return 1;
}

bool CMailUniqueID::IsOurAccountLine(const CString& line) const {
  CString t = Trimmed(line);
  if (t.IsEmpty() || t[0] != '*') return false;
  CString server, user;
  if (!SplitAccount(t, server, user)) return false;
  return !server.IsEmpty() && !user.IsEmpty() && server.CompareNoCase(m_strServer) == 0 &&
         user.CompareNoCase(m_strUser) == 0;
}

void CMailUniqueID::ParseLines() {
  m_ids.clear();
  m_account = nullptr;
  m_removed = false;
  const int now = Now();
  bool ours = false;
  for (POSITION p = m_lines.GetHeadPosition(); p;) {
    POSITION here = p;
    CString line = Trimmed(m_lines.GetNext(p));
    if (line.IsEmpty()) continue;
    if (line[0] == '*') {
      CString server, user;
      if (!SplitAccount(line, server, user)) continue;
      ours = IsOurAccountLine(line);
      if (ours) m_account = here;
      continue;
    }
    if (line[0] != 'k' && line[0] != 'K') continue;
    if (!ours) continue;
    CString id;
    int time = 0;
    BOOL dated = ParseEntry(line, id, time);
    if (id.IsEmpty()) continue;
    if (!dated) m_lines.SetAt(here, FormatEntry(id, now));
    m_ids[id.str()] = here;
  }
  if (!m_account) {
    CString line;
    line.Format("*%s %s", static_cast<LPCSTR>(m_strServer), static_cast<LPCSTR>(m_strUser));
    m_account = m_lines.AddTail(line);
  }
}

BOOL CMailUniqueID::LoadFile(CStringList& lines, bool& missing) {
  lines.RemoveAll();
  CDataOpe ope;
  missing = !ope.IsFile(m_strPath);
  if (missing) {
    m_strError = "the state file does not exist";
    return 0;
  }
  CString data;
  if (!ope.ReadFile(m_strPath, data)) {
    m_strError = ope.GetLastErrorText();
    return 0;
  }
  std::string s = data.str();
  size_t at = 0;
  while (at < s.size()) {
    size_t lf = s.find('\n', at);
    size_t end = lf == std::string::npos ? s.size() : lf;
    lines.AddTail(Trimmed(CString(std::string_view(s).substr(at, end - at))));
    at = lf == std::string::npos ? s.size() : lf + 1;
  }
  return 1;
}

BOOL CMailUniqueID::SaveFile(const CStringList& lines) {
  CDataOpe ope;
  CString folder, temporary;
  ope.GetFolder(m_strPath, folder);
  if (folder.IsEmpty()) folder = ".";
  if (!ope.IsDirectory(folder)) ope.CreateFolder(folder, 1);
  if (!ope.MakeTempName(folder, "uid", "tmp", temporary)) {
    m_strError = "no temporary file can be made beside the state file";
    return 0;
  }
  std::string text;
  for (POSITION p = lines.GetHeadPosition(); p;) text += lines.GetNext(p).str() + "\r\n";
  if (!ope.WriteFile(temporary, CString(std::string_view(text)))) {
    m_strError = ope.GetLastErrorText();
    ope.DeleteFile(temporary);
    return 0;
  }
  if (ope.IsFile(m_strPath)) CopyFileA(m_strPath, m_strPath + ".bak", FALSE);
  if (!MoveFileExA(temporary, m_strPath, MOVEFILE_REPLACE_EXISTING)) {
    m_strError = "the new state file cannot be moved into place";
    ope.DeleteFile(temporary);
    return 0;
  }
  return 1;
}

BOOL CMailUniqueID::Read() {
  FileLock file(m_strPath);
  if (!file.held) {
    m_strError = file.error.IsEmpty() ? CString("the state file's lock cannot be taken") : file.error;
    return 0;
  }
  bool missing = false;
  CStringList lines;
  if (!LoadFile(lines, missing)) return 0;
  m_lines.RemoveAll();
  m_lines.AddTail(&lines);
  ParseLines();
  return 1;
}

BOOL CMailUniqueID::Write() {
  FileLock file(m_strPath);
  if (!file.held) {
    m_strError = file.error.IsEmpty() ? CString("the state file's lock cannot be taken") : file.error;
    return 0;
  }
  // This account's lines as the object holds them: its account line and the entries below it.
  CStringList ours;
  {
    bool inside = false;
    bool first = true;
    for (POSITION p = m_lines.GetHeadPosition(); p;) {
      const CString& line = m_lines.GetNext(p);
      CString t = Trimmed(line);
      if (!t.IsEmpty() && t[0] == '*') {
        CString s, u;
        if (SplitAccount(t, s, u)) {
          inside = IsOurAccountLine(t);
          if (inside && first && !m_removed) {
            ours.AddTail(m_account ? m_lines.GetAt(m_account) : line);
            first = false;
          }
        }
        continue;
      }
      if (inside && IsEntryLine(t)) ours.AddTail(line);
    }
  }
  bool missing = false;
  CStringList disk;
  if (!LoadFile(disk, missing)) {
    if (!missing) return 0;
    // No file: the object's lines are the whole file.
    return SaveFile(m_lines);
  }
  // The file as it is now, this account's lines replaced by the object's.
  CStringList merged;
  bool inside = false, placed = false;
  for (POSITION p = disk.GetHeadPosition(); p;) {
    const CString& line = disk.GetNext(p);
    CString t = Trimmed(line);
    if (!t.IsEmpty() && t[0] == '*') {
      CString s, u;
      if (SplitAccount(t, s, u)) {
        inside = IsOurAccountLine(t);
        if (inside) {
          if (!placed) merged.AddTail(&ours);
          placed = true;
          continue;
        }
      }
    }
    if (inside && IsEntryLine(t)) continue;
    merged.AddTail(line);
  }
  if (!placed) merged.AddTail(&ours);
  return SaveFile(merged);
}

void CMailUniqueID::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    for (POSITION p = m_lines.GetHeadPosition(); p;) ar.WriteString(m_lines.GetNext(p) + "\r\n");
    return;
  }
  m_lines.RemoveAll();
  CString line;
  while (ar.ReadString(line)) m_lines.AddTail(Trimmed(line));
  ParseLines();
}

POSITION CMailUniqueID::Lookup(const CString& id) const {
  auto it = m_ids.find(id.str());
  return it == m_ids.end() ? nullptr : it->second;
}

POSITION CMailUniqueID::Add(const CString& id, int time) {
  if (!id.IsEmpty() && m_ids.count(id.str())) return nullptr;
  if (!m_account) ParseLines();
  POSITION p = m_lines.InsertAfter(m_account, FormatEntry(id, time));
  if (!id.IsEmpty()) m_ids[id.str()] = p;
  return p;
}

BOOL CMailUniqueID::RemoveAt(const CString& id) {
  auto it = m_ids.find(id.str());
  if (it == m_ids.end()) return 0;
  m_lines.RemoveAt(it->second);
  m_ids.erase(it);
  return 1;
}

BOOL CMailUniqueID::GetAt(POSITION position, CString& id, int& time) const {
  if (!position) {
    id.Empty();
    time = Now();
    return 0;
  }
  return ParseEntry(m_lines.GetAt(position), id, time);
}

POSITION CMailUniqueID::MapGetStartPosition() const {
  // A position is the 1-based index of the next map entry.
  return m_ids.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

void CMailUniqueID::MapGetNextAssoc(POSITION& position, CString& id, int& time) const {
  uintptr_t index = reinterpret_cast<uintptr_t>(position);
  id.Empty();
  time = Now();
  if (index == 0 || index > m_ids.size()) {
    position = nullptr;
    return;
  }
  auto it = m_ids.begin();
  std::advance(it, static_cast<long>(index - 1));
  CString read;
  ParseEntry(m_lines.GetAt(it->second), read, time);
  id = CString(std::string_view(it->first));
  position = index < m_ids.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
}

BOOL CMailUniqueID::KeepOnly(const CStringArray& ids) {
  std::unordered_set<std::string> keep;
  for (INT_PTR i = 0; i < ids.GetSize(); ++i) keep.insert(ids[i].str());
  std::vector<std::string> drop;
  for (auto& [id, position] : m_ids)
    if (!keep.count(id)) drop.push_back(id);
  for (const std::string& id : drop) RemoveAt(CString(std::string_view(id)));
  return 1;
}

int CMailUniqueID::GetExpiredIds(int days, int hours, int minutes, int seconds, CStringArray& ids) const {
  ids.RemoveAll();
  const long long limit = days * 86400LL + hours * 3600LL + minutes * 60LL + seconds;
  const int now = Now();
  for (auto& [id, position] : m_ids) {
    CString read;
    int time = now;
    ParseEntry(m_lines.GetAt(position), read, time);
    if (static_cast<long long>(now) - time > limit) ids.Add(CString(std::string_view(id)));
  }
  return static_cast<int>(ids.GetSize());
}

BOOL CMailUniqueID::RemoveAll() {
  if (!Read()) return 0;
  if (m_ids.empty()) return 1;
  for (auto& [id, position] : m_ids) m_lines.RemoveAt(position);
  m_ids.clear();
  if (m_account) m_lines.RemoveAt(m_account);
  m_account = nullptr;
  m_removed = true;
  BOOL ok = Write();
  return ok;
}

BOOL CMailBox::ClearUniqueID(const CString& statePath, const CString& server, const CString& user) {
  CMailUniqueID state(nullptr, statePath, server, user);
  return state.RemoveAccount();
}
