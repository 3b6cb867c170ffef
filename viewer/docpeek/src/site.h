// The viewer site: the ViewerInitInfo block handed to own viewers and the callback interfaces
// viewers call (IFileViewerSite, IViewerSite, IViewerLinkSite).
#pragma once

#include <string>

#include "docpeek/viewerifaces.h"
#include "framekit/fontholder.h"
#include "framekit/imap.h"
#include "gdi/owned.h"

namespace docpeek {

class CDOCPEEKCtrl;

class CDocpeekSite : public framekit::InterfaceOwner {
  FRAMEKIT_DECLARE_INTERFACE_MAP()
 public:
  // With one reference, or null without memory.
  static CDocpeekSite* Create(CDOCPEEKCtrl* control);
  // The control goes: later calls answer without it.
  void Detach() { control_ = nullptr; }

  ViewerInitInfo& Info() { return info_; }
  // Takes the font description and handle of the control font (deleting the previous handle).
  void SetFont(const framekit::FontSetting& setting, HFONT handle);
  // False for a path longer than the block holds.
  bool SetViewerPath(const std::u16string& path);
  void SetViewSize(LONG width, LONG height) { width_ = width, height_ = height; }
  LONG ViewWidth() const { return width_; }
  LONG ViewHeight() const { return height_; }
  IViewerSite* ViewerSite() { return &viewerSite_; }
  IFileViewerSite* FileViewerSite() { return &fileSite_; }
  IViewerLinkSite* LinkSite() { return &linkSite_; }

 private:
  explicit CDocpeekSite(CDOCPEEKCtrl* control);
  ~CDocpeekSite() override;

  template <class Interface>
  struct Part : Interface {
    explicit Part(CDocpeekSite* o) : owner(o) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      return owner->ExternalQueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner->ExternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner->ExternalRelease(); }
    CDocpeekSite* owner;
  };
  struct FilePart : Part<IFileViewerSite> {
    using Part::Part;
    HRESULT STDMETHODCALLTYPE SetPinnedWindow(HWND window) override;
    HRESULT STDMETHODCALLTYPE GetPinnedWindow(HWND* window) override;
  };
  struct ViewPart : Part<IViewerSite> {
    using Part::Part;
    HRESULT STDMETHODCALLTYPE ForwardMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    LONG STDMETHODCALLTYPE MenuRequest(LONG what) override;
  };
  struct LinkPart : Part<IViewerLinkSite> {
    using Part::Part;
    HRESULT STDMETHODCALLTYPE Hyperlink(LPCOLESTR url, BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE GetMiscOptions(LONG* options) override;
  };

 public:
  FilePart fileSite_{this};
  ViewPart viewerSite_{this};
  LinkPart linkSite_{this};

 private:
  CDOCPEEKCtrl* control_;
  ViewerInitInfo info_{};
  pel::gdi::UniqueFont font_;  // what info_.fontHandle names
  framekit::FontSetting face_;
  LONG width_ = 0, height_ = 0;
};

}  // namespace docpeek
