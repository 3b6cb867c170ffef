// The source files of a database folder, the walk that fills them within the size limits, the
// source names, the command list of a source-phase run and the file command's output.
#include "lwdbbld/sourcegen.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>
#include <cstdlib>
#include <optional>

#include "lwdbbld/commands.h"
#include "lwdbbld/edition.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/text.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;

namespace lwdbbld {

namespace {

// Provider trees deeper than this are not entered (a provider may loop).
constexpr int kMaxDepth = 128;

void LogLeftOut(int reason, IStorageSystem* node, const std::string& cause = {}) {
  std::string url;
  LogLeftOutFile(reason, GetNodeUrl(node, &url) ? url.c_str() : nullptr, cause.c_str());
}

// The path of a node of the file storage ("file://host/path"); empty for other nodes.
std::string LocalPathOf(IStorageSystem* node) {
  std::string url;
  if (!GetNodeUrl(node, &url) || strncasecmp(url.c_str(), "file://", 7) != 0) return {};
  const size_t hostEnd = url.find('/', 7);
  if (hostEnd == std::string::npos) return {};
  std::string path = url.substr(hostEnd + 1);
  if (!path.empty() && path[0] != '/' && !(path.size() > 1 && path[1] == ':')) path.insert(path.begin(), '/');
  return path;
}

// Why a file of the file storage that no filter read holds no text the system can take, when
// its first bytes tell: a PDF of a version the converter does not read, or binary data. Empty
// when they do not (a type no filter is meant for).
std::string NoTextCause(IStorageSystem* node) {
  const std::string path = LocalPathOf(node);
  if (path.empty()) return {};
  // Only a regular file is read: never a pipe.
  if (pel::win32::fs::TargetKindOf(path) != pel::win32::fs::Kind::File) return {};
  std::optional<std::string> head = pel::win32::fs::ReadFileHead(path, 4096);
  if (!head || head->empty()) return {};
  const std::string& bytes = *head;
  if (bytes.compare(0, 5, "%PDF-") == 0) {
    std::string version;
    for (size_t i = 5; i < bytes.size() && version.size() < 8; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(bytes[i])) && bytes[i] != '.') break;
      version += bytes[i];
    }
    const bool read = version == "1.0" || version == "1.1" || version == "1.2";
    const bool english = CurrentEdition().english;
    const std::string pdf = "PDF " + (version.empty() ? std::string("?") : version) + ": ";
    if (read) return pdf + (english ? "the converter found no text in it" : "変換プログラムはテキストを見つけませんでした");
    return pdf + (english ? "the converter reads PDF 1.0 to 1.2 only" : "変換プログラムが読むのは PDF 1.0 から 1.2 までです");
  }
  if (bytes.find('\0') != std::string::npos)
    return InEdition("binary data (NUL bytes): no filter reads it as text",
                     "バイナリデータ (NUL バイト) です。テキストとして読むフィルタがありません");
  return {};
}

// Whether a node of the file storage names something other than a regular file (a pipe, a
// device): such a node is no damaged file.
bool IsSpecialLocalFile(IStorageSystem* node) {
  const std::string path = LocalPathOf(node);
  if (path.empty()) return false;
  auto found = pel::win32::fs::Look(path, true);
  return found && found->kind == pel::win32::fs::Kind::Other;
}

// The next child of a folder, or null at the end. A folder the provider cannot list is
// logged as left out with the cause: its documents are not in the database.
IStorageSystem* NextWalkedChild(IStorageSystem* node) {
  IStorageSystem* child = nullptr;
  HRESULT hr = node->NextChild(&child);
  if (hr == S_OK && child) return child;
  if (child) child->Release();
  if (std::string cause = StorageFailureText(hr); !cause.empty()) {
    LogLeftOut(kLeftOutFolderUnreadable, node, cause);
    Run().remark.store(98);
  }
  return nullptr;
}

int Generate(IStorageSystem* node, SourceGeneration& gen, int subfolders, int top, int depth, bool urlAccess);

