// CMailText: one message in memory. A sender enters a root record, body groups and
// attachments and has the text built; a reader hands over a received text and asks for its
// header fields, parts, attachments, texts and dates. Record lists of a parsed message are
// collected from the part tree when first asked for.
#pragma once

#include <string>

#include "mailwire/blockwriter.h"
#include "mailwire/containers.h"
#include "mailwire/mimeheader.h"
#include "mailwire/nodetree.h"
#include "mailwire/records.h"
#include "mfc/time.h"

class CUUEncodeParser;
class CBinHexFile;

class CMailText : public CWnd {
  DECLARE_DYNAMIC(CMailText)
 public:
  explicit CMailText(int securityMode = 0, const CString& arg1 = CString(), const CString& arg2 = CString(),
                     const CString& arg3 = CString());
  CMailText(const CMailText& other);
  explicit CMailText(const CMailText* other);
  CMailText& operator=(const CMailText& other);
  ~CMailText() override;

  void Reset();
  void Copy(const CMailText& other);

  // ---- clearing records
  void DeleteRoot();
  void DeleteMain();
  void DeleteMain(POSITION position);
  void DeleteMainParts(POSITION position);
  void DeleteAttach();
  static void DeleteList(CObList& list);

  // ---- settings and accessors
  int SetSecurityMode(int mode) { return iSecurityMode = mode; }
  void SetSecurityContext(const CString& a1, const CString& a2, const CString& a3);
  void GetSecurityList(CPtrList& list) const;
  int GetHeaderMode() const { return iHeaderMode; }
  CTreeList* GetMailTree() { return &treeParts; }
  void DumpTree(CString& out) const { treeParts.Dump(out); }
  CMimeHeader GetRootHeaderE() const { return hdrRawRoot; }
  CMimeHeader GetRootHeaderD() const { return hdrDecodedRoot; }
  int GetTextState() const { return iTextState; }

