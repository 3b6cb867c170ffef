#pragma once
// The standard error stream's own declaration, without <iostream>: that header gives every file
// including it a static object that sets up all standard streams and their locale when the
// library loads. Naming std::cerr here does not set it up; ErrorStream() does before any write.

#include <ostream>

namespace std {
extern ostream cerr;
}  // namespace std
