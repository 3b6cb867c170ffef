// digestcall: the document list and settings file, the two outside programs with the named
// event and mapping handshake, and the walk over the summarizer's result files.
//
// Two changes from the original's handshake and files: the event "ZEZA_EV:<pid>" is kept open
// until the child has ended (a named object lives only as long as a handle to it, and the child
// cannot open anything before it exists), and every wait for a child has a time-out
// ("WaitSeconds", default 600), after which the child is ended and counts as failed. The
// document list and settings file are created exclusively in the per-user temporary folder, so
// two callers never share one.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "digestcall/digestcall.h"
#include "user/dialogs.h"
#include "win32/exports.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/profile.h"
#include "win32/windows.h"

using pel::win32::UniqueFind;
using pel::win32::UniqueHandle;
using pel::win32::UniqueView;
using pel::win32::UniqueKey;

namespace {

constexpr size_t kMaxSummaryFolder = 150;

const char kCaptionError[] = "エラー";
const char kCaptionInfo[] = "情報";
const char kBadRegistry[] = "レジストリ情報が不適切です。";
const char kNoOptions[] = "オプション設定（DIGESTOPTIONS.EXE）が起動できません。";
const char kFileFailed[] = "ファイルのアクセスに失敗しました。";
const char kNoMemory[] = "メモリが不足しています。";
const char kFolderTooLong[] = "要約文書の保存先は半角150文字(全角75文字)以内で設定してください。";

void Warn(const std::string& text, const char* caption) { MessageBoxA(nullptr, text.c_str(), caption, MB_ICONWARNING); }

std::optional<std::string> MachineString(const char* key, const char* name) {
  UniqueKey h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, h.put()) != ERROR_SUCCESS) return std::nullopt;
  char value[1024];
  DWORD size = sizeof value - 1, type = 0;
  LONG r = RegQueryValueExA(h.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  value[size] = 0;
  return std::string(value);
}

std::optional<DWORD> MachineDword(const char* key, const char* name) {
  UniqueKey h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, h.put()) != ERROR_SUCCESS) return std::nullopt;
  DWORD v = 0, size = sizeof v, type = 0;
  LONG r = RegQueryValueExA(h.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  if (r != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return v;
}

DWORD WaitMilliseconds() {
  DWORD seconds = MachineDword(kSumCallOptionKey, "WaitSeconds").value_or(kSumCallDefaultWaitSeconds);
  if (seconds == 0) seconds = kSumCallDefaultWaitSeconds;
  return seconds > 0x7FFFFFFF / 1000 ? 0x7FFFFFFF : seconds * 1000;
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
  return folder;
}

std::string Ansi(const char16_t* text) {
  std::u16string_view w(text);
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, "?", nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), out.data(), n, "?", nullptr);
  return out;
}

std::u16string Wide(const std::string& ansi) {
  if (ansi.empty()) return std::u16string();
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
  std::u16string out(size_t(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), out.data(), n);
  return out;
}

size_t BoundedLength(const char16_t* s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n]) ++n;
  return n;
}

// The title as a file-name part: separators and wildcards dropped, a character whose ANSI form
// holds the byte 0x5C (read as a path separator) replaced by U+FF3F.
std::string SanitizeTitle(const char16_t* title) {
  static const char16_t kDropped[] = u" \"'*,./:;<>?\\|";
  std::u16string out;
  for (const char16_t* p = title; *p; ++p) {
    if (std::char_traits<char16_t>::find(kDropped, std::size(kDropped) - 1, *p)) continue;
    char bytes[8];
    int n = WideCharToMultiByte(CP_ACP, 0, p, 1, bytes, sizeof bytes, "?", nullptr);
    out += (n == 2 && bytes[1] == 0x5C) ? u'\uFF3F' : *p;
  }
  return Ansi(out.c_str());
}

// One number from 1 to 100, or several separated by single blanks.
bool ValidRatio(const std::string& ratio) {
  if (ratio.empty()) return false;
  size_t p = 0;
  while (true) {
    size_t e = ratio.find(' ', p);
    std::string part = ratio.substr(p, e == std::string::npos ? std::string::npos : e - p);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    int v = std::atoi(part.c_str());
    if (v < 1 || v > 100) return false;
    if (e == std::string::npos) return true;
    p = e + 1;
  }
}

