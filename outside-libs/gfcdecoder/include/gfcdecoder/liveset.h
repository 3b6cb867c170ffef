// The decoders a library has handed out: a conversion record is recognised by the decoder
// handle it carries, which must be one of these. Each library keeps its own set.
#pragma once

#include <mutex>
#include <set>

namespace gfcdecoder {

class LiveSet {
 public:
  void Add(const void* d) {
    std::lock_guard<std::mutex> g(lock_);
    live_.insert(d);
  }
  // False when `d` was not handed out (or was taken back already).
  bool Remove(const void* d) {
    std::lock_guard<std::mutex> g(lock_);
    return live_.erase(d) != 0;
  }
  bool Contains(const void* d) {
    std::lock_guard<std::mutex> g(lock_);
    return live_.count(d) != 0;
  }

 private:
  std::mutex lock_;
  std::set<const void*> live_;
};

}  // namespace gfcdecoder
