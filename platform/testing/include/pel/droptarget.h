// Another window's drop target for the drag tests: it takes any text as a copy and keeps each
// text dropped on it.
#pragma once

#include <string>
#include <vector>

#include "com/dragdrop.h"
#include "com/unknown.h"
#include "user/clipboard.h"

namespace pel::testing {

class TextDropRecorder final : public pel::com::RefCounted<TextDropRecorder, IDropTarget, IID_IDropTarget> {
 public:
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Copy(effect); }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return Copy(effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    std::string text;
    if (pel::ole::GetDataText(data, CF_TEXT, &text)) dropped.push_back(text);
    return Copy(effect);
  }

  std::vector<std::string> dropped;

 private:
  static HRESULT Copy(DWORD* effect) {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
};

}  // namespace pel::testing
