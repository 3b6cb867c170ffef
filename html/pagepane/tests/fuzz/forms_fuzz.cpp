// Random control names and values through the form's request writer in its three encodings,
// and random saved-state strings through the restore and the unescape: url-encoded data holds
// only escaped bytes and reads back as written, a multipart body is closed by its own boundary,
// and each control takes at most one pair.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmwindowobj.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Escaped(const std::string& s) {
  const bool* keep = HtmFormEscapeTable();
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
        return false;
      i += 2;
    } else if (!(c < 0x80 && keep[c]) && c != '+' && c != '=' && c != '&') {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int encoding = data[0] % 3 == 0 ? HTM_ENC_URLENCODED : data[0] % 3 == 1 ? HTM_ENC_TEXT : HTM_ENC_MULTIPART;
  // The rest: names and values alternating, split at zero bytes.
  std::vector<std::string> texts(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) texts.emplace_back();
    else texts.back() += static_cast<char>(data[i]);
  }
  CHtmDocument doc(nullptr);
  auto* form = new CHtmForm;
  Check(form->SetAction("http://127.0.0.1/f", nullptr, 1, encoding, &doc));
  doc.AddForm(form);
  std::vector<std::unique_ptr<CHtmLineEditElement>> edits;
  for (size_t i = 0; i + 1 < texts.size() && edits.size() < 64; i += 2) {
    auto e = std::make_unique<CHtmLineEditElement>();
    e->SetName(texts[i].c_str());
    e->SetValue(texts[i + 1].c_str());
    form->AddElement(e.get(), nullptr);
    edits.push_back(std::move(e));
  }
  std::string query, body;
  if (form->EncodeParam(query, body, 0)) {
    Check(Escaped(query));
    if (encoding == HTM_ENC_URLENCODED) Check(Escaped(body));
    if (encoding == HTM_ENC_MULTIPART) {
      const std::string close = "\r\n--" + form->m_strBoundary + "--\r\n";
      Check(body.size() >= close.size() && body.compare(body.size() - close.size(), close.size(), close) == 0);
    }
    // The saved state puts every value back where it came from.
    std::string state;
    doc.SaveFormState(state);
    for (auto& e : edits) e->SetValue("");
    doc.RestoreFormValues(state.c_str());
    // Each control accepts its own pair, so each gets its value back.
    for (size_t i = 0; i < edits.size(); ++i) Check(edits[i]->m_strValue == texts[2 * i + 1]);
  }
  // Random state strings: the restore and the unescape end and stay inside their texts.
  const std::string raw(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string state = raw.substr(0, raw.find('\0'));
  doc.RestoreFormValues(state.c_str());
  const std::string plain = HtmUrlUnescape(state.c_str());
  Check(plain.size() <= state.size());
  const std::string escaped = HtmUrlEscape(state.c_str(), HtmFormEscapeTable());
  Check(HtmUrlUnescape(escaped.c_str()) == state);
  form->m_controls.clear();
  return 0;
}
