// The word processor's figure writer: builds the figure-object records (figmodel/records.h)
// from the attribute fields, collects them in a group and a fill group of up to 500 members,
// hands them to the figure model (at most 30,000 a page) and saves the model into the drawing
// part's storage with figfile.
#pragma once

#include "figbuild/figbuilder.h"

namespace figbuild {

constexpr int32_t kContainerMembers = 500;
constexpr int32_t kPageObjects = 30000;

class CFigureDocWriter : public CFigureWriter {
 public:
  CFigureDocWriter() = default;
  CFigureDocWriter(const CFigureDocWriter&) = delete;
  CFigureDocWriter& operator=(const CFigureDocWriter&) = delete;
  ~CFigureDocWriter() override;

  int32_t objectCount = 0;    // records handed to the model on this page
  int32_t droppedCount = 0;   // records past the page's limit, dropped
  int32_t groupOpen = 0, groupCount = 0;
  uint8_t** groupMembers = nullptr;
  int32_t fillGroupOpen = 0, fillGroupCount = 0;
  uint8_t** fillGroupMembers = nullptr;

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

 protected:
  // The model's add-object call; tests put a refusing model in its place.
  virtual int32_t AddToModel(const uint8_t* record);

 private:
  int EmitPath(bool polygon);
  int Place(uint8_t* record, bool isEllipse);
  int PlaceContainer(uint8_t* record, bool isFillGroup);
  int SendToModel(uint8_t* record);
  void DropMembers(uint8_t** members, int32_t* count);
};

}  // namespace figbuild
