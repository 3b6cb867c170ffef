// Shared parts of the source plug-ins (the log cutter and the mail-store filters).
#pragma once

#include <cstdint>
#include <string>

#include "com/com.h"

namespace sourcetext {

// vessel keeps its handle table for the life of the process: a plug-in that brings vessel in
// keeps it loaded after the plug-in itself is unloaded.
void KeepVesselLoaded();

// A file's text in Shift-JIS, read through vessel and the sub-engine of its format: the plain
// text engine's stream read whole (the pieces between zero bytes joined), any other engine's
// body-text entries. 0; -1 when it cannot be read; -2 without memory.
int ReadDocumentText(const std::string& path, std::string* text);

// Makes a folder (system form) for work files that only its owner can enter: created with mode
// 0700, or, when it is there, a folder (not a link) of this user, closed to others. False when
// it cannot be had so (for example a folder of another user in a shared temporary folder).
bool MakePrivateFolder(const std::string& path);

// True when no byte of the text is above 32.
bool IsBlank(const std::string& text);

// The next piece of an 8-bit text for IFilter::GetText: from byte *delivered, at most *count
// characters, never ending inside a double-byte character (a buffer too small for the first
// character receives its first byte). *count receives the characters written and *done is
// set with the last piece. S_OK, or FILTER_S_LAST_TEXT with the last piece.
SCODE DeliverText(const std::string& text, size_t* delivered, ULONG* count, WCHAR* buffer, bool* done);

// A calendar time (seconds since 1970, UTC) as a FILETIME.
FILETIME TimeToFileTime(int64_t seconds);
// A new VT_FILETIME value in task memory; null without memory.
PROPVARIANT* NewFileTimeValue(const FILETIME& time);

// The six properties the log and mail providers announce (contents, title, author, last
// author, creation and last-save time): the entry at *index, which moves on; E_FAIL after the
// last.
HRESULT NextProperty(size_t* index, FULLPROPSPEC* property, DWORD* type);
// Describes a chunk of a provider's filter (locale 0x411, no break, the property by number).
void DescribeChunk(STAT_CHUNK* chunk, ULONG id, bool text, const GUID& set, PROPID property);
// A node's location: its scheme, an empty host and its path, each receiver may be null.
HRESULT HandOutLocation(const std::string& scheme, const std::string& path, LPOLESTR* schemeOut, LPOLESTR* hostOut,
                        LPOLESTR* pathOut);

// A Shift-JIS text as UTF-16 in task memory (lossy); null without memory.
LPOLESTR OleText(const std::string& text);
// A UTF-16 text as Shift-JIS (lossy); empty for null.
std::string SystemText(LPCOLESTR text);

}  // namespace sourcetext
