#include "textpoints.h"

#include <string>

#include "byteorder.h"
#include "values.h"

namespace docconv {

void CTextPointTable::Init() {
  pairs_.Free();
  pairs_.growBy = 1;
  table_.Init();
  pointCount_ = 0;
  writeCount_ = 0;
  cursor_ = -1;
}

void CTextPointTable::Destroy() {
  table_.Clear();
  pairs_.Free();
}

void CTextPointTable::Clear() {
  pairs_.Free();
  pointCount_ = 0;
}

int32_t CTextPointTable::SetPoint(uint16_t key, int32_t position) {
  uint32_t before = pairs_.count;
  if (int32_t r = pairs_.InsertOrReplace({key, position}); r < 0) return r;
  if (pairs_.count != before) ++pointCount_;
  return 0;
}

int32_t CTextPointTable::WriteStream(VesselHandle output, const char16_t* name) {
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode0(output, name, &stream); r < 0) return r;
  int32_t r = table_.Write(stream);
  table_.FreeBlocks();
  Stg_ReleaseStream(stream);
  return r;
}

int32_t CTextPointTable::WriteTables(VesselHandle output, int kind, int32_t blockKey) {
  if (pairs_.count == 0) return 0;
  if (kind != 2) blockKey = 0;
  ++writeCount_;
  // The block whole, then one append: a failure leaves the table as it was.
  std::string block = "TCntV.01";
  block.append(2, '\0');
  block += "MarkV.01";
  for (uint32_t i = 0; i < pairs_.count; ++i) {
    uint16_t k = SwapBytes16(pairs_[i].key);
    uint32_t p = SwapBytes32U(uint32_t(pairs_[i].position));
    block.append(reinterpret_cast<const char*>(&k), 2).append(reinterpret_cast<const char*>(&p), 4);
  }
  block.append(4, '\xFF');
  if (int32_t r = table_.Append(blockKey, block.data(), uint32_t(block.size())); r < 0) return r;
  if (kind == 2) return 0;
  return WriteStream(output, kind == 0 ? u"DocumentTextPositionTables" : u"FootnotePositionTables");
}

int32_t CTextPointTable::WriteLayoutBoxTables(VesselHandle output) {
  if (writeCount_ == 0) return 0;
  return WriteStream(output, u"LayoutBoxTextPositionTables");
}

int32_t CTextPointTable::BeginWalk() {
  cursor_ = pairs_.count ? 0 : -1;
  return cursor_;
}

void CTextPointTable::NextPoint(int32_t* walk, uint16_t* key, int32_t* position) {
  if (*walk == -1 || cursor_ < 0 || uint32_t(cursor_) >= pairs_.count) {
    *walk = -1;
    return;
  }
  *key = pairs_[uint32_t(cursor_)].key;
  *position = pairs_[uint32_t(cursor_)].position;
  ++cursor_;
  if (uint32_t(cursor_) >= pairs_.count) cursor_ = -1;
  *walk = cursor_;
}

}  // namespace docconv
