// Late-bound calls on the session server's objects, and an in-memory backend.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "com/com.h"
#include "vixsession/server.h"

namespace vixtest {

using pel::com::ComPtr;

// Makes a number argument for Args::Add. It owns nothing; the overload below that takes an object
// makes a call instead.
inline VARIANT Long(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}
// Automation's true is VARIANT_TRUE, which is -1 and not 1.
inline VARIANT Bool(bool b) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BOOL;
  x.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return x;
}

// Arguments of one call; text arguments are CP932 and freed with the list.
class Args {
 public:
  Args() = default;
  // Lets a call site write its text arguments in braces; numbers and objects are chained on with
  // Add.
  Args(std::initializer_list<std::string> texts) {
    for (auto& t : texts) Text(t);
  }
  // Frees the texts made by Text and releases any object passed to Add.
  ~Args() {
    for (auto& v : v_) VariantClear(&v);
  }
  Args& Text(const std::string& s) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = pel::com::BstrFromCp932(s);
    v_.push_back(x);
    return *this;
  }
  // Takes the variant over as it is, without a copy. An object in it needs a reference of its own,
  // since the list gives one up when it ends.
  Args& Add(VARIANT x) {
    v_.push_back(x);
    return *this;
  }
  // A copy would hold the same strings and objects, and both lists would free them.
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;
  // Writable although the list is const, so a temporary list can be passed straight to a call. The
  // pointer holds only until the next argument is added.
  VARIANT* data() const { return const_cast<VARIANT*>(v_.data()); }
  UINT size() const { return UINT(v_.size()); }

 private:
  std::vector<VARIANT> v_;
};

// A call's outcome: the HRESULT, the result and the exception's description (CP932).
struct Outcome {
  // Starts as a failure, so an outcome that no call has filled cannot pass for success.
  HRESULT hr = E_FAIL;
  pel::com::Variant value;
  std::string error;
};

// The one path to the server's objects; the helpers below all go through it. It checks nothing
// itself, which is why tests of refusals use it directly. The description is copied before the
// strings are freed, and strings the call left null may be freed as well.
inline void Call(Outcome& o, IDispatch* obj, DISPID id, WORD flags, const Args& args = Args()) {
  EXCEPINFO ex{};
  o.hr = pel::com::InvokeByDispid(obj, id, flags, args.data(), args.size(), &o.value, &ex);
  if (o.hr == DISP_E_EXCEPTION) o.error = pel::com::Cp932FromBstr(ex.bstrDescription);
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrDescription);
  SysFreeString(ex.bstrHelpFile);
}

// A failed call is recorded as a test failure but does not stop the test. The answer is null then,
// and also when a call succeeds without returning an object, as closing a database may.
inline ComPtr<IDispatch> Object(IDispatch* obj, DISPID id, WORD flags, const Args& args = Args()) {
  Outcome o;
  Call(o, obj, id, flags, args);
  EXPECT_EQ(o.hr, S_OK) << "DISPID " << id << ": " << o.error;
  if (o.hr != S_OK || o.value.vt != VT_DISPATCH) return {};
  return ComPtr<IDispatch>(o.value.pdispVal);
}
inline ComPtr<IDispatch> Method(IDispatch* obj, DISPID id, const Args& args = Args()) {
  return Object(obj, id, DISPATCH_METHOD, args);
}
inline ComPtr<IDispatch> Prop(IDispatch* obj, DISPID id) { return Object(obj, id, DISPATCH_PROPERTYGET); }

// Converts whatever came back to a number, so a true answer reads as -1. A value that cannot be
// converted reads as -99999, which no test expects.
inline LONG Long(IDispatch* obj, DISPID id, WORD flags = DISPATCH_PROPERTYGET, const Args& args = Args()) {
  Outcome o;
  Call(o, obj, id, flags, args);
  EXPECT_EQ(o.hr, S_OK) << "DISPID " << id << ": " << o.error;
  pel::com::Variant v;
  if (FAILED(VariantChangeType(&v, &o.value, 0, VT_I4))) return -99999;
  return v.lVal;
}
// Takes only a real double. Any other type reads as -1, which cannot be a fake score, since hits
// score above 0.
inline double Double(IDispatch* obj, DISPID id) {
  Outcome o;
  Call(o, obj, id, DISPATCH_PROPERTYGET);
  EXPECT_EQ(o.hr, S_OK) << o.error;
  return o.value.vt == VT_R8 ? o.value.dblVal : -1;
}
inline std::string Text(IDispatch* obj, DISPID id, WORD flags = DISPATCH_PROPERTYGET, const Args& args = Args()) {
  Outcome o;
  Call(o, obj, id, flags, args);
  EXPECT_EQ(o.hr, S_OK) << "DISPID " << id << ": " << o.error;
  return o.value.vt == VT_BSTR ? pel::com::Cp932FromBstr(o.value.bstrVal) : std::string("<not text>");
}
inline void Put(IDispatch* obj, DISPID id, const Args& value) {
  Outcome o;
  Call(o, obj, id, DISPATCH_PROPERTYPUT, value);
  EXPECT_EQ(o.hr, S_OK) << "DISPID " << id << ": " << o.error;
}