  // ---- header fields (D: decoded into Shift-JIS, E: as written)
  BOOL FindD(const CString& name, CString& out) const { return FindIn(hdrDecodedRoot, name, out); }
  BOOL FindE(const CString& name, CString& out) const { return FindIn(hdrRawRoot, name, out); }
  CString GetValueD(const CString& name) const;
  CString GetValueE(const CString& name) const;
  BOOL FindDArray(const CString& name, CStringArray& out) const { return FindArrayIn(hdrDecodedRoot, name, out); }
  BOOL FindEArray(const CString& name, CStringArray& out) const {
    FindArrayIn(hdrRawRoot, name, out);
    return TRUE;
  }
  void GetNameValueD(CStringArray& names, CStringArray& values) const { NameValues(hdrDecodedRoot, names, values); }
  void GetNameValueE(CStringArray& names, CStringArray& values) const { NameValues(hdrRawRoot, names, values); }

#define PEL_MAILTEXT_FIELD(Getter, Name) \
  CString Getter##D() const { return GetValueD(Name); } \
  CString Getter##E() const { return GetValueE(Name); }
  PEL_MAILTEXT_FIELD(GetInReplyTo, "In-Reply-To")
  PEL_MAILTEXT_FIELD(GetReferences, "References")
  PEL_MAILTEXT_FIELD(GetSubject, "Subject")
  PEL_MAILTEXT_FIELD(GetContentType, "Content-Type")
  PEL_MAILTEXT_FIELD(GetContentTransferEncoding, "Content-Transfer-Encoding")
  PEL_MAILTEXT_FIELD(GetContentDescription, "Content-Description")
  PEL_MAILTEXT_FIELD(GetContentDisposition, "Content-Disposition")
  PEL_MAILTEXT_FIELD(GetContentID, "Content-ID")
  PEL_MAILTEXT_FIELD(GetReturnPath, "Return-Path")
  PEL_MAILTEXT_FIELD(GetReceived, "Received")
  PEL_MAILTEXT_FIELD(GetComment, "Comment")
  PEL_MAILTEXT_FIELD(GetSendDate, "Date")
  PEL_MAILTEXT_FIELD(GetMimeVersion, "MIME-Version")
  PEL_MAILTEXT_FIELD(GetMessageID, "Message-ID")
  PEL_MAILTEXT_FIELD(GetXSpecialAction, "X-Special-Action")
  PEL_MAILTEXT_FIELD(GetXMailer, "X-Mailer")
  PEL_MAILTEXT_FIELD(GetXPriority, "X-Priority")
  PEL_MAILTEXT_FIELD(GetXUIDL, "X-UIDL")
#undef PEL_MAILTEXT_FIELD

#define PEL_MAILTEXT_ADDRESS(Stem, Name) \
  int Get##Stem##ArrayD(CStringArray& out) const { return Addresses(hdrDecodedRoot, Name, out); } \
  int Get##Stem##ArrayE(CStringArray& out) const { return Addresses(hdrRawRoot, Name, out); } \
  CString Get##Stem##D() const { return JoinedAddresses(hdrDecodedRoot, Name); } \
  CString Get##Stem##E() const { return JoinedAddresses(hdrRawRoot, Name); }
  PEL_MAILTEXT_ADDRESS(From, "From")
  PEL_MAILTEXT_ADDRESS(To, "To")
  PEL_MAILTEXT_ADDRESS(Cc, "Cc")
  PEL_MAILTEXT_ADDRESS(Bcc, "Bcc")
  PEL_MAILTEXT_ADDRESS(Sender, "Sender")
  PEL_MAILTEXT_ADDRESS(ReplyTo, "Reply-To")
  PEL_MAILTEXT_ADDRESS(MailReplyTo, "Mail-Reply-To")
  PEL_MAILTEXT_ADDRESS(MailFollowupTo, "Mail-Followup-To")
#undef PEL_MAILTEXT_ADDRESS
  int GetFromCountD() const { return Count(hdrDecodedRoot, "From"); }
  int GetFromCountE() const { return Count(hdrRawRoot, "From"); }
  int GetToCountD() const { return Count(hdrDecodedRoot, "To"); }
  int GetToCountE() const { return Count(hdrRawRoot, "To"); }
  int GetCcCountD() const { return Count(hdrDecodedRoot, "Cc"); }
  int GetCcCountE() const { return Count(hdrRawRoot, "Cc"); }
  int GetBccCountD() const { return Count(hdrDecodedRoot, "Bcc"); }
  int GetBccCountE() const { return Count(hdrRawRoot, "Bcc"); }
  int GetToCcBccCountD() const { return GetToCountD() + GetCcCountD() + GetBccCountD(); }
  int GetToCcBccCountE() const { return GetToCountE() + GetCcCountE() + GetBccCountE(); }
  CString GetReD() const { return ReplyTarget(GetInReplyToD(), GetReferencesD()); }
  CString GetReE() const { return ReplyTarget(GetInReplyToE(), GetReferencesE()); }
  static int GetCommaAddress(const CString& value, CStringArray& out);
  static int GetCommaAddressArray(const CStringArray& values, CStringArray& out);
  static void FoldAddressList(const CString& list, CString& out);
  static CString GetNameValueFromText(const CString& name, const CString& text);
  BOOL FindBodyD(int& position, int& found, const CString& pattern, int caseFlag, int direction);
  BOOL FindBodyE(int& position, int& found, const CString& pattern, int caseFlag, int direction);

  // ---- entering records and building
  BOOL EntryRoot(int headerMode, LPCSTR subject, LPCSTR from, LPCSTR to, LPCSTR cc, LPCSTR bcc,
                 const CStringArray* names = nullptr, const CStringArray* values = nullptr);
  BOOL AddRoot(int headerMode, LPCSTR subject, LPCSTR from, LPCSTR to, LPCSTR cc, LPCSTR bcc,
               const CStringArray* names = nullptr, const CStringArray* values = nullptr) {
    return EntryRoot(headerMode, subject, from, to, cc, bcc, names, values);
  }
  BOOL SetRoot(int headerMode, LPCSTR subject, LPCSTR from, LPCSTR to, LPCSTR cc, LPCSTR bcc,
               const CStringArray* names = nullptr, const CStringArray* values = nullptr);
  BOOL AddMain(LPCSTR type, LPCSTR name, LPCSTR fileName, LPCSTR contentId, const CString& content,
               const CStringArray* types = nullptr, const CStringArray* names = nullptr,
               const CStringArray* fileNames = nullptr, const CStringArray* contentIds = nullptr,
               const CStringPtrArray* contents = nullptr);
  BOOL SetMain(LPCSTR type, LPCSTR name, LPCSTR fileName, LPCSTR contentId, const CString& content,
               const CStringArray* types = nullptr, const CStringArray* names = nullptr,
               const CStringArray* fileNames = nullptr, const CStringArray* contentIds = nullptr,
               const CStringPtrArray* contents = nullptr);
  BOOL SetMainAt(POSITION position, LPCSTR type, LPCSTR name, LPCSTR fileName, LPCSTR contentId,
                 const CString& content, const CStringArray* types = nullptr, const CStringArray* names = nullptr,
                 const CStringArray* fileNames = nullptr, const CStringArray* contentIds = nullptr,
                 const CStringPtrArray* contents = nullptr);
  BOOL AddAttach(const CStringArray* types, const CStringArray* names, const CStringArray* fileNames,
                 const CStringArray* contentIds, const CStringPtrArray* contents);
  BOOL SetAttach(const CStringArray* types, const CStringArray* names, const CStringArray* fileNames,
                 const CStringArray* contentIds, const CStringPtrArray* contents);
  BOOL BuildMailText(int securityMode);
  static void GetBuildSecurityList(int mode, CPtrList& list);
  BOOL UpdateHeader(const CStringArray& removeNames, const CStringArray& addNames, const CStringArray& addValues,
                    CString& out) const;

