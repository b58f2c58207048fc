// The small words the listing's findings and lines share: counts of
// cylinders, heads, tracks and bytes, and a track's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "info/survey.h"

namespace info {

std::string Cylinders(size_t count);  // "40 cylinders"
std::string Heads(size_t count);      // "2 heads"
std::string Tracks(size_t count);     // "3 tracks"
std::string Bytes(int64_t count);     // "1,024 bytes"
// "FM", "MFM", "FM and MFM", in the listing's language.
std::string RecordingText(const Layout& layout);
// "8 × 1,024-byte sectors a track, MFM"
std::string LayoutText(const Layout& layout);

}  // namespace info
