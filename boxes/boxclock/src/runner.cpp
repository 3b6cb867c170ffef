#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "daemon.h"
#include "sourcepath/sourcepath.h"
#include "sundries32/sundries32.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/stateroot.h"

using pel::win32::UniqueFind;
using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

namespace boxclock {
namespace {

constexpr char kLockText[] =
    "ただいまこの情報ボックスをメンテナンス中です。\r\nしばらくお待ちください。\r\n";
constexpr char kBuilderKey[] = "SOFTWARE\\Pellucrane\\LWDBBLD";
constexpr char kStopEvent[] = "PL_LWDBBLD_STOP";

using pel::cp932::IsLeadByte;

std::string Slashed(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(out[i]))) ++i;
    else if (out[i] == '\\') out[i] = '/';
  }
  return out;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// The key the builder deciphers "/U" and "/P" with: its own "SourceListKey" setting.
std::string SourceListKey() {
  UniqueKey key;
  std::string text;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBuilderKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    char buf[11] = {};
    DWORD size = 10, type = 0;
    if (RegQueryValueExA(key.get(), "SourceListKey", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
      text = buf;
  }
  for (char c : text)
    if (c < 0x20 || c > 0x7E) text.clear();
  return text.empty() ? "TOVRASEL" : text;
}

std::string Enciphered(std::string bytes, const std::string& keyText) {
  bytes.append((8 - bytes.size() % 8) % 8, '\0');
  BYTE key[SUN_KEY_BYTES] = {};
  std::memcpy(key, keyText.data(), std::min<size_t>(keyText.size(), 8));
  SunCipherKeySetup(key);
  SunEncipher(bytes.data(), static_cast<DWORD>(bytes.size()), key);
  return bytes;
}

bool HoldsLineBreak(const std::string& s) { return s.find_first_of("\t\n\r") != std::string::npos; }

std::string SourceLine(const sourcepath::RawEntry& e, const std::string& keyText) {
  const std::string& p = e.address;
  bool drive = p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && IsSep(p[2]);
  bool unc = p.size() >= 3 && IsSep(p[0]) && IsSep(p[1]);
  // A share path keeps one of its leading slashes: four after the colon.
  std::string line = (drive ? "file:///" : unc ? "file://" : "") + Slashed(p) + "\t" + (e.flag == '1' ? "TRUE" : "FALSE");
  for (const auto& [tag, bytes] : e.items) {
    char t = static_cast<char>(std::toupper(static_cast<unsigned char>(tag)));
    if (t == 'D') line += "\t/D" + Hex(bytes);
    else if (t == 'P' || t == 'U') line += std::string("\t/") + t + Hex(Enciphered(bytes, keyText));
  }
  return line + "\n";
}

std::string TempDir() {
  char buf[MAX_PATH] = {};
  PlLWSL_ReadPrefTempDir(buf, 1);
  return buf;
}

std::string OwnFolder() {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string s = exe;
  size_t cut = s.find_last_of("\\/");
  return cut == std::string::npos ? "" : s.substr(0, cut);
}

std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? "" : path.substr(0, cut);
}

}  // namespace

std::string FolderSourceLine(const std::string& path) {
  sourcepath::RawEntry e;
  e.address = path.size() >= 1 && path[0] == '/' && (path.size() < 2 || path[1] != '/') ? "file:///" + path : path;
  e.flag = '1';
  return SourceLine(e, "");
}

std::string TemporaryFolder() {
  char buf[MAX_PATH] = {};
  std::string temp;
  if (GetEnvironmentVariableA("TEMP", buf, sizeof buf) || GetEnvironmentVariableA("TMP", buf, sizeof buf)) {
    temp = buf;
  } else {
    UniqueKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", 0, KEY_READ, key.put()) ==
        ERROR_SUCCESS) {
      DWORD size = sizeof buf - 1, type = 0;
      if (RegQueryValueExA(key.get(), "Pllib32User", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
          ERROR_SUCCESS)
        temp = buf;
    }
  }
  if (!temp.empty() && IsSep(temp.back())) temp.pop_back();
  return temp;
}

std::string PrivateTemp() {
  std::string temp = TemporaryFolder();
  if (temp.empty()) return "";
  std::string mine = temp + "/boxclock-" + std::to_string(getuid());
  return pel::win32::fs::MakePrivateFolder(mine) ? mine : "";
}

