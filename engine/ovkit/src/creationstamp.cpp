#include "ovkit/creationstamp.h"

#include <cstdlib>
#include <ctime>
#include <ostream>

#include "ovkit/backingstore.h"
#include "ovkit/strutil.h"
#include "win32/uuid.h"

namespace orvane {

void CreationStamp::MakeUniqueId() {
  UUID id{};
  if (UuidCreate(&id) != RPC_S_OK) FatalError("UuidCreate failed in CreationStamp::MakeUniqueId");
  auto word = [&](int from) {
    return static_cast<uint32_t>(id.Data4[from]) << 24 | static_cast<uint32_t>(id.Data4[from + 1]) << 16 |
           static_cast<uint32_t>(id.Data4[from + 2]) << 8 | static_cast<uint32_t>(id.Data4[from + 3]);
  };
  w0 = id.Data1;
  w1 = static_cast<uint32_t>(id.Data2) << 16 | id.Data3;
  w2 = word(0);
  w3 = word(4);
}

void CreationStamp::SaveIn(BackingStore& store) const {
  store.StoreInt(static_cast<int32_t>(w0));
  store.StoreInt(static_cast<int32_t>(w1));
  store.StoreInt(static_cast<int32_t>(w2));
  store.StoreInt(static_cast<int32_t>(w3));
}

void CreationStamp::ReadFrom(BackingStore& store) {
  w0 = static_cast<uint32_t>(store.RetrieveInt());
  w1 = static_cast<uint32_t>(store.RetrieveInt());
  w2 = static_cast<uint32_t>(store.RetrieveInt());
  w3 = static_cast<uint32_t>(store.RetrieveInt());
}

namespace {

// Stored times are 32-bit; read as unsigned they reach beyond 2038.
void FillDate(int32_t stored, CreationStamp::DateFields& out) {
  std::time_t t = static_cast<std::time_t>(static_cast<uint32_t>(stored));
  std::tm tm{};
  if (!localtime_r(&t, &tm)) tm = std::tm{};
  const int fields[9] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon,
                         tm.tm_year, tm.tm_wday, tm.tm_yday, tm.tm_isdst};
  for (int i = 0; i < 9; ++i) out.broken[i] = fields[i];
  out.broken[9] = 0;
  out.date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  out.timeOfDay = tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec;
}

}  // namespace

void CreationStamp::ComputeDateFields(Record& record) {
  FillDate(record.createTime, record.creation);
  FillDate(record.modifyTime, record.modification);
}

CreationStamp_Mismatch::CreationStamp_Mismatch(const char* foundFile, const char* requiredBy)
    : Exception(nullptr, "Creation stamp mismatch", 1),
      foundFile_(StrUtil::DuplicateOrNull(foundFile)),
      requiredBy_(StrUtil::DuplicateOrNull(requiredBy)) {
  if (foundFile_) reason_ = foundFile_;
}

CreationStamp_Mismatch::CreationStamp_Mismatch(const CreationStamp_Mismatch& other)
    : Exception(other),
      foundFile_(StrUtil::DuplicateOrNull(other.foundFile_)),
      requiredBy_(StrUtil::DuplicateOrNull(other.requiredBy_)) {
  if (foundFile_) reason_ = foundFile_;
}

CreationStamp_Mismatch::~CreationStamp_Mismatch() {
  std::free(foundFile_);
  std::free(requiredBy_);
}

void CreationStamp_Mismatch::Print(std::ostream& out) const {
  out << '"' << (foundFile_ ? foundFile_ : "") << "\" is not what is required by \""
      << (requiredBy_ ? requiredBy_ : "") << '"';
}

}  // namespace orvane
