// Collections of the class library: CArray, CList and CMap templates and the classes named
// for their element types (CStringArray, CPtrList, CMapStringToPtr, ...).
//
// Indexes out of range throw std::out_of_range (never a silent write outside the array); a
// size that cannot be allocated throws CMemoryException. A map may lose the entry GetNextAssoc
// has just returned (RemoveKey) without breaking the walk. Loading a collection refuses a
// count that the rest of the archive cannot hold.
#pragma once

#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "mfc/archive.h"
#include "mfc/object.h"
#include "mfc/string.h"

// Keeps elements in a vector, a doubly linked list or a chained hash table, and reads or writes
// them through CArchive. A POSITION is the address of a list or map node in disguise, so it holds
// until that node is removed, and null means the end of a walk. Each Serialize stores a count and
// then the elements through SerializeElements; loading passes MinStoredBytes to ReadCount before
// it creates elements. Maps find an entry by HashKey first and CompareElements second, so both
// must agree on what equal keys are. The typed templates at the end only add casts over a pointer
// collection.
typedef struct PelPosition__* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

// ---- element helpers (overloadable per type, as the class library's templates are)

template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* elements, INT_PTR count) {
  // Pointers to CObject classes go through the archive's object mechanism, which keeps class and
  // identity; other types are copied as raw bytes.
  if constexpr (std::is_pointer_v<TYPE> && std::is_base_of_v<CObject, std::remove_pointer_t<TYPE>>) {
    for (INT_PTR i = 0; i < count; ++i) {
      if (ar.IsStoring()) {
        ar << elements[i];
      } else {
        // The expected class is passed along so that the archive can refuse an object of another
        // class, which makes the unchecked cast valid.
        elements[i] = static_cast<TYPE>(ar.ReadObject(RUNTIME_CLASS(std::remove_pointer_t<TYPE>)));
      }
    }
  } else {
    // A type with its own constructors or owned memory cannot be loaded by overwriting its bytes,
    // so it must bring its own overload, as CString does below.
    static_assert(std::is_trivially_copyable_v<TYPE>, "give the element type its own SerializeElements");
    if (ar.IsStoring())
      ar.Write(elements, static_cast<UINT>(sizeof(TYPE) * count));
    else if (ar.Read(elements, static_cast<UINT>(sizeof(TYPE) * count)) != sizeof(TYPE) * count)
      AfxThrowArchiveException(CArchiveException::endOfFile);
  }
}
PEL_EXPORT void SerializeElements(CArchive& ar, CString* elements, INT_PTR count);

// Least number of archive bytes one element can take, used to bound a count before memory is
// committed. A map adds key and value: WORD keys with object pointers give 2 + 2, so 100 bytes
// left can hold at most 25 entries.
template <class TYPE>
constexpr UINT MinStoredBytes() {
  if constexpr (std::is_same_v<TYPE, CString>)
    return 1;
  else if constexpr (std::is_pointer_v<TYPE> && std::is_base_of_v<CObject, std::remove_pointer_t<TYPE>>)
    return 2;
  else
    return sizeof(TYPE);
}

// Drops the low four bits, which seldom differ between aligned addresses. Small integer keys
// therefore share hashes in runs of sixteen: 0x30 to 0x3F all give 3.
template <class ARG_KEY>
UINT HashKey(ARG_KEY key) {
  return static_cast<UINT>((uintptr_t)key >> 4);
}
template <>
PEL_EXPORT UINT HashKey<LPCSTR>(LPCSTR key);
// CMap calls HashKey<ARG_KEY> with the argument spelled out, so this specialisation is chosen only
// when ARG_KEY is exactly const CString&.
template <>
PEL_EXPORT UINT HashKey<const CString&>(const CString& key);

// Key and argument types may differ as long as == accepts them. Keys that compare equal here must
// also hash equally, or a map looks in the wrong bucket.
template <class A, class B>
BOOL CompareElements(const A* a, const B* b) {
  return *a == *b;
}

