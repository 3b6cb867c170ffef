// The viewer site's block and callbacks.
#include "site.h"

#include <cstring>
#include <new>

#include "ctrl.h"
#include "module.h"

namespace docpeek {

CDocpeekSite* CDocpeekSite::Create(CDOCPEEKCtrl* control) { return new (std::nothrow) CDocpeekSite(control); }

// The block points at this object's own viewerSite_ part, so a viewer may use that pointer only
// while the site lives.
CDocpeekSite::CDocpeekSite(CDOCPEEKCtrl* control) : control_(control) {
  info_.size = sizeof info_;
  info_.site = &viewerSite_;
  info_.xRate = info_.yRate = 1000;
  info_.font.cbSizeofstruct = sizeof(FONTDESC);
}

CDocpeekSite::~CDocpeekSite() = default;

void CDocpeekSite::SetFont(const framekit::FontSetting& setting, HFONT handle) {
  face_ = setting;  // the block's face name points into it
  info_.font = framekit::DescOf(face_);
  // Resetting deletes the previous font, so the block's handle is replaced straight after and does
  // not go on naming a deleted one.
  font_.reset(handle);
  info_.fontHandle = handle;
}

bool CDocpeekSite::SetViewerPath(const std::u16string& path) {
  constexpr size_t kMost = std::size(ViewerInitInfo{}.viewerPath) - 1;
  // Clearing comes before the length check: a refused path leaves the block empty, and a short
  // path keeps no tail of a longer one. The copy needs no terminator of its own, since kMost keeps
  // one unit back.
  std::memset(info_.viewerPath, 0, sizeof info_.viewerPath);
  if (path.size() > kMost) return false;
  std::memcpy(info_.viewerPath, path.data(), path.size() * sizeof(char16_t));
  return true;
}

HRESULT CDocpeekSite::FilePart::SetPinnedWindow(HWND) { return S_OK; }

HRESULT CDocpeekSite::FilePart::GetPinnedWindow(HWND* window) {
  framekit::ModuleStateScope scope(ModuleState());
  if (!window) return E_POINTER;
  *window = nullptr;
  // After Detach the caller gets a null window together with the failure.
  if (!owner->control_) return E_FAIL;
  *window = owner->control_->ViewWindow();
  return S_OK;
}

HRESULT CDocpeekSite::ViewPart::ForwardMessage(UINT msg, WPARAM wp, LPARAM lp) {
  framekit::ModuleStateScope scope(ModuleState());
  if (!owner->control_) return E_FAIL;
  return HRESULT(owner->control_->ViewerMessage(msg, wp, lp));
}

LONG CDocpeekSite::ViewPart::MenuRequest(LONG what) {
  framekit::ModuleStateScope scope(ModuleState());
  // Only request 1 reaches the control's event; other values, and calls after Detach, answer 0.
  if (what != 1 || !owner->control_) return 0;
  return owner->control_->FireMenuRequest() ? 1 : 0;
}

HRESULT CDocpeekSite::LinkPart::Hyperlink(LPCOLESTR url, BOOL* cancel) {
  framekit::ModuleStateScope scope(ModuleState());
  // The answer starts as cancelled, so a link clicked after Detach is not followed although the
  // call succeeds. A null URL reaches the control as an empty view.
  if (!cancel) return E_POINTER;
  *cancel = TRUE;
  if (!owner->control_) return S_OK;
  *cancel = owner->control_->Hyperlink(url ? std::u16string_view(reinterpret_cast<const char16_t*>(url))
                                           : std::u16string_view())
                ? TRUE
                : FALSE;
  return S_OK;
}

HRESULT CDocpeekSite::LinkPart::GetMiscOptions(LONG* options) {
  framekit::ModuleStateScope scope(ModuleState());
  if (!options) return E_POINTER;
  *options = owner->control_ ? owner->control_->MiscOptions() : 0;
  return S_OK;
}

// The three parts pass QueryInterface and reference counting to the owner, so they share one
// identity and one count.
FRAMEKIT_BEGIN_INTERFACE_MAP(CDocpeekSite, framekit::InterfaceOwner)
FRAMEKIT_INTERFACE_PART(CDocpeekSite, IID_IFileViewerSite, fileSite_)
FRAMEKIT_INTERFACE_PART(CDocpeekSite, IID_IViewerSite, viewerSite_)
FRAMEKIT_INTERFACE_PART(CDocpeekSite, IID_IViewerLinkSite, linkSite_)
FRAMEKIT_END_INTERFACE_MAP(CDocpeekSite)

}  // namespace docpeek
