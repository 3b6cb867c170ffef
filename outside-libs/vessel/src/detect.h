// Format detection and the conversion of text to Shift-JIS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vessel/kinds.h"

namespace vessel {

// Text encodings; the numbers are the minor version of a text format record.
enum class Encoding : uint16_t {
  kAscii = 0,
  kBinary = 1,
  kShiftJis = 2,
  kEucJp = 3,
  kJis = 4,
  kUtf16Le = 5,
  kUtf16Be = 6,
  kUtf8 = 7,
};

enum class FormatKind { kText, kCsv, kHtml, kCompound, kBinary };

struct Detection {
  FormatKind kind = FormatKind::kBinary;
  Encoding encoding = Encoding::kBinary;
  // A compound file of one of the maker's document kinds: its record (kind 0 when none).
  ConvFileKind document{};
};

// How much of a file detection looks at.
constexpr size_t kDetectBytes = size_t(1) << 20;

// `bytes` is the start of the content (all of it when `complete`); `name` the file name, whose
// extension decides between text, CSV and HTML where the content does not.
Detection DetectContent(std::string_view bytes, bool complete, std::string_view name);
Encoding DetectEncoding(std::string_view bytes, bool complete);

// Names a compound file's document kind and version from its root storage's class id: the
// maker's documents carry {7E1D00nn-MMmm-11D1-9A3C-00C04FA5E0D7}, nn the kind (1 "PL Gridlore",
// 2 "DI Vozuzud", 3 "DU RededevAdorez", 4 "RU RavavivEvurudev", 5 "ZU ZarevivUreruvadez",
// 6 "PL Scrivlet", 7 "PL Ledgerwick"), MM.mm the version. Other files stay "Compound Document".
void NameCompound(const std::string& path, Detection* detection);

// The content as Shift-JIS. Line ends stay as they are, a byte-order mark is dropped, and
// characters without a Shift-JIS form become "?".
std::string ToShiftJis(std::string_view raw, Encoding encoding);

// The format record of a detection, and the sub-engine library a format names (null: none).
ConvFileKind FormatRecord(const Detection& detection);
const char* EngineOf(const ConvFileKind& format);
bool IsPlainText(const ConvFileKind& format);

}  // namespace vessel
