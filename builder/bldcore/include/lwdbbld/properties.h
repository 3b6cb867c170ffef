// Document properties: which properties a document's filter is asked for and under which tag
// each is written. A database folder's "ZUReve.def" names URL prefixes, each with a property
// map file ("tag, property set, property" lines); without one the built-in map holds.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "com/com.h"

struct IStorageSystem;

namespace lwdbbld {

// The providers' own property set, used for properties of no other set.
DEFINE_GUID(kProviderPropertySet, 0xD66E3E46, 0x61A1, 0x11D2, 0x89, 0x3D, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);
// The document property set (revisions, editing time, printing, paper size).
DEFINE_GUID(kDocumentPropertySet, 0x027F6FE8, 0xA739, 0x11D0, 0x88, 0xED, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);

struct PropertySpec {
  GUID set = GUID_NULL;
  ULONG kind = PRSPEC_PROPID;  // PRSPEC_PROPID or PRSPEC_LPWSTR
  PROPID number = 0;
  std::u16string name;
  bool marker = false;  // the exclusion list's "accept only mapped properties" entry
};

// Same set, and both by number with equal numbers or both by name with equal names.
bool SamePropertySpec(const PropertySpec& a, const PropertySpec& b);
PropertySpec ToPropertySpec(const FULLPROPSPEC& spec);

struct PropertyMapping {
  std::string tag;
  PropertySpec spec;
};

// Lists run newest entry first.
struct PropertyMap {
  int count = 0;
  bool hasCatchAll = false;
  std::string catchAllTag;
  std::vector<PropertyMapping> mappings;
  std::vector<PropertySpec> exclusions;
};

// Whether the map lets a property the filter offers through.
bool PropertyMapAccepts(const PropertyMap& map, const PropertySpec& spec);
// The tag a delivered property is written under: its mapping's, else the catch-all tag; null
// when it has none.
const std::string* FindPropertyTag(const PropertyMap& map, const PropertySpec& spec);

struct UrlDefinition {
  std::string name;
  std::string mapFile;  // empty: none
  int listing = 1;
  PropertyMap map;
};

struct UrlDefinitions {
  std::string documentType = "<!DOCTYPE PLDATA>";
  std::vector<UrlDefinition> list;  // newest first
  PropertyMap defaultMap;
};

// 1 read, 0 missing (defaults), -1 a duplicate name was dropped.
int ReadUrlDefinitions(const std::string& path, UrlDefinitions* definitions);
void FreeUrlDefinitions(UrlDefinitions* definitions);
// 1 read (a null path: the default map), 0 missing (the default map, with a warning), -1 out
// of memory.
int ReadPropertyMap(const char* path, PropertyMap* map);
void MakeDefaultPropertyMap(PropertyMap* map);
void FreePropertyMap(PropertyMap* map);

// 1 when the two paths are equal or the shorter is a leading run of whole components of the
// longer ("\" and "/" alike, one trailing "/" ignored).
int PathsNest(const std::string& path1, const std::string& path2);

// The filter's attribute list; the names live as long as the list.
class AttributeList {
 public:
  void Add(const PropertySpec& spec);
  void Clear();
  ULONG Count() const { return static_cast<ULONG>(specs_.size()); }
  const FULLPROPSPEC* Data() const { return specs_.empty() ? nullptr : specs_.data(); }
  PropertySpec At(size_t i) const { return ToPropertySpec(specs_[i]); }

 private:
  std::deque<std::u16string> names_;
  std::vector<FULLPROPSPEC> specs_;
};

struct PropertySettings {
  const PropertyMap* map = nullptr;  // owned by the definitions
  std::string mapFile;
  int listing = 0;
  AttributeList attributes;
};

// The settings for one document: the nesting definition with the longest name (else the
// default map). Without a map file every mapping is asked for; with one and listing on, the
// filter's defaults; with listing off, what `source` offers and the map accepts.
int SelectPropertySettings(const std::string& url, IStorageSystem* source, const UrlDefinitions& definitions,
                           PropertySettings* settings);

}  // namespace lwdbbld
