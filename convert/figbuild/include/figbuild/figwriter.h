// The figure writer both converters draw through: builds the figure-object records
// (figmodel/records.h) from the attribute fields, collects them in a group and a fill group of
// up to 500 members, hands them to the figure model (at most 30,000 a page) and saves the model
// into the drawing part's storage with figfile. The word processor uses it as it is; the
// presentation writer (slideconv) adds its master list, text frames and document information.
#pragma once

#include <cstddef>
#include <string>

#include "figbuild/figbuilder.h"

namespace figbuild {

constexpr int32_t kContainerMembers = 500;
constexpr int32_t kPageObjects = 30000;

class CFigureDocWriter : public CFigureWriter {
 public:
  // `logSource` names the writer in the event log; `flattenKeepsValues` keeps an arc's extra
  // attribute values behind the points of the polyline it is flattened to.
  explicit CFigureDocWriter(const char* logSource = "figbuild", bool flattenKeepsValues = true)
      : logSource_(logSource), flattenKeepsValues_(flattenKeepsValues) {}
  CFigureDocWriter(const CFigureDocWriter&) = delete;
  CFigureDocWriter& operator=(const CFigureDocWriter&) = delete;
  ~CFigureDocWriter() override;

  int32_t objectCount = 0;    // records handed to the model on this page
  int32_t droppedCount = 0;   // records past the page's limit, dropped
  int32_t groupOpen = 0, groupCount = 0;
  uint8_t** groupMembers = nullptr;
  int32_t fillGroupOpen = 0, fillGroupCount = 0;
  uint8_t** fillGroupMembers = nullptr;
  // A fill group's blocks: fillBlockCount pointers and 16-bit lengths in place of fillData.
  const uint8_t* const* blockPointers = nullptr;
  const uint16_t* blockLengths = nullptr;

  int Init() override;
  int OpenPage(int create, uint32_t modelIn, uint32_t* block) override;
  int SetPageInfo(uint32_t modelIn, uint32_t* block, int32_t pageFlag) override;
  void ClosePage(uint32_t modelIn, uint32_t* block) override;
  int Save() override;
  void FreeAll() override;

  int BeginGroup() override;
  int EndGroup() override;
  int BeginFillGroup() override;
  int EndFillGroup() override;
  bool GroupIsOpen() const override { return groupOpen != 0; }
  bool FillGroupIsOpen() const override { return fillGroupOpen != 0; }

  int EmitLine() override;
  int EmitEllipse() override;
  int EmitPolyline() override;
  int EmitPolygon() override;
  int EmitBezier() override;

  // A polyline record (the caller frees it with std::free) of the flattened ellipse record;
  // null when flattening fails or the outline does not fit a record.
  uint8_t* EllipseToPolygon(const uint8_t* ellipse);

  // A finished record to the open fill group or group, or past them (PlaceOutside).
  int AddRecord(uint8_t* record);

 protected:
  // Record buffers (zero-filled) and member lists; tests put failing ones in their place.
  virtual uint8_t* NewRecord(size_t bytes);
  virtual void* NewList(size_t bytes);
  // The model's add-object call; tests put a refusing model in its place.
  virtual int32_t AddToModel(const uint8_t* record);
  // Where a record goes when no container is open: the page.
  virtual int PlaceOutside(uint8_t* record) { return SendToModel(record); }
  // Told when a record buffer could not be had.
  virtual void NoMemory() {}

  // The attribute fields back to none and the member lists made anew: 0 when there is no memory.
  int ResetWriter();
  // A record buffer from NewRecord, NoMemory told when there is none.
  uint8_t* Record(size_t bytes);
  // The record onto the page, or dropped with success once the page is full.
  int SendToModel(uint8_t* record);
  int ToList(uint8_t** list, int32_t* count, uint8_t* record);
  void LogDrop(const std::string& text) const;
  static void FreeRecords(uint8_t** list, int32_t* count, int32_t slots);

 private:
  int EmitPath(bool polygon);

  const char* logSource_;
  bool flattenKeepsValues_;
};

}  // namespace figbuild
