// Test fixtures of the Netscape reader's files, written from their layouts: the browser's
// registry file nsreg.dat and the history index netscape.hst. Shared by the reader's tests and
// the scheduler's web-collection tests.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace nsfixture {

inline void Put16(std::string& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
inline void Put32(std::string& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// nsreg.dat: a root key holding "Users" with one subkey per profile and its ProfileLocation.
inline std::string RegistryFile(const std::vector<std::pair<std::string, std::string>>& profiles) {
  std::string b(16, '\0');
  auto text = [&](const std::string& s) {
    uint32_t at = static_cast<uint32_t>(b.size());
    b += s;
    b.push_back('\0');
    return at;
  };
  auto descriptor = [&](uint32_t name, uint16_t type) {
    uint32_t at = static_cast<uint32_t>(b.size());
    b.append(24, '\0');
    Put32(b, at, at);
    Put32(b, at + 4, name);
    Put16(b, at + 10, type);
    return at;
  };
  uint32_t root = descriptor(text("/"), 1);
  uint32_t users = descriptor(text("Users"), 1);
  Put32(b, 12, root);
  Put32(b, root + 16, users);
  uint32_t previous = 0;
  for (const auto& [name, folder] : profiles) {
    uint32_t key = descriptor(text(name), 1);
    uint32_t value = descriptor(text("ProfileLocation"), 0x11);
    Put32(b, value + 20, text(folder));
    Put32(b, key + 20, value);
    if (previous) Put32(b, previous + 12, key);
    else Put32(b, users + 16, key);
    previous = key;
  }
  return b;
}

// One page of an index: the count of offsets, then (key offset, data offset) pairs.
inline void PutPairs(std::string& page, const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
  Put16(page, 0, static_cast<uint16_t>(pairs.size() * 2));
  for (size_t i = 0; i < pairs.size(); ++i) {
    Put16(page, 2 + 4 * i, pairs[i].first);
    Put16(page, 4 + 4 * i, pairs[i].second);
  }
}

struct Visit {
  std::string url;
  uint32_t time;
  std::string title;
};

// netscape.hst: the visits on the page after the header page (at most 8, short texts).
inline std::string HistoryFile(const std::vector<Visit>& visits) {
  std::string file(8192, '\0'), page(4096, '\0');
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  for (size_t i = 0; i < visits.size(); ++i) {
    uint16_t key = static_cast<uint16_t>(100 + 480 * i), data = static_cast<uint16_t>(key + 300);
    std::memcpy(&page[key], visits[i].url.data(), visits[i].url.size());
    Put32(page, data, visits[i].time);
    std::memcpy(&page[data + 16], visits[i].title.data(), visits[i].title.size());
    pairs.push_back({key, data});
  }
  PutPairs(page, pairs);
  file.replace(4096, 4096, page);
  return file;
}

}  // namespace nsfixture
