// The web cache store: the index of cached copies, a table in named shared memory that every
// process of the user sees, kept in CchMgr20.dat in the cache folder between sessions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "accessdesk/accessdesk.h"

namespace accessdesk::cache {

constexpr uint32_t kFlagAuthorization = 0x1, kFlagExpired = 0x2, kFlagPost = 0x10, kFlagConfirmed = 0x10000,
                   kFlagInUse = 0x20000, kTableOnly = 0xF0000;

struct Entry {
  std::string fileName;
  int32_t loadedTime = -1, expires = -1, lastModified = -1;
  uint32_t flags = 0;
};

// The key of a URL and its post data, the fragment cut.
std::string MakeKey(const char* url, int postLength, const void* post);
bool IsOpen();
// postLength <= 0 or post null: no post data.
bool Lookup(const char* url, int postLength, const void* post, Entry* out, bool mark);
// fileName null or empty: removes the key's record (and its file).
bool Store(const char* url, int postLength, const void* post, const char* fileName, int32_t loaded, int32_t expires,
           uint32_t flags, int32_t lastModified);
bool Renew(const char* url, int postLength, const void* post);
void Release(const char* url, int postLength, const void* post);
// Times of the index files: "%02d-%02d-%02d %02d:%02d:%02d" in local time; -1 is written as
// zeros (loaded) or nothing, and reads back from anything but a valid 17-character time.
std::string FormatCacheTime(int32_t v, bool loaded);
int32_t ParseCacheTime(std::string_view s);
// The cache folder with its trailing separator.
std::string Folder();
// A name the cache may delete or open: a plain "QCH" file name of the cache folder.
bool IsCacheFileName(const std::string& name);

}  // namespace accessdesk::cache

namespace accessdesk::visit {
// The next save writes the visit file (into a new cache folder).
void MarkVisitDataChanged();
}  // namespace accessdesk::visit

class CAccessObject;

namespace accessdesk::cache {

// The access object's side of the cache. Before loading: the copy of the URL, marked in use.
void FindInCache(CAccessObject* a);
// The first data of a response with status 200 to 299: a new cache file for the copy; false
// when no name could be found or the file made.
bool BeginCopy(CAccessObject* a);
void WriteCopy(CAccessObject* a, const char* data, int count);
// At the end of the access: the copy entered (or dropped) and the in-use mark released.
void EndCopy(CAccessObject* a);

}  // namespace accessdesk::cache
