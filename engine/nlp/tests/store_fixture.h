// A record written after the header of a new engine file and read back from the reopened
// file, in the machine's byte order or in the other one.
#pragma once

#include <functional>
#include <string>

#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

class StoredRecord {
 public:
  explicit StoredRecord(bool swapped = false) : swapped_(swapped), name_(dir_ / "record.idx") {}

  void Write(const std::function<void(orvane::BackingStore&)>& write) {
    orvane::OSFile f(name_.c_str(), 2, orvane::kOpenCreate | orvane::kOpenTruncate);
    orvane::BackingStore s(&f, 8192, true);
    if (swapped_) {
      s.swapBytes = true;
      s.orderMarker = __builtin_bswap32(orvane::BackingStore::kOrderMarker);
    }
    s.Save();
    write(s);
  }
  void Read(const std::function<void(orvane::BackingStore&)>& read) {
    orvane::OSFile f(name_.c_str(), 0, 0);
    orvane::BackingStore s(&f);
    read(s);
  }

 private:
  bool swapped_;
  pel::testing::ScratchDir dir_;
  std::string name_;
};
