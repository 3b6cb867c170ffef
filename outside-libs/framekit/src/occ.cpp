// The control-container manager.
#include "framekit/occ.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "user/dialogs.h"

namespace framekit {

namespace {

using Sites = std::vector<std::unique_ptr<pel::com::ControlSite>>;

// Keeps a process-wide map from dialog window to the control sites it owns, guarded by one mutex.
// Creation checks the records, drops the dialog's old controls, makes the new ones and then stores
// them; lookups search the map, and release takes the dialog's entry out.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::map<HWND, Sites>& Containers() {
  // Allocated once and never deleted, so no site is destroyed by static destruction at exit.
  static auto* m = new std::map<HWND, Sites>;
  return *m;
}

constexpr WORD kLbAddString = 0x0180, kCbAddString = 0x0143;

// A string record's text must end within its record.
bool TerminatedText(std::span<const uint8_t> data) {
  return !data.empty() && std::memchr(data.data(), 0, data.size()) != nullptr;
}

}  // namespace

HRESULT CreateContainerControls(HWND dialog, std::span<const uint8_t> tmpl, std::span<const uint8_t> records) {
  if (!dialog) return E_POINTER;
  std::vector<pel::com::DlgInitRecord> parsed;
  HRESULT hr = records.empty() ? S_OK : pel::com::ParseDlgInit(records, &parsed);
  if (FAILED(hr)) return hr;
  // Checked before anything is released, so a bad record leaves the dialog's present controls in
  // place.
  for (const auto& r : parsed)
    if ((r.message == kLbAddString || r.message == kCbAddString) && !TerminatedText(r.data)) return E_INVALIDARG;
  ReleaseContainer(dialog);
  Sites sites;
  hr = pel::com::CreateTemplateControls(dialog, tmpl, parsed, &sites);
  // The old controls are already released here, so a failure leaves the dialog with no entry.
  if (FAILED(hr)) return hr;
  for (const auto& r : parsed)
    if (r.message == kLbAddString || r.message == kCbAddString)
      SendDlgItemMessageA(dialog, r.control, r.message, 0, reinterpret_cast<LPARAM>(r.data.data()));
  // A dialog without outside controls gets no entry; its count is then 0 and releasing it does
  // nothing.
  if (!sites.empty()) {
    std::lock_guard<std::mutex> hold(Lock());
    Containers()[dialog] = std::move(sites);
  }
  return S_OK;
}

// The manager keeps ownership: the pointer is good only until the dialog's container is released
// or replaced.
pel::com::ControlSite* ContainerSiteOf(HWND control) {
  if (!control) return nullptr;
  std::lock_guard<std::mutex> hold(Lock());
  for (auto& [dialog, sites] : Containers())
    for (auto& s : sites)
      if (s->ControlWindow() == control) return s.get();
  return nullptr;
}

size_t ContainerSiteCount(HWND dialog) {
  std::lock_guard<std::mutex> hold(Lock());
  auto it = Containers().find(dialog);
  return it == Containers().end() ? 0 : it->second.size();
}

void ReleaseContainer(HWND dialog) {
  Sites gone;
  {
    std::lock_guard<std::mutex> hold(Lock());
    auto it = Containers().find(dialog);
    if (it == Containers().end()) return;
    gone = std::move(it->second);
    Containers().erase(it);
  }
  // Closed outside the lock: a control's teardown may reach back into the manager.
  gone.clear();
}

}  // namespace framekit
