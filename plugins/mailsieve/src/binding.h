// CMailerBinding: the loaded analyzer and its context, shared by every object of a tree. The
// calls that read the store are guarded: a C++ exception thrown inside the analyzer gives the
// call's failure value.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "mailreader/hfma.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace mailsieve {

class Binding {
 public:
  explicit Binding(const char* file);
  ~Binding();
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  bool Ready() const { return context_ != nullptr; }

  template <class F>
  F Proc(const char* name) const {
    return module_ ? reinterpret_cast<F>(GetProcAddress(module_.get(), name)) : nullptr;
  }
  // A guarded call; `failure` when the export is missing or the call throws.
  template <class F, class R, class... A>
  R Call(const char* name, R failure, A... args) const {
    F f = Proc<F>(name);
    if (!f || !context_) return failure;
    try {
      return f(context_, args...);
    } catch (...) {
      return failure;
    }
  }
  // A guarded call that fills a text record; false (and an empty text) when it answers 0.
  template <class F, class... A>
  bool Text(const char* name, std::string* out, A... args) const {
    out->clear();
    F f = Proc<F>(name);
    if (!f || !context_) return false;
    HFMAText t{nullptr, 0, 32};
    int32_t r = 0;
    try {
      r = f(context_, args..., &t);
    } catch (...) {
      r = 0;
    }
    if (t.buffer) {
      if (r && t.length > 0) out->assign(t.buffer, strnlen(t.buffer, size_t(t.length)));
      std::free(t.buffer);
    }
    return r != 0;
  }

  // The store calls by role.
  HFMAHandle OpenRoot() const { return Call<HFMA_OpenRootProc>("HFMA_OpenRootFolder", HFMAHandle(0), (HFMAText*)nullptr); }
  void CloseRoot(HFMAHandle root) const {
    if (root) Call<HFMA_HandleProc>("HFMA_CloseRootFolder", int32_t(0), root);
  }
  bool Exists() const { return Call<HFMA_ContextProc>("HFMA_IsExistMailer", int32_t(0)) != 0; }
  int32_t Count(const char* name, HFMAHandle h) const { return Call<HFMA_HandleProc>(name, int32_t(0), h); }
  HFMAHandle Child(const char* name, HFMAHandle h, int32_t index) const {
    return Call<HFMA_ChildProc>(name, HFMAHandle(0), h, index);
  }
  std::string Name(HFMAHandle h) const {
    std::string s;
    Text<HFMA_HandleTextProc>("HFMA_GetName", &s, h);
    return s;
  }
  bool OpenMails(HFMAHandle folder) const { return Count("HFMA_OpenMailDataFile", folder) != 0; }
  void CloseMails(HFMAHandle folder) const { Count("HFMA_CloseMailDataFile", folder); }
  std::string MailText(const char* name, HFMAHandle folder, int32_t mail) const {
    std::string s;
    Text<HFMA_MailTextProc>(name, &s, folder, mail);
    return s;
  }
  std::string EnclosePath(HFMAHandle folder, int32_t mail, int32_t enclosure) const {
    std::string s;
    Text<HFMA_EnclosePathProc>("HFMA_GetMailEnclosePath", &s, folder, mail, enclosure);
    return s;
  }
  // The option readers are called directly.
  bool Options(const char* name, std::string* first, std::string* second) const {
    first->clear();
    second->clear();
    HFMA_OptionProc f = Proc<HFMA_OptionProc>(name);
    if (!f || !context_) return false;
    HFMAText a{nullptr, 0, 32}, b{nullptr, 0, 32};
    int32_t r = f(context_, &a, &b);
    for (auto [t, out] : {std::pair{&a, first}, std::pair{&b, second}}) {
      if (!t->buffer) continue;
      if (r && t->length > 0) out->assign(t->buffer, strnlen(t->buffer, size_t(t->length)));
      std::free(t->buffer);
    }
    return r != 0;
  }
  bool SetOption(const char* first, const char* second) const {
    return Call<HFMA_SetOptionProc>("HFMA_SetOption", int32_t(0), first, second) != 0;
  }
  bool Time(HFMAHandle folder, int32_t mail, int32_t* time) const {
    return Call<HFMA_TimeProc>("HFMA_GetMailTimeStamp", int32_t(0), folder, mail, time) != 0;
  }

 private:
  pel::win32::UniqueLibrary module_;  // goes after the context is ended
  HFMAContext context_ = nullptr;
};

}  // namespace mailsieve
