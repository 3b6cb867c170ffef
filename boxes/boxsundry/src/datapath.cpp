// The data-path service: the DataPath line of the search program's preference file, and the
// dictionary version a box was built with.
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "boxsundry/boxsundry.h"
#include "lexicon/langspec.h"
#include "nlp/nlpmsgs.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "ovkit/lrucache.h"
#include "ovpol/corpusft.h"
#include "ovpol/objectft.h"
#include "ovpol/policyoptions.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/owned.h"

using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

namespace boxsundry {
namespace {

const char kMarker[] = "DataPath\t= ";
constexpr size_t kLineLimit = 2048;

struct Failure {
  WORD code;
};

using pel::cp932::IsLeadByte;

// ASCII upper case over CP932 text, trail bytes untouched.
std::string Upper(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsLeadByte(c) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool ReadValue(const char* path, const char* name, std::string* out) {
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  std::vector<char> data(size + 1, '\0');
  ok = ok &&
       RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS;
  if (ok) *out = data.data();
  return ok;
}

// The language's data folder as registered.
bool DataFolder(int language, std::string* out) {
  return ReadValue("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", language == 2 ? "LwdataEdata" : "LwdataJdata", out) &&
         !out->empty();
}

std::string PrefFileName(int language) {
  std::string name;
  if ((language != 1 && language != 2) ||
      !ReadValue("SOFTWARE\\Pellucrane\\LWHF\\1.0\\PrefFileName", language == 2 ? "English" : "Japanese", &name) ||
      name.empty())
    throw Failure{kSundryNoPrefName};
  return name;
}

std::string ReadWhole(const std::string& path) {
  auto data = pel::win32::fs::ReadWholeFile(path);
  if (!data) throw Failure{kSundryPrefFile};
  return *data;
}

// One line of the file: its text and its line end, kept apart so that the rewrite keeps both.
struct Line {
  std::string body, end;
};

std::vector<Line> SplitLines(const std::string& data) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < data.size()) {
    size_t nl = data.find('\n', at);
    Line l;
    if (nl == std::string::npos) {
      l.body = data.substr(at);
      at = data.size();
    } else {
      l.body = data.substr(at, nl - at);
      l.end.assign(1, '\n');
      at = nl + 1;
    }
    if (!l.body.empty() && l.body.back() == '\r') {
      l.body.pop_back();
      l.end = "\r" + l.end;
    }
    lines.push_back(std::move(l));
  }
  return lines;
}

struct PrefFile {
  std::string path;
  std::vector<Line> lines;
  long dataPathLine = -1;
  std::string Value() const { return lines[dataPathLine].body.substr(lines[dataPathLine].body.find(kMarker) + 11); }
};

PrefFile LoadPref(int language) {
  PrefFile p;
  p.path = PrefFileName(language);
  p.lines = SplitLines(ReadWhole(p.path));
  for (size_t i = 0; i < p.lines.size(); ++i)
    if (p.lines[i].body.find(kMarker) != std::string::npos) {
      p.dataPathLine = static_cast<long>(i);
      break;
    }
  return p;
}

PrefFile LoadPrefWithLine(int language) {
  PrefFile p = LoadPref(language);
  if (p.dataPathLine < 0) throw Failure{kSundryNoDataPath};
  return p;
}

// Where the converted folder stands in the value, followed by ";" or a double quote.
size_t FindListed(const std::string& value, const std::string& folder) {
  if (folder.empty()) return std::string::npos;
  for (size_t at = value.find(folder); at != std::string::npos; at = value.find(folder, at + 1)) {
    size_t after = at + folder.size();
    if (after < value.size() && (value[after] == ';' || value[after] == '"')) return at;
  }
  return std::string::npos;
}

// Written under a temporary name beside the file and moved into place; the previous version
// stays as ".bak", so a crash leaves either the old or the new file whole.
void WritePref(const PrefFile& p) {
  std::string data;
  for (const Line& l : p.lines) data += l.body + l.end;
  std::string folder = p.path;
  size_t cut = folder.find_last_of("\\/");
  folder = cut == std::string::npos ? std::string(".") : folder.substr(0, cut);
  char temp[MAX_PATH] = {};
  if (!GetTempFileNameA(folder.c_str(), "pf", 0, temp)) throw Failure{kSundryPrefFile};
  UniqueHandle f(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  bool ok = static_cast<bool>(f);
  DWORD put = 0;
  if (ok) ok = WriteFile(f.get(), data.data(), static_cast<DWORD>(data.size()), &put, nullptr) && put == data.size();
  if (ok) ok = FlushFileBuffers(f.get());
  f.reset();
  if (ok) ok = CopyFileA(p.path.c_str(), (p.path + ".bak").c_str(), FALSE);
  if (ok) ok = MoveFileExA(temp, p.path.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) {
    DeleteFileA(temp);
    throw Failure{kSundryPrefFile};
  }
}

// The engine core is single-threaded: one call at a time.
std::mutex g_engineLock;

template <class F>
WORD Guarded(F f) {
  std::lock_guard<std::mutex> lock(g_engineLock);
  try {
    return f();
  } catch (const Failure& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    return kSundryNoMemory;
  }
}

// Whether the file is a morphological dictionary by its header marks (its version aside).
bool HasDictionaryMarks(const std::string& path) {
  UniqueHandle f(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  unsigned char h[19] = {};
  DWORD got = 0;
  bool ok = ReadFile(f.get(), h, sizeof h, &got, nullptr) && got == sizeof h;
  f.reset();
  return ok && std::memcmp(h, "DIC", 4) == 0 && std::memcmp(h + 8, "KWTLDIC", 8) == 0;
}

bool HasDicExtension(const std::string& name) {
  return name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".DIC";
}

WORD DictionaryVersion(const char* folder) {
  if (!IsDataBase(folder)) return kSundryNoDatabase;
  std::string data;
  if (!DataFolder(1, &data)) return kSundryNoDataFolder;
  std::string dictionary;
  try {
    using namespace orvane;
    LRUCache lru(16, PolicyOptions::CachingPageSize + static_cast<int32_t>(sizeof(CacheEntry)));
    std::unique_ptr<CorpusFileTable> table(CorpusFileTable::Open(folder, &lru, "source", 0, nullptr));
    ObjectSymbol* symbol = nullptr;
    table->LookupRole(JapaneseDictionaryRole, &symbol);
    if (!symbol) return 0;
    const char* name = table->FileNameOf(symbol->file.keyReference);
    if (!name || !*name || !ObjectFileTable::IsObjectFileName(name)) return kSundryNoDataFolder;
    // The builder registers the file with its extension; a bare name gets ".dic".
    dictionary = data + "\\" + name;
    if (!HasDicExtension(name)) dictionary += ".dic";
    OSFile file(dictionary.c_str(), 0, 0);
    JMorphDic header(&file);
    return 0;
  } catch (const orvane::JMorphException& e) {
    // The reader refuses every version but 5; a file that is a dictionary by its marks was
    // built with another one.
    return e.kind == 5 && HasDictionaryMarks(dictionary) ? kSundryOldDictionary : kSundryNoDataFolder;
  } catch (const std::bad_alloc&) {
    return kSundryNoMemory;
  } catch (...) {
    return kSundryNoDataFolder;
  }
}

}  // namespace

bool IsDataBase(const char* folder) {
  if (!folder || !*folder) return false;
  DWORD a = GetFileAttributesA(folder);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  DWORD f = GetFileAttributesA((std::string(folder) + "\\source.oft").c_str());
  return f != INVALID_FILE_ATTRIBUTES && !(f & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Converted(const char* folder) {
  std::string out;
  for (size_t i = 0; folder && folder[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(folder[i]);
    if (IsLeadByte(c) && folder[i + 1]) {
      out += folder[i];
      out += folder[++i];
      if (folder[i] == '\\') out += '\\';
    } else {
      out += c == '\\' ? '/' : folder[i];
    }
  }
  return out;
}

std::string ReadDataPath(int language) {
  std::lock_guard<std::mutex> lock(g_engineLock);
  try {
    return LoadPrefWithLine(language).Value();
  } catch (...) {
    return std::string();
  }
}

WORD DicVersion(const char* folder) {
  std::lock_guard<std::mutex> lock(g_engineLock);
  return DictionaryVersion(folder);
}

}  // namespace boxsundry

using namespace boxsundry;

BOXSUNDRY_API WORD GetDicVersion(const char* folder) { return DicVersion(folder); }

BOXSUNDRY_API WORD CanAddDataPath(const char* folder, int language) {
  return Guarded([&]() -> WORD {
    PrefFile p = LoadPrefWithLine(language);
    std::string value = p.Value(), conv = Converted(folder);
    if (value.size() + conv.size() + 1 <= kLineLimit) return 0;
    return FindListed(value, conv) != std::string::npos ? 0 : kSundryTooLong;
  });
}

BOXSUNDRY_API WORD AddDataPath(const char* folder, int language) {
  return Guarded([&]() -> WORD {
    PrefFile p = LoadPrefWithLine(language);
    std::string value = p.Value(), conv = Converted(folder);
    if (conv.empty() || FindListed(value, conv) != std::string::npos) return 0;
    // The search program reads lines of a bounded length: a longer line would be cut.
    if (value.size() + conv.size() + 1 > kLineLimit) return kSundryTooLong;
    std::string& body = p.lines[p.dataPathLine].body;
    if (body.empty() || body.back() != '"' || value.size() < 2) return kSundryNoDataPath;
    body.pop_back();
    body += (value == "\"\"" ? "" : ";") + conv + "\"";
    if (p.lines[p.dataPathLine].end.empty()) p.lines[p.dataPathLine].end.assign(1, '\n');
    WritePref(p);
    return 0;
  });
}

BOXSUNDRY_API WORD DeleteDataPath(const char* folder, int language) {
  return Guarded([&]() -> WORD {
    std::string data;
    if (!DataFolder(language, &data)) return kSundryNoDataFolder;
    std::string target = folder ? folder : "";
    if (Upper(data) == Upper(target)) return kSundryInUse;
    UniqueKey list;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\DataBases", 0, KEY_READ,
                      list.put()) != ERROR_SUCCESS)
      return kSundryNoDatabase;
    int users = 0;
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumKeyExA(list.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      std::string base = std::string("SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\DataBases\\") + name, entry;
      UniqueKey k;
      DWORD lang = 0, type = 0, dsize = sizeof lang;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS) continue;
      bool langOk = RegQueryValueExA(k.get(), "Language", nullptr, &type, reinterpret_cast<BYTE*>(&lang), &dsize) ==
                        ERROR_SUCCESS &&
                    static_cast<int>(lang) == language;
      if (!langOk || !ReadValue(base.c_str(), "Name", &entry)) continue;
      size_t cut = std::string::npos;
      for (size_t j = 0; j < entry.size(); ++j) {
        if (IsLeadByte(static_cast<unsigned char>(entry[j])) && j + 1 < entry.size()) {
          ++j;
          continue;
        }
        if (entry[j] == '\\') cut = j;
      }
      if (cut != std::string::npos && entry.substr(0, cut) == target) ++users;
    }
    if (users > 1) return kSundryInUse;
    PrefFile p = LoadPref(language);
    if (p.dataPathLine < 0) return kSundryNoDataPath;
    std::string& body = p.lines[p.dataPathLine].body;
    size_t valueAt = body.find(kMarker) + 11;
    std::string value = body.substr(valueAt), conv = Converted(folder);
    size_t at = FindListed(value, conv);
    if (at == std::string::npos) return 0;
    // The folder goes with the ";" before it; the first folder keeps the opening quote and
    // takes the ";" after it instead.
    if (at > 0 && value[at - 1] == ';')
      value.erase(at - 1, conv.size() + 1);
    else if (at + conv.size() < value.size() && value[at + conv.size()] == ';')
      value.erase(at, conv.size() + 1);
    else
      value.erase(at, conv.size());
    body = body.substr(0, valueAt) + value;
    WritePref(p);
    return 0;
  });
}
