// Japanese code detection and conversion to Shift-JIS, encoded words in header values, the
// quoted-printable line decoder and the line-broken Base64 of newsrender.
#pragma once

#include <string>
#include <string_view>

namespace nwr {

// Input codes of the converter.
enum Code { kDetect = 0, kCopy = 1, kSjis = 2, kEuc = 3, kJis = 4, kUtf16 = 5 };

// What the detector decided: kDetect when nothing was special (line ends normalised only).
Code DetectCode(std::string_view text);
// The input code that a KanjiConvMode value selects, with the text's iso-2022-jp flag.
Code CodeForMode(int mode, bool charsetJis);
// Converts to Shift-JIS with CR LF line ends (kDetect detects first).
std::string ToSjis(std::string_view text, Code code);
inline std::string ToSjisMode(std::string_view text, int mode, bool charsetJis) {
  return ToSjis(text, CodeForMode(mode, charsetJis));
}

// Decodes the encoded words of a header value and converts them; without any word converted
// the whole value is converted with the mode.
std::string DecodeHeaderValue(std::string_view value, int mode);

// One quoted-printable line (the text up to its zero byte): the bytes, with an LF after them
// unless the line ends in a soft break or nothing was written.
std::string DecodeQpLine(std::string_view line);

// Shift-JIS to ISO-2022-JP, and a header value in encoded-word form when it holds Japanese.
std::string SjisToJis(std::string_view text);
std::string EncodeWordJis(std::string_view value);

// Base64 without line breaks, and in lines of 72 characters each ended by CR LF.
std::string Base64(std::string_view data);
std::string Base64Lines(std::string_view data);

// KanjiConvMode from the registry (-1 when missing).
int ReadKanjiConvMode();

}  // namespace nwr