// Databases are named folders of documents given as (title, words); a document matches the
// terms it holds, scoring one per term.
class FakeBackend : public orvane::vix::SearchBackend {
 public:
  struct Doc {
    std::string title;
    std::vector<std::string> words;
  };
  // Looked up by exact spelling, case and separators included.
  std::map<std::string, std::vector<Doc>> folders;
  std::string preferenceFile;
  // Successful opens in order; a refused folder is not added, so the size tells how often a
  // database was really made.
  std::vector<std::string> opened;
  bool reverseHits = false;  // hands hits out last document first

  class Db : public orvane::vix::SearchDatabase {
   public:
    std::string name;
    std::vector<Doc> docs;
    std::string Name() const override { return name; }
    int32_t DocumentCount() const override { return int32_t(docs.size()); }
    std::string Text(int32_t d) const override {
      std::string s;
      // Each word is followed by a blank, the last one too: "rain sun ".
      for (auto& w : docs[size_t(d)].words) s += w + " ";
      return s;
    }
    std::string Field(int32_t d, std::string_view f) const override {
      if (f == "title") return docs[size_t(d)].title;
      if (f == "file") return name + "\\" + std::to_string(d) + ".txt";
      if (f == "protocol") return "file";
      return {};
    }
  };

  void SetPreferenceFile(const std::string& f) override { preferenceFile = f; }
  std::shared_ptr<orvane::vix::SearchDatabase> Open(const std::string& folder, std::string* error) override {
    auto it = folders.find(folder);
    if (it == folders.end()) {
      *error = "no such folder";
      return nullptr;
    }
    opened.push_back(folder);
    auto db = std::make_shared<Db>();
    db->name = "db:" + folder;
    // The database gets its own copy, so later changes to the folders do not reach it.
    db->docs = it->second;
    return db;
  }
  // Splits at blanks and drops empty pieces, so two blanks in a row add no empty term.
  std::vector<std::string> QueryTerms(const std::string& q) override {
    std::vector<std::string> t;
    size_t p = 0;
    while (p < q.size()) {
      size_t e = q.find(' ', p);
      if (e == std::string::npos) e = q.size();
      if (e > p) t.push_back(q.substr(p, e - p));
      p = e + 1;
    }
    return t;
  }
  std::vector<orvane::vix::Hit> Search(const orvane::vix::SearchDatabase& base,
                                       const std::vector<std::string>& terms) override {
    // Holds only for databases that this backend opened.
    const auto& db = static_cast<const Db&>(base);
    std::vector<orvane::vix::Hit> hits;
    for (size_t d = 0; d < db.docs.size(); ++d) {
      // Counts every matching word, repeats included: "sun sun cloud" scores 2 for "sun". A
      // document with no match is not a hit.
      double s = 0;
      for (auto& t : terms)
        for (auto& w : db.docs[d].words) s += (w == t);
      if (s > 0) hits.push_back({int32_t(d), s});
    }
    if (reverseHits) std::reverse(hits.begin(), hits.end());
    return hits;
  }
  // Every word of the best documents that is not a term, scored by the documents' scores.
  std::vector<orvane::vix::ScoredWord> RelatedWords(const std::vector<std::string>& terms,
                                                    const std::vector<orvane::vix::DocumentRef>& best) override {
    // A word adds its document's score each time it occurs, so "dial dial" in a document scoring 1
    // gets 2. The map hands the words out in alphabetical order, not by score.
    std::map<std::string, double> score;
    for (auto& r : best)
      for (auto& w : static_cast<const Db*>(r.db)->docs[size_t(r.doc)].words)
        if (std::find(terms.begin(), terms.end(), w) == terms.end()) score[w] += r.score;
    std::vector<orvane::vix::ScoredWord> out;
    for (auto& [w, s] : score) out.push_back({w, s});
    return out;
  }
};

}  // namespace vixtest
