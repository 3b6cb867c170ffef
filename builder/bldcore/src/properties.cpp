// "ZUReve.def", the property map files and the choice of property settings for a document.
#include "lwdbbld/properties.h"

#include <cstring>
#include <new>

#include "lwdbbld/logs.h"
#include "lwdbbld/runstate.h"
#include "lwdbbld/text.h"
#include "providers_internal.h"

namespace lwdbbld {

namespace {

constexpr int kRemarkFaultyDefinition = 95;

struct BuiltInProperty {
  const char* name;  // with its double quotes, as a map file names it
  GUID set;
  PROPID number;
};

constexpr BuiltInProperty kBuiltIn[] = {
    {"\"Contents\"", FMTID_Storage, 19},
    {"\"DocTitle\"", FMTID_SummaryInformation, 2},
    {"\"Create\"", FMTID_Storage, 15},
    {"\"DocAuthor\"", FMTID_SummaryInformation, 4},
    {"\"DocLastSavedTm\"", FMTID_SummaryInformation, 13},
    {"\"DocLastAuthor\"", FMTID_SummaryInformation, 8},
    {"\"DocKeywords\"", FMTID_SummaryInformation, 5},
    {"\"ModifiedCount\"", kDocumentPropertySet, 0x31000009},
    {"\"EditingTime\"", kDocumentPropertySet, 0x3100000a},
    {"\"LastPrintedTm\"", kDocumentPropertySet, 0x3100000b},
    {"\"LastPrintedBy\"", kDocumentPropertySet, 0x31100009},
    {"\"PaperSize\"", kDocumentPropertySet, 0x3110000a},
    {"\"Subject\"", FMTID_SummaryInformation, 3},
};

struct DefaultMapping {
  const char* tag;
  GUID set;
  PROPID number;
};

// In the order of creation; the list runs the other way.
constexpr DefaultMapping kDefaultMap[] = {
    {"<title>", FMTID_SummaryInformation, 2},
    {"<au>", FMTID_SummaryInformation, 4},
    {"<keywordt>", FMTID_SummaryInformation, 5},
    {"<lastsavedby>", FMTID_SummaryInformation, 8},
    {"<dt>", FMTID_SummaryInformation, 13},
    {"<createddate>", FMTID_Storage, 15},
    {"<body>", FMTID_Storage, 19},
    {"<modifiedcount>", kDocumentPropertySet, 0x31000009},
    {"<editingtime>", kDocumentPropertySet, 0x3100000a},
    {"<lastprinteddate>", kDocumentPropertySet, 0x3100000b},
    {"<lastprintedby>", kDocumentPropertySet, 0x31100009},
    {"<papersize>", kDocumentPropertySet, 0x3110000a},
};

PropertySpec ByNumber(const GUID& set, PROPID number) {
  PropertySpec spec;
  spec.set = set;
  spec.kind = PRSPEC_PROPID;
  spec.number = number;
  return spec;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Advances over one character, two for a double-byte one.
size_t Step(const std::string& text, size_t i) {
  return pel::cp932::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? i + 2 : i + 1;
}

// A double-quoted text from text[i] (the opening quote): a backslash takes the next character
// as it is. False when the closing quote is missing.
bool ReadQuoted(const std::string& text, size_t* i, std::string* out) {
  size_t p = *i + 1;
  while (p < text.size() && text[p] != '"') {
    if (text[p] == '\\' && p + 1 < text.size()) ++p;
    size_t next = Step(text, p);
    out->append(text, p, next - p);
    p = next;
  }
  if (p >= text.size()) return false;
  *i = p + 1;
  return true;
}

// One word of a definition line: a quoted text or a run up to a blank. False for a broken
// quote.
bool ReadWord(const std::string& line, size_t* i, std::string* word) {
  word->clear();
  while (*i < line.size() && IsBlank(line[*i])) ++*i;
  if (*i >= line.size()) return true;
  if (line[*i] == '"') return ReadQuoted(line, i, word);
  while (*i < line.size() && !IsBlank(line[*i])) {
    size_t next = Step(line, *i);
    word->append(line, *i, next - *i);
    *i = next;
  }
  return true;
}

std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// A property field: a quoted name, or a number in decimal, octal ("0...") or hexadecimal
// ("0x...").
bool ParseProperty(const std::string& field, PropertySpec* spec) {
  if (field.empty()) return false;
  if (field[0] == '"') {
    size_t i = 0;
    std::string name;
    if (!ReadQuoted(field, &i, &name) || i != field.size()) return false;
    spec->kind = PRSPEC_LPWSTR;
    spec->name = SystemToWide(name);
    return true;
  }
  int base = 10;
  size_t i = 0;
  if (field.size() > 1 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (field[0] == '0') {
    base = 8;
  }
  if (i >= field.size()) return false;
  uint64_t value = 0;
  for (; i < field.size(); ++i) {
    int c = static_cast<unsigned char>(field[i]), d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (d >= base) return false;
    value = value * base + d;
    if (value > 0xFFFFFFFFu) return false;
  }
  spec->kind = PRSPEC_PROPID;
  spec->number = static_cast<PROPID>(value);
  return true;
}

bool ValidTag(const std::string& tag) {
  if (Run().checkTag) return !tag.empty();
  return tag.size() >= 3 && tag.front() == '<' && tag.back() == '>';
}

// Sorts one map line into the map; false for an invalid line.
bool ParseMapLine(const std::string& line, PropertyMap* map) {
  size_t c1 = line.find(',');
  if (c1 == std::string::npos) return false;
  size_t c2 = line.find(',', c1 + 1);
  std::string tag = Trim(line.substr(0, c1));
  std::string set = Trim(line.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
  std::string property = c2 == std::string::npos ? std::string() : Trim(line.substr(c2 + 1));

  bool noTag = !tag.empty() && tag[0] == '!';
  if (!noTag && !ValidTag(tag)) return false;
  if (set.empty()) return false;

  if (_stricmp(set.c_str(), "{*}") == 0) {
    if (noTag) {
      PropertySpec marker;
      marker.marker = true;
      map->exclusions.insert(map->exclusions.begin(), marker);
    } else {
      map->hasCatchAll = true;
      map->catchAllTag = tag;
    }
    return true;
  }

  PropertySpec spec;
  bool found = false;
  if (set[0] == '{') {
    auto guid = pel::com::ParseGuid(set);
    if (!guid) return false;
    spec.set = *guid;
  } else {
    spec.set = kProviderPropertySet;
    if (set == "default") {
      for (const BuiltInProperty& b : kBuiltIn)
        if (property == b.name) {
          spec = ByNumber(b.set, b.number);
          found = true;
          break;
        }
    }
  }
  if (!found && !ParseProperty(property, &spec)) return false;

  if (noTag)
    map->exclusions.insert(map->exclusions.begin(), spec);
  else
    map->mappings.insert(map->mappings.begin(), PropertyMapping{tag, spec});
  ++map->count;
  return true;
}

// The folder of a file path, with its last separator.
std::string FolderOf(const std::string& path) {
  size_t last = LastSeparator(path);
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// A drive path, or a Linux path from the root, is used as it stands.
bool IsAbsolute(const std::string& path) { return (path.size() > 1 && path[1] == ':') || path[0] == '/'; }

const UrlDefinition* ChooseDefinition(const std::string& url, const UrlDefinitions& definitions) {
  const UrlDefinition* best = nullptr;
  for (const UrlDefinition& d : definitions.list)
    if (PathsNest(d.name, url) && (!best || d.name.size() > best->name.size())) best = &d;
  return best;
}

}  // namespace

bool SamePropertySpec(const PropertySpec& a, const PropertySpec& b) {
  if (a.marker || b.marker || a.set != b.set || a.kind != b.kind) return false;
  return a.kind == PRSPEC_PROPID ? a.number == b.number : a.name == b.name;
}

PropertySpec ToPropertySpec(const FULLPROPSPEC& full) {
  PropertySpec spec;
  spec.set = full.guidPropSet;
  spec.kind = full.psProperty.ulKind;
  if (spec.kind == PRSPEC_PROPID) {
    spec.number = full.psProperty.propid;
  } else if (full.psProperty.lpwstr) {
    spec.name = full.psProperty.lpwstr;
  }
  return spec;
}

bool PropertyMapAccepts(const PropertyMap& map, const PropertySpec& spec) {
  for (const PropertySpec& e : map.exclusions) {
    if (e.marker) {
      for (const PropertyMapping& m : map.mappings)
        if (SamePropertySpec(m.spec, spec)) return true;
      return false;
    }
    if (SamePropertySpec(e, spec)) return false;
  }
  return true;
}

const std::string* FindPropertyTag(const PropertyMap& map, const PropertySpec& spec) {
  for (const PropertyMapping& m : map.mappings)
    if (SamePropertySpec(m.spec, spec)) return &m.tag;
  return map.hasCatchAll ? &map.catchAllTag : nullptr;
}

void MakeDefaultPropertyMap(PropertyMap* map) {
  *map = PropertyMap();
  for (const DefaultMapping& d : kDefaultMap) {
    map->mappings.insert(map->mappings.begin(), PropertyMapping{d.tag, ByNumber(d.set, d.number)});
    ++map->count;
  }
}

void FreePropertyMap(PropertyMap* map) { *map = PropertyMap(); }

int ReadPropertyMap(const char* path, PropertyMap* map) {
  if (!path) {
    MakeDefaultPropertyMap(map);
    return 1;
  }
  TextReader in;
  if (!in.Open(path)) {
    ReportWarning("指定されたプロパティファイルが見つかりません", path, "defaultの設定で作成します。");
    MakeDefaultPropertyMap(map);
    Run().remark.store(kRemarkFaultyDefinition);
    return 0;
  }
  *map = PropertyMap();
  try {
    std::string line;
    while (in.ReadLine(&line)) {
      size_t start = 0;
      while (start < line.size() && IsBlank(line[start])) ++start;
      if (start == line.size() || line[start] == '#') continue;
      if (!ParseMapLine(line.substr(start), map)) {
        LogIgnoredLine(path, line.c_str());
        Run().remark.store(kRemarkFaultyDefinition);
      }
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 1;
}

int ReadUrlDefinitions(const std::string& path, UrlDefinitions* definitions) {
  *definitions = UrlDefinitions();
  MakeDefaultPropertyMap(&definitions->defaultMap);
  TextReader in;
  if (!in.Open(path)) return 0;
  int result = 1;
  std::string line;
  if (in.ReadLine(&line) && !line.empty()) definitions->documentType = line;
  const std::string folder = FolderOf(path);
  while (in.ReadLine(&line)) {
    if (!line.empty() && line[0] == '#') continue;
    size_t i = 0;
    std::string name, mapFile, listing;
    if (!ReadWord(line, &i, &name) || !ReadWord(line, &i, &mapFile) || !ReadWord(line, &i, &listing)) {
      LogIgnoredLine(path.c_str(), line.c_str());
      Run().remark.store(kRemarkFaultyDefinition);
      continue;
    }
    if (name.empty()) continue;
    bool duplicate = false;
    for (const UrlDefinition& d : definitions->list) duplicate = duplicate || d.name == name;
    if (duplicate) {
      ReportError("ZUReve.defに不整合があります。", "ファイルの内容をチェックして下さい。");
      result = -1;
      continue;
    }
    UrlDefinition d;
    d.name = name;
    if (!mapFile.empty()) d.mapFile = IsAbsolute(mapFile) ? mapFile : folder + mapFile;
    d.listing = _stricmp(listing.c_str(), "false") == 0 ? 0 : 1;
    ReadPropertyMap(d.mapFile.empty() ? nullptr : d.mapFile.c_str(), &d.map);
    definitions->list.insert(definitions->list.begin(), std::move(d));
  }
  return result;
}

void FreeUrlDefinitions(UrlDefinitions* definitions) { *definitions = UrlDefinitions(); }

int PathsNest(const std::string& path1, const std::string& path2) {
  std::string a = NormaliseSlashes(path1), b = NormaliseSlashes(path2);
  if (a.size() > b.size()) std::swap(a, b);
  if (a == b) return 1;
  return b.compare(0, a.size(), a) == 0 && b[a.size()] == '/' ? 1 : 0;
}

void AttributeList::Add(const PropertySpec& spec) {
  FULLPROPSPEC full{};
  full.guidPropSet = spec.set;
  full.psProperty.ulKind = spec.kind;
  if (spec.kind == PRSPEC_PROPID) {
    full.psProperty.propid = spec.number;
  } else {
    names_.push_back(spec.name);
    full.psProperty.lpwstr = names_.back().data();
  }
  specs_.push_back(full);
}

void AttributeList::Clear() {
  specs_.clear();
  names_.clear();
}

int SelectPropertySettings(const std::string& url, IStorageSystem* source, const UrlDefinitions& definitions,
                           PropertySettings* settings) {
  settings->attributes.Clear();
  const UrlDefinition* chosen = ChooseDefinition(url, definitions);
  settings->map = chosen ? &chosen->map : &definitions.defaultMap;
  settings->mapFile = chosen ? chosen->mapFile : std::string();
  settings->listing = chosen ? chosen->listing : 0;
  if (settings->mapFile.empty()) {
    for (const PropertyMapping& m : settings->map->mappings) settings->attributes.Add(m.spec);
  } else if (settings->listing == 0 && source) {
    CollectOfferedProperties(source, *settings->map, &settings->attributes);
  }
  return 0;
}

}  // namespace lwdbbld
