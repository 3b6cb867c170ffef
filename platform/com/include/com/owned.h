// Owners for task memory (CoTaskMemAlloc and what interfaces hand out in it) and for BSTRs,
// with the rules of win32/owned.h. What goes back out through an interface's out parameter
// passes to the caller: release().
#pragma once

#include <cstddef>

#include "com/oleauto.h"
#include "com/unknown.h"
#include "win32/owned.h"

namespace pel::com {

template <class T>
struct TaskMemTraits {
  using Value = T*;
  static bool Valid(T* p) noexcept { return p != nullptr; }
  static void Close(T* p) noexcept { ::CoTaskMemFree(const_cast<void*>(static_cast<const void*>(p))); }
};
// A block of task memory, typed as what it holds (UniqueTaskMem<OLECHAR> for a name).
template <class T = void>
using UniqueTaskMem = pel::win32::Owned<TaskMemTraits<T>>;

struct BstrTraits {
  using Value = BSTR;
  static bool Valid(BSTR b) noexcept { return b != nullptr; }
  static void Close(BSTR b) noexcept { ::SysFreeString(b); }
};
using UniqueBstr = pel::win32::Owned<BstrTraits>;

// Live task memory blocks and BSTRs of this process (for tests).
size_t TaskMemoryCount();
size_t BstrCount();

}  // namespace pel::com
