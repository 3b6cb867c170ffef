// Text and document information through poppler, the PDF library under the converter.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>

#include "leaftext/leaftext.h"
#include "leaftext_extract.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace leaftext {
namespace {

void Quiet(const std::string&, void*) {}

// PDFDocEncoding's characters between 0x18 and 0xA0 that are not Latin-1, by their byte.
struct DocChar {
  uint8_t byte;
  char16_t code;
};
constexpr DocChar kDocEncoding[] = {
    {0x18, 0x02D8}, {0x19, 0x02C7}, {0x1A, 0x02C6}, {0x1B, 0x02D9}, {0x1C, 0x02DD}, {0x1D, 0x02DB},
    {0x1E, 0x02DA}, {0x1F, 0x02DC}, {0x80, 0x2022}, {0x81, 0x2020}, {0x82, 0x2021}, {0x83, 0x2026},
    {0x84, 0x2014}, {0x85, 0x2013}, {0x86, 0x0192}, {0x87, 0x2044}, {0x88, 0x2039}, {0x89, 0x203A},
    {0x8A, 0x2212}, {0x8B, 0x2030}, {0x8C, 0x201E}, {0x8D, 0x201C}, {0x8E, 0x201D}, {0x8F, 0x2018},
    {0x90, 0x2019}, {0x91, 0x201A}, {0x92, 0x2122}, {0x93, 0xFB01}, {0x94, 0xFB02}, {0x95, 0x0141},
    {0x96, 0x0152}, {0x97, 0x0160}, {0x98, 0x0178}, {0x99, 0x017D}, {0x9A, 0x0131}, {0x9B, 0x0142},
    {0x9C, 0x0153}, {0x9D, 0x0161}, {0x9E, 0x017E}, {0xA0, 0x20AC},
};

// The Info value's bytes as the file holds them, as far as the library's decoding can be undone:
// a text decoded from PDFDocEncoding goes back to its bytes (Shift-JIS in older files), one that
// needs characters beyond it came from UTF-16 and is converted.
std::string InfoBytes(const poppler::ustring& value) {
  std::string bytes;
  bool reversible = true;
  for (unsigned short u : value) {
    if (u < 0x100 && !(u >= 0x18 && u <= 0x1F) && !(u >= 0x80 && u <= 0xA0)) {
      bytes += char(u);
      continue;
    }
    bool found = false;
    for (const DocChar& d : kDocEncoding)
      if (d.code == u) {
        bytes += char(d.byte);
        found = true;
        break;
      }
    if (!found) {
      reversible = false;
      break;
    }
  }
  if (reversible && MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0) > 0)
    return bytes;
  std::u16string wide(value.begin(), value.end());
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(932, 0, wide.data(), int(wide.size()), nullptr, 0, "?", nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(932, 0, wide.data(), int(wide.size()), out.data(), n, "?", nullptr);
  return out;
}

// At most 256 bytes, a double-byte character whole or not at all.
std::string Bounded(std::string s) {
  if (s.size() <= 256) return s;
  size_t keep = 0;
  for (size_t i = 0; i < s.size();) {
    size_t w = pel::cp932::IsLeadByte(uint8_t(s[i])) ? 2 : 1;
    if (i + w > 256) break;
    i += w;
    keep = i;
  }
  s.resize(keep);
  return s;
}

std::string Ascii(const poppler::ustring& value) {
  std::string s;
  for (unsigned short u : value) s += u < 0x80 ? char(u) : '?';
  return s;
}

}  // namespace

int32_t ExtractPdfText(const std::string& linuxPath, const Options& options, const TextLayout::Sink& sink,
                       DocumentInfo* info) {
  poppler::set_debug_error_function(&Quiet, nullptr);
  const std::string password = options.password.value_or(std::string());
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(linuxPath, password, password));
  if (!doc || doc->is_locked()) return LEAFTEXT_E_PDF_LIBRARY;
  TextLayout layout(options, sink);
  for (int i = 0, pages = doc->pages(); i < pages; ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) return LEAFTEXT_E_PDF_LIBRARY;
    layout.BeginPage();
    for (const poppler::text_box& box : page->text_list()) {
      poppler::rectf r = box.bbox();
      poppler::ustring text = box.text();
      Word w{r.left(), r.right(), r.top(), r.bottom(), std::u16string(text.begin(), text.end()),
             box.has_space_after()};
      if (!layout.AddWord(w)) return STG_E_WRITEFAULT;
    }
    if (!layout.EndPage()) return STG_E_WRITEFAULT;
  }
  if (!layout.Finish()) return STG_E_WRITEFAULT;
  info->title = Bounded(InfoBytes(doc->info_key("Title")));
  info->author = Bounded(InfoBytes(doc->info_key("Author")));
  info->keywords = Bounded(InfoBytes(doc->info_key("Keywords")));
  info->created = ParsePdfDate(Ascii(doc->info_key("CreationDate")), true);
  info->modified = ParsePdfDate(Ascii(doc->info_key("ModDate")), false);
  return 0;
}

}  // namespace leaftext
