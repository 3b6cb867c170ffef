#include "ovkit/osfile.h"

#include <unistd.h>

#include <cstdlib>

#include "ovkit/pool.h"

namespace orvane {

namespace {
BlockPool& FilePool() {
  static BlockPool& pool = NewPool("OSFile");
  return pool;
}
}  // namespace

void* OSFile::operator new(size_t size) { return FilePool().Take(size); }
void OSFile::operator delete(void* block, size_t size) { FilePool().Give(block, size); }

// Opening, temporary files and the file exceptions come with the operating-system file layer;
// until then a file only releases what it holds, and its error path raises the engine's fatal
// error.
OSFile::~OSFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
  std::free(name_);
}

void OSFile::RaiseError(const char* failureText) { FatalError(failureText); }

}  // namespace orvane