// ---- CArray

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  ~CArray() override = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(v_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return v_.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
    (void)growBy;
    // A negative size empties the array instead of throwing.
    if (newSize < 0) newSize = 0;
    try {
      // Added elements are value-initialised (numbers 0, pointers null). Resizing may move the
      // storage, so pointers from GetData and references to elements do not survive growth.
      v_.resize(static_cast<size_t>(newSize));
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    } catch (const std::length_error&) {
      AfxThrowMemoryException();
    }
  }
  void FreeExtra() { v_.shrink_to_fit(); }
  // Keeps the capacity for reuse; FreeExtra asks the vector to give it back.
  void RemoveAll() { v_.clear(); }

  const TYPE& GetAt(INT_PTR i) const { return v_.at(Index(i)); }
  void SetAt(INT_PTR i, ARG_TYPE e) { v_.at(Index(i)) = e; }
  TYPE& ElementAt(INT_PTR i) { return v_.at(Index(i)); }
  const TYPE* GetData() const { return v_.data(); }
  TYPE* GetData() { return v_.data(); }
  TYPE& operator[](INT_PTR i) { return ElementAt(i); }
  const TYPE& operator[](INT_PTR i) const { return GetAt(i); }

  void SetAtGrow(INT_PTR i, ARG_TYPE e) {
    if (i < 0) throw std::out_of_range("CArray index");
    // Fills any gap: storing at index 5 of a three-element array makes the size 6 and leaves slots
    // 3 and 4 value-initialised.
    if (i >= GetSize()) SetSize(i + 1);
    v_[static_cast<size_t>(i)] = e;
  }
  INT_PTR Add(ARG_TYPE e) {
    Grow([&] { v_.push_back(e); });
    return GetSize() - 1;
  }
  // Returns the index of the first appended element, which is the old size.
  INT_PTR Append(const CArray& src) {
    INT_PTR old = GetSize();
    if (&src == this) {
      // A vector must not insert a range of its own elements, since the insertion moves them;
      // appending an array to itself goes through a copy.
      std::vector<TYPE> copy(src.v_);
      Grow([&] { v_.insert(v_.end(), copy.begin(), copy.end()); });
    } else {
      Grow([&] { v_.insert(v_.end(), src.v_.begin(), src.v_.end()); });
    }
    return old;
  }
  void Copy(const CArray& src) {
    if (&src != this) v_ = src.v_;
  }
  // Inserts `count` copies before index i, and may start past the end: with three elements,
  // inserting two at 5 first grows the array to 5, then fills 5 and 6 for a size of 7.
  void InsertAt(INT_PTR i, ARG_TYPE e, INT_PTR count = 1) {
    if (i < 0 || count < 0) throw std::out_of_range("CArray index");
    TYPE copy(e);  // e may live in the array
    if (i > GetSize()) SetSize(i);
    Grow([&] { v_.insert(v_.begin() + i, static_cast<size_t>(count), copy); });
  }
  void InsertAt(INT_PTR i, const CArray* src) {
    if (i < 0 || !src) throw std::out_of_range("CArray index");
    // Copied first because `src` may be this array, whose storage the next two steps change.
    std::vector<TYPE> copy(src->v_);
    if (i > GetSize()) SetSize(i);
    Grow([&] { v_.insert(v_.begin() + i, copy.begin(), copy.end()); });
  }
  void RemoveAt(INT_PTR i, INT_PTR count = 1) {
    // The whole run must lie inside the array and is not clipped: with five elements, RemoveAt(3,
    // 3) throws and removes nothing, while RemoveAt(5, 0) is a valid no-op.
    if (i < 0 || count < 0 || i + count > GetSize()) throw std::out_of_range("CArray index");
    v_.erase(v_.begin() + i, v_.begin() + i + count);
  }

  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(static_cast<DWORD_PTR>(v_.size()));
      SerializeElements(ar, v_.data(), GetSize());
    } else {
      DWORD_PTR n = ar.ReadCount(MinStoredBytes<TYPE>());
      // Loading replaces the old contents. The size is set before the elements are read, so if
      // reading throws, the array keeps the new size with only part of it loaded.
      SetSize(static_cast<INT_PTR>(n));
      SerializeElements(ar, v_.data(), GetSize());
    }
  }

  // For range-for in the project's own code.
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }

 protected:
  static size_t Index(INT_PTR i) {
    // Must come before the cast, which would turn -1 into a huge index. The upper bound is left to
    // vector::at.
    if (i < 0) throw std::out_of_range("CArray index");
    return static_cast<size_t>(i);
  }
  // Runs a vector operation and turns its two allocation failures, no memory and a length beyond
  // the vector's limit, into the class library's memory exception.
  template <class F>
  void Grow(F f) {
    try {
      f();
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    } catch (const std::length_error&) {
      AfxThrowMemoryException();
    }
  }
  std::vector<TYPE> v_;
};