namespace {

bool MakeWorkFolder() {
  Daemon& d = State();
  std::string base = PrivateTemp();
  if (base.empty()) return false;
  d.workFolder = base + "/HFWork.$$$";
  RemoveTree(d.workFolder, base);
  return pel::win32::fs::MakeFolder(d.workFolder, 0700);
}

void DropWorkFolder() {
  Daemon& d = State();
  if (!d.workFolder.empty()) RemoveTree(d.workFolder, d.workFolder + "/..");
  d.workFolder.clear();
}

int WriteSourceList(DWORD scd, DWORD box, const std::string& path) {
  DBRecord rec;
  if (PlLWSL_DBLoadFromRegistry(box, &rec) != 0 || HoldsLineBreak(rec.Path)) return -1;
  std::vector<sourcepath::RawEntry> entries;
  sourcepath::LoadEntries(box, &entries);  // unreadable: no entries, as a record that runs over
  std::string text = std::string(rec.Path) + "\n";
  RunWebStep(box, &text);
  const std::string key = SourceListKey();
  for (const auto& e : entries) {
    if (HoldsLineBreak(e.address)) continue;
    text += SourceLine(e, key);
  }
  (void)scd;
  // It carries the credentials: made anew, exclusively, for its owner alone.
  DeleteFileA(path.c_str());
  UniqueHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return static_cast<int>(GetLastError());
  pel::win32::fs::SetPermissions(path, 0600);
  DWORD written = 0;
  BOOL ok = WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  h.reset();
  if (!ok || written != text.size()) {
    DeleteFileA(path.c_str());
    return -1;
  }
  return 0;
}

// The box's preference file under the name it has on disk, or "" when there is none.
std::string PreferenceFile(const std::string& folder) {
  WIN32_FIND_DATAA fd;
  UniqueFind find(FindFirstFileA((folder + "\\lwspref").c_str(), &fd));
  if (!find) return "";
  return folder + "\\" + fd.cFileName;
}

std::string ReadAll(const std::string& path, bool* ok) {
  auto text = pel::win32::fs::ReadWholeFile(path);
  *ok = text.has_value();
  return text ? *text : "";
}

bool RewritePreferences(const std::string& folder, int lang) {
  std::string pref = PreferenceFile(folder);
  if (pref.empty()) return true;
  bool ok = false;
  std::string old = ReadAll(pref, &ok);
  if (!ok) return false;
  char language[MAX_PATH] = {}, lexicons[MAX_PATH] = {}, morph[MAX_PATH] = {}, temp[MAX_PATH] = {};
  PlLWSL_ReadPrefLanguage(language, lang);
  PlLWSL_ReadPrefLexicons(lexicons, lang);
  PlLWSL_ReadPrefJMorphDic(morph, lang);
  PlLWSL_ReadPrefTempDir(temp, lang);
  std::string out;
  bool sawMorph = false;
  size_t at = 0;
  while (at < old.size()) {
    size_t end = old.find('\n', at);
    std::string line = old.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    at = end == std::string::npos ? old.size() : end + 1;
    if (line[0] == '#') {
      out += line;
      continue;
    }
    std::string repl;
    if (line.find("Language") != std::string::npos) repl = std::string("Language\t= ") + language + "\n";
    if (line.find("Lexicons") != std::string::npos) repl = std::string("Lexicons\t= ") + lexicons + "\n";
    if (line.find("JMorphDic") != std::string::npos) {
      sawMorph = true;
      if (lang == 1) repl = std::string("JMorphDic\t= ") + morph + "\n";
    }
    if (line.find("TempDir") != std::string::npos) repl = std::string("TempDir\t= ") + temp + "\n";
    out += repl.empty() ? line : repl;
  }
  if (lang == 1 && !sawMorph) {
    if (!out.empty() && out.back() != '\n') out += "\n";
    out += std::string("JMorphDic\t= ") + morph + "\n";
  }
  std::string tmp = folder + "\\lwspref.tmp";
  DeleteFileA(tmp.c_str());  // a left-over of a run that died
  UniqueHandle h(CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  DWORD written = 0;
  BOOL wrote = WriteFile(h.get(), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  h.reset();
  if (!wrote || written != out.size() || !CopyFileA(pref.c_str(), (pref + ".bak").c_str(), FALSE) ||
      !MoveFileExA(tmp.c_str(), pref.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(tmp.c_str());
    return false;
  }
  return true;
}

void StorePreferenceName(int lang) {
  char sub[MAX_PATH] = {}, name[MAX_PATH] = {};
  PlLWSL_GetRegSubkey_OVPREFS_LANG(sub, lang);
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, sub, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    DWORD size = sizeof name - 1, type = 0;
    RegQueryValueExA(key.get(), "PreferenceFile", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  }
  if (!name[0]) std::strcpy(name, "Lwspref");
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\LWDBBLD\\Preferences", 0, nullptr, 0, KEY_WRITE,
                      nullptr, key.put(), nullptr) == ERROR_SUCCESS) {
    RegSetValueExA(key.get(), lang == 1 ? "Jp" : "Eg", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                   static_cast<DWORD>(std::strlen(name) + 1));
  }
}

// Puts the library folder at the head of PATH (and of LD_LIBRARY_PATH) once.
void PrependOnce(const char* variable, const std::string& folder) {
  char buf[8192] = {};
  DWORD n = GetEnvironmentVariableA(variable, buf, sizeof buf);
  std::string now = n < sizeof buf ? std::string(buf, n) : std::string();
  if (now == folder || now.rfind(folder + ":", 0) == 0) return;
  SetEnvironmentVariableA(variable, (folder + (now.empty() ? "" : ":") + now).c_str());
}

void UpdateBoxState(DWORD box, int kind, bool start, int code) {
  PlLWSL_SetDBedit(box, 0);
  if (kind < 1 || kind > 3) return;
  if (start) {
    PlLWSL_SetDBStatus(box, 2 * kind);
    return;
  }
  PlTime32 now = static_cast<PlTime32>(time(nullptr));
  if (code >= 0 && code <= 100) {
    int state = (code == 0 || code == 100) ? 2 * kind + 1 : 16 + kind;
    PlLWSL_SetDBStatus(box, state);
    DWORD other = 0;
    for (DWORD scd : State().queue) {
      DWORD b = 0;
      if (scd != State().runScd && PlLWSL_GetSCHEDULESTATUS(scd) == 3 && PlLWSL_GetScdDBID(scd, &b) == box) {
        other = scd;
        break;
      }
    }
    if (other) MarkBoxQueued(other, state);
    else PlLWSL_SetDBStatusPrev(box, 0);
    if (kind == 1) PlLWSL_SetDBCreateDate(box, now);
    else if (kind == 2) PlLWSL_SetDBLastUpdateDate(box, now);
    else PlLWSL_SetDBLastRefreshDate(box, now);
    return;
  }
  char path[MAX_PATH] = {};
  PlLWSL_GetDBPath(box, path);
  std::string oft = Slashed(path);
  if (!oft.empty() && oft.back() != '/') oft += '/';
  DeleteFileA((oft + "source.oft").c_str());
  PlLWSL_SetDBStatus(box, (code == -2 ? 10 : 7) + kind);
}

// The run log lives with the event log under the state root: the programs' folder is no
// place a user writes to.
void AppendLog(const std::string& line) {
  std::string path;
  try {
    const std::string folder = pel::StatePath("eventlog");
    if (!pel::win32::fs::MakeFolder(folder, 0700) && GetLastError() != ERROR_ALREADY_EXISTS) return;
    path = folder + "/boxclock.LOG";
  } catch (const pel::StateRootError&) {
    return;
  }
  UniqueHandle h(
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return;
  SetFilePointer(h.get(), 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(h.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void Record(DWORD scd, DWORD box, int kind, int code) {
  ScdRecord rec = {};
  PlLWSL_ScdLoadFromRegistry(scd, &rec);
  char name[MAX_PATH] = {}, exe[MAX_PATH] = {};
  PlLWSL_GetDBName(box, name);
  PlLWSL_ReadPldbbldName(1, exe);
  time_t now = time(nullptr);
  // A schedule that never recorded its start (0 or -1) is dated by its end, never 1970.
  AppendLog(LogLine(rec.StartDT <= 0 ? now : rec.StartDT, now, name, kind, code, State().nt, FolderOf(exe)));
}

}  // namespace

std::string LogLine(time_t start, time_t end, const std::string& box, int kind, int code, bool nt,
                    const std::string& builderFolder) {
  auto stamp = [](time_t t) {
    tm local = {};
    localtime_r(&t, &local);
    char buf[32];
    strftime(buf, sizeof buf, "%y/%m/%d %H:%M:%S", &local);
    return std::string(buf);
  };
  static const char* const kStrings[] = {
      "",
      "実行は中止されました。",
      "ﾃﾞｨｽｸ容量不足で処理できませんでした。",
      "ｴﾗｰ内容をｲﾍﾞﾝﾄﾋﾞｭｰｱで確認してください。",
      "操作は正常終了しました。",
      "ｴﾗｰ内容を",
      "ﾌｧｲﾙで確認してください。",
      "作成先ﾌｫﾙﾀﾞがありません。または、作成先に文書ﾃﾞｰﾀﾍﾞｰｽがありません。",
      "ﾒﾓﾘ不足のため、自動処理を実行できませんでした。",
      "起動ｴﾗｰが発生しました。",
      "処理ｴﾗｰが発生しました。（同期ｴﾗｰ）",
      "処理ｴﾗｰが発生しました。（ﾚｼﾞｽﾄﾘ）",
      "処理ｴﾗｰが発生しました。（ﾃﾞｨｽｸ）",
      "中止要求がﾀｲﾑｱｳﾄしました。自動処理を中止できませんでした。",
      "処理ｴﾗｰが発生しました。",
  };
  std::string message;
  if (code >= 0) message = kStrings[4];
  else if (code >= -10) {
    if (code == -5) message = kStrings[2];
    else if (code == -2) message = kStrings[1];
    else if (nt) message = kStrings[3];
    else message = std::string(kStrings[5]) + "\"" + builderFolder + "\\LWDBBLD.log\"" + kStrings[6];
  } else if (code >= -106 && code <= -100) {
    message = kStrings[7 + (-100 - code)];
  } else {
    message = kStrings[14];
  }
  if (message.size() > 127) message.resize(127);
  const char* kinds[] = {"?????", "作成", "更新", "再作成"};
  const char* result = code >= 0 ? "正常終了" : code == -2 ? "中止" : "エラー";
  return stamp(start) + "," + stamp(end) + ",\"" + (box.empty() ? "?????" : box) + "\"," +
         kinds[kind >= 1 && kind <= 3 ? kind : 0] + "," + result + "," + std::to_string(code) + "," + message + "\n";
}

int StartBuild(DWORD scd) {
  Daemon& d = State();
  d.runBox = 0;
  ScdRecord rec;
  if (PlLWSL_ScdLoadFromRegistry(scd, &rec) != 0) return -1;
  DWORD box = static_cast<DWORD>(rec.Database);
  int kind = rec.ExecKind;
  char folderBuf[MAX_PATH] = {};
  PlLWSL_GetDBPath(box, folderBuf);
  std::string folder = folderBuf;
  if (PlLWSL_IsLockedDB(box)) {
    d.busy = 2;
    Renumber();
    ShowBusyNotice();
    return -3;
  }
  d.lockPath = folder + "\\HFBuild.lck";
  d.lock.reset(CreateFileA(d.lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!d.lock) {
    ShowBusyNotice();
    return -3;
  }
  DWORD written = 0;
  WriteFile(d.lock.get(), kLockText, sizeof kLockText - 1, &written, nullptr);
  d.busy = 1;
  Renumber();
  CloseBusyNotice();
  d.shown = false;

  bool checkSources = true;
  if ((kind == 2 || kind == 3) && GetFileAttributesA((folder + "\\source.dbi").c_str()) == INVALID_FILE_ATTRIBUTES) {
    kind = 1;
    checkSources = false;
  }
  if (checkSources && PlLWSL_GetDBSourcePathLength(box) < 5) {
    UniqueKey web(PlLWSL_DBOpenRegistryWebSrc(box, KEY_READ));
    DWORD index = 0;
    char name[MAX_PATH];
    bool hasWeb = web && PlLWSL_DBGetNextWebSrc(web.get(), &index, name) == 0;
    if (!hasWeb) {
      PlLWSL_SetScdEndCode(scd, -107);
      if (PlLWSL_GetSCHEDULESTATUS(scd) != 7) PlLWSL_SetScdStatus(scd, 5);
      UpdateBoxState(box, kind, false, -107);
      Record(scd, box, kind, -107);
      ReleaseLock();
      return -2;
    }
  }
  char listBuf[MAX_PATH] = {};
  std::string temp = TempDir();
  std::string listFolder = temp.empty() ? OwnFolder() : temp;
  // The list holds credentials: it goes to our private folder when that one is open to others.
  if (!pel::win32::fs::IsPrivateFolder(listFolder)) listFolder = PrivateTemp();
  if (listFolder.empty()) {
    ReleaseLock();
    return -1;
  }
  PlLWSL_PldbbldFileName(scd, listBuf, listFolder.c_str());
  d.listPath = listBuf;
  if (WriteSourceList(scd, box, d.listPath) != 0) {
    ReleaseLock();
    return -1;
  }
  int lang = PlLWSL_GetDBLanguage(box);
  RewritePreferences(folder, lang);
  StorePreferenceName(lang);
  char exeBuf[MAX_PATH] = {};
  PlLWSL_ReadPldbbldName(lang, exeBuf);
  std::string exe = exeBuf;
  std::string pref = PreferenceFile(folder);
  std::string line = exe + " /b /c /s " + (kind == 2 ? "update " : "build ") + "\"" + d.listPath + "\"";
  if (!pref.empty()) line += " /p\"" + pref + "\"";
  line += " /l314572800";
  std::string workdir = FolderOf(exe);

  PlLWSL_SetScdEndCode(scd, 0);
  PlLWSL_SetScdStartDT(scd, -1);
  if (!MakeWorkFolder()) {
    DeleteFileA(d.listPath.c_str());
    ReleaseLock();
    return -1;
  }
  d.runBox = box;
  d.runKind = kind;

  DWORD priority = NORMAL_PRIORITY_CLASS;
  PlLWSL_ReadPldbbldPriority(1, &priority);
  char lib[MAX_PATH] = {};
  PlLWSL_ReadPllib32(lib);
  if (lib[0]) {
    PrependOnce("PATH", lib);
    PrependOnce("LD_LIBRARY_PATH", lib);
  }
  if (!temp.empty()) {
    SetEnvironmentVariableA("Tmp", temp.c_str());
    SetEnvironmentVariableA("Temp", temp.c_str());
  }
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // The program path goes apart, so a blank in it never splits it.
  bool started = !exe.empty() && !HoldsLineBreak(exe) &&
                 CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE,
                                priority | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, nullptr,
                                workdir.empty() ? nullptr : workdir.c_str(), &si, &pi);
  if (!started) {
    DeleteFileA(d.listPath.c_str());
    ReleaseLock();
    DropWorkFolder();
    return -1;
  }
  UniqueHandle thread(pi.hThread);
  d.process.reset(pi.hProcess);
  d.runScd = scd;
  PlLWSL_SetScdStartDT(scd, static_cast<PlTime32>(time(nullptr)));
  PlLWSL_SetScdStatus(scd, 4);
  UpdateBoxState(box, kind, true, 0);
  return 0;
}

void FinishSchedule(DWORD scd, int result) {
  Daemon& d = State();
  Dequeue(scd);
  if (result != -2) {
    DropWorkFolder();
    int code = result;  // a start that failed is a failure, not a run that ended well
    if (result == 0) {
      DWORD exit = 0;
      // Every run carries /b, so -10 is the builder's failed swap, never a success.
      code = d.process && GetExitCodeProcess(d.process.get(), &exit) ? static_cast<int>(exit) : 0;
    }
    if (!d.listPath.empty()) DeleteFileA(d.listPath.c_str());
    d.listPath.clear();
    d.process.reset();
    if (d.stopEvent) {
      ResetEvent(d.stopEvent.get());
      d.stopEvent.reset();
    }
    int status = PlLWSL_GetSCHEDULESTATUS(scd);
    if (status == 8 || status == 9) code = -2;
    PlLWSL_SetScdEndCode(scd, code);
    if (code == -2) PlLWSL_SetScdStatus(scd, 8);
    else if (status != 7) PlLWSL_SetScdStatus(scd, 5);
    DWORD box = d.runBox;
    int kind = d.runKind;
    if (!box) {
      ScdRecord rec = {};
      PlLWSL_ScdLoadFromRegistry(scd, &rec);
      box = static_cast<DWORD>(rec.Database);
      kind = rec.ExecKind;
    }
    UpdateBoxState(box, kind, false, code);
    Record(scd, box, kind, code);
    d.runScd = 0;
    d.runBox = 0;
    d.runKind = 0;
  }
  FinishNode(scd);
}

int StopBuild(DWORD scd) {
  Daemon& d = State();
  if (!d.stopEvent) d.stopEvent.reset(CreateEventA(nullptr, TRUE, FALSE, kStopEvent));
  if (!d.stopEvent) return 0;
  PlLWSL_SetScdStatus(scd, 9);
  SetEvent(d.stopEvent.get());
  return 1;
}

void ReleaseLock() {
  Daemon& d = State();
  if (d.lock) {
    d.lock.reset();
    DeleteFileA(d.lockPath.c_str());
  }
  d.lockPath.clear();
  d.busy = 0;
}

}  // namespace boxclock
