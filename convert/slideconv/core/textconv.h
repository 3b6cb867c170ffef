// The three text converters: the text of a PowerPoint 97, 95 or 4 presentation as ANSI
// (Shift-JIS) lines ending in CR LF. Each reads its stream from memory and writes to a sink.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "helper.h"
#include "records.h"

namespace slideconv {

class CPpt97TextConverter {
 public:
  int32_t Run(VesselHandle source, VesselHandle destination);
  // The "PowerPoint Document" stream's bytes into `sink`.
  int32_t Convert(const std::string& stream, TextSink& sink);
  // Converts and writes one text record; the stream stands at its content.
  int32_t WriteTextAtom(TextSink& sink, MemStream& s, const RecordHeader& h);

 private:
  int32_t ConvertCounted(const std::string& stream, TextSink& sink);
  int32_t ReadMasterList(MemStream& s);
  int32_t ReadSlideLists(MemStream& s);
  int32_t WriteMasterText(TextSink& sink, MemStream& s, uint32_t id);
  int32_t WriteShapeText(TextSink& sink, MemStream& s, const RecordHeader& shape);
  int32_t WriteMinutes(TextSink& sink, MemStream& s);
  int32_t WriteOutline(TextSink& sink, MemStream& s, bool last);
  int32_t WriteUntilColorScheme(TextSink& sink, MemStream& s);
  int32_t WriteSlide(TextSink& sink, MemStream& s, uint32_t id);
  int32_t SeekToObject(MemStream& s, uint32_t id, uint64_t extra);
  // Whether the slide list names every slide the persist table holds, each once.
  bool SlideListHolds(MemStream& s, const std::vector<uint64_t>& slideObjects);
  // The slides' text, then the notes' text, each object's text records in stream order.
  int32_t WriteObjectsInOrder(TextSink& sink, MemStream& s, const std::vector<uint64_t>& slideObjects);
  int32_t WriteContainerText(TextSink& sink, MemStream& s, uint64_t offset, bool skipMasterList);
  // The offsets of the persist objects of record type `type`, ascending.
  std::vector<uint64_t> ObjectsOfType(MemStream& s, uint16_t type);

  char raw_[1024] = {};
  char converted_[2049] = {};
  PersistTable persist_;
  uint32_t firstMaster_ = 0, secondMaster_ = 0, handoutMaster_ = 0, notesMaster_ = 0;
  std::vector<uint32_t> slides_;
  std::vector<uint32_t> notesPersist_, notesIds_;
  uint64_t outline_ = 0;
};

class CPpt95TextConverter {
 public:
  CPpt95TextConverter();
  ~CPpt95TextConverter();
  CPpt95TextConverter(const CPpt95TextConverter&) = delete;
  CPpt95TextConverter& operator=(const CPpt95TextConverter&) = delete;
  int32_t Run(VesselHandle source, VesselHandle destination);
  int32_t Convert(const std::string& stream, TextSink& sink);

 private:
  struct Header {
    uint32_t type = 0, second = 0, length = 0, fourth = 0;
  };
  int32_t ReadHeaderAt(MemStream& s, uint64_t position, Header* h);
  int32_t WriteTextTree(TextSink& sink, MemStream& s, uint64_t position);
  int32_t WriteTagText(TextSink& sink, MemStream& s, uint64_t position);
  // Runs `each` on every child of the record at `position` whose type is `type`.
  template <class F>
  int32_t ForChildren(MemStream& s, uint64_t position, uint32_t type, F each);
  static bool Walked(uint32_t type);
  static bool Excluded(uint32_t type);

  CConvHelper* helper_ = nullptr;
  uint64_t children_[8] = {};
  int notesPage_ = -1, handout_ = -1;
};

class CPp4TextConverter {
 public:
  CPp4TextConverter();
  ~CPp4TextConverter();
  CPp4TextConverter(const CPp4TextConverter&) = delete;
  CPp4TextConverter& operator=(const CPp4TextConverter&) = delete;
  int32_t Run(VesselHandle source, VesselHandle destination);
  int32_t Convert(const std::string& stream, TextSink& sink);

 private:
  enum Rule { kPlain, kSlide, kSecondPart };
  int32_t Object(MemStream& s, uint32_t index, void* out, uint32_t size);
  int32_t FieldIndex(const uint8_t* object, uint32_t offset, uint32_t* index) const;
  int32_t ListStart(uint32_t index, uint64_t* start) const;
  int32_t WriteTextBlocks(TextSink& sink, MemStream& s, uint64_t start, uint64_t end, Rule rule);
  int32_t WriteSeparateBlock(TextSink& sink, MemStream& s, uint64_t position);
  int32_t ReadBlockText(MemStream& s, uint64_t position, uint32_t n, std::string* out);
  uint32_t BlockRecordSize() const { return variant_ == 102 ? 58 : 62; }

  CConvHelper* helper_ = nullptr;
  uint8_t header_[28] = {};
  uint16_t variant_ = 0;
  std::vector<uint8_t> directory_;
  uint32_t entries_ = 0;
};

}  // namespace slideconv
