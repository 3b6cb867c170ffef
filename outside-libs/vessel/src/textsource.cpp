// vessel's own reader: plain text as body-text entries, in blocks cut at line ends.
#include "internal.h"
#include "pdfroute.h"
#include "vessel/subengine.h"

using namespace vessel;

namespace {

constexpr size_t kBlockUnits = 4096;

struct TextContext {
  std::u16string text;
  size_t cursor = 0;
  uint32_t blocks = 0;
  std::vector<std::pair<std::u16string, std::u16string>> properties;  // go with the first block
  TextBlockWriter block;
  TextBlock* buffers[1] = {nullptr};
};

LiveContexts<TextContext>& Live() {
  static auto* live = new LiveContexts<TextContext>;
  return *live;
}

int32_t Fail(VareStatus* status, int32_t cls, int32_t code) { return VareRefuse(status, code, -1, cls); }

std::u16string Wide(const std::string& sjis) {
  if (sjis.empty()) return std::u16string();
  // No byte gives more than one unit: one pass into room for as many units as bytes (the
  // measuring pass only if that is refused).
  std::u16string wide(sjis.size(), u'\0');
  int n = MultiByteToWideChar(932, 0, sjis.data(), int(sjis.size()), wide.data(), int(wide.size()));
  if (n <= 0) {
    n = MultiByteToWideChar(932, 0, sjis.data(), int(sjis.size()), nullptr, 0);
    wide.assign(size_t(std::max(n, 0)), u'\0');
    if (n > 0) MultiByteToWideChar(932, 0, sjis.data(), int(sjis.size()), wide.data(), n);
  }
  wide.resize(size_t(std::max(n, 0)));
  // A NUL would end a value inside the block.
  for (char16_t& c : wide)
    if (c == 0) c = u' ';
  return wide;
}

// Where the next block ends: after the last line end of a full window, never between a CR
// and its LF or inside a surrogate pair.
size_t BlockEnd(const std::u16string& text, size_t from) {
  size_t end = std::min(text.size(), from + kBlockUnits);
  if (end == text.size()) return end;
  size_t lf = text.rfind(u'\n', end - 1);
  if (lf != std::u16string::npos && lf >= from + kBlockUnits / 2) return lf + 1;
  if (text[end - 1] == u'\r' && text[end] == u'\n') return end + 1;
  if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) return end - 1;
  return end;
}

int32_t Open(VareParams* p, VareStatus* status) {
  if (p->open.streamCount == 0 || !p->open.stream) return Fail(status, VARE_CLASS_ENGINE, VARE_E_STATE);
  std::shared_ptr<StreamObject> stream = Handles::Get().Find<StreamObject>(*p->open.stream);
  if (!stream) return Fail(status, VARE_CLASS_ENGINE, VARE_E_STATE);
  auto* context = new (std::nothrow) TextContext;
  if (!context) return Fail(status, VARE_CLASS_ENGINE, VARE_E_MEMORY);
  if (stream->isText && stream->converted) {
    // Text a converter made (a PDF): Shift-JIS already, with its document information.
    context->text = Wide(*stream->converted);
    if (auto info = stream->properties.find(VESSEL_KEY_DOCUMENT_INFO); info != stream->properties.end())
      context->properties = DocumentInfoEntries(info->second);
  } else if (stream->isText) {
    std::optional<std::string> raw = stream->RawContent();
    if (!raw) {
      delete context;
      return Fail(status, VARE_CLASS_VESSEL, stream->RawSize() > kMaxInMemory ? VESSEL_E_TOOLARGE : STG_E_READFAULT);
    }
    context->text = Wide(ToShiftJis(*raw, stream->encoding));
  }
  Live().Add(context);
  p->open.context = context;
  p->open.position = 0;
  return 0;
}

int32_t Next(VareParams* p, VareStatus* status) {
  TextContext* c = Live().Find(p->next.context);
  if (!c) return Fail(status, VARE_CLASS_ENGINE, VARE_E_STATE);
  p->next.bufferCount = 0;
  p->next.buffers = nullptr;
  if (c->cursor >= c->text.size() && c->properties.empty()) return VARE_NO_MORE_BLOCKS;
  size_t end = BlockEnd(c->text, c->cursor);
  c->block = TextBlockWriter();
  for (const auto& [name, value] : c->properties) c->block.AddEntry(name, {value});
  c->properties.clear();
  if (end > c->cursor)
    c->block.AddEntry(kVareBodyText, {std::u16string_view(c->text).substr(c->cursor, end - c->cursor)});
  c->cursor = end;
  c->buffers[0] = c->block.data();
  p->next.bufferCount = 1;
  p->next.buffers = c->buffers;
  p->next.position = c->blocks++;
  return VARE_BLOCK_READY;
}

int32_t Close(VareParams* p, VareStatus* status) {
  TextContext* c = Live().Take(p->close.context);
  if (!c) return Fail(status, VARE_CLASS_ENGINE, VARE_E_STATE);
  delete c;
  p->close.context = nullptr;
  return 0;
}

}  // namespace

int32_t VesselTextSource(int32_t command, VareParams* params, VareStatus* status) {
  static const SubEngineCommands kCommands = {.open = Open, .next = Next, .close = Close};
  return RunCommand(kCommands, command, params, status);
}
