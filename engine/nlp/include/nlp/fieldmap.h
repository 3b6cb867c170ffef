// The field map: field names mapped to tags without regard to letter case, each declared tag
// with its description (value type, field plan, recorded flag, parse options), and the parse
// settings a database was built with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nlp/fields.h"
#include "ovkit/api.h"
#include "ovkit/atoms.h"
#include "ovkit/mapping.h"
#include "ovkit/pool.h"

namespace orvane {

class BackingStore;
class FieldMap;

// Walks the names of a field map in table order, only those of one tag when a filter is given.
class ORV_API FieldMap_Iterator {
 public:
  FieldMap_Iterator(FieldMap* map, int32_t tagFilter);
  virtual ~FieldMap_Iterator() = default;
  virtual bool Next(const char** name, int32_t* tag);
  // The same, with the tag's description (null when the tag has none).
  virtual bool NextWithInfo(const char** name, int32_t* tag, const uint32_t** description);
  ORV_POOLED(Pool())

 private:
  static BlockPool& Pool();

  FieldMap* map_;
  int32_t filter_;
  int32_t index_ = 0;
  bool haveFilterInfo_ = false;
  uint32_t filterInfo_[2] = {};
};

// Every declared tag once, in ascending tag order.
class ORV_API FieldMap_TagIterator {
 public:
  explicit FieldMap_TagIterator(FieldMap* map) : map_(map) {}
  virtual ~FieldMap_TagIterator() = default;
  virtual bool Next(int32_t* tag, const uint32_t** description);
  ORV_POOLED(Pool())

 private:
  static BlockPool& Pool();

  FieldMap* map_;
  int32_t index_ = 0;
};

class ORV_API FieldMap : public AtomStack {
 public:
  // The version key's tag bytes 0x46 0x44 0x4D.
  static constexpr const char* kTag = "FDM";
  static constexpr int kVersion = 2;

  // Description words of a tag: word 0 holds value type, plan and the recorded bit; word 1
  // (eight-byte descriptions only) the parse options.
  static int32_t ValueType(uint32_t word0) { return static_cast<int32_t>(word0 & 0xFF); }
  static int32_t FieldPlan(uint32_t word0) { return static_cast<int32_t>(word0 & 0xFF00); }
  static bool IsRecorded(uint32_t word0) { return (word0 & kRecordedBit) != 0; }

  // mode is the atom stack's writable flag; descriptionWidth is 4 or 8 bytes.
  FieldMap(int mode, int32_t defaultFieldPlan, int recordUnknownFields, uint32_t defaultParseOptions,
           int32_t descriptionWidth);
  ~FieldMap() override;

  void SaveIn(BackingStore& store) { SaveIn(store, 0); }
  void ReadFrom(BackingStore& store) { ReadFrom(store, 0); }
  // The settings, the tag table and the name table; the flag scrambles the names' text.
  void SaveIn(BackingStore& store, int scramble) override;
  void ReadFrom(BackingStore& store, int unscramble) override;

  virtual const char* GetName(int32_t tag);
  virtual const uint32_t* GetTagInfo(int32_t tag);
  virtual int32_t GetTag(const char* name);
  virtual bool DeclareName(int32_t tag, const char* name, int32_t length);
  virtual int32_t NewTag(int32_t valueType, int32_t fieldPlan, int recorded, uint32_t parseOptions);
  virtual FieldMap_Iterator* NewNameIterator(int32_t tagFilter);
  virtual FieldMap_TagIterator* NewTagIterator();

  bool DeclareTag(int32_t tag, int32_t valueType, int32_t fieldPlan, int recorded, uint32_t parseOptions);
  // Eight words: parse kind, default parse options, keep numbers, record fields, record
  // unknown fields, minimum, target and maximum subdocument length.
  void CopyParseSettings(int32_t* target) const;

  int32_t DescriptionWidth() const { return descriptionWidth_; }
  int32_t NameCount() const { return entries_.Count(); }
  // The name entry at a table index (null beyond the end) and its tag.
  const char* NameAt(int32_t index, int32_t* tag);
  int32_t TagCount() const { return tags_.Count(); }
  const char* TagEntryAt(int32_t index, int32_t* tag);

  // Settings.
  int32_t lastTag = kNoTag;
  int32_t defaultFieldPlan;
  int32_t recordUnknownFields;
  uint32_t defaultParseOptions;
  int32_t keepNumbers = 1;
  int32_t recordFields = 1;
  int32_t parseKind = 1;
  int32_t subdocMin = 8;
  int32_t subdocTarget = 12;
  int32_t subdocMax = 20;

 private:
  void ReadTagTable(BackingStore& store, int version);

  int32_t descriptionWidth_;
  LinStkMap tags_;
};

}  // namespace orvane
