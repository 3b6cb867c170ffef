// What the analyzers' tests share: a module loaded as its callers load it, and a text record
// freed when it goes.
#pragma once

#include <string>

#include "mailprobe/ml.h"
#include "pel/testing.h"
#include "win32/windows.h"

namespace mlp::testing {

struct Module {
  explicit Module(const char* file) : lib(LoadLibraryA(pel::testing::BinPath(file).c_str())) {}
  ~Module() {
    if (lib) FreeLibrary(lib);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  template <typename F>
  F Get(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(lib, name));
  }
  HMODULE lib;
};

struct Text {
  MLText t{};
  explicit Text(int kind) { t.nKind = kind; }
  ~Text() {
    if (t.pfnFree) t.pfnFree(t.pText);
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  std::string Narrow() const { return t.pText ? static_cast<const char*>(t.pText) : ""; }
};

}  // namespace mlp::testing
