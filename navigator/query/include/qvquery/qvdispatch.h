// A late-bound holder of one automation object: property gets and puts and method calls by
// DISPID, with texts in CP932. A failing call throws CQvDispatchError, so that callers catch
// the server's exceptions where their operation says.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "com/com.h"

class CQvDispatchError : public std::runtime_error {
 public:
  CQvDispatchError(HRESULT hr, DISPID id, const std::string& what) : std::runtime_error(what), hr_(hr), id_(id) {}
  HRESULT Result() const { return hr_; }
  DISPID Member() const { return id_; }

 private:
  HRESULT hr_;
  DISPID id_;
};

// One argument of a call, owned by the caller's list.
class CQvArg {
 public:
  CQvArg(long v);
  CQvArg(int v) : CQvArg(static_cast<long>(v)) {}
  CQvArg(short v);
  CQvArg(bool v);
  CQvArg(double v);
  CQvArg(const char* cp932);
  CQvArg(const std::string& cp932) : CQvArg(cp932.c_str()) {}
  CQvArg(IDispatch* object);
  // A VARIANT copied in (by-reference VARIANTs point at the caller's storage).
  static CQvArg Raw(const VARIANT& v);
  // The "missing" argument (an empty password and the like).
  static CQvArg Empty();
  CQvArg(const CQvArg& o);
  CQvArg& operator=(const CQvArg&) = delete;
  ~CQvArg();
  const VARIANT& Value() const { return v_; }

 private:
  CQvArg() { VariantInit(&v_); }
  VARIANT v_;
};

class CQvDispatch {
 public:
  CQvDispatch() = default;
  explicit CQvDispatch(IDispatch* object) : object_(object) {}
  CQvDispatch(const CQvDispatch&) = default;
  CQvDispatch& operator=(const CQvDispatch&) = default;
  CQvDispatch(CQvDispatch&&) noexcept = default;
  CQvDispatch& operator=(CQvDispatch&&) noexcept = default;

  // Creates the object from its ProgID (in-process, handler or local server) as IDispatch.
  // Throws when the class is unknown or cannot be made.
  static CQvDispatch Create(const char* progId);

  IDispatch* Get() const { return object_.Get(); }
  bool IsNull() const { return !object_; }
  explicit operator bool() const { return bool(object_); }
  void Release() { object_.Reset(); }
  void Attach(IDispatch* object) { object_ = pel::com::ComPtr<IDispatch>(object); }

  // The raw call; the result VARIANT (empty for none). Throws on failure or on a null holder.
  void Invoke(DISPID id, WORD flags, const std::vector<CQvArg>& args, VARIANT* result) const;

  long GetLong(DISPID id, const std::vector<CQvArg>& args = {}) const;
  bool GetBool(DISPID id) const { return GetLong(id) != 0; }
  double GetDouble(DISPID id) const;
  std::string GetText(DISPID id, const std::vector<CQvArg>& args = {}) const;
  // An object property (null holder when the property holds none).
  CQvDispatch GetObj(DISPID id, const std::vector<CQvArg>& args = {}) const;
  void Put(DISPID id, const CQvArg& value) const;
  void PutRef(DISPID id, IDispatch* value) const;

  void Call(DISPID id, const std::vector<CQvArg>& args = {}) const;
  long CallLong(DISPID id, const std::vector<CQvArg>& args = {}) const;
  bool CallBool(DISPID id, const std::vector<CQvArg>& args = {}) const { return CallLong(id, args) != 0; }
  std::string CallText(DISPID id, const std::vector<CQvArg>& args = {}) const;
  CQvDispatch CallObject(DISPID id, const std::vector<CQvArg>& args = {}) const;

 private:
  pel::com::ComPtr<IDispatch> object_;
};
