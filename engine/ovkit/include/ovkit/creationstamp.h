// Creation stamps: the unique identifier of an engine file, and the record of its header
// fields and dates.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "ovkit/api.h"
#include "ovkit/exception.h"

namespace orvane {

class BackingStore;

struct ORV_API CreationStamp {
  uint32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;

  void MakeUniqueId();
  void SaveIn(BackingStore& store) const;
  void ReadFrom(BackingStore& store);
  bool operator==(const CreationStamp& o) const {
    return w0 == o.w0 && w1 == o.w1 && w2 == o.w2 && w3 == o.w3;
  }
  bool operator!=(const CreationStamp& o) const { return !(*this == o); }

  struct DateFields {
    int32_t date;       // YYYYMMDD, local time
    int32_t timeOfDay;  // HHMMSS, local time
    int32_t broken[10];  // the nine fields of localtime and a 0
  };

  // What BackingStore::GetCreationStamp fills.
  struct Record {
    char reservedText[32];
    char extension[8];
    char baseName[8];
    char headerText[64];
    int32_t saveCount;
    int32_t headerSignature;
    int32_t createTime;
    int32_t modifyTime;
    DateFields creation;
    DateFields modification;
  };

  static void ComputeDateFields(Record& record);
};

class ORV_API CreationStamp_Mismatch : public Exception {
 public:
  CreationStamp_Mismatch(const char* foundFile, const char* requiredBy);
  CreationStamp_Mismatch(const CreationStamp_Mismatch& other);
  ~CreationStamp_Mismatch() override;
  void Print(std::ostream& out) const override;
  // The file whose stamp did not match, and the file that recorded another stamp.
  const char* FoundFile() const { return foundFile_ ? foundFile_ : ""; }
  const char* RequiredBy() const { return requiredBy_ ? requiredBy_ : ""; }

 private:
  char* foundFile_;
  char* requiredBy_;
};

}  // namespace orvane
