// The six converter objects, one per pair of source version and target. Convert makes one
// with framekit's allocation, runs it once and releases it.
#pragma once

#include <cstdint>

#include "textconv.h"
#include "vessel/vessel.h"

namespace slideconv {

class CConverter {
 public:
  virtual ~CConverter() = default;
  virtual int32_t Run(VesselHandle source, VesselHandle destination) = 0;
};

// The figure-document conversions: they keep a reader made at construction (its failure sets
// the out-of-memory flag). The PowerPoint 97 conversion is ppt97conv.h, the PowerPoint 95 one
// ppt95conv.h, the PowerPoint 4 one pp4conv.h.
class CPp4Converter : public CConverter {
 public:
  CPp4Converter();
  ~CPp4Converter() override;
  int32_t Run(VesselHandle source, VesselHandle destination) override;

 private:
  void* reader_ = nullptr;
};

class CPpt95Converter : public CConverter {
 public:
  CPpt95Converter();
  ~CPpt95Converter() override;
  int32_t Run(VesselHandle source, VesselHandle destination) override;

 private:
  void* reader_ = nullptr;
};

class CPpt97Driver : public CConverter {
 public:
  int32_t Run(VesselHandle source, VesselHandle destination) override;
};

template <class T>
class CTextDriver : public CConverter {
 public:
  int32_t Run(VesselHandle source, VesselHandle destination) override { return converter_.Run(source, destination); }

 private:
  T converter_;
};

}  // namespace slideconv
