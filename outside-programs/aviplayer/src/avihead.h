// The frame size of an AVI file from its main header ("RIFF" size "AVI ", then "LIST" size
// "hdrl" holding "avih" of at least 40 bytes: the width at 32, the height at 36). The bytes come
// from any file a page names: every chunk length is checked against what was read.
#pragma once

#include <cstddef>
#include <cstdint>

bool AviFrameSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
