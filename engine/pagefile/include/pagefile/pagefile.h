// Numbered page files: an output split over files whose names carry a page number.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

class ORV_API PageFile {
 public:
  PageFile(const char* fileName, const char* subdirectory, const char* root);
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;
  ~PageFile();

  // 1 when 1 <= n <= the page count.
  int SetPage(int32_t n);
  const char* MakeName();

  // The page number in a name (0 when it has none), the offset of its digits and their count.
  static int32_t ParseNumberedName(const char* name, int32_t* start, int32_t* width);

  int32_t Page() const { return page_; }
  int32_t PageCount() const { return pageCount_; }

 private:
  void CountPages();

  char* directory_;
  char* baseName_;
  int32_t page_;
  int32_t pageCount_;
  int32_t width_;
  int32_t zeroPadded_;
  char* extension_;
  char nameBuffer_[1024];
};

}  // namespace orvane
