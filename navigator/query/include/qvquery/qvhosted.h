// The base of the navigator's wrappers of hosted outside controls: the wrapper either hosts the
// control itself or is bound to the one a dialog's container made.
#pragma once

#include <memory>

#include "com/control.h"
#include "qvquery/qvdispatch.h"

class CQvHostedControl {
 public:
  CQvHostedControl() = default;
  virtual ~CQvHostedControl();
  CQvHostedControl(const CQvHostedControl&) = delete;
  CQvHostedControl& operator=(const CQvHostedControl&) = delete;
  // Binds to the control window of a dialog's container (its site).
  bool AttachWindow(HWND control);
  void AttachDispatch(IDispatch* control) { control_ = CQvDispatch(control); }
  pel::com::ControlSite* Site() const { return site_ ? site_.get() : attachedSite_; }
  const CQvDispatch& Control() const { return control_; }

 protected:
  HRESULT CreateHosted(REFCLSID clsid, HWND parent, const RECT& rect);
  CQvDispatch control_;

 private:
  std::unique_ptr<pel::com::ControlSite> site_;
  pel::com::ControlSite* attachedSite_ = nullptr;
};
