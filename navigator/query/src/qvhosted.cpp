#include "qvquery/qvhosted.h"

#include "framekit/occ.h"

CQvHostedControl::~CQvHostedControl() {
  control_.Release();
  if (site_) site_->Destroy();
}

HRESULT CQvHostedControl::CreateHosted(REFCLSID clsid, HWND parent, const RECT& rect) {
  control_.Release();
  if (site_) site_->Destroy();
  site_ = std::make_unique<pel::com::ControlSite>();
  HRESULT hr = site_->Create(clsid, parent, rect);
  if (FAILED(hr)) {
    site_.reset();
    return hr;
  }
  control_ = CQvDispatch(site_->Dispatch());
  return S_OK;
}

bool CQvHostedControl::AttachWindow(HWND control) {
  pel::com::ControlSite* site = framekit::ContainerSiteOf(control);
  if (!site || !site->Dispatch()) return false;
  attachedSite_ = site;
  control_ = CQvDispatch(site->Dispatch());
  return true;
}

