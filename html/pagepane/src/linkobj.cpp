// The links, anchors and images collections of page scripts with the link, area and image
// objects: a link's address parts read and rewritten, its target, an image's sizes, name and
// source.
#include <strings.h>

#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmurl.h"

namespace {

// Indices the engine passes are checked against the tables as they stand.
CHtmLink* LinkAt(const std::vector<CHtmLink*>& table, LONG index) {
  return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)] : nullptr;
}

// The document of the call's frame, under the origin rule.
CHtmDocument* DocumentOf(HtmScriptContext& c) {
  CHtmDocument* d = nullptr;
  return c.host->ReachWindow(c, false, &d) == HTM_REACH_LOCAL ? d : nullptr;
}

// The URL part of a link id (211 hash ... 225 search, reading odd, writing even).
const HtmUrlProperty* LinkPartOf(LONG id) {
  const HtmUrlProperty* table = HtmUrlProperties();
  const LONG index = (id - 211) / 2;
  for (LONG i = 0; table[i].name; ++i)
    if (i == index) return &table[i];
  return nullptr;
}

bool LinksGroup(LONG id, HtmScriptContext& c, LONG* status) {
  *status = 0;
  // An area's ids are the link's, 19 higher.
  if (id >= 230 && id <= 247) id -= 19;
  if (id != 208 && id != 277 && (id < 211 || id > 228)) return false;
  CHtmDocument* d = DocumentOf(c);
  if (!d) return true;
  if (id == 208 || id == 277) {
    c.output->Add("length", id == 208 ? static_cast<LONG>(d->m_anchorLinks.size()) : d->m_nAnchors.load());
    *status = 1;
    return true;
  }
  CHtmLink* link = LinkAt(d->m_anchorLinks, HtmScriptInt(c, "iLinkNo"));
  if (id == 227) {
    if (!link) return true;
    c.output->Add("target", link->GetTarget());
    *status = 1;
    return true;
  }
  if (id == 228) {
    // Applied: 1, also when the name was refused; 0 only for a link that is not there.
    if (!link) return true;
    link->SetTarget(HtmScriptText(c, "target").c_str());
    *status = 1;
    return true;
  }
  const HtmUrlProperty* part = LinkPartOf(id);
  if (!part) return true;
  const char* address = link ? link->GetFullURL() : nullptr;
  if (id % 2 == 1) {
    CString out;
    if (address) part->get(address, out);
    c.output->Add(part->name, static_cast<const char*>(out));
    *status = 1;
    return true;
  }
  if (!link) return true;
  CString composed;
  part->set(address ? address : "", HtmScriptText(c, part->name).c_str(), composed);
  if (composed.IsEmpty()) return true;
  link->ChangeURL(composed, nullptr);
  d->PostCode(8, 0);  // drawn again in the colour of the new address
  *status = 1;
  return true;
}

CHtmImageElement* FindImage(CHtmNode* node, const CHtmLink* link, int depth) {
  for (; node && depth < 64; node = node->m_pNext) {
    if (node->IsKindOf(HTM_KIND_IMAGE)) {
      auto* image = static_cast<CHtmImageElement*>(node);
      if (image->GetSourceLink() == link) return image;
    }
    if (auto* container = dynamic_cast<CHtmContainer*>(node))
      if (CHtmImageElement* found = FindImage(container->m_pFirstChild, link, depth + 1)) return found;
  }
  return nullptr;
}

// The display size of the image for the room its frame's view offers.
SIZE DisplaySize(CHtmDocument* d, CHtmImageElement* image) {
  RECT client{};
  if (d->m_pFrame && d->m_pFrame->GetViewHwnd()) GetClientRect(d->m_pFrame->GetViewHwnd(), &client);
  SIZE out{0, 0};
  image->ObjectSizeFromSpec(&out, SIZE{client.right - client.left, client.bottom - client.top});
  return out;
}

// The new source made absolute against the image's page.
LONG SetSource(CHtmDocument* d, CHtmImageElement* image, const std::string& value) {
  if (value.empty()) return 0;
  const std::string base = d->GetBaseURL().empty() ? CHtmScriptHost::DocumentURL(d) : d->GetBaseURL();
  return image->SetSource(HtmScriptAbsolute(base, value).c_str());
}

bool ImagesGroup(LONG id, HtmScriptContext& c, LONG* status) {
  *status = 0;
  if (id != 249 && (id < 252 || id > 268)) return false;
  CHtmDocument* d = DocumentOf(c);
  if (!d) return true;
  if (id == 249) {
    c.output->Add("length", static_cast<LONG>(d->m_imageLinks.size()));
    *status = 1;
    return true;
  }
  // The picture of an image input control belongs to the form objects.
  CHtmLink* link = HtmScriptInt(c, "iImageSw") == 0 ? LinkAt(d->m_imageLinks, HtmScriptInt(c, "iImageNo")) : nullptr;
  if (!link) return true;
  switch (id) {
    case 262: {
      // A name a script gave, else the tag's NAME.
      auto it = c.host->m_imageNames.find(link);
      const char* address = link->GetURL();
      if (!address || !*address) return true;
      CHtmImageElement* image = it == c.host->m_imageNames.end() ? FindImage(d->FirstNode(), link, 0) : nullptr;
      const std::string name = it != c.host->m_imageNames.end() ? it->second.name : image ? image->m_strName : "";
      if (name.empty()) return true;
      c.output->Add("name", name.c_str());
      *status = 1;
      return true;
    }
    case 263:
      c.host->m_imageNames.try_emplace(link, link).first->second.name = HtmScriptText(c, "name");
      *status = 1;
      return true;
    case 264: {
      const char* address = link->GetFullURL();
      if (!address || !*address) return true;
      c.output->Add("src", address);
      *status = 1;
      return true;
    }
    default:
      break;
  }
  CHtmImageElement* image = FindImage(d->FirstNode(), link, 0);
  if (!image) return true;
  LONG value = 0;
  const char* name = nullptr;
  switch (id) {
    case 252: name = "border", value = image->m_nBorder; break;
    case 254: name = "complete", value = image->GetImage() && image->GetImage()->IsReady() ? 1 : 0; break;
    case 256: name = "height", value = DisplaySize(d, image).cy; break;
    case 258: name = "hspace", value = image->m_nHSpace; break;
    case 265: *status = SetSource(d, image, HtmScriptText(c, "src")); return true;
    case 266: name = "vspace", value = image->m_nVSpace; break;
    case 268: name = "width", value = DisplaySize(d, image).cx; break;
    default: return true;  // lowsrc and every other setter: not supported
  }
  c.output->Add(name, value);
  *status = 1;
  return true;
}

const bool g_registered = [] {
  HtmSetScriptGroup(HTM_SG_LINKS, &LinksGroup);
  HtmSetScriptGroup(HTM_SG_IMAGES, &ImagesGroup);
  return true;
}();

}  // namespace

void HtmRegisterScriptImage(CHtmDocument* document, LONG index, const char* name) {
  if (document) document->RegisterScriptImage(index, name);
}

CHtmScriptHost::ImageName::ImageName(CHtmLink* held) : link(held) {
  if (link) link->AddRef();
}

CHtmScriptHost::ImageName::~ImageName() {
  if (link) link->Release();
}
