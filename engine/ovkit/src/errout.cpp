#include "ovkit/errout.h"

#include "stderr_decl.h"

namespace orvane {

std::ostream& ErrorStream() {
  static const std::ios_base::Init standardStreams;
  return std::cerr;
}

}  // namespace orvane
