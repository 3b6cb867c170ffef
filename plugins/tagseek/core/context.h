// The open state of one document.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tagseek.h"

namespace tagseek {

// A growable array of fixed-size elements: the first capacity is the step, and growth goes to a
// threshold that doubles, then to whole steps.
class GrowArray {
 public:
  bool Create(size_t elementSize, long step, long count);
  bool Insert(size_t position, const void* elements, size_t n);
  void* At(size_t i) { return i < count_ ? data_.data() + i * size_ : nullptr; }
  size_t count() const { return count_; }
  const char* bytes() const { return data_.data(); }

 private:
  std::vector<char> data_;
  size_t size_ = 1, count_ = 0, capacity_ = 0, step_ = 1, threshold_ = 0;
};

struct BalanceRecord {
  int32_t balanced;
  int32_t open;
  int32_t close;
  char name[68];
};
static_assert(sizeof(BalanceRecord) == 80);

// An element being collected with its content.
struct Frame {
  std::string name;
  int depth = 1;
  bool xmp = false;
  std::string bytes;
};

constexpr uint32_t kPhaseBody = 0, kPhaseTags = 1, kPhaseDone = 0xFFFF;
constexpr size_t kWindow = 4096;

struct Context {
  VesselHandle stream = VESSEL_NONE;
  uint32_t mode = 0;
  size_t hint = 0;      // N
  size_t capacity = 0;  // S, characters of the body buffer
  std::u16string body, tags;
  TextBlock* buffers[2] = {};

  // Text pass.
  uint8_t window[kWindow] = {};
  size_t windowLength = 0, windowPos = 0;
  bool atEnd = false;
  ByteScanner bytes;
  std::u16string pending;  // characters read again in the next block
  size_t pendingPos = 0;
  std::u16string raw;      // the current block before conversion
  enum class Markup { kText, kTag, kComment, kSkip, kDropTag } markup = Markup::kText;
  size_t tagStart = 0;
  int dashes = 0;
  std::u16string skipUntil, skipName;
  bool skipInName = false;
  int xmp = 0;
  uint32_t phase = kPhaseBody;
  uint32_t blocks = 0;
  bool started = false;

  // Tag pre-scan and collection.
  bool prescanned = false, collectFailed = false;
  GrowArray balance, plainList, contentList;
  std::unordered_map<std::string, size_t> balanceIndex;  // name -> record of `balance`
  struct Collector {
    bool jis = false;
    std::string esc;
    enum class State { kOut, kTag, kComment } state = State::kOut;
    std::string tag;
    bool quote = false;
    int dashes = 0;
    std::vector<Frame> frames;
    size_t frameBytes = 0;
  } collect;

  // Emission.
  size_t emitList = 0, emitOffset = 0;
};

// Opens a context over a stream; 0 or a negative result with the status set.
int32_t OpenContext(VesselHandle stream, uint32_t mode, Context** out, VareStatus* status);
void CloseContext(Context* c);
// The next block, as the NextBlock command answers.
int32_t NextBlock(Context* c, VareStatus* status, uint32_t* position);

int32_t SearchOnce(VareParams* p, VareStatus* status);
bool IsHtml(const ConvFileKind* k);

}  // namespace tagseek
