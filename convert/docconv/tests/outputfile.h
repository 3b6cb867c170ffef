// A fresh compound file for the tests of the output streams.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "scrivseek.h"
#include "values.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "wordconverter.h"

namespace wptest {

using namespace docconv;

// A fresh compound file whose root `fill` writes into; the streams read back by name.
// The bytes of stream `name` of an open storage; nullopt when it is absent.
inline std::optional<std::string> ReadStream(VesselHandle storage, const char16_t* name) {
  VesselHandle s = VESSEL_NONE;
  if (Stg_OpenStreamMode3(storage, name, &s) < 0) return std::nullopt;
  uint32_t size = 0;
  EXPECT_EQ(Stg_QueryInfo(s, &size), 0);
  std::string bytes(size, '\0');
  EXPECT_EQ(Stg_Read(s, bytes.data(), size), 0);
  Stg_ReleaseStream(s);
  return bytes;
}

// What the search's reader finds of each kind in the compound file at `path`.
struct KindText {
  int kind;
  std::u16string text;
};
inline void ExpectKindTexts(const std::string& path, const std::vector<KindText>& kinds) {
  std::u16string wide(path.begin(), path.end());
  IStorage* storage = nullptr;
  ASSERT_EQ(StgOpenStorage(reinterpret_cast<const WCHAR*>(wide.c_str()), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                           nullptr, 0, &storage),
            S_OK);
  for (const auto& k : kinds) {
    std::u16string got;
    EXPECT_EQ(scrivseek::ReadKind(storage, k.kind, &got), scrivseek::kReadOk) << k.kind;
    EXPECT_EQ(got, k.text) << k.kind;
  }
  storage->Release();
}

class Output {
 public:
  Output() : path_(dir_ / "out.stg") {
    std::u16string w(path_.begin(), path_.end());
    EXPECT_EQ(VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(w.c_str()), 0, &root_), 0);
  }
  ~Output() {
    if (root_ != VESSEL_NONE) VesselReleaseStorage(root_);
  }
  VesselHandle root() const { return root_; }
  // The bytes of stream `name`; nullopt when it is absent.
  std::optional<std::string> Stream(const char16_t* name) { return ReadStream(root_, name); }
  // Writes through `write` into a new stream and gives its bytes.
  std::string Written(const std::function<int32_t(VesselHandle)>& write) {
    VesselHandle s = VESSEL_NONE;
    EXPECT_EQ(Stg_OpenStreamMode1(root_, u"Scratch", &s), 0);
    EXPECT_EQ(write(s), 0);
    Stg_ReleaseStream(s);
    return Stream(u"Scratch").value_or("");
  }

 private:
  pel::testing::ScratchDir dir_;
  std::string path_;
  VesselHandle root_ = VESSEL_NONE;
};

// A compound file opened for reading, released at scope end.
struct Opened {
  explicit Opened(const std::string& path) {
    std::u16string wide = pel::cp932::ToUtf16(path).value_or(u"");
    result = VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &storage);
  }
  ~Opened() {
    if (storage != VESSEL_NONE) VesselReleaseStorage(storage);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  VesselHandle storage = VESSEL_NONE;
  int32_t result = 0;
};

// A fixture converted into a fresh output, the converter kept for a look at its tables.
struct Conversion {
  explicit Conversion(const char* fixture) : doc(pel::testing::DataPath(fixture)) {
    result = doc.result < 0 ? doc.result : converter.Run(doc.storage, out.root());
  }
  Opened doc;
  Output out;
  docconv::CWordConverter converter;
  int32_t result = 0;
};

// The bytes of stream `name` of the compound file at `path`; empty when it is absent.
inline std::string StreamOf(const std::string& path, const char16_t* name) {
  Opened stg(path);
  return stg.result < 0 ? std::string() : ReadStream(stg.storage, name).value_or("");
}

// `doc` converted by docconv-cli, as a user runs it, into out.stg of `dir`: its path.
inline std::string ConvertWithTheTool(const pel::testing::ScratchDir& dir, const std::string& doc) {
  const std::string out = dir / "out.stg";
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("docconv-cli"), doc, out}, dir.path());
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "0x00000000\n");
  return out;
}

}  // namespace wptest