// ---- CList

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  // Each node is allocated separately and stays put, so adding or removing other elements leaves
  // its POSITION and references to its data valid.
  struct Node {
    Node* next;
    Node* prev;
    TYPE data;
  };
  static Node* N(POSITION p) { return reinterpret_cast<Node*>(p); }
  static POSITION P(Node* n) { return reinterpret_cast<POSITION>(n); }

 public:
  // The block size is accepted for source compatibility and has no effect.
  explicit CList(INT_PTR blockSize = 10) { (void)blockSize; }
  ~CList() override { RemoveAll(); }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }

  TYPE& GetHead() { return Need(head_)->data; }
  const TYPE& GetHead() const { return Need(head_)->data; }
  TYPE& GetTail() { return Need(tail_)->data; }
  const TYPE& GetTail() const { return Need(tail_)->data; }
  TYPE RemoveHead() {
    Node* n = Need(head_);
    // The value is copied out before Unlink frees the node that holds it. In a list of pointers,
    // what they point to is not deleted.
    TYPE v(n->data);
    Unlink(n);
    return v;
  }
  TYPE RemoveTail() {
    Node* n = Need(tail_);
    TYPE v(n->data);
    Unlink(n);
    return v;
  }
  POSITION AddHead(ARG_TYPE e) { return P(Link(New(e), nullptr, head_)); }
  POSITION AddTail(ARG_TYPE e) { return P(Link(New(e), tail_, nullptr)); }
  void AddHead(CList* other) {
    // Walks the other list from its tail so that its order survives: adding {1, 2} to the head of
    // {3} adds 2, then 1, giving {1, 2, 3}. The other list keeps its elements.
    for (POSITION p = other->GetTailPosition(); p;) AddHead(other->GetPrev(p));
  }
  void AddTail(CList* other) {
    for (POSITION p = other->GetHeadPosition(); p;) AddTail(other->GetNext(p));
  }
  void RemoveAll() {
    while (head_) Unlink(head_);
  }

  POSITION GetHeadPosition() const { return P(head_); }
  POSITION GetTailPosition() const { return P(tail_); }
  TYPE& GetNext(POSITION& p) {
    Node* n = Need(N(p));
    // Moves p on before returning, so a caller that kept the old position may remove that element
    // and go on walking. A null p throws.
    p = P(n->next);
    return n->data;
  }
  const TYPE& GetNext(POSITION& p) const {
    Node* n = Need(N(p));
    p = P(n->next);
    return n->data;
  }
  TYPE& GetPrev(POSITION& p) {
    Node* n = Need(N(p));
    p = P(n->prev);
    return n->data;
  }
  const TYPE& GetPrev(POSITION& p) const {
    Node* n = Need(N(p));
    p = P(n->prev);
    return n->data;
  }
  TYPE& GetAt(POSITION p) { return Need(N(p))->data; }
  const TYPE& GetAt(POSITION p) const { return Need(N(p))->data; }
  void SetAt(POSITION p, ARG_TYPE e) { Need(N(p))->data = e; }
  void RemoveAt(POSITION p) { Unlink(Need(N(p))); }
  POSITION InsertBefore(POSITION p, ARG_TYPE e) {
    // With no position given, the element becomes the new head; InsertAfter makes it the new tail.
    if (!p) return AddHead(e);
    Node* at = N(p);
    return P(Link(New(e), at->prev, at));
  }
  POSITION InsertAfter(POSITION p, ARG_TYPE e) {
    if (!p) return AddTail(e);
    Node* at = N(p);
    return P(Link(New(e), at, at->next));
  }
  // Searches in order from the element after `startAfter`, or from the head when it is null.
  // Passing the last result back in finds the next duplicate.
  POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
    for (Node* n = startAfter ? N(startAfter)->next : head_; n; n = n->next)
      if (CompareElements(&n->data, &value)) return P(n);
    return nullptr;
  }
  POSITION FindIndex(INT_PTR index) const {
    // Unlike the accessors, an index out of range gives null here instead of an exception.
    if (index < 0 || index >= count_) return nullptr;
    Node* n = head_;
    while (index-- > 0) n = n->next;
    return P(n);
  }

  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(static_cast<DWORD_PTR>(count_));
      for (Node* n = head_; n; n = n->next) SerializeElements(ar, &n->data, 1);
    } else {
      DWORD_PTR count = ar.ReadCount(MinStoredBytes<TYPE>());
      for (DWORD_PTR i = 0; i < count; ++i) {
        TYPE v{};
        SerializeElements(ar, &v, 1);
        // Loading appends to what the list already holds; a caller that wants only the stored
        // elements must empty it first.
        AddTail(v);
      }
    }
  }

 private:
  // Turns a null node, from an empty list or a finished walk, into an exception. It cannot
  // recognise the position of a node already removed.
  static Node* Need(Node* n) {
    if (!n) throw std::out_of_range("CList position");
    return n;
  }
  static Node* New(ARG_TYPE e) {
    try {
      return new Node{nullptr, nullptr, TYPE(e)};
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
  }
  // Puts n between two neighbours, which must be adjacent. A null `after` means n becomes the head
  // and a null `before` the tail, so in an empty list it becomes both.
  Node* Link(Node* n, Node* after, Node* before) {
    n->prev = after;
    n->next = before;
    if (after)
      after->next = n;
    else
      head_ = n;
    if (before)
      before->prev = n;
    else
      tail_ = n;
    ++count_;
    return n;
  }
  // Joins the neighbours, or moves head_ or tail_ when there is none on that side, and frees the
  // node. Positions referring to it are invalid from here on.
  void Unlink(Node* n) {
    if (n->prev)
      n->prev->next = n->next;
    else
      head_ = n->next;
    if (n->next)
      n->next->prev = n->prev;
    else
      tail_ = n->prev;
    --count_;
    delete n;
  }
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  INT_PTR count_ = 0;
};