  // ---- parsing
  BOOL ParseMailText(const CString& text);
  BOOL ParseMailTextHeader(const CString& text);
  BOOL ParseServerMailInfo(const CString& text);
  BOOL CollectRoot(CObList& list);
  BOOL CollectMain(CObList& list);
  BOOL CollectAttach(CObList& list);
  BOOL ChangeMainToAttach();
  void ReadPartBlock(const CNodePart& node, CBlockMail& part) const;
  void ReadBinHexBlock(const CNodePart& node, CBlockMail& part, int index, const CBinHexFile& binhex) const;
  void ReadUUBlock(const CNodePart& node, CBlockMail& part, int index, const CUUEncodeParser& uu) const;

  BOOL ReadRootHeader(const CNodePart& node, CMimeHeader& raw, CString& rawText, CMimeHeader& decoded,
                      CString& decodedText) const;
  BOOL ReadPartHeaderE(const CNodePart& node, CMimeHeader& raw, CString& rawText) const;
  BOOL ReadPartHeaderD(const CNodePart& node, CMimeHeader& decoded, CString& decodedText) const;
  BOOL ReadPartE(const CNodePart& node, CMimeHeader& raw, CString& rawText, CString& rawBody) const;
  // A part's raw body without the line break that belongs to the delimiter line after it.
  CString ContentOf(const CNodePart& node, const CString& rawBody) const;
  BOOL ReadPartD(const CNodePart& node, CMimeHeader& decoded, CString& decodedText, CString& body) const;
  BOOL ReadPartAll(const CNodePart& node, CMimeHeader& raw, CString& rawText, CString& rawBody,
                   CMimeHeader& decoded, CString& decodedText, CString& body) const;
  BOOL ReadPartBodyE(const CNodePart& node, CString& rawBody) const;
  BOOL ReadPartBodyD(const CNodePart& node, CString& body) const;

  static int GetCTEKind(const CString& value);
  static int FindAttachKind(const CString& mimeVersion, const CString& contentType);
  static int FindAttachKindVcs(int flags, const CString& mimeVersion, const CString& contentType,
                               const CString& disposition);
  static int IsMultipart(const CString& type);
  static int IsSinglePart(const CString& type) { return !IsMultipart(type); }

