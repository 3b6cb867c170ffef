// A figure model with one open page, and a builder or writer drawing into it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "figbuild/figbuilder.h"
#include "figbuild/figwriter.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"

namespace figtest {

using Record = std::vector<uint8_t>;

inline uint16_t U16(const Record& r, size_t at) { return figrec::U16(r.data() + at); }
inline int32_t I32(const Record& r, size_t at) { return figrec::I32(r.data() + at); }
inline uint32_t U32(const Record& r, size_t at) { return figrec::U32(r.data() + at); }

// The shape-space value a page coordinate comes from (the builder's 0.4 scale, 16384 offset).
inline int32_t Src(int32_t v) { return static_cast<int32_t>((v + 16384) / 0.4 + 0.5); }
// An adjust value the shape does not carry.
constexpr int32_t kAbsent = 0x7FFFFFFF;

// The member records of a container, by its offset table.
inline std::vector<Record> Members(const Record& r) {
  uint32_t header = figrec::Type(r.data()) == figrec::kGroup ? figrec::kGroupHeader : figrec::kFillGroupHeader;
  std::vector<Record> out;
  for (uint32_t i = 0; i < U16(r, 6); ++i) {
    uint32_t at = U16(r, header + 2 * i);
    out.emplace_back(r.begin() + at, r.begin() + at + U16(r, at + 4));
  }
  return out;
}

// A writer whose model refuses the next added records while `refuse` is set.
class RefusingWriter : public figbuild::CFigureDocWriter {
 public:
  bool refuse = false;

 protected:
  int32_t AddToModel(const uint8_t* record) override { return refuse ? 0 : CFigureDocWriter::AddToModel(record); }
};

class Page : public ::testing::Test {
 protected:
  void SetUp() override {
    model = FigModelInit();
    ASSERT_NE(model, 0u);
  }
  void TearDown() override { FigModelEnd(model); }

  // The records of page 1 of the document whose block starts with `first`.
  std::vector<Record> Records(const uint32_t* block) {
    std::vector<FigModelPage> pages;
    EXPECT_TRUE(FigModelCollect(model, block, &pages));
    for (const auto& p : pages)
      if (p.number == 1) return p.records;
    return {};
  }

  uint32_t model = 0;
};

// A builder of kind 8 (or another) with its page open on the fixture's model.
class BuilderPage : public Page {
 protected:
  void Open(uint8_t kind = 8, figbuild::CFigureWriter* w = nullptr) {
    builder = w ? std::make_unique<figbuild::CFigureBuilder>(std::unique_ptr<figbuild::CFigureWriter>(w))
                : std::make_unique<figbuild::CFigureBuilder>();
    ASSERT_EQ(builder->Init(), 1);
    builder->UseSinglePage(model);  // stream 0: any handle but -1; saves are tested apart
    builder->pageOption = 0;
    builder->sourceKind = kind;
    ASSERT_EQ(builder->OpenPage(), 1);
    ASSERT_EQ(builder->failed, 0);
  }
  // Reset and the source rectangle of the next shape, with a line.
  void Shape(int32_t l, int32_t t, int32_t r, int32_t b) {
    builder->Reset();
    builder->drawingBounds = {0x7FFFFFFF, 0x7FFFFFFF, INT32_MIN, INT32_MIN};
    builder->bounds = {l, t, r, b};
    builder->centreX = (l + r) / 2;
    builder->centreY = (t + b) / 2;
    builder->lineOn = 1;
    builder->lineWidth = 12700;
    builder->lineColour = 0x000000;
    builder->lineDashing = 0;
    box[0] = {l, t}, box[1] = {r, t}, box[2] = {r, b}, box[3] = {l, b}, box[4] = {l, t};
    builder->vertices = box;
    builder->vertexCount = 5;
  }
  std::vector<Record> Records() { return Page::Records(builder->pageHandles); }

  std::unique_ptr<figbuild::CFigureBuilder> builder;
  figbuild::FigPoint box[5] = {};
};

}  // namespace figtest
