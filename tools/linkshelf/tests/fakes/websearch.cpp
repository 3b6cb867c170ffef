// A stand-in for the web search object "DA.DovIzivazOvidid.1": DoModal writes what it was given
// to "domodal" in the folder $LINKSHELF_FAKE_WS and answers the number in "answer" there (1 when
// missing); GetURL2 hands out the lines of "pages" there (URL, title and summary, TAB-separated)
// in order ("\\n" in a summary for a line break).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/oleauto.h"
#include "com/server.h"

namespace {

pel::com::ServerModule g_module;

std::string Folder() {
  const char* dir = std::getenv("LINKSHELF_FAKE_WS");
  return dir ? dir : ".";
}

void Put(VARIANT* arg, const std::string& text) {
  if (!arg) return;
  VARIANT* target = arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal ? arg->pvarVal : arg;
  VariantClear(target);
  target->vt = VT_BSTR;
  target->bstrVal = pel::com::BstrFromCp932(text);
}

class FakeWebSearch : public pel::com::DispatchObject<FakeWebSearch> {
 public:
  FakeWebSearch() : DispatchObject(g_module) {}

  int32_t DoModal(std::string query, std::string caption, int32_t reserved, int32_t dialup, int32_t login,
                  int32_t disconnect, std::string user, std::string password, std::string entry) {
    std::ofstream out(Folder() + "/domodal", std::ios::binary | std::ios::app);
    out << query << "\n" << caption << "\n" << reserved << " " << dialup << " " << login << " " << disconnect << "\n"
        << user << "\n" << password << "\n" << entry << "\n";
    std::ifstream answer(Folder() + "/answer");
    int32_t result = 1;
    if (answer) answer >> result;
    std::ifstream in(Folder() + "/pages", std::ios::binary);
    pages_.clear();
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::stringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
      fields.resize(3);
      // "\\n" in a summary stands for a line break.
      for (size_t at; (at = fields[2].find("\\n")) != std::string::npos;) fields[2].replace(at, 2, "\n");
      pages_.push_back(fields);
    }
    return result;
  }
  int32_t GetURL2(VARIANT* url, VARIANT* title, VARIANT* summary, int32_t restart) {
    if (restart) at_ = 0;
    if (at_ >= pages_.size()) return 0;
    Put(url, pages_[at_][0]);
    Put(title, pages_[at_][1]);
    Put(summary, pages_[at_][2]);
    ++at_;
    return at_ < pages_.size() ? 1 : 0;
  }

  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    static const pel::com::DispatchEntry table[] = {
        pel::com::DispMethod<&FakeWebSearch::DoModal>(u"DoModal"),
        pel::com::DispMethod<&FakeWebSearch::GetURL2>(u"GetURL2"),
    };
    return table;
  }

 private:
  std::vector<std::vector<std::string>> pages_;
  size_t at_ = 0;
};

HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return pel::com::QueryNewObject(static_cast<IDispatch*>(new (std::nothrow) FakeWebSearch()), riid, ppv);
}

// {5C1D0A11-7A3E-4B8F-9E21-0D6A3B9C4E71}
constexpr GUID kClsid = {0x5C1D0A11, 0x7A3E, 0x4B8F, {0x9E, 0x21, 0x0D, 0x6A, 0x3B, 0x9C, 0x4E, 0x71}};
const pel::com::ServerClass kClasses[] = {{kClsid, "DA.DovIzivazOvidid.1", "Web search stand-in", "Apartment", &Create}};

}  // namespace

PEL_COM_CLASS_ENTRIES(g_module, kClasses)
PEL_COM_REGISTRATION_ENTRIES(kClasses)
