// Plug-in pages: a document of a type a plug-in shows becomes a small generated page holding one
// full-window EMBED of the document's address, which then fetches the data itself.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "pagekit/genbuffer.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmload.h"
#include "pagepane/htmparser.h"
#include "pagepane/htmplugin.h"
#include "pagepane/htmsettings.h"

namespace {

constexpr LONG kPageReserve = 138;

}  // namespace

std::string HtmQuoteAttributeText(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += *p; break;
    }
  }
  return out;
}

std::string HtmPluginPageText(const char* url, const char* type) {
  std::string page = "<HTML><CENTER><embed SRC=\"";
  page.append(HtmQuoteAttributeText(url)).append("\"");
  // Found by the server's type alone: the element has to be told it.
  if (type && *type) page.append(" TYPE=\"").append(HtmQuoteAttributeText(type)).append("\"");
  page.append(" WIDTH=100% HEIGHT=100%></CENTER></HTML>");
  return page;
}

int CHtmPageLoader::TakePluginPage(CAccessObject* access) {
  LONG plugin = 1;
  HtmGetSwitchSettings(&plugin, nullptr, nullptr, nullptr);
  if (!plugin || !m_pDocument || !access || m_pStream) return 0;
  CAccessObject* object = GetAccessObject(access);
  const std::string url = !m_strURL.empty() ? m_strURL : object && object->url ? object->url : "";
  CHtmPluginRegistry& registry = HtmPluginRegistry();
  std::string type;
  if (url.empty()) return 0;
  if (registry.FindByExtension(url.c_str()) < 0) {
    if (m_strContentType.empty() || registry.FindByType(m_strContentType.c_str(), 0) < 0) return 0;
    type = m_strContentType;
  }
  CHtmDocument* doc = m_pDocument;
  doc->m_strAddress = url;
  doc->SetPageURL(url.c_str());
  RecordFirstBlock(access, m_pAccess.load() == nullptr);
  // The element fetches the data again through its own request.
  if (!m_pAccess.load()) CancelLoading(access);
  m_pAccess = nullptr;
  const std::string page = HtmPluginPageText(url.c_str(), type.c_str());
  try {
    // Room for the whole text: a long address must not be cut.
    m_pStream = new CGenByteStream(std::max<LONG>(kPageReserve, LONG(page.size()) + 1), 0);
  } catch (...) {
    m_pStream = nullptr;
    return 0;
  }
  m_pEndSignal = m_pStream;
  m_pParser = new CHtmParser(doc, m_pStream);
  doc->m_pParser = m_pParser;
  m_pParser->StartPluginDocument();
  std::string copy = page;
  m_pStream->SetData(reinterpret_cast<BYTE*>(copy.data()), int(copy.size()));
  m_pStream->SetEOF();
  return 1;
}
