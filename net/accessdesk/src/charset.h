// The code a server or a page declares for its text: the charset parameter of Content-Type, a
// page's META tag or XML declaration, and the converter of a declared code that only the system
// knows (ISO-8859-1, Big5, ...) into Shift-JIS.
#pragma once

#include <cstdint>
#include <string>

#include "accessdesk/accessdesk.h"

namespace accessdesk::charset {

// The code a charset name stands for: one of the Japanese codes or kKanjiUtf8; kKanjiDeclared
// with a converter made in *converter (freed with FreeConverter) for another code the system
// converts; kKanjiUndecided for US-ASCII and for names nothing knows (the bytes decide).
int CodeOfName(const std::string& name, void** converter);

// The charset a page names in its first bytes: the encoding of an XML declaration at its start,
// or a META tag's charset (HTML 4's http-equiv Content-Type content, or its charset attribute);
// empty when it names none there. Comments are passed over.
std::string NamedInPage(const char* data, int length);

// As ConvertKanjiCodeEx for the converter's code: CR LF line ends, a blank for every character
// Shift-JIS lacks and for every byte the code does not hold; a character cut off at the end of
// the source waits for the next call.
void Convert(void* converter, const unsigned char* source, uint32_t length, uint32_t* used, unsigned char* dest,
             uint32_t size, uint32_t* written);

void FreeConverter(void** converter);

// Whether the bytes are UTF-8 throughout (ASCII included; a character cut off at the end counts):
// a page that names UTF-8 but is not, a copy in a Japanese code that kept its META, is read by
// what its bytes are.
bool WellFormedUtf8(const unsigned char* bytes, int length);

}  // namespace accessdesk::charset
