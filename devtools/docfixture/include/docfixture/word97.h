// Word97 documents built from their parts for what a real writer never produces: 8-bit
// pieces, grpprls in the piece table, chosen CHPX and PAPX cuts, crafted counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "docfixture/docfixture.h"

namespace docfixture {

struct Word97Piece {
  std::u16string text;
  bool eightBit = false;  // each unit's low byte is stored
};

struct Word97 {
  uint16_t nFib = 0x00C1, nProduct = 0x0047, lid = 0x0409;
  std::vector<Word97Piece> pieces;  // the whole CP range, stories in their order
  uint32_t ccp[7] = {};             // text, footnotes, headers, macros, annotations, endnotes, boxes;
                                    // ccp[0] 0 means all of the pieces
  std::vector<std::string> grpprls;  // Prc entries before the piece table
  // FCs (offsets into the text, in bytes, from the start of the first piece) where a CHPX or
  // a PAPX run starts; one FKP each.
  std::vector<uint32_t> chpxCuts, papxCuts;
  std::vector<uint32_t> footnoteRefs, endnoteRefs;    // reference CPs
  std::vector<uint32_t> footnoteText, endnoteText;    // the text PLCs' CPs (n + 2 each)
  std::vector<uint32_t> textBoxCps;                   // n + 1 CPs of the text-box PLC
  std::string dop;      // the document properties when not empty
  std::string data;     // the "Data" stream when not empty
  std::string summary;  // the "\x05SummaryInformation" stream when not empty
};

// The first piece's text starts at this FC.
constexpr uint32_t kWord97TextFc = 0x400;

// The "WordDocument" and "1Table" streams.
void BuildWord97(const Word97& doc, std::string* wordDocument, std::string* table);
bool WriteWord97(const std::string& path, const Word97& doc);
// A property-set stream with the given sections (format id, section bytes).
std::string PropertySet(const std::vector<std::pair<std::string, std::string>>& sections);
// A summary section with a title and an author (code page 1252 strings).
std::string SummarySection(const std::string& title, const std::string& author);
std::string SummaryFormatId();

}  // namespace docfixture
