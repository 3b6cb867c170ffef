// Class free lists: objects of a pooled class take their storage from a singly linked list of
// the class's released blocks and give it back there; each list is freed once at exit.
#pragma once

#include <cstddef>
#include <new>

namespace orvane {

template <class T>
class ClassPool {
 public:
  static void* Take(size_t size) {
    Pool& p = Instance();
    if (size == sizeof(T) && p.head) {
      Block* b = p.head;
      p.head = b->next;
      return b;
    }
    return ::operator new(size < sizeof(Block) ? sizeof(Block) : size);
  }
  static void Give(void* block, size_t size) {
    if (!block) return;
    Pool& p = Instance();
    if (size != sizeof(T) || p.closed) {
      ::operator delete(block);
      return;
    }
    auto* b = static_cast<Block*>(block);
    b->next = p.head;
    p.head = b;
  }

 private:
  struct Block {
    Block* next;
  };
  struct Pool {
    Block* head = nullptr;
    bool closed = false;
    ~Pool() {
      closed = true;
      while (head) {
        Block* next = head->next;
        ::operator delete(head);
        head = next;
      }
    }
  };
  static Pool& Instance() {
    static Pool pool;
    return pool;
  }
};

}  // namespace orvane

#define ORV_POOLED_CLASS                             \
  static void* operator new(size_t size);            \
  static void operator delete(void* block, size_t size)

#define ORV_POOLED_CLASS_DEFINE(T)                                                          \
  void* T::operator new(size_t size) { return ::orvane::ClassPool<T>::Take(size); }        \
  void T::operator delete(void* block, size_t size) { ::orvane::ClassPool<T>::Give(block, size); }