// ---- CMap

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
  struct Node {
    Node* next;
    // Kept so that a walk can tell the node's bucket without hashing the key again.
    UINT hash;
    KEY key;
    VALUE value;
  };

 public:
  explicit CMap(INT_PTR blockSize = 10) { (void)blockSize; }
  ~CMap() override { RemoveAll(); }
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }
  UINT GetHashTableSize() const { return buckets_.empty() ? hashSize_ : static_cast<UINT>(buckets_.size()); }
  // Takes effect on an empty map.
  void InitHashTable(UINT size, BOOL allocNow = TRUE) {
    (void)allocNow;
    // The bucket table never grows by itself, so a large map needs its size set before the first
    // insertion. A zero size is ignored because bucket numbers are taken modulo the size.
    if (count_ == 0 && size > 0) {
      hashSize_ = size;
      // An emptied map can still have a table of the old size; dropping it lets the next insertion
      // allocate one of the new size.
      buckets_.clear();
    }
  }

  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    Node* n = Find(key);
    // On a miss `value` is left as it was.
    if (!n) return FALSE;
    value = n->value;
    return TRUE;
  }
  BOOL LookupKey(ARG_KEY key, KEY& stored) const {
    Node* n = Find(key);
    if (!n) return FALSE;
    stored = n->key;
    return TRUE;
  }
  // Returns the value for the key, inserting a value-initialised one when it is missing, so merely
  // reading through it can add an entry. Use Lookup to test for a key.
  VALUE& operator[](ARG_KEY key) {
    if (Node* n = Find(key)) return n->value;
    if (buckets_.empty()) buckets_.assign(hashSize_, nullptr);
    UINT h = HashKey<ARG_KEY>(key);
    Node*& head = buckets_[h % buckets_.size()];
    Node* n;
    try {
      // The new node goes in front of its bucket's chain. It is complete before the bucket and
      // count change, so a failed allocation adds no entry.
      n = new Node{head, h, KEY(key), VALUE()};
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
    head = n;
    ++count_;
    return n->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
  BOOL RemoveKey(ARG_KEY key) {
    if (buckets_.empty()) return FALSE;
    UINT h = HashKey<ARG_KEY>(key);
    // `link` is the pointer that leads to the current node, either the bucket itself or the
    // previous node's next, so the first node needs no special case.
    for (Node** link = &buckets_[h % buckets_.size()]; *link; link = &(*link)->next) {
      if (CompareElements(&(*link)->key, &key)) {
        Node* n = *link;
        *link = n->next;
        delete n;
        --count_;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    for (Node*& head : buckets_) {
      while (head) {
        Node* n = head;
        head = n->next;
        delete n;
      }
    }
    buckets_.clear();
    count_ = 0;
  }

  POSITION GetStartPosition() const { return count_ ? reinterpret_cast<POSITION>(First(0)) : nullptr; }
  // Fills the entry at `pos` and moves `pos` on (null after the last).
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    Node* n = reinterpret_cast<Node*>(pos);
    if (!n) throw std::out_of_range("CMap position");
    key = n->key;
    value = n->value;
    // The successor is found before returning: the chain's next node, else the first node of a
    // later bucket. A node with hash 20 among 17 buckets sits in bucket 3, so the search resumes
    // at 4. Because `pos` already names the successor, removing that one would break the walk.
    Node* next = n->next ? n->next : First(n->hash % buckets_.size() + 1);
    pos = reinterpret_cast<POSITION>(next);
  }

  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(static_cast<DWORD_PTR>(count_));
      for (POSITION p = GetStartPosition(); p;) {
        KEY k;
        VALUE v;
        GetNextAssoc(p, k, v);
        SerializeElements(ar, &k, 1);
        SerializeElements(ar, &v, 1);
      }
    } else {
      DWORD_PTR count = ar.ReadCount(MinStoredBytes<KEY>() + MinStoredBytes<VALUE>());
      for (DWORD_PTR i = 0; i < count; ++i) {
        KEY k{};
        VALUE v{};
        SerializeElements(ar, &k, 1);
        SerializeElements(ar, &v, 1);
        // Loaded entries merge into the map: existing entries stay, and a key already present
        // takes the loaded value.
        SetAt(k, v);
      }
    }
  }

 private:
  Node* Find(ARG_KEY key) const {
    // No table exists before the first insertion or after RemoveAll, and the modulo below would
    // divide by zero.
    if (buckets_.empty()) return nullptr;
    UINT h = HashKey<ARG_KEY>(key);
    for (Node* n = buckets_[h % buckets_.size()]; n; n = n->next)
      if (CompareElements(&n->key, &key)) return n;
    return nullptr;
  }
  // First node at or after the given bucket; null when the rest are empty or the number is already
  // past the table, which ends a walk.
  Node* First(size_t bucket) const {
    for (; bucket < buckets_.size(); ++bucket)
      if (buckets_[bucket]) return buckets_[bucket];
    return nullptr;
  }
  std::vector<Node*> buckets_;
  UINT hashSize_ = 17;
  INT_PTR count_ = 0;
};