// Module state: the counters of the two file names, the result sets of the last summarization
// and the walk over them.
struct ResultSet {
  std::string folder, pattern;
};
struct State {
  unsigned inputCounter = 0, settingsCounter = 0;
  std::vector<ResultSet> sets;
  size_t set = 0;
  UniqueFind search;
  size_t fixed = 0;
  bool walking = false;
  std::string summaryFolder;
};
State g_state;

std::string TempFolder() {
  char folder[MAX_PATH];
  DWORD n = GetTempPathA(sizeof folder, folder);
  return WithSlash(n > 0 && n < sizeof folder ? std::string(folder, n) : std::string("."));
}

// The first name from the counter on that can be created exclusively; the counter keeps it.
std::optional<std::string> CreateNumbered(const char* stem, unsigned* counter) {
  const std::string folder = TempFolder();
  for (unsigned tries = 0; tries < 10000; ++tries, ++*counter) {
    std::string path = folder + stem + std::to_string(*counter) + ".txt";
    UniqueHandle f(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (f) return path;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  UniqueHandle f(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr));
  if (!f) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(f.get(), text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
  return ok;
}

DWORD FileSize(const std::string& path) {
  WIN32_FIND_DATAA data{};
  UniqueFind f(FindFirstFileA(path.c_str(), &data));
  if (!f) return 0;
  return data.nFileSizeLow;
}

void WriteDefaultSettings(const std::string& path, const std::string& summaryFolder) {
  const std::string shared = MachineString(kSumCallFolderKey, "pllib32").value_or("");
  const std::string dic = MachineString(kSumCallFolderKey, "pldic").value_or(shared);
  const std::string ja = MachineString(kSumCallFolderKey, "LwdataJdataResource1_2").value_or(shared);
  const std::string en = MachineString(kSumCallFolderKey, "LwdataEdataResource1").value_or(shared);
  std::string resultDir = summaryFolder;
  if (!resultDir.empty() && resultDir.back() == '\\') resultDir.pop_back();
  std::string browser = "1";
  UniqueKey h;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ".htm", 0, KEY_READ, h.put()) == ERROR_SUCCESS) {
    char value[260];
    DWORD size = sizeof value - 1, type = 0;
    if (RegQueryValueExA(h.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
      value[size] = 0;
      if (std::strcmp(value, "htmlfile") == 0) browser.assign(1, '2');
    }
  }
  std::string t = "[options]\r\ndic_path=" + dic + "\r\nLW_Jpn_dic_path=" + ja + "\r\nLW_Eng_dic_path=" + en +
                  "\r\nresult_dir=" + resultDir +
                  "\r\nmain_rate=25\r\nbrowse=1\r\nframe_form=1\r\noutput_one_result=1\r\nall_sentences=1\r\n"
                  "extracted_sentences=1\r\ncontents=1\r\noutput_type=2\r\nsub_rate=\r\nresult_filename=\r\n"
                  "min_size_to_summarize=256\r\ndelete_input_file=0\r\noutput_header=0\r\noutput_blank=0\r\n"
                  "output_score=0\r\noutput_order=0\r\noutput_sentence_NO=0\r\noutput_reason=0\r\n"
                  "[html]\r\ndefault_font_size_cont=2\r\ndefault_font_size_sum=3\r\ndefault_font_size_org=3\r\n"
                  "title_start_tag=<FONT SIZE=+2>\r\ntitle_end_tag=</FONT>\r\n"
                  "section_title_start_tag=<FONT SIZE=+1>\r\nsection_title_end_tag=</FONT>\r\n"
                  "org_selected_start_tag=<B>\r\norg_selected_end_tag=</B>\r\ndeleted_mark_tag=...\r\n"
                  "total_doc_link=1\r\ntotal_doc_link_n_byte=1\r\nshow_pane_title=1\r\n"
                  "total_doc_link_partial=0\r\nsource_file_link=0\r\ncontents_title_tag=<I>目次：</I>\r\n"
                  "contents_all_title_tag=<B>＜目次（%d文書）＞</B>\r\ncopyright_string_tag=作成者\r\n"
                  "copyright_location_html=ll\r\nbrowser=" +
                  browser +
                  "\r\n[text]\r\nsum_selected_start=\r\nsum_selected_end=\r\norg_selected_start=<<\r\n"
                  "org_selected_end=>>\r\ndeleted_mark=...\r\ncontents_title=目次：\r\n"
                  "contents_all_title=＜目次（%d文書）＞\r\ncopyright_string=作成者\r\ncopyright_location=ll\r\n"
                  "[parameters]\r\nlw_preference_rate=50\r\nevent_preference_rate=50\r\n"
                  "layout_preference_rate=50\r\nsentence_division_rate=50\r\nformal_document_rate=50\r\n";
  WriteWhole(path, t);
}

enum class Verdict { kSuccess, kStop, kFailure, kNotStarted };

// Starts a program, hands it the named event and the 256-byte mapping of its process id and
// reads the verdict it left there when it has ended (or was ended at the time-out).
Verdict RunWithHandshake(const std::string& commandLine) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  PROCESS_INFORMATION pi{};
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return Verdict::kNotStarted;
  UniqueHandle thread(pi.hThread), process(pi.hProcess);
  char name[64];
  std::snprintf(name, sizeof name, "%s:%d", "ZEZA_EV", int(pi.dwProcessId));
  UniqueHandle event(CreateEventA(nullptr, FALSE, TRUE, name));
  if (!event) {
    TerminateProcess(pi.hProcess, 1);
    return Verdict::kNotStarted;
  }
  std::snprintf(name, sizeof name, "%s:%d", "ZEZA_FM", int(pi.dwProcessId));
  UniqueHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 256, name));
  SetEvent(event.get());
  Verdict verdict = Verdict::kFailure;
  if (WaitForSingleObject(pi.hProcess, WaitMilliseconds()) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  } else if (mapping) {
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code))
      if (UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 256)); view) {
        const auto* bytes = static_cast<const char*>(view.get());
        std::string text(bytes, strnlen(bytes, 256));
        verdict = text == "SUCCESS" ? Verdict::kSuccess : text == "STOP" ? Verdict::kStop : Verdict::kFailure;
      }
  }
  return verdict;
}

