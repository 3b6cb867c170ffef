// The values that tell the three builds of the mail-store filter apart.
#pragma once

#include "com/com.h"

#ifndef MAILSIEVE_VARIANT
#define MAILSIEVE_VARIANT 1
#endif

namespace mailsieve {

#if MAILSIEVE_VARIANT == 1
DEFINE_GUID(CLSID_MailStore, 0x7750D46A, 0x88EC, 0x11D2, 0x96, 0xCD, 0x00, 0xC0, 0x4F, 0xCA, 0xAB, 0x31);
inline constexpr const char* kProgId = "PL.PLSObjectHFMailerIM.1";
inline constexpr const char* kDescription = "Pellucrane Container Document object HFMailerIM";
inline constexpr const char* kAnalyzer = "mailreader-imail.dll";
#elif MAILSIEVE_VARIANT == 2
DEFINE_GUID(CLSID_MailStore, 0x7750D460, 0x88EC, 0x11D2, 0x96, 0xCD, 0x00, 0xC0, 0x4F, 0xCA, 0xAB, 0x31);
inline constexpr const char* kProgId = "PL.PLSObjectHFMailerNS3.1";
inline constexpr const char* kDescription = "Pellucrane Container Document object HFMailerNS3";
inline constexpr const char* kAnalyzer = "mailreader-netscape.dll";
#else
DEFINE_GUID(CLSID_MailStore, 0x2B107835, 0x9026, 0x11D2, 0x96, 0xDA, 0x00, 0xC0, 0x4F, 0xCA, 0xAB, 0x31);
inline constexpr const char* kProgId = "PL.PLSObjectHFMailerPLK.1";
inline constexpr const char* kDescription = "Pellucrane Container Document object HFMailerPLK";
inline constexpr const char* kAnalyzer = "mailreader-quillmer.dll";
#endif

inline constexpr const char* kCutterKey = "SOFTWARE\\Pellucrane\\Common\\pagecutter";

}  // namespace mailsieve
