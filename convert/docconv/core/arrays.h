// The converter's growable arrays: items back to back in one storage-library byte value.
// growBy stays 1 as the tables are declared, but growth is geometric (at least growBy items,
// at most half the capacity again), so n inserts resize the value O(log n) times; capacity is
// always the number of items the value holds and count the number in use.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "values.h"

namespace docconv {

template <class Item>
class CVesselArray {
  static_assert(std::is_trivially_copyable_v<Item>, "items are moved as bytes");

 public:
  CVesselArray() = default;
  CVesselArray(const CVesselArray&) = delete;
  CVesselArray& operator=(const CVesselArray&) = delete;
  ~CVesselArray() { Free(); }

  Item* items = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
  int32_t cursor = 0;  // the next item of a walk; -1 when the walk is over
  uint32_t growBy = 1;

  // Frees the items value; the cursor is left as it is.
  void Free() {
    if (items) Val_Free(items);
    items = nullptr;
    count = capacity = 0;
  }

  // Resizes the value to n items (creating it when there is none).
  int32_t Reserve(uint32_t n) {
    uint64_t bytes = uint64_t(n) * sizeof(Item);
    if (bytes > 0xFFFFFFFFu) return VESSEL_E_MEMORY;
    if (!items) {
      void* v = nullptr;
      if (int32_t r = Val_CreateBytes(uint32_t(bytes), &v); r < 0) {
        capacity = count = 0;
        cursor = 0;
        return r;
      }
      items = static_cast<Item*>(v);
    } else {
      void* v = items;
      if (int32_t r = Val_Resize(&v, uint32_t(bytes)); r < 0) return r;
      items = static_cast<Item*>(v);
    }
    capacity = n;
    if (count > n) count = n;
    return 0;
  }

  Item& operator[](uint32_t i) { return items[i]; }
  const Item& operator[](uint32_t i) const { return items[i]; }

  // Room for one more item, so that the next insertion cannot fail.
  int32_t EnsureRoom() { return count == capacity ? Grow() : 0; }

  // Puts `item` at `index` (0..count), moving the items from there one place up.
  int32_t InsertAt(uint32_t index, const Item& item) {
    if (int32_t r = EnsureRoom(); r < 0) return r;
    std::memmove(static_cast<void*>(items + index + 1), items + index, size_t(count - index) * sizeof(Item));
    std::memcpy(static_cast<void*>(items + index), &item, sizeof(Item));
    ++count;
    return 0;
  }
  int32_t Append(const Item& item) { return InsertAt(count, item); }
  void RemoveAt(uint32_t index) {
    std::memmove(static_cast<void*>(items + index), items + index + 1, size_t(count - index - 1) * sizeof(Item));
    --count;
  }

  // A walk with the cursor: BeginWalk, then Next until it gives null.
  void BeginWalk() { cursor = count ? 0 : -1; }
  Item* Next() {
    if (cursor < 0 || uint32_t(cursor) >= count) {
      cursor = -1;
      return nullptr;
    }
    Item* item = items + cursor;
    if (uint32_t(++cursor) >= count) cursor = -1;
    return item;
  }

 private:
  int32_t Grow() {
    uint32_t step = capacity / 2;
    if (step < growBy) step = growBy;
    if (step < 4) step = 4;
    if (capacity > 0xFFFFFFFFu - step) return VESSEL_E_MEMORY;
    return Reserve(capacity + step);
  }
};

// Binary search over an array sorted by `order` (item -> negative, 0 or positive as the item
// sorts before, at or after the sought key): found and the index, or the insertion point.
template <class Array, class Order>
bool Bisect(const Array& array, Order order, uint32_t* index) {
  uint32_t lo = 0, hi = array.count;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    int c = order(array[mid]);
    if (c == 0) {
      *index = mid;
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  *index = lo;
  return false;
}

template <class A, class B>
int Compare(const A& a, const B& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

template <class Item>
class CVesselBuffer : public CVesselArray<Item> {};

template <class Item>
class CVesselItemArray : public CVesselArray<Item> {};

// Items kept in ascending order of the key at their start (unique keys): a signed 32-bit key,
// or an unsigned 16-bit one where an array says so.
template <class Item, class Key = int32_t>
class CSortedPairArray : public CVesselArray<Item> {
  static_assert(sizeof(Item) >= sizeof(Key));

 public:
  static Key KeyOf(const Item& item) {
    Key k;
    std::memcpy(&k, &item, sizeof k);
    return k;
  }

  // Found: the index of the equal key. Not found: the number of smaller keys (where
  // InsertOrReplace puts it).
  bool Find(Key key, uint32_t* index) const {
    return Bisect(*this, [key](const Item& item) { return Compare(KeyOf(item), key); }, index);
  }

  Item* Lookup(Key key) {
    uint32_t i = 0;
    return Find(key, &i) ? this->items + i : nullptr;
  }

  // An item with the same key has its payload overwritten (the key stays).
  int32_t InsertOrReplace(const Item& item) {
    uint32_t i = 0;
    if (Find(KeyOf(item), &i)) {
      std::memcpy(static_cast<void*>(this->items + i), &item, sizeof(Item));
      return 0;
    }
    return this->InsertAt(i, item);
  }
};

// Frees the value that each item owns (`valueOf` gives its address; a null value is passed
// over), visiting the items with the cursor, then the items value itself. Releasing again
// does nothing.
template <class Item, class ValueOf>
void ReleaseOwned(CVesselArray<Item>& array, ValueOf valueOf) {
  array.BeginWalk();
  while (Item* item = array.Next()) {
    auto& value = valueOf(*item);
    if (value) Val_Free(const_cast<void*>(static_cast<const void*>(value)));
    value = nullptr;
  }
  array.Free();
}

}  // namespace docconv
