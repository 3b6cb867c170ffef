// Pages that are not HTML of their own: an image shown as a whole page, and the files into which
// scripts write the pages they open.
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "accessdesk/accessdesk.h"
#include "pagekit/tmpfile.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmspecial.h"

// ---- the image page

int HtmBuildImagePage(CHtmDocument* document, CAccessObject* access, const char* url, bool reload) {
  if (!document || !url || !*url) return 0;
  auto element = std::make_unique<CHtmImageElement>();
  element->m_dwFlags |= 2;  // sized as a whole-page image
  CHtmLink* link = document->AddLink(url, nullptr, nullptr, false);
  element->SetLink(link, document);
  link->Release();
  const DWORD key =
      document->m_pFrame ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(document->m_pFrame->GetSafeHwnd())) : 0;
  if (!element->LoadFromAccess(key, access, url, reload ? 1 : 0)) return 0;
  document->AppendNode(element.release());
  document->QueueNode(nullptr, 0);  // the page is complete
  return 1;
}

// ---- script-written page files

namespace {

// Created and written as the page file's one writer; read back only once it is closed.
constexpr UINT kWriteFlags = CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive | CFile::modeWrite;
constexpr UINT kReadFlags = CFile::modeRead | CFile::shareDenyWrite;

}  // namespace

struct HtmScriptPageFile::Impl {
  std::unique_ptr<CGenTmpFile> file;
  bool open = false;
};

HtmScriptPageFile::HtmScriptPageFile() : m_pImpl(new Impl) {}

HtmScriptPageFile::~HtmScriptPageFile() {
  Close();
  delete m_pImpl;  // the file goes with its object
}

const char* HtmScriptPageFile::KindOf(const char* mimeType) {
  return mimeType && strcasecmp(mimeType, "text/html") == 0 ? "htm" : "txt";
}

std::string HtmScriptPageFile::BaseLine(const char* url) {
  std::string escaped;
  for (const char* p = url ? url : ""; *p; ++p) {
    switch (*p) {
      case '&': escaped.append("&amp;"); break;
      case '"': escaped.append("&quot;"); break;
      case '<': escaped.append("&lt;"); break;
      case '>': escaped.append("&gt;"); break;
      default: escaped.push_back(*p); break;
    }
  }
  std::string line;
  line.reserve(escaped.size() + 16);
  line.append("<base href=\"").append(escaped).append("\">");
  return line;
}

bool HtmScriptPageFile::IsSameKind(const char* mimeType) const { return std::strcmp(KindOf(mimeType), m_kind) == 0; }

bool HtmScriptPageFile::Open(const char* mimeType, const char* baseURL) {
  Close();
  m_pImpl->file.reset();  // a file of the other kind is deleted with its object
  m_kind = KindOf(mimeType);
  auto file = std::make_unique<CGenTmpFile>();
  if (!file->Open(kWriteFlags, m_kind)) return false;
  m_pImpl->file = std::move(file);
  m_pImpl->open = true;
  if (std::strcmp(m_kind, "htm") != 0) return true;
  const std::string line = BaseLine(baseURL);
  return Write(line.data(), static_cast<std::ptrdiff_t>(line.size()));
}

bool HtmScriptPageFile::Rewind(const char* baseURL) {
  if (!m_pImpl->file) return false;
  try {
    if (!m_pImpl->open) {
      if (!m_pImpl->file->Open(kWriteFlags, m_kind)) return false;
      m_pImpl->open = true;
    }
    // Shortened: a document opened again starts empty, with nothing of a longer first text.
    m_pImpl->file->SetLength(0);
    m_pImpl->file->SeekToBegin();
  } catch (...) {
    return false;
  }
  if (std::strcmp(m_kind, "htm") != 0) return true;
  const std::string line = BaseLine(baseURL);
  return Write(line.data(), static_cast<std::ptrdiff_t>(line.size()));
}

bool HtmScriptPageFile::Write(const char* text, std::ptrdiff_t length) {
  if (!m_pImpl->file || !m_pImpl->open || !text) return false;
  const size_t count = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  try {
    for (size_t done = 0; done < count;) {
      const UINT piece = static_cast<UINT>(std::min<size_t>(count - done, 0x40000000));
      m_pImpl->file->Write(text + done, piece);
      done += piece;
    }
    return true;
  } catch (...) {
    return false;
  }
}

void HtmScriptPageFile::Close() {
  if (!m_pImpl->file || !m_pImpl->open) return;
  m_pImpl->open = false;
  try {
    m_pImpl->file->Close();
  } catch (...) {
    std::fprintf(stderr, "pagepane: a script page file could not be closed\n");
  }
}

bool HtmScriptPageFile::ReadAll(std::string* out) {
  out->clear();
  if (!m_pImpl->file) return false;
  Close();
  try {
    if (!m_pImpl->file->Open(kReadFlags, m_kind)) return false;
    char buf[4096];
    for (UINT got; (got = m_pImpl->file->Read(buf, sizeof buf)) > 0;) out->append(buf, got);
    m_pImpl->file->Close();
    return true;
  } catch (...) {
    try {
      m_pImpl->file->Close();
    } catch (...) {
    }
    return false;
  }
}

const char* HtmScriptPageFile::Name() const {
  return m_pImpl->file && m_pImpl->file->GetTmpFileName() ? m_pImpl->file->GetTmpFileName() : "";
}