// The made-safe titles of the document list (the text between its first and second comma).
std::vector<std::string> ListedTitles(const std::string& list) {
  std::vector<std::string> titles;
  const std::string text = pel::win32::fs::ReadWholeFile(list).value_or("");
  for (size_t p = 0; p < text.size();) {
    size_t e = text.find('\n', p);
    std::string l = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
    p = e == std::string::npos ? text.size() : e + 1;
    size_t a = l.find(','), b = a == std::string::npos ? a : l.find(',', a + 1);
    if (b != std::string::npos) titles.push_back(l.substr(a + 1, b - a - 1));
  }
  return titles;
}

bool CollectResultSets(int count, const std::string& settings, const std::string& list) {
  char dir[1024];
  GetPrivateProfileStringA("options", "result_dir", "", dir, sizeof dir, settings.c_str());
  std::string folder = dir[0] ? WithSlash(dir) : g_state.summaryFolder;
  size_t sets = GetPrivateProfileIntA("options", "output_one_result", 1, settings.c_str()) == 1 ? 1 : size_t(count);
  std::vector<std::string> titles = ListedTitles(list);
  try {
    std::vector<ResultSet> collected;
    for (size_t i = 0; i < sets && i < titles.size(); ++i) collected.push_back({folder, titles[i] + "*.*"});
    g_state.sets = std::move(collected);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The ratio of a result name: up to two digits before the "m" in front of the extension, a
// third only as hundreds when the two are 0 ("...100m.html" gives 100); 0 when it is not one.
bool SummaryRatio(const std::string& name, int16_t* ratio) {
  size_t dot = name.rfind('.');
  std::string stem = name.substr(0, dot);
  if (stem.size() < 2 || (stem.back() != 'm' && stem.back() != 'M')) return false;
  size_t m = stem.size() - 1;
  if (m < 1 || stem[m - 1] < '0' || stem[m - 1] > '9') return false;
  int value = stem[m - 1] - '0';
  if (m >= 2 && stem[m - 2] >= '0' && stem[m - 2] <= '9') value += 10 * (stem[m - 2] - '0');
  if (value == 0 && m >= 3 && stem[m - 3] >= '0' && stem[m - 3] <= '9' && stem[m - 2] == '0')
    value = 100 * (stem[m - 3] - '0');
  *ratio = int16_t(value);
  return true;
}

void Report(SummaryOutputRecord* out, const std::string& path, bool summary, int16_t ratio) {
  std::memset(out, 0, sizeof *out);
  out->isSummary = summary ? 1 : 0;
  out->ratio = summary ? ratio : 0;
  std::u16string wide = Wide(path);
  std::memcpy(out->path, wide.data(), std::min<size_t>(wide.size(), 260) * sizeof(char16_t));
}

}  // namespace

extern "C" PEL_EXPORT int SumCallSummarize(int count, SummaryDocRecord* records, const char* ratio, unsigned flags) {
  if (count <= 0 || !records) return 4;
  for (int i = 0; i < count; ++i) {
    const SummaryDocRecord& r = records[i];
    if (BoundedLength(r.path, 260) >= 260 || BoundedLength(r.title, 64) >= 64 || BoundedLength(r.author, 32) >= 32 ||
        strnlen(r.date, 32) >= 32)
      return 4;
  }
  if (std::optional<DWORD> max = MachineDword(kSumCallOptionKey, "SelectMaxCount")) {
    int limit = int(int8_t(*max & 0xFF));
    if (limit >= 0 && limit < count) {
      Warn(std::string("要約対象文書が最大数を超えています。") + "\r\n" + "選択順に" + std::to_string(limit) + "文書(" +
               std::to_string(limit) + "件)を取得します。",
           kCaptionInfo);
      count = limit;
      if (count == 0) return 4;
    }
  }
  std::optional<std::string> user = MachineString(kSumCallFolderKey, "pllib32user");
  if (!user) {
    Warn(kBadRegistry, kCaptionError);
    return 1;
  }
  std::string summary = WithSlash(*user) + "Summ";
  if (summary.size() > kMaxSummaryFolder) {
    Warn(kFolderTooLong, kCaptionError);
    return 7;
  }
  CreateDirectoryA(summary.c_str(), nullptr);
  summary += '\\';
  g_state.summaryFolder = summary;

  std::optional<std::string> list = CreateNumbered("inpfile", &g_state.inputCounter);
  std::optional<std::string> settings = list ? CreateNumbered("setfile", &g_state.settingsCounter) : std::nullopt;
  std::string lines;
  for (int i = 0; i < count; ++i)
    lines.append(1, '"').append(Ansi(records[i].path)).append("\",").append(SanitizeTitle(records[i].title))
        .append(1, ',').append(Ansi(records[i].author)).append(1, ',')
        .append(records[i].date, strnlen(records[i].date, 32)).append("\r\n");
  if (!list || !settings || !WriteWhole(*list, lines)) {
    if (list) DeleteFileA(list->c_str());
    if (settings) DeleteFileA(settings->c_str());
    Warn(kFileFailed, kCaptionError);
    return 3;
  }
  auto cleanUp = [&] {
    DeleteFileA(settings->c_str());
    DeleteFileA(list->c_str());
  };
  if (!(flags & SUMCALL_NO_OPTIONS)) {
    Verdict v = RunWithHandshake("DIGESTOPTIONS.EXE /f \"" + *settings + "\" /if \"" + *list + "\" /simple");
    if (v != Verdict::kSuccess) {
      if (v == Verdict::kNotStarted) Warn(kNoOptions, kCaptionError);
      cleanUp();
      return v == Verdict::kNotStarted ? 9 : 8;
    }
  }
  // The settings file was reserved empty: an options program that wrote nothing leaves it so.
  if (FileSize(*settings) == 0) WriteDefaultSettings(*settings, summary);
  if (ratio && *ratio) {
    std::string r = ratio;
    if (!ValidRatio(r)) {
      cleanUp();
      return 4;
    }
    size_t blank = r.find(' ');
    WritePrivateProfileStringA("options", "main_rate", r.substr(0, blank).c_str(), settings->c_str());
    WritePrivateProfileStringA("options", "sub_rate", blank == std::string::npos ? "" : r.substr(blank + 1).c_str(),
                               settings->c_str());
  }
  if (flags & SUMCALL_NO_BROWSE) WritePrivateProfileStringA("options", "browse", "0", settings->c_str());
  if (flags & SUMCALL_NO_PANE_TITLE) WritePrivateProfileStringA("html", "show_pane_title", "0", settings->c_str());
  std::string command = "DIGESTOR.EXE /call /f \"" + *settings + "\" /if \"" + *list + "\"";
  if (flags & SUMCALL_NO_PROGRESS) command += " /npb";
  int result = RunWithHandshake(command) == Verdict::kSuccess ? 0 : 6;
  if (!CollectResultSets(count, *settings, *list)) {
    Warn(kNoMemory, kCaptionError);
    result = 5;
  }
  cleanUp();
  g_state.walking = false;
  return result;
}

extern "C" PEL_EXPORT int SumCallGetOutputFiles(int start, SummaryOutputRecord* out) {
  static const char* const kFixed[] = {"SumCont.html", "SumSum.html", "SumOrg.html", "SumContB.gif", "SumContT.gif",
                                       "SumSumB.gif",  "SumSumT.gif", "SumOrgB.gif", "SumOrgT.gif"};
  State& s = g_state;
  if (!out) return 0;
  if (start == 1 || !s.walking) {
    s.search.reset();
    s.set = 0;
    s.fixed = 0;
    s.walking = true;
  }
  while (s.set < s.sets.size()) {
    WIN32_FIND_DATAA found{};
    bool got;
    if (!s.search) {
      s.search.reset(FindFirstFileA((s.sets[s.set].folder + s.sets[s.set].pattern).c_str(), &found));
      got = static_cast<bool>(s.search);
    } else {
      got = FindNextFileA(s.search.get(), &found);
    }
    if (!got) {
      s.search.reset();
      ++s.set;
      continue;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    int16_t ratio = 0;
    bool summary = SummaryRatio(found.cFileName, &ratio);
    Report(out, s.sets[s.set].folder + found.cFileName, summary, ratio);
    return 1;
  }
  while (s.fixed < std::size(kFixed)) {
    std::string path = s.summaryFolder + kFixed[s.fixed++];
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      Report(out, path, false, 0);
      return 1;
    }
  }
  return 0;
}

extern "C" PEL_EXPORT int SumCallOption(int flags) {
  std::optional<std::string> user = MachineString(kSumCallFolderKey, "pllib32user");
  if (!user) {
    Warn(kBadRegistry, kCaptionError);
    return 1;
  }
  std::string settings = TempFolder() + "setfile" + std::to_string(g_state.settingsCounter) + ".txt";
  std::string line = "DIGESTOPTIONS.EXE /f \"" + settings + "\"";
  if (flags & SUMCALL_OPTION_NV) line += " /nv";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  bool ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi);
  if (ok) {
    UniqueHandle thread(pi.hThread), process(pi.hProcess);
    ok = WaitForSingleObject(process.get(), WaitMilliseconds()) == WAIT_OBJECT_0;
    if (!ok) TerminateProcess(process.get(), 1);
  }
  if (!ok) {
    Warn(kNoOptions, kCaptionError);
    return 2;
  }
  return 0;
}

PEL_EXPORT_TABLE({"SumCallSummarize", 1, PEL_EXPORT_FN(SumCallSummarize)},
                 {"SumCallGetOutputFiles", 2, PEL_EXPORT_FN(SumCallGetOutputFiles)},
                 {"SumCallOption", 3, PEL_EXPORT_FN(SumCallOption)})