// ---- the named collections


class PEL_EXPORT CStringArray : public CArray<CString, const CString&> {
  DECLARE_SERIAL(CStringArray)
};
// Declared dynamic, not serial: it has run-time type information, but an archive cannot create one
// from a stored class name.
class PEL_EXPORT CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)
};
// The array does not own its objects: removing elements or destroying the array deletes none of
// them, including those made by loading.
class PEL_EXPORT CObArray : public CArray<CObject*, CObject*> {
  DECLARE_SERIAL(CObArray)
};
class PEL_EXPORT CByteArray : public CArray<BYTE, BYTE> {
  DECLARE_SERIAL(CByteArray)
};
class PEL_EXPORT CWordArray : public CArray<WORD, WORD> {
  DECLARE_SERIAL(CWordArray)
};
class PEL_EXPORT CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_SERIAL(CDWordArray)
};
class PEL_EXPORT CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNAMIC(CUIntArray)
};

class PEL_EXPORT CStringList : public CList<CString, const CString&> {
  DECLARE_SERIAL(CStringList)
 public:
  explicit CStringList(INT_PTR blockSize = 10) : CList(blockSize) {}
};
class PEL_EXPORT CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(INT_PTR blockSize = 10) : CList(blockSize) {}
};
class PEL_EXPORT CObList : public CList<CObject*, CObject*> {
  DECLARE_SERIAL(CObList)
 public:
  explicit CObList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

class PEL_EXPORT CMapStringToString : public CMap<CString, const CString&, CString, const CString&> {
  DECLARE_SERIAL(CMapStringToString)
 public:
  explicit CMapStringToString(INT_PTR blockSize = 10) : CMap(blockSize) {}
};
class PEL_EXPORT CMapStringToPtr : public CMap<CString, const CString&, void*, void*> {
  DECLARE_DYNAMIC(CMapStringToPtr)
 public:
  explicit CMapStringToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
};
class PEL_EXPORT CMapStringToOb : public CMap<CString, const CString&, CObject*, CObject*> {
  DECLARE_SERIAL(CMapStringToOb)
 public:
  explicit CMapStringToOb(INT_PTR blockSize = 10) : CMap(blockSize) {}
};
class PEL_EXPORT CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
  DECLARE_DYNAMIC(CMapPtrToPtr)
 public:
  explicit CMapPtrToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
};
class PEL_EXPORT CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
  DECLARE_DYNAMIC(CMapPtrToWord)
 public:
  explicit CMapPtrToWord(INT_PTR blockSize = 10) : CMap(blockSize) {}
};
class PEL_EXPORT CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
  DECLARE_DYNAMIC(CMapWordToPtr)
 public:
  explicit CMapWordToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
};
class PEL_EXPORT CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
  DECLARE_SERIAL(CMapWordToOb)
 public:
  explicit CMapWordToOb(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

// ---- typed pointer collections over the pointer and object collections

template <class BASE, class TYPE>
class CTypedPtrArray : public BASE {
 public:
  TYPE GetAt(INT_PTR i) const { return static_cast<TYPE>(BASE::GetAt(i)); }
  // Reinterprets the stored slot itself so that it can be assigned through. This relies on a TYPE
  // pointer having the same address as the stored base pointer, so over CObArray the CObject part
  // must come first in the class.
  TYPE& ElementAt(INT_PTR i) { return reinterpret_cast<TYPE&>(BASE::ElementAt(i)); }
  void SetAt(INT_PTR i, TYPE p) { BASE::SetAt(i, p); }
  void SetAtGrow(INT_PTR i, TYPE p) { BASE::SetAtGrow(i, p); }
  INT_PTR Add(TYPE p) { return BASE::Add(p); }
  // Hides both InsertAt forms of the base; inserting a whole array takes a call qualified with the
  // base class.
  void InsertAt(INT_PTR i, TYPE p, INT_PTR count = 1) { BASE::InsertAt(i, p, count); }
  TYPE operator[](INT_PTR i) const { return GetAt(i); }
  TYPE& operator[](INT_PTR i) { return ElementAt(i); }
};

template <class BASE, class TYPE>
class CTypedPtrList : public BASE {
 public:
  explicit CTypedPtrList(INT_PTR blockSize = 10) : BASE(blockSize) {}
  TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE::GetHead()); }
  TYPE GetHead() const { return static_cast<TYPE>(BASE::GetHead()); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE::GetTail()); }
  TYPE GetTail() const { return static_cast<TYPE>(BASE::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(BASE::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE::RemoveTail()); }
  // Hides the base's AddHead for whole lists as well, as AddTail does; those need a qualified
  // call.
  POSITION AddHead(TYPE p) { return BASE::AddHead(p); }
  POSITION AddTail(TYPE p) { return BASE::AddTail(p); }
  TYPE& GetNext(POSITION& pos) { return reinterpret_cast<TYPE&>(BASE::GetNext(pos)); }
  TYPE GetNext(POSITION& pos) const { return static_cast<TYPE>(BASE::GetNext(pos)); }
  TYPE& GetPrev(POSITION& pos) { return reinterpret_cast<TYPE&>(BASE::GetPrev(pos)); }
  TYPE GetPrev(POSITION& pos) const { return static_cast<TYPE>(BASE::GetPrev(pos)); }
  TYPE& GetAt(POSITION pos) { return reinterpret_cast<TYPE&>(BASE::GetAt(pos)); }
  TYPE GetAt(POSITION pos) const { return static_cast<TYPE>(BASE::GetAt(pos)); }
  void SetAt(POSITION pos, TYPE p) { BASE::SetAt(pos, p); }
  POSITION InsertBefore(POSITION pos, TYPE p) { return BASE::InsertBefore(pos, p); }
  POSITION InsertAfter(POSITION pos, TYPE p) { return BASE::InsertAfter(pos, p); }
};

