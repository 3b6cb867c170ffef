/*
 * Recognises the one source kind and two target kinds by comparing a host's values with fixed
 * rows, and builds the lists that announce them. Both sides use the same rows, so what is
 * announced is also what TargetOf accepts. A new target needs a row, a test in TargetOf and a
 * place in the target list.
 */
#include "kinds.h"

#include <cstring>
#include <string_view>

#include "values.h"

namespace docconv {

namespace {

// The kind is compared with a value masked to bits 4 to 7, so a row with other bits set would
// match nothing.
struct KindRow {
  uint16_t kind, cls;
  std::u16string_view name;
  uint16_t major, minor;
};

constexpr KindRow kWord97{CONV_KIND_FILE, CONV_CLASS_DOCUMENT, u"MS Word", 8, 0};
constexpr KindRow kScrivlet{CONV_KIND_FILE, CONV_CLASS_DOCUMENT, u"PL Scrivlet", 8, 0};
constexpr KindRow kText{CONV_KIND_TEXT, CONV_CLASS_TEXT, u"Text", 0, 0};

// A name that is not terminated within its 32 units names nothing.
bool NameIs(const ConvFileKind& k, std::u16string_view name) {
  size_t n = 0;
  while (n < std::size(k.name) && k.name[n]) ++n;
  // The length test comes first: a name filling the whole array has no terminator and is refused
  // before its text is compared.
  return n < std::size(k.name) && std::u16string_view(k.name, n) == name;
}

bool Family(const ConvFileKind& k, uint16_t family) { return (k.kind & 0xF0) == family; }

bool IsExactly(const ConvFileKind& k, const KindRow& row) {
  return Family(k, row.kind) && k.cls == row.cls && NameIs(k, row.name) && k.major == row.major &&
         k.minor == row.minor;
}

int32_t NewKind(const KindRow& row, void** slot) {
  void* v = nullptr;
  if (int32_t r = VesselCreateValue(1, VESSEL_VFK, 0, &v); r < 0) return r;
  auto* k = static_cast<ConvFileKind*>(v);
  k->kind = row.kind;
  k->cls = row.cls;
  // Copies the name's units without a terminator, so the new value has to come zeroed for NameIs
  // to accept it.
  std::memcpy(k->name, row.name.data(), row.name.size() * sizeof(char16_t));
  k->major = row.major;
  k->minor = row.minor;
  *slot = k;
  return 0;
}

}  // namespace

Target TargetOf(const ConvFileKind* source, const ConvFileKind* target) {
  if (!source || !target || !IsExactly(*source, kWord97)) return Target::kNone;
  if (Family(*target, CONV_KIND_TEXT) && NameIs(*target, kText.name)) return Target::kText;
  if (IsExactly(*target, kScrivlet)) return Target::kWordProcessor;
  return Target::kNone;
}

int32_t NewSupportedLists(VesselList** sources, VesselList** targets) {
  *sources = *targets = nullptr;
  void *from = nullptr, *to = nullptr;
  int32_t r = VesselCreateValue(1, VESSEL_LST, 1, &from);
  // Each kind goes straight into its list's slot, which leaves just the two lists to free when a
  // later step fails.
  if (r >= 0) r = NewKind(kWord97, &VesselListItems(static_cast<VesselList*>(from))[0]);
  // The size 2 must match the number of targets stored below.
  if (r >= 0) r = VesselCreateValue(1, VESSEL_LST, 2, &to);
  if (r >= 0) r = NewKind(kScrivlet, &VesselListItems(static_cast<VesselList*>(to))[0]);
  if (r >= 0) r = NewKind(kText, &VesselListItems(static_cast<VesselList*>(to))[1]);
  if (r < 0) {
    VesselFreeValue(from);
    VesselFreeValue(to);
    return r;
  }
  *sources = static_cast<VesselList*>(from);
  *targets = static_cast<VesselList*>(to);
  return 0;
}

}  // namespace docconv
