// The location and history objects of page scripts: the parts of the frame's address read and
// rewritten (a new address navigates, a javascript: one is evaluated and its text shown), the
// frame's name, reloads and moves through the control's history.
#include <cstdlib>
#include <strings.h>

#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmurl.h"

namespace {

// The URL part of a location id (456 hash ... 470 search, reading even, writing odd).
const HtmUrlProperty* PartOf(LONG id) {
  const HtmUrlProperty* table = HtmUrlProperties();
  const LONG index = (id - 456) / 2;
  for (LONG i = 0; table[i].name; ++i)
    if (i == index) return &table[i];
  return nullptr;
}

bool IsScriptAddress(const char* url) { return strncasecmp(url, "javascript:", 11) == 0; }

// The address of the object's frame: its own, or the other window's reply.
bool AddressOf(HtmScriptContext& c, CHtmDocument** local, std::string* url) {
  const int reach = c.host->ReachWindow(c, false, local);
  if (reach == HTM_REACH_LOCAL) {
    *url = CHtmScriptHost::DocumentURL(*local);
    return true;
  }
  return reach == HTM_REACH_REMOTE && c.host->SendCommand(c.windowId, c.frameId, 0x80000006, nullptr, url);
}

// A javascript: address assigned to a location: its text becomes the frame's page.
void ShowScriptValue(HtmScriptContext& c, CHtmDocument* d, const char* expression) {
  std::string value;
  if (!HtmScriptEval(d, expression, &value)) return;
  HtmWrittenDocument* w = HtmFindWrittenDocument(c.host, c.windowId, c.frameId);
  if (!w) w = c.host->OpenWrittenDocument(c.windowId, c.frameId, "text/html");
  if (!w) return;
  w->page.Write(value.data(), value.size());
  HtmCloseWrittenDocument(c.host, w);
}

void WritePart(HtmScriptContext& c, const HtmUrlProperty* part, const std::string& value, LONG* status) {
  CHtmDocument* d = nullptr;
  const int reach = c.host->ReachWindow(c, false, &d);
  const std::string from = reach == HTM_REACH_LOCAL ? CHtmScriptHost::DocumentURL(d) : CHtmScriptHost::DocumentURL(c.current);
  CString composed;
  part->set(from.c_str(), value.c_str(), composed);
  const std::string url = static_cast<const char*>(composed);
  if (reach == HTM_REACH_LOCAL) {
    *status = 1;
    if (url.empty()) return;
    if (IsScriptAddress(url.c_str())) {
      ShowScriptValue(c, d, url.c_str() + 11);
    } else if (d->m_pFrame) {
      HtmNavigation nav;
      nav.url = url;
      d->m_pFrame->Navigate(nav);
    }
  } else if (reach == HTM_REACH_REMOTE && !url.empty() && !IsScriptAddress(url.c_str())) {
    *status = c.host->SendCommand(c.windowId, c.frameId, 6, url.c_str(), nullptr) ? 1 : 0;
  }
}

bool LocationGroup(LONG id, HtmScriptContext& c, LONG* status) {
  *status = 0;
  CHtmDocument* d = nullptr;
  if (id >= 456 && id <= 471) {
    const HtmUrlProperty* part = PartOf(id);
    if (!part) return true;
    if (id % 2 == 0) {
      std::string url;
      if (!AddressOf(c, &d, &url)) return true;
      CString out;
      part->get(url.c_str(), out);
      c.output->Add(part->name, static_cast<const char*>(out));
      *status = 1;
    } else {
      WritePart(c, part, HtmScriptText(c, part->name), status);
    }
    return true;
  }
  switch (id) {
    case 472: {
      const int reach = c.host->ReachWindow(c, false, &d);
      std::string name;
      if (reach == HTM_REACH_LOCAL) name = d->m_pFrame ? d->m_pFrame->m_strName : std::string();
      else if (reach != HTM_REACH_REMOTE || !c.host->SendCommand(c.windowId, c.frameId, 0x80000065, nullptr, &name)) return true;
      c.output->Add("target", name.c_str());
      return true;  // status 0 either way
    }
    case 473:
      if (c.host->ReachWindow(c, false, &d) == HTM_REACH_LOCAL && d->m_pFrame) {
        d->m_pFrame->SetTargetName(HtmScriptText(c, "target").c_str());
        *status = 1;
      }
      return true;
    case 474: {
      const LONG type = HtmScriptInt(c, "iReloadType");
      const int reach = c.host->ReachWindow(c, false, &d);
      if (reach == HTM_REACH_LOCAL && d->m_pFrame) {
        d->m_pFrame->Reload(static_cast<int>(type));
        *status = 1;
      } else if (reach == HTM_REACH_REMOTE) {
        *status = c.host->SendCommand(c.windowId, c.frameId, 203, std::to_string(type).c_str(), nullptr) ? 1 : 0;
      }
      return true;
    }
    case 475:
      WritePart(c, HtmFindUrlProperty("href"), HtmScriptText(c, "strURL"), status);
      return true;
    default:
      return false;
  }
}

void Go(HtmScriptContext& c, LONG steps, LONG* status) {
  CHtmDocument* d = nullptr;
  const int reach = c.host->ReachWindow(c, false, &d);
  if (reach == HTM_REACH_LOCAL && d->m_pFrame) {
    d->m_pFrame->GoHistory(static_cast<int>(steps));
    *status = 1;
  } else if (reach == HTM_REACH_REMOTE) {
    *status = c.host->SendCommand(c.windowId, c.frameId, 202, std::to_string(steps).c_str(), nullptr) ? 1 : 0;
  }
}

bool HistoryGroup(LONG id, HtmScriptContext& c, LONG* status) {
  *status = 0;
  switch (id) {
    case 444: {
      CHtmDocument* d = nullptr;
      const int reach = c.host->ReachWindow(c, false, &d);
      if (reach == HTM_REACH_LOCAL && d->m_pFrame) {
        c.output->Add("length", d->m_pFrame->GetHistoryLength());
      } else {
        std::string reply;
        if (reach != HTM_REACH_REMOTE || !c.host->SendCommand(c.windowId, c.frameId, 0x80000068, nullptr, &reply))
          return true;
        c.output->Add("length", static_cast<LONG>(std::atol(reply.c_str())));
      }
      *status = 1;
      return true;
    }
    case 452:
      Go(c, -1, status);
      return true;
    case 453:
      Go(c, 1, status);
      return true;
    case 454: {
      // Non-numeric text goes nowhere: go(0) repaints.
      const std::string page = HtmScriptText(c, "strPage");
      Go(c, page.empty() ? HtmScriptInt(c, "strPage") : static_cast<LONG>(std::strtol(page.c_str(), nullptr, 10)), status);
      return true;
    }
    default:
      return false;
  }
}

const bool g_registered = [] {
  HtmSetScriptGroup(HTM_SG_LOCATION, &LocationGroup);
  HtmSetScriptGroup(HTM_SG_HISTORY, &HistoryGroup);
  return true;
}();

}  // namespace
