// digestcall: has documents summarized by the outside summarizer ("DIGESTOR.EXE") and starts
// its options program ("DIGESTOPTIONS.EXE"). thoughtloom links it by ordinal: SumCallSummarize
// 1, SumCallGetOutputFiles 2; SumCallOption is 3.
#pragma once

#include <cstddef>
#include <cstdint>

// One document to summarize (filled by the caller).
struct SummaryDocRecord {
  char16_t path[260];   // fewer than 260 characters
  char16_t title[64];   // fewer than 64
  char16_t author[32];  // fewer than 32
  char date[32];        // ANSI, fewer than 32 bytes
};
static_assert(sizeof(SummaryDocRecord) == 744);
static_assert(offsetof(SummaryDocRecord, title) == 520 && offsetof(SummaryDocRecord, author) == 648 &&
              offsetof(SummaryDocRecord, date) == 712);

// One result file (filled by SumCallGetOutputFiles).
#pragma pack(push, 2)
struct SummaryOutputRecord {
  int32_t isSummary;  // 1: the name ends in a digit, "m" and the extension
  int16_t ratio;      // the digits before that "m"
  char16_t path[261];
};
#pragma pack(pop)
static_assert(sizeof(SummaryOutputRecord) == 528 && offsetof(SummaryOutputRecord, path) == 6);

// Flags of SumCallSummarize.
#define SUMCALL_NO_OPTIONS 1
#define SUMCALL_NO_PROGRESS 2
#define SUMCALL_NO_BROWSE 4
#define SUMCALL_NO_PANE_TITLE 8
// Flag of SumCallOption.
#define SUMCALL_OPTION_NV 4

// Results of SumCallSummarize: 0 done; 1 the user folder cannot be read; 3 the document list
// cannot be written; 4 bad arguments or ratio text; 5 out of memory; 6 the summarizer did not
// report success; 7 the summary folder path is too long; 8 the options program stopped or gave
// no verdict; 9 the options program cannot be started.
typedef int (*SumCallSummarizeProc)(int count, SummaryDocRecord* records, const char* ratio, unsigned flags);
// 1: a file was reported in *out; 0: no more (start 1 begins again).
typedef int (*SumCallGetOutputFilesProc)(int start, SummaryOutputRecord* out);
// 0 done; 1 the user folder cannot be read; 2 the options program cannot be started or failed.
typedef int (*SumCallOptionProc)(int flags);

// Settings (HKEY_LOCAL_MACHINE).
inline constexpr char kSumCallFolderKey[] = "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder";
inline constexpr char kSumCallOptionKey[] = "SOFTWARE\\Pellucrane\\LWSummarizer\\1.0\\SETUP\\SystemOption";
// Seconds to wait for either program before it is ended ("WaitSeconds" under the option key).
inline constexpr unsigned kSumCallDefaultWaitSeconds = 600;
