// Dialog templates come from libraries and from memory others build: any bytes read safely.
#include <cstddef>
#include <cstdint>

#include "user/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::user::DialogTemplate t;
  pel::user::ReadDialogTemplate(data, size, &t);
  return 0;
}
