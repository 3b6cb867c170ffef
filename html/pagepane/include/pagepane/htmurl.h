// The parts of an address as scripts read and write them through the location and link
// objects ("hash", "host", "hostname", "href", "pathname", "port", "protocol", "search"), and
// the two helpers link resolution uses for addresses that start with "/". Addresses come from
// pages and scripts: every getter and setter takes any text, a null address reading as empty.
#pragma once

#include "mfc/string.h"
#include "pagepane/api.h"

typedef void (*HtmUrlGetter)(const char* address, CString& out);
typedef void (*HtmUrlSetter)(const char* address, const char* value, CString& out);

struct HtmUrlProperty {
  const char* name;
  HtmUrlGetter get;
  HtmUrlSetter set;
};

// The property table, ended by a null name; null when `name` is none of them.
PAGEPANE_API const HtmUrlProperty* HtmUrlProperties();
PAGEPANE_API const HtmUrlProperty* HtmFindUrlProperty(const char* name);

PAGEPANE_API void HtmGetHash(const char* address, CString& out);
PAGEPANE_API void HtmGetHost(const char* address, CString& out);
PAGEPANE_API void HtmGetHostName(const char* address, CString& out);
PAGEPANE_API void HtmGetHref(const char* address, CString& out);
PAGEPANE_API void HtmGetPathName(const char* address, CString& out);
PAGEPANE_API void HtmGetPort(const char* address, CString& out);
PAGEPANE_API void HtmGetProtocol(const char* address, CString& out);
PAGEPANE_API void HtmGetSearch(const char* address, CString& out);

PAGEPANE_API void HtmSetHash(const char* address, const char* value, CString& out);
PAGEPANE_API void HtmSetHost(const char* address, const char* value, CString& out);
PAGEPANE_API void HtmSetHostName(const char* address, const char* value, CString& out);
PAGEPANE_API void HtmSetHref(const char* address, const char* value, CString& out);
PAGEPANE_API void HtmSetPathName(const char* address, const char* value, CString& out);
PAGEPANE_API void HtmSetPort(const char* address, const char* value, CString& out);
PAGEPANE_API void HtmSetProtocol(const char* address, const char* value, CString& out);
PAGEPANE_API void HtmSetSearch(const char* address, const char* value, CString& out);

// The host after "://" up to the next "/"; 0 when there is no "://" or nothing follows it.
PAGEPANE_API int HtmGetUrlHost(const char* address, CString& host);
// The base text up to and including the address's host, then `path`, in a buffer the caller
// releases with free(); null when the address has no host or the base does not hold it.
PAGEPANE_API char* HtmJoinHostPath(const char* base, const char* path, const char* address);
