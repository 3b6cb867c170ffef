// newsrender: news articles and MIME messages rendered to HTML files and part files for the
// HTML control, postings composed for NNTP, and Japanese code conversion to Shift-JIS. Handles
// are ints; "part" arguments are part numbers as text ("1.2"), null for an article's main file.
#pragma once

#include "mfc/coll.h"
#include "mfc/string.h"
#include "win32/types.h"

#define NWR_API extern "C" PEL_EXPORT

// Ordinals 1 to 15, in their order.
NWR_API int NWROpen(const char* url);
NWR_API int NWRClose(int handle);
NWR_API int NWRSetHeader(int handle, const char* text);
// Null data with length 0 ends the article and renders it.
NWR_API int NWRSetData(int handle, const unsigned char* data, int length);
NWR_API int NWRGetFileName(int handle, const char* part, char* buffer, int size, int* headerLength, int unused);
NWR_API int NWRGetDisplayHeader(int handle, const char* part, char* buffer, int size);
NWR_API int NWRGetOriginalFileName(int handle, const char* part, char* buffer, int size);
NWR_API int NWRGetContentType(int handle, const char* part, char* buffer, int size);
NWR_API int NWRSetShowHeader(int on);
NWR_API int NWRMakeMultiPart(const char* text, const char* articlePath, CStringArray* files,
                             const char* boundarySuffix, CString& message, int* length);
NWR_API int NWRGetBodyPos(int handle, const char* part);
NWR_API int NWRConvKanjiCode(const char* path, char* buffer, int size, int* length);
NWR_API int NWRConvKanjiCodeFromBuff(const unsigned char* data, int count, char* buffer, int size, int* length);
NWR_API int NWREncodingBase64(const unsigned char* data, int count, char* buffer, int* size);
NWR_API int NWRGetContentTypeFromSuffix(const char* suffix, CString& type);