  // ---- parts, attachments and texts (null outputs are skipped)
  void GetRoot(int* headerMode, CString* subject, CString* from, CString* to, CString* cc, CString* bcc,
               CStringArray* names, CStringArray* values);
  POSITION GetMainHeadPosition();
  void GetMainNext(POSITION& position, CString* type, CString* name, CString* fileName, CString* contentId,
                   CString* content, CStringArray* types, CStringArray* names, CStringArray* fileNames,
                   CStringArray* contentIds, CStringPtrArray* contents, CString* header = nullptr,
                   CStringPtrArray* headers = nullptr);
  INT_PTR GetMainCount();
  void GetAttach(CStringArray* types, CStringArray* names, CStringArray* fileNames, CStringArray* contentIds,
                 CStringPtrArray* contents);
  void GetMainFileD(CStringArray* types, CStringArray* names, CStringArray* contentIds, CStringPtrArray* headers,
                    CStringPtrArray* contents, CStringPtrArray* wholes);
  void GetMainFileE(CStringArray* types, CStringArray* names, CStringArray* contentIds, CStringPtrArray* headers,
                    CStringPtrArray* contents, CStringPtrArray* wholes);
  void GetAttachFileD(CStringArray* types, CStringArray* names, CStringArray* contentIds, CStringPtrArray* headers,
                      CStringPtrArray* contents, CStringPtrArray* wholes);
  void GetAttachFileE(CStringArray* types, CStringArray* names, CStringArray* contentIds, CStringPtrArray* headers,
                      CStringPtrArray* contents, CStringPtrArray* wholes) const;
  void GetDisplayTextD(CString* body, CString* type) { DisplayText(true, body, type); }
  void GetDisplayTextE(CString* body, CString* type) { DisplayText(false, body, type); }
  int GetPartCount(const CString& type) const;
  BOOL GetPartD(const CString& type, CStringArray* names, CStringArray* contentIds, CStringPtrArray* headers,
                CStringPtrArray* bodies) const;
  BOOL GetPartE(const CString& type, CStringArray* names, CStringArray* contentIds, CStringPtrArray* headers,
                CStringPtrArray* bodies) const;
  int GetAttachPartList(CPtrArray& parts);
  BOOL GetAttachPartD(const CString& type, CStringArray* names, CStringArray* contentIds, CStringPtrArray* headers,
                      CStringPtrArray* bodies) {
    return AttachPartsOfType(type, true, names, contentIds, headers, bodies);
  }
  BOOL GetAttachPartE(const CString& type, CStringArray* names, CStringArray* contentIds, CStringPtrArray* headers,
                      CStringPtrArray* bodies) {
    return AttachPartsOfType(type, false, names, contentIds, headers, bodies);
  }
  int GetAttachCountOfTree();
  int GetAttachCount();
  int GetAttachCountNoVCard();
  int GetAttachTypeCount(const CString& type);
  BOOL FindVCard() const;
  BOOL FindVCalendar() const;
  CString GetTargetNameD() const { return GetTargetName(GetContentTypeD()); }
  CString GetTargetNameE() const { return GetTargetName(GetContentTypeE()); }
  static CString GetTargetName(const CString& contentType);
  CString GetFileNameD() const { return GetFileName(GetContentDispositionD()); }
  CString GetFileNameE() const { return GetFileName(GetContentDispositionE()); }
  static CString GetFileName(const CString& disposition);
  static BOOL GetPartInfoD(const CMimeHeader& decoded, CString* name, CString* type, CString* contentId);
  // The same from a raw field list: each output in its raw form and decoded.
  static BOOL GetPartInfoE(const CMimeHeader& raw, CString* rawName, CString* name, CString* rawType, CString* type,
                           CString* rawContentId, CString* contentId);
  CString GetBufferE() const { return strMailText; }
  CString GetBufferD();
  CString GetHeaderE() const { return strRawHeader; }
  CString GetHeaderD() const { return strDecodedHeader; }
  CString GetBodyE();
  CString GetBodyD();
  CString GetContentType() const { return strContentType; }

  // ---- dates (time values in the library's GMT convention; -1 for none)
  int GetSendTimeD() const { return DateValue(GetSendDateD()); }
  int GetSendTimeE() const { return DateValue(GetSendDateE()); }
  CTime GetSendTimeD_Part2() const { return CTime(GetSendTimeD()); }
  CTime GetSendTimeE_Part2() const { return CTime(GetSendTimeE()); }
  // The Date field of a message text (the last one at a line start of its header block, with
  // its continuation lines) as a time; -1 when there is none or it cannot be read.
  static CTime GetSendTimeFromText(const CString& text);
  static int GetCurrentTime(int& gmt);
  static BOOL ConvertDateToTime(LPCSTR text, int& gmt);
  static BOOL ConvertTimeToDate(int gmt, LPSTR buffer);
  static int GMTToLocalTime(int gmt);
  static int LocalTimeToGMT(int local);
  static int TimeZoneOffset(CString* zone);
  static int GetTimeZoneSeconds(LPCSTR zone);
  static BOOL TimeToFields(const int& gmt, CString& date, CString& time, CString& zone);
  static BOOL ParseTime(LPCSTR date, LPCSTR time, LPCSTR zone, int& gmt);
  static LPSTR FormatLocalDateTime(int gmt, LPSTR buffer, int size);

