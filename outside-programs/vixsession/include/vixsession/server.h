// The search-session server: a run session per language, created by ProgID, driving search
// sessions, viewer sessions, document sets, database and word collections by fixed DISPIDs.
#pragma once

#include <memory>

#include "com/com.h"
#include "vixsession/backend.h"

// {5C1E7A40-2B9D-4F61-8A3C-7D0E91B2C401}
DEFINE_GUID(CLSID_VixRunSession, 0x5C1E7A40, 0x2B9D, 0x4F61, 0x8A, 0x3C, 0x7D, 0x0E, 0x91, 0xB2, 0xC4, 0x01);
// {5C1E7A41-2B9D-4F61-8A3C-7D0E91B2C401}
DEFINE_GUID(CLSID_VixARunSession, 0x5C1E7A41, 0x2B9D, 0x4F61, 0x8A, 0x3C, 0x7D, 0x0E, 0x91, 0xB2, 0xC4, 0x01);

namespace orvane::vix {

inline constexpr char kJapaneseProgId[] = "PL.Vix.RunSession.1";
inline constexpr char kEnglishProgId[] = "PL.VixA.RunSession.1";

// Run session (RS).
namespace rs {
inline constexpr DISPID kPreferenceFile = 11, kInteractive = 12, kSaveTitle = 13, kCreateSearchSession = 15,
                        kCreateViewerSession = 17, kSaveQuery = 22, kTerminate = 33;
}
// Search session (SS).
namespace ss {
inline constexpr DISPID kSetOption = 3, kDatabases = 5, kResult = 6, kRelatedResult = 9, kRelatedRun = 17,
                        kQuery = 19, kCondition = 20, kFilter = 21, kSearch = 26, kBuildQuery = 28,
                        kRelatedWords = 31, kOpenDatabase = 35, kAllDatabases = 36,
                        kInputMode = 40;  // get long: the mode SetOption("InputMode") set
}
// Viewer search session (SSV).
namespace ssv {
inline constexpr DISPID kDocuments = 6, kClose = 25;
}
// Document set (DS); documents are numbered from 1 in rank order. QueryTerms (get string):
// the terms of the query that found the set, tab-separated, for the viewer's highlights;
// ProgID (get string): the ProgID of the server the set comes from.
namespace ds {
inline constexpr DISPID kActive = 1, kText = 6, kCount = 7, kCurrent = 8, kDocument = 9, kScore = 10,
                        kFieldText = 21, kQueryTerms = 22, kProgId = 23;
}
// Database collection (DC) and word collection (WC): item (DISPID 0) by 1-based index (DC
// also by folder).
namespace dc {
inline constexpr DISPID kItem = DISPID_VALUE, kCount = 5;
}
namespace wc {
inline constexpr DISPID kItem = DISPID_VALUE, kCount = 8;
}
// Database (DB) and word (W).
namespace db {
inline constexpr DISPID kFolder = 5, kName = 6, kOpen = 9, kClose = 12;
}
namespace w {
inline constexpr DISPID kWord = 5, kScore = 10;
}

// At most this many related words are handed out, best first.
inline constexpr size_t kRelatedWordLimit = 30;

// A new run session over a backend, with one reference.
IDispatch* NewRunSession(pel::com::ServerModule& module, Language language, std::shared_ptr<SearchBackend> backend);

}  // namespace orvane::vix
