// The storage object: IStorage, and IPropertySetStorage over its property-set streams.
#pragma once

#include <atomic>
#include <memory>

#include "cfb.h"
#include "com/propset.h"

namespace pel::com::internal {

// Answered by our own storage objects only, without a reference.
DEFINE_GUID(kIidStorageObject, 0x6B1F0C52, 0x3A77, 0x4E0B, 0x9C, 0x41, 0x2D, 0x58, 0xE1, 0x0A, 0x7C, 0x93);

HRESULT MakeStream(std::shared_ptr<cfb::Document> doc, cfb::NodePtr node, DWORD mode, IStream** out);

class StorageObject final : public IStorage, public IPropertySetStorage {
 public:
  // A null node stands for the document's root (which a transacted Revert replaces).
  StorageObject(std::shared_ptr<cfb::Document> doc, cfb::NodePtr node, DWORD mode);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** ppstm) override;
  HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** ppstm) override;
  HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** ppstg) override;
  HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB snbExclude, DWORD,
                                        IStorage** ppstg) override;
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                                   IStorage* dest) override;
  HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* name, IStorage* dest, const OLECHAR* newName,
                                          DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Revert() override;
  HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** ppenum) override;
  HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) override;
  HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override;
  HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* name, const FILETIME* c, const FILETIME* a,
                                            const FILETIME* m) override;
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override;
  HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override;
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD flag) override;

  // IPropertySetStorage
  HRESULT STDMETHODCALLTYPE Create(REFFMTID fmtid, const CLSID* clsid, DWORD flags, DWORD mode,
                                   IPropertyStorage** out) override;
  HRESULT STDMETHODCALLTYPE Open(REFFMTID fmtid, DWORD mode, IPropertyStorage** out) override;
  HRESULT STDMETHODCALLTYPE Delete(REFFMTID fmtid) override;
  HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSETSTG** out) override;

 private:
  ~StorageObject() = default;
  cfb::Node* Live() const;
  bool Writable() const;
  void Touch(cfb::Node& n);
  HRESULT CreateElement(const OLECHAR* name, DWORD mode, bool storage, cfb::NodePtr* out);
  HRESULT OpenElement(const OLECHAR* name, DWORD mode, bool storage, cfb::NodePtr* out);
  HRESULT CopyNodeTo(cfb::Node& src, DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* dest);

  std::shared_ptr<cfb::Document> doc_;
  cfb::NodePtr node_;
  DWORD mode_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace pel::com::internal
