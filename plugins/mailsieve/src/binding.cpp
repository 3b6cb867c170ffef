#include "binding.h"

namespace mailsieve {

Binding::Binding(const char* file) {
  module_.reset(LoadLibraryA(file));
  if (!module_) return;
  // Creating and ending the binding are direct calls.
  if (auto init = Proc<HFMA_InitializeProc>("HFMA_Initialize")) context_ = init();
}

Binding::~Binding() {
  if (context_) {
    if (auto end = Proc<HFMA_ContextProc>("HFMA_Terminate")) end(context_);
  }
}

}  // namespace mailsieve