  // ---- security markers; no protection provider exists here
  int IsSMimeEnveloped() const { return HasCode({1, 3}); }
  int IsSMimeSigned() const { return HasCode({2, 3, 4}); }
  int IsSMimeBoth() const { return IsSMimeEnveloped() && IsSMimeSigned(); }
  int IsSMimeNone() const { return !HasCode({1, 2, 3, 4}); }
  int IsSMimeValidEnvelope() const { return IsSMimeEnveloped() ? iEnvelopeValid : 1; }
  int IsSMimeValidSign() const { return IsSMimeSigned() ? iSignValid : 1; }
  static int GetPKCSType(const CString& contentType);
  static int ConvPKCSKind(int kind);
  static int ConvSecurityKind(int code) { return code >= 1 && code <= 4 ? code : 0; }
  // The user's choice of how to send, as codes; 0 alone after cancel or with no choice.
  static BOOL SelectSendType(CPtrList& list);
  int IsSMime() const { return 0; }
  CMailText* ParseSecureMail(int mode, int* result, CString* message) const;
  BOOL ParseSecureMailTo(int mode, CMailText& target, int* result, CString* message) const;
  int BuildSecureMailText() const { return 0; }
  int VerifySMime() const { return 0; }
  int IsMailSecure() const { return 0; }
  static CString GetSecurityErrorText(int code);

  // Members, in the order the class has always had them.
  int iHeaderMode = 1;
  int iTextState = 0;
  CPtrList listSecurity;
  int iSecurityMode = 0;
  CString strSecurityArg1, strSecurityArg2, strSecurityArg3;
  int iEnvelopeValid = 1;
  int iSignValid = 1;
  CString strMailText;
  CString strDecodedText;
  CString strContentType;
  CMimeHeader hdrRawRoot;
  CString strRawHeader;
  CMimeHeader hdrDecodedRoot;
  CString strDecodedHeader;
  CString strDecodedBody;
  CString strRawBody;
  CTreeList treeParts;
  CObList listRoot;
  CObList listMain;
  CObList listAttach;

 protected:
  static BOOL FindIn(const CMimeHeader& header, const CString& name, CString& out);
  static BOOL FindArrayIn(const CMimeHeader& header, const CString& name, CStringArray& out);
  static void NameValues(const CMimeHeader& header, CStringArray& names, CStringArray& values);
  static int Addresses(const CMimeHeader& header, const CString& name, CStringArray& out);
  static CString JoinedAddresses(const CMimeHeader& header, const CString& name);
  static int Count(const CMimeHeader& header, const CString& name) {
    CStringArray a;
    return Addresses(header, name, a);
  }
  static CString ReplyTarget(const CString& inReplyTo, const CString& references);
  static int DateValue(const CString& date);
  static std::string FieldFromText(const CString& name, const CString& text, bool whole);
  BOOL HasCode(std::initializer_list<int> codes) const;
  BOOL FindBody(const CString& body, int& position, int& found, const CString& pattern, int caseFlag,
                int direction) const;
  BOOL Parsed() const { return iTextState == 2 || iTextState == 3; }
  void FinishParse();
  // Drops the texts, headers and part tree of the last parse or build.
  void ClearParsed();
  CBlockMail* NewBlock(LPCSTR type, LPCSTR name, LPCSTR fileName, LPCSTR contentId, const CString& content) const;
  void FillGroup(CMainMail& group, LPCSTR type, LPCSTR name, LPCSTR fileName, LPCSTR contentId,
                 const CString& content, const CStringArray* types, const CStringArray* names,
                 const CStringArray* fileNames, const CStringArray* contentIds, const CStringPtrArray* contents) const;
  // The parts one tree item yields as records (a BinHex or uuencoded text gives one per item).
  void FinishBlock(const CNodePart& node, CBlockMail& part) const;
  void ItemRecords(const CNodePart& node, CObList& out, int firstIndex) const;
  void NodesOfType(const CString& type, CPtrArray& nodes) const;
  void DisplayText(bool decoded, CString* body, CString* type);
  BOOL AttachPartsOfType(const CString& type, bool decoded, CStringArray* names, CStringArray* contentIds,
                         CStringPtrArray* headers, CStringPtrArray* bodies);
  void AddPartOutputs(const CNodePart& node, bool decoded, CStringArray* names, CStringArray* contentIds,
                      CStringPtrArray* headers, CStringPtrArray* bodies) const;
  BOOL PartsOfType(const CString& type, bool decoded, CStringArray* names, CStringArray* contentIds,
                   CStringPtrArray* headers, CStringPtrArray* bodies) const;
  CString DecodeBodyOf(const CMimeHeader& decoded, const CString& raw) const;
};