// Step 3 of the walk: the result of one extraction. *walkChildren is set when a failing top
// node's children are to be walked anyway. A return other than 0 ends the walk.
int HandleExtraction(int result, HRESULT refusal, IStorageSystem* node, SourceGeneration& gen, uint64_t start,
                     int top, bool* walkChildren) {
  RunState& run = Run();
  if (result == 0) return 0;
  if (gen.out->WriteFailed()) {
    // The source file could not be written: leaving the document out would make a box
    // without it and call the run done. The run fails and the box stays as it was.
    ReportError("ファイルの書き込みができませんでした", gen.out->path().c_str());
    return -1;
  }
  if (result == 3) {
    LogLeftOut(kLeftOutUnreadable, node, DocumentFailureText(refusal));
    run.remark.store(98);
  } else if (result == 1) {
    // A file whose bytes say why no text was taken is a document left out, said as one.
    if (std::string cause = NoTextCause(node); !cause.empty()) {
      LogLeftOut(kLeftOutUnreadable, node, cause);
      run.remark.store(98);
    } else {
      LogLeftOut(kLeftOutNotTarget, node);
    }
  } else if (result == 2) {
    LogLeftOut(kLeftOutTooLarge, node);
    run.remark.store(98);
  } else if (IsSpecialLocalFile(node)) {
    LogLeftOut(kLeftOutUnreadable, node, InEdition("not a regular file", "通常のファイルではありません"));
    if (!gen.out->fileOutput()) gen.out->CutBack(start);
    run.remark.store(98);
  } else {
    LogLeftOut(kLeftOutDamaged, node);
    if (!gen.out->fileOutput()) gen.out->CutBack(start);
    run.remark.store(98);
  }
  if (result == -3) return -1;
  if (result == -2) return -20;
  if (result == -6) return -6;
  if (top == 0) *walkChildren = true;
  return 0;
}

int Generate(IStorageSystem* node, SourceGeneration& gen, int subfolders, int top, int depth, bool urlAccess) {
  RunState& run = Run();
  if (run.Stopped()) return -2;
  uint64_t start = gen.out->fileOutput() ? 0 : gen.out->Size();
  HRESULT refusal = S_OK;
  int result = ExtractDocument(node, gen.out, gen.extract, &gen.newest, &refusal);
  bool walkChildren = false;
  if (int r = HandleExtraction(result, refusal, node, gen, start, top, &walkChildren); r != 0) return r;

  if (result == 0 && !gen.out->fileOutput()) {
    if (run.oneSourceSize != 0 && gen.out->Size() > run.oneSourceSize && gen.documentsInCurrent >= 1) {
      gen.out->CutBack(start);
      gen.CloseCurrent();
      std::string name = NextSourceName(gen.names);
      if (StartSources(gen, name) != 0) return -1;
      start = gen.out->Size();
      result = ExtractDocument(node, gen.out, gen.extract, &gen.newest, &refusal);
      if (int r = HandleExtraction(result, refusal, node, gen, start, top, &walkChildren); r != 0) return r;
    }
    if (result == 0) {
      if (gen.closedTotal + gen.out->Size() <= run.totalSizeLimit) {
        ++gen.documentsInCurrent;
      } else {
        LogLeftOut(kLeftOutSizeLimit, node);
        gen.out->CutBack(start);
        run.remark.store(99);
      }
    }
    if (!gen.out->Flush()) {
      ReportError("ファイルの書き込みができませんでした", gen.out->path().c_str());
      return -1;
    }
  }
  run.processed.fetch_add(1);

  if ((subfolders || walkChildren) && depth < kMaxDepth) {
    for (;;) {
      if (run.Stopped()) return -2;
      IStorageSystem* child = NextWalkedChild(node);
      if (!child) break;
      int r = 0;
      if (!urlAccess) {
        r = Generate(child, gen, subfolders, 1, depth + 1, false);
      } else if (IStorageUrlAccess* access = GetUrlAccess(child)) {
        // Children without the URL-access interface take no part in an updateex run.
        r = Generate(access, gen, subfolders, 1, depth + 1, true);
        access->Release();
      }
      child->Release();
      if (r < 0) return r;
    }
  }
  return 0;
}

