/*
 * Copies layout box texts with their attribute bytes into library values and serialises them as
 * tagged text blocks. The list owns the copies until an equal key replaces them or the items are
 * freed. Writing walks the items in array order, gathers their blocks in one table and then sends
 * the table to a stream.
 */
#include "textstream.h"

#include <cstring>

namespace docconv {

int32_t AppendTextBlock(CTaggedTableStream* table, int32_t key, const void* text, uint32_t units,
                        const void* attributes, uint32_t attributeLength) {
  uint8_t count[4] = {uint8_t(units >> 24), uint8_t(units >> 16), uint8_t(units >> 8), uint8_t(units)};
  // Keeps `units * 2` within 32 bits: 0x7FFFFFFF units give 0xFFFFFFFE bytes.
  if (units > 0x7FFFFFFFu) return VESSEL_E_ARGUMENT;
  int32_t r = table->Append(key, "Text", 4);
  if (r >= 0) r = table->Append(key, "V.01", 4);
  if (r >= 0) r = table->Append(key, count, 4);
  if (r >= 0) r = table->Append(key, text, units * 2);
  if (r >= 0) r = table->Append(key, attributes, attributeLength);
  return r;
}

namespace {

int32_t Copy(const void* bytes, uint32_t length, void** out) {
  *out = nullptr;
  if (int32_t r = Val_CreateBytes(length, out); r < 0) return r;
  if (length) std::memcpy(*out, bytes, length);
  return 0;
}

}  // namespace

int32_t CVesselItemList::Insert(uint16_t key, const void* text, uint32_t units, const void* attributes,
                                uint32_t attributeLength) {
  if (units > 0x7FFFFFFFu) return VESSEL_E_ARGUMENT;
  void *textCopy = nullptr, *attributeCopy = nullptr;
  // Both copies and the array room are obtained before the list is touched, so a failure only has
  // to drop the copies.
  int32_t r = Copy(text, units * 2, &textCopy);
  if (r >= 0) r = Copy(attributes, attributeLength, &attributeCopy);
  if (r >= 0) r = items.EnsureRoom();
  if (r < 0) {
    Val_Free(textCopy);
    Val_Free(attributeCopy);
    return r;
  }
  uint32_t i = 0;
  if (items.Find(key, &i)) {
    Val_Free(items[i].text);
    Val_Free(items[i].attributes);
    items[i].text = textCopy;
    items[i].units = units;
    items[i].attributes = attributeCopy;
    items[i].attributeLength = attributeLength;
    return 0;
  }
  // Find has set `i` to the place where the new key belongs.
  return items.InsertAt(i, Item{key, 0, units, textCopy, attributeCopy, attributeLength, 0});
}

int32_t CVesselItemList::WriteLayoutBoxText(VesselHandle root) const {
  if (items.count == 0) return 0;
  CTaggedTableStream table;
  for (uint32_t i = 0; i < items.count; ++i) {
    const Item& item = items[i];
    if (int32_t r = AppendTextBlock(&table, item.key, item.text, item.units, item.attributes, item.attributeLength);
        r < 0)
      return r;
  }
  VesselHandle stream = VESSEL_NONE;
  // Opened only after the table is complete, so a failed append creates no stream.
  int32_t r = Stg_OpenStreamMode1(root, u"LayoutBoxText", &stream);
  if (r >= 0) r = table.Write(stream);
  if (stream != VESSEL_NONE) Stg_ReleaseStream(stream);
  return r < 0 ? r : 0;
}

void CVesselItemList::FreeItems() {
  for (uint32_t i = 0; i < items.count; ++i) {
    Val_Free(items[i].text);
    Val_Free(items[i].attributes);
  }
  items.Free();
}

}  // namespace docconv
