#include "support.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pel/testing.h"
#include "paths.h"

namespace comtest {
namespace {

uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

std::string Escape(const std::u16string& name) {
  std::u16string keep;
  std::string out;
  auto flush = [&] {
    if (keep.empty()) return;
    out += pel::com::internal::Utf8FromWide(keep);
    keep.clear();
  };
  for (char16_t c : name) {
    if (c < 0x20) {
      flush();
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      keep.push_back(c);
    }
  }
  flush();
  return out;
}

void Walk(IStorage* stg, const std::string& prefix, std::vector<std::string>& lines) {
  pel::com::ComPtr<IEnumSTATSTG> e;
  if (FAILED(stg->EnumElements(0, nullptr, 0, e.Out()))) return;
  STATSTG st;
  while (e->Next(1, &st, nullptr) == S_OK) {
    std::u16string name(st.pwcsName);
    CoTaskMemFree(st.pwcsName);
    std::string path = prefix + Escape(name);
    if (st.type == STGTY_STORAGE) {
      lines.push_back("storage\t" + path);
      pel::com::ComPtr<IStorage> sub;
      if (SUCCEEDED(stg->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.Out())))
        Walk(sub.Get(), path + "/", lines);
    } else {
      lines.push_back("stream\t" + path + "\t" + Sha256(ReadElement(stg, name.c_str())));
    }
  }
}

}  // namespace

std::string Sha256(const std::vector<uint8_t>& data) {
  static const uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98,
      0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
      0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8,
      0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
      0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
      0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
      0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::vector<uint8_t> m(data);
  uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  for (size_t off = 0; off < m.size(); off += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(m[off + 4 * i]) << 24 | uint32_t(m[off + 4 * i + 1]) << 16 | uint32_t(m[off + 4 * i + 2]) << 8 |
             m[off + 4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
  }
  char out[65];
  for (int i = 0; i < 8; ++i) snprintf(out + 8 * i, 9, "%08x", h[i]);
  return out;
}

std::vector<uint8_t> ReadStream(IStream* s) {
  std::vector<uint8_t> out;
  uint8_t buf[8192];
  ULONG got = 0;
  while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got) out.insert(out.end(), buf, buf + got);
  return out;
}

std::vector<uint8_t> ReadElement(IStorage* stg, const char16_t* name) {
  pel::com::ComPtr<IStream> s;
  if (FAILED(stg->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.Out()))) return {};
  return ReadStream(s.Get());
}

void WriteElement(IStorage* stg, const char16_t* name, const std::vector<uint8_t>& data) {
  pel::com::ComPtr<IStream> s;
  HRESULT hr = stg->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.Out());
  if (FAILED(hr)) throw std::runtime_error("CreateStream failed");
  ULONG put = 0;
  if (!data.empty() && FAILED(s->Write(data.data(), static_cast<ULONG>(data.size()), &put)))
    throw std::runtime_error("Write failed");
}

std::vector<std::string> Listing(IStorage* root) {
  std::vector<std::string> lines;
  Walk(root, "", lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

bool HavePythonOlefile() {
  return access("/usr/bin/python3", X_OK) == 0 &&
         pel::testing::RunProgram({"/usr/bin/python3", "-c", "import olefile"}) == 0;
}

std::vector<std::string> OlefileListing(const std::string& file, std::vector<std::string>* metadata) {
  pel::testing::ScratchDir dir("olefile");
  std::string out = dir / "listing.txt";
  if (pel::testing::RunProgram({"/usr/bin/python3", comtest::Data("olefile_dump.py"), file, out}) != 0)
    return {};
  std::istringstream in(pel::testing::ReadFile(out));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("meta\t", 0) == 0) {
      if (metadata) metadata->push_back(line.substr(5));
    } else {
      lines.push_back(line);
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace comtest