void Count(IStorageSystem* node, int subfolders, int top, int depth) {
  RunState& run = Run();
  run.total.fetch_add(1);
  if ((top != 0 && !subfolders) || depth >= kMaxDepth) return;
  for (;;) {
    if (run.StoppedOrQuitting()) return;
    IStorageSystem* child = nullptr;
    if (node->NextChild(&child) != S_OK || !child) break;
    Count(child, subfolders, 1, depth + 1);
    child->Release();
  }
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// ---- SourceOutput

SourceOutput::~SourceOutput() { Close(); }

SourceOutput* SourceOutput::StdOut() {
  static SourceOutput out;
  out.fileOutput_ = true;
  return &out;
}

SourceOutput* SourceOutput::Create(const std::string& path, const std::string& documentType) {
  SourceOutput* out = nullptr;
  return CreateSourceFile(path, documentType, &out) == 0 ? out : nullptr;
}

bool SourceOutput::Write(const std::string& text) { return Write(text.data(), text.size()); }

bool SourceOutput::Write(const char* text, size_t size) {
  if (size == 0) return true;
  if (fileOutput_) {
    if (!WriteStdOut(std::string(text, size))) return false;
    size_ += size;
    return true;
  }
  if (!file_ || writeFailed_) return false;
  pending_.append(text, size);
  constexpr size_t kLargeDocument = size_t{1} << 20;
  return pending_.size() < kLargeDocument || Flush();
}

bool SourceOutput::Flush() {
  if (fileOutput_ || pending_.empty()) return !writeFailed_;
  if (!file_ || writeFailed_) return false;
  DWORD written = 0;
  const bool whole = WriteFile(file_.get(), pending_.data(), static_cast<DWORD>(pending_.size()), &written, nullptr) &&
                     written == pending_.size();
  // Whatever part went out is cut off again by the caller from the known size.
  size_ += written;
  pending_.clear();
  if (!whole) writeFailed_ = true;
  return whole;
}

bool SourceOutput::CutBack(uint64_t size) {
  if (fileOutput_ || !file_) return false;
  if (size >= size_ && size - size_ <= pending_.size()) {
    pending_.resize(static_cast<size_t>(size - size_));
    return true;
  }
  pending_.clear();
  LONG high = static_cast<LONG>(size >> 32);
  if (SetFilePointer(file_.get(), static_cast<LONG>(size & 0xFFFFFFFF), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    return false;
  if (!SetEndOfFile(file_.get())) return false;
  size_ = size;
  return true;
}

void SourceOutput::Close() {
  Flush();
  file_.reset();
}

int CreateSourceFile(const std::string& path, const std::string& documentType, SourceOutput** out) {
  *out = nullptr;
  UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    ReportError("ファイルの作成ができませんでした", path.c_str());
    return -1;
  }
  auto* source = new SourceOutput;
  source->file_ = std::move(file);
  source->path_ = path;
  if (!source->Write(documentType + "\n") || !source->Flush()) {
    ReportError("ファイルへの書き込みができませんでした", path.c_str());
    delete source;
    return -1;
  }
  *out = source;
  return 0;
}

// ---- the walk

SourceGeneration::~SourceGeneration() { CloseCurrent(); }

void SourceGeneration::CloseCurrent() {
  if (!out || out->fileOutput()) return;
  if (out->Size() > documentType.size() + 1) closedTotal += out->Size();
  delete out;
  out = nullptr;
}

int StartSources(SourceGeneration& gen, const std::string& name) {
  SourceOutput* out = nullptr;
  if (CreateSourceFile(gen.folder + "/" + name, gen.documentType, &out) != 0) return -1;
  gen.out = out;
  gen.names.push_back(name);
  gen.documentsInCurrent = 0;
  return 0;
}

int GenerateSources(IStorageSystem* node, SourceGeneration& gen, int subfolders, int top) {
  if (!gen.out) return -1;
  return Generate(node, gen, subfolders, top, 0, false);
}

int GenerateSourcesForUrlList(IStorageSystem* node, SourceGeneration& gen, int subfolders, int top) {
  return GenerateSources(node, gen, subfolders, top);
}

int GenerateSourcesForUpdateEx(IStorageUrlAccess* node, SourceGeneration& gen, int subfolders, int top) {
  if (!gen.out) return -1;
  return Generate(node, gen, subfolders, top, 0, true);
}

void CountNodes(IStorageSystem* node, int subfolders, int top) { Count(node, subfolders, top, 0); }

// ---- names

std::string FirstSourceName(SourceNaming naming) {
  switch (naming) {
    case SourceNaming::kBuild:
      return "source";
    case SourceNaming::kUpdate: {
      SYSTEMTIME t{};
      GetLocalTime(&t);
      char name[64];
      std::snprintf(name, sizeof name, "s%04d%02d%02d%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                    t.wSecond);
      return std::string(name).substr(0, 15);
    }
    case SourceNaming::kMerge: {
      GUID guid{};
      CoCreateGuid(&guid);
      OLECHAR text[40];
      StringFromGUID2(guid, text, 40);
      return std::string("s").append(WideToSystem(text));
    }
  }
  return "source";
}

std::string FirstSourceName(SourceNaming naming, const std::string& folder) {
  std::string name = FirstSourceName(naming);
  if (naming != SourceNaming::kUpdate || name.size() != 15) return name;
  std::set<std::string> taken;
  if (auto entries = pel::win32::fs::ListFolder(folder))
    for (const auto& e : *entries) {
      std::string entry = e.name;
      if (entry.size() < 15) continue;
      entry.resize(15);
      for (char& c : entry) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      taken.insert(entry);
    }
  std::tm t{};
  if (std::sscanf(name.c_str(), "s%4d%2d%2d%2d%2d%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6)
    return name;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  while (taken.count(name)) {
    ++t.tm_sec;
    const time_t next = timegm(&t);
    gmtime_r(&next, &t);
    char text[32];
    std::snprintf(text, sizeof text, "s%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    name = std::string(text).substr(0, 15);
  }
  return name;
}

std::string NextSourceName(const std::vector<std::string>& names) {
  char digits[16];
  // At least two digits; past 99 the count goes on (wrapping would reuse, and overwrite, a source
  // of the same run).
  std::snprintf(digits, sizeof digits, "%02zu", names.size());
  return (names.empty() ? std::string("source") : names.front()).substr(0, 96) + digits;
}

// ---- the command list

std::string CommandListText(const RunState& run, const CommandListRun& list) {
  std::string text;
  bool silent = run.silent.load() != 0;
  for (const std::string& name : list.names) {
    if (silent) text += "/s ";
    if (list.merge) text += "mbuildonly " + Quoted(list.folder + "/" + name);
    else if (name != "source") text += "mergeonly " + Quoted(list.folder + "/" + name);
    else text += "buildonly " + Quoted(list.folder);
    if (run.preferencesGiven.load()) text += " /P" + Quoted(run.preferencesFile);
    text += "\n";
  }
  if (run.nobody.load()) text += std::string(silent ? "/s " : "") + "nobody " + Quoted(list.folder) + "\n";
  if (list.backup) text += "swap " + Quoted(list.listedFolder) + "\n";
  return text;
}

int WriteCommandList(const RunState& run, const CommandListRun& list, std::string* written) {
  // A double quote in a path would end its quoted word early and let the rest of the path
  // become further words of the follow-up command.
  std::vector<const std::string*> paths = {&list.folder, &list.listedFolder};
  if (run.preferencesGiven.load()) paths.push_back(&run.preferencesFile);
  for (const std::string& name : list.names) paths.push_back(&name);
  for (const std::string* p : paths)
    if (p->find('"') != std::string::npos) {
      ReportError("ファイルの作成ができませんでした", p->c_str());
      return -1;
    }
  std::string path = run.commandListPath;
  if (path.empty()) {
    // A private folder of its own: a fixed name in the shared temporary folder could be
    // replaced or read by another builder or user.
    char temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n > MAX_PATH) return -1;
    auto folder = pel::win32::fs::MakeUniqueFolder(temp, "LWDBBLD.");
    if (!folder) return -1;
    path = *folder + "/Source.lst";
  } else {
    // Replaced, never written through a link left at the path.
    DeleteFileA(path.c_str());
  }
  UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    ReportError("ファイルの作成ができませんでした", path.c_str());
    return -1;
  }
  std::string text = CommandListText(run, list);
  DWORD done = 0;
  bool ok = WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
  file.reset();
  if (!ok) {
    ReportError("ファイルへの書き込みができませんでした", path.c_str());
    return -1;
  }
  if (written) *written = path;
  return 0;
}

// ---- the file command

int WriteDocumentsToStdOut(RunState& run, const std::string& url) {
  IStorageSystem* node = OpenStorageSystem(url, "", "", {});
  if (!node) {
    ReportUrlNotFound(url, "指示したURLをチェックしてください");
    return -1;
  }
  UrlDefinitions definitions;
  MakeDefaultPropertyMap(&definitions.defaultMap);
  PropertySettings settings;
  SelectPropertySettings(url, node, definitions, &settings);
  SourceGeneration gen;
  gen.out = SourceOutput::StdOut();
  gen.extract.map = settings.map;
  gen.extract.attributes = &settings.attributes;
  int result = GenerateSources(node, gen, 1, 0);
  node->Release();
  (void)run;
  return result;
}

}  // namespace lwdbbld
