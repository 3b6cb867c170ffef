// The frames the channel sends over its sockets (little-endian, 16-byte header):
// "PDDE", kind, format, payload length, then the payload. Requests carry a name (connect: the
// topic; request: the item); replies carry a status in the format field and the answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pel::dde {

enum class FrameKind : uint32_t { Connect = 1, Request = 2, Reply = 3 };

inline constexpr size_t kFrameHeader = 16;

struct Frame {
  FrameKind kind = FrameKind::Reply;
  uint32_t format = 0;  // a request's clipboard format; a reply's status (0 answered, 1 refused)
  std::string payload;
};

enum class ParseResult { Complete, NeedMore, Bad };

// Reads one frame from the front of the bytes; *used gets its length when complete. Bad for a
// wrong magic or kind, a name above its bound (topic kDdeMaxName, item kDdeMaxItem) or an
// answer above kDdeMaxData, or an empty name.
ParseResult ParseFrame(const void* data, size_t size, Frame* out, size_t* used);
std::string WriteFrame(FrameKind kind, uint32_t format, const std::string& payload);

}  // namespace pel::dde
