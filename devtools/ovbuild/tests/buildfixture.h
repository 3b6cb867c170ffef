// The set-up of the tests that build inside their own process: the Japanese language on the
// data path beside the fixtures, the build options put back and the analyser ended after each.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "index/blddbaux.h"
#include "morpher/nuvautil.h"
#include "nlp/nlpenv.h"
#include "ovkit/environment.h"
#include "ovpol/policyoptions.h"
#include "pel/testing.h"

namespace ovbuildtest {

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class InProcessBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Exists(pel::testing::BinPath("korimo.dic"))) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
    const std::string source = pel::testing::DataPath("std.sjis");
    data_ = source.substr(0, source.rfind('/')) + ";" + pel::testing::BinPath("");
    orvane::PolicyOptions::DataPath = data_.c_str();
    orvane::Environment::SetValue("DataPath", data_.c_str());
    orvane::nlpenv::Language = "ja";
    orvane::nlpenv::KorimoDic = "korimo.dic";
    saved_ = orvane::GetBuildOptions();
  }
  void TearDown() override {
    orvane::GetBuildOptions() = saved_;
    while (orvane::NuvaUtil::ExitMorph()) {
    }
  }

  // A new folder below the test's own.
  std::string Folder(const char* name) {
    const std::string path = dir_ / name;
    ::mkdir(path.c_str(), 0700);
    return path;
  }

  pel::testing::ScratchDir dir_;
  std::string data_;
  orvane::BuildOptions saved_;
};

}  // namespace ovbuildtest
