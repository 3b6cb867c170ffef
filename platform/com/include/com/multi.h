// The IUnknown of a server object that implements several interfaces by inheriting them, so
// that an object writes only its interfaces' own methods.
#pragma once

#include <atomic>

#include "com/server.h"
#include "com/unknown.h"

namespace pel::com {

// One interface an object inherits, and the interface ids it answers with that base.
template <class I, const IID&... Ids>
struct Serves {
  using Interface = I;
  static bool Answers(REFIID riid) { return ((riid == Ids) || ...); }
};

// QueryInterface answers IUnknown with the first interface, so that every pointer of the
// object gives one identity, and each Serves entry's ids with its interface; an id none of
// them lists goes to QueryMore (a tear-off, a part held beside the object). The object starts
// with one reference, the last Release deletes it (as Self), and it holds its module while it
// lives.
template <class Self, class First, class... Rest>
class MultiInterface : public First::Interface, public Rest::Interface... {
 public:
  explicit MultiInterface(ServerModule& module) : module_(module) { module_.AddObject(); }
  MultiInterface(const MultiInterface&) = delete;
  MultiInterface& operator=(const MultiInterface&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || First::Answers(riid))
      *ppv = static_cast<typename First::Interface*>(this);
    else if constexpr (sizeof...(Rest) > 0)
      (void)((Rest::Answers(riid) && (*ppv = static_cast<typename Rest::Interface*>(this))) || ...);
    if (!*ppv) return QueryMore(riid, ppv);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(refs_.fetch_add(1) + 1); }
  ULONG STDMETHODCALLTYPE Release() override {
    long left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete static_cast<Self*>(this);
    return static_cast<ULONG>(left);
  }

 protected:
  ~MultiInterface() { module_.ReleaseObject(); }
  // The ids the object answers with something other than its bases: sets *ppv with a
  // reference taken, or leaves it null and returns E_NOINTERFACE.
  virtual HRESULT QueryMore(REFIID, void**) { return E_NOINTERFACE; }
  // The object's own IUnknown, for the parts that answer for it.
  IUnknown* Identity() { return static_cast<typename First::Interface*>(this); }

 private:
  ServerModule& module_;
  std::atomic<long> refs_{1};
};

}  // namespace pel::com
