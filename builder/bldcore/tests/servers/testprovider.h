// The storage provider of the builder's tests: a fixed tree of nodes below "<scheme>://box/",
// whose log-ons and reference times are recorded in the registry for the tests to read.
#pragma once

#include "com/com.h"

// {5A1E0C42-7D3B-4E19-8C6A-2F4B9D1E0A37}
DEFINE_GUID(CLSID_TestStorageProvider, 0x5A1E0C42, 0x7D3B, 0x4E19, 0x8C, 0x6A, 0x2F, 0x4B, 0x9D, 0x1E, 0x0A, 0x37);
inline constexpr const char* kTestProviderClsid = "{5A1E0C42-7D3B-4E19-8C6A-2F4B9D1E0A37}";

// HKEY_LOCAL_MACHINE: "Logons" (count), "User", "Password" (CP932 text, "<null>" for none),
// "Data" (binary) of the last log-on; "ReferenceTime" (8 bytes) of the last one set.
inline constexpr const char* kTestProviderRecordKey = "SOFTWARE\\XTestProvider";
// A user of this name is refused.
inline constexpr const char16_t* kTestProviderRefusedUser = u"refuse";

// The tree (path below "box/", last-write time; 0: the node cannot tell its time). A node is a
// folder when another path continues it.
struct TestNode {
  const char* path;
  unsigned long long time;
};
inline constexpr TestNode kTestTree[] = {
    {"top", 100},
    {"top/a.txt", 110},
    {"top/sub", 200},
    {"top/sub/b.txt", 300},
    {"top/sub/deeper", 210},
    {"top/sub/deeper/c.txt", 400},
    {"top/notime.txt", 0},
};
// SetReferenceTime answers S_OK (nothing to report) from this time on, S_FALSE before it.
inline constexpr unsigned long long kTestTreeNewest = 400;
