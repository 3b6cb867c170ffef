// The builder's two files in a database folder: "source.siz" (a 128-byte header, then the
// enciphered 64-bit total size of the source text in the database) and "source.tim" (one
// record per source with the time of its last successful run, no header).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lwdbbld/sourcelist.h"
#include "win32/windows.h"

namespace lwdbbld {

inline constexpr size_t kSizeHeaderBytes = 128;
inline constexpr size_t kTimeRecordExtra = 15;  // a record is its path's length plus this

// The header as this edition writes it, dated `date` (local time).
void MakeSourceFileHeader(const SYSTEMTIME& date, BYTE header[kSizeHeaderBytes]);

// The size-file key text: the builder's "SizeFileKey" setting (read once), "MERVOTAL" by
// default (both editions).
std::string SizeFileKey();

// The process-wide total source size.
uint64_t TotalSourceSize();
void SetTotalSourceSize(uint64_t total);
void AddToTotalSourceSize(uint64_t size);
// Takes a deleted document's size off the total. A size above the total leaves 0: a wrapped
// total would be over every size limit and leave all later documents out.
void ReduceTotalSourceSize(uint64_t size);

HANDLE CreateSizeFile(const std::string& path);
HANDLE OpenSizeFile(const std::string& path);
// 1 accepted (this edition's, or a header of an earlier version), 0 refused.
int CheckSizeFileHeader(HANDLE file);
int IsSizeFileOfThisEdition(const std::string& path);
// Non-zero when the 8 bytes after the header were read; they become the total.
int ReadSizeTotal(HANDLE file);
// A fresh header and the enciphered total, in one write; non-zero on success.
int WriteSizeFile(HANDLE file);
// Adds a generated source file's size (its write position) to the total when the file holds
// more than its document-type line ("text" and a line feed); closes the handle.
void AddSourceFileSize(HANDLE source, size_t documentTypeLength);
// AddSourceFileSize for a valid source handle, then WriteSizeFile and close for a valid size
// handle. 1, or 0 when writing the size file failed.
int CloseSourceAndSizeFiles(HANDLE source, HANDLE sizeFile, size_t documentTypeLength);

// Writes one record per entry with a time (a single line feed when there is none), under a
// temporary name moved into place with a ".bak" of the old file. Non-zero, or -1. Unsynced
// (durable false) for a file that is synced later, before it is moved where it counts.
int WriteTimeFile(const std::string& path, const std::vector<SourceTimeEntry>& table, bool durable = true);
// Sets the time of the first entry with the same path and flag for every record. 0, or -1
// when the file is missing, empty or cannot be read.
int ReadTimeFile(const std::string& path, std::vector<SourceTimeEntry>& table);

// 1 when time 1 is later than time 2.
int TimeIsAfter(uint64_t time1, uint64_t time2);

// Decimal digits without leading zeros; 0 gives the empty text.
std::string FormatUInt64(uint64_t value);
// Decimal digits only (the empty text is 0); false for any other character or an overflow.
bool ParseUInt64(const char* text, uint64_t* value);
uint64_t GetFilePosition(HANDLE file);

}  // namespace lwdbbld
