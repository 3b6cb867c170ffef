// A fresh compound file for the tests of the output streams.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "pel/testing.h"
#include "values.h"

namespace wptest {

using namespace docconv;

// A fresh compound file whose root `fill` writes into; the streams read back by name.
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
  std::optional<std::string> Stream(const char16_t* name) {
    VesselHandle s = VESSEL_NONE;
    if (Stg_OpenStreamMode3(root_, name, &s) < 0) return std::nullopt;
    uint32_t size = 0;
    EXPECT_EQ(Stg_QueryInfo(s, &size), 0);
    std::string bytes(size, '\0');
    EXPECT_EQ(Stg_Read(s, bytes.data(), size), 0);
    Stg_ReleaseStream(s);
    return bytes;
  }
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

}  // namespace wptest
