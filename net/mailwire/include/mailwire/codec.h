// Transfer encodings (Base64, quoted-printable, uuencode) and Japanese code detection and
// conversion: plain buffer functions sized by the caller, and the string front CCodec.
#pragma once

#include <string>

#include "mfc/afxwin.h"

int Base64EncodedSize(int n);
int Base64EncodeBuffer(const unsigned char* source, char* destination, int length);
// Reads up to a NUL or LF; bytes written.
int Base64DecodeBuffer(const char* source, unsigned char* destination, int unused);
int QuotedPrintableEncodedSize(int n);
int QuotedPrintableEncodeBuffer(const unsigned char* source, char* destination, int length);
// Reads up to a NUL; writes at most `size` bytes; bytes kept.
int QuotedPrintableDecodeBuffer(const char* source, unsigned char* destination, int size);
int UUEncodedSize(int n);
// One line of 1 to 63 bytes.
int UUEncodeLine(const unsigned char* source, char* destination, int length);
// One NUL-terminated line; writes exactly the line's byte count (0 to 63) and returns it.
int UUDecodeLine(const char* source, unsigned char* destination, int unused);
int DecodedSize(int n);
int NullEntry();

// Japanese codes: 0 seven-bit, 1 undecided, 2 Shift_JIS, 3 EUC-JP, 4 JIS, 5 UTF-16 with a mark.
int DetectKanjiCode(const unsigned char* buffer, int length);
void ConvertToSjis(const unsigned char* source, int sourceLength, int* consumed, unsigned char* destination,
                   int destinationSize, int* written, int code, int* shiftState, int* byteOrder);
void ConvertToSjisLE(const unsigned char* source, int sourceLength, int* consumed, unsigned char* destination,
                     int destinationSize, int* written, int code, int* shiftState);
BOOL SjisToJis(const unsigned char* source, int length, CString& out);

class CCodec : public CWnd {
 public:
  CCodec();
  ~CCodec() override;

  void EncodeBase64(const CString& in, CString& out);
  void DecodeBase64(const CString& in, CString& out);
  void EncodeQuotedPrintable(const CString& in, CString& out);
  void DecodeQuotedPrintable(const CString& in, CString& out);
  void EncodeUU(const CString& in, CString& out);
  void DecodeUU(const CString& in, CString& out);

  int GetKanjiCode(const unsigned char* buffer, int length);
  void ConvertBuffer(const unsigned char* source, int sourceLength, int* consumed, unsigned char* destination,
                     int destinationSize, int* written, int code, int* shiftState);
  void ConvertCode(int code, const CString& in, CString& out);
  void ConvertToShiftJis(const CString& in, CString& out);
  BOOL ToJis(const CString& in, CString& out);
  static BOOL IsBinary(const CString& text);
  // Charsets (lower case) whose bytes the code detector reads as they are: the Japanese codes
  // and ASCII.
  static bool DetectorReads(const std::string& charset);
  // The bytes in CP932 when iconv knows the charset and every byte converts; else unchanged.
  static std::string CharsetToCp932(const std::string& charset, const std::string& bytes);
  // Text of a named charset in CP932: the Japanese codes through the detector, others by iconv.
  static std::string TextToCp932(const std::string& charset, const std::string& bytes);
  BOOL IsText(const CString& text);

  static const AFX_MSGMAP* MessageMap() { return GetThisMessageMap(); }
  DECLARE_MESSAGE_MAP()
};
