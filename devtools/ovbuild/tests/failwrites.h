#pragma once

#include <functional>
#include <string>

namespace failwrites {
// Writes to a path for which the predicate answers true fail with ENOSPC; an empty predicate
// lets every write through.
void When(std::function<bool(const std::string& path)> predicate);
}  // namespace failwrites