template <class BASE, class KEY, class VALUE>
class CTypedPtrMap : public BASE {
 public:
  explicit CTypedPtrMap(INT_PTR blockSize = 10) : BASE(blockSize) {}
  BOOL Lookup(KEY key, VALUE& value) const {
    void* raw = nullptr;
    // The base Lookup fills a reference of its exact value type, so an object map needs a CObject*
    // and a pointer map a void*.
    if constexpr (std::is_base_of_v<CObject, std::remove_pointer_t<VALUE>>) {
      CObject* o = nullptr;
      if (!BASE::Lookup(key, o)) return FALSE;
      raw = o;
    } else {
      if (!BASE::Lookup(key, raw)) return FALSE;
    }
    // Passing through void* makes no address adjustment, so for object maps CObject must lie at
    // the start of the value's class.
    value = static_cast<VALUE>(raw);
    return TRUE;
  }
  // As in the base, a missing key is inserted, here with a null pointer.
  VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(BASE::operator[](key)); }
  void SetAt(KEY key, VALUE value) { BASE::SetAt(key, value); }
  BOOL RemoveKey(KEY key) { return BASE::RemoveKey(key); }
  // KEY is often a const reference such as const CString&; both qualifiers are stripped because
  // the key is written to here.
  void GetNextAssoc(POSITION& pos, std::remove_const_t<std::remove_reference_t<KEY>>& key, VALUE& value) const {
    if constexpr (std::is_base_of_v<CObject, std::remove_pointer_t<VALUE>>) {
      CObject* o = nullptr;
      BASE::GetNextAssoc(pos, key, o);
      value = static_cast<VALUE>(o);
    } else {
      void* raw = nullptr;
      BASE::GetNextAssoc(pos, key, raw);
      value = static_cast<VALUE>(raw);
    }
  }
};
