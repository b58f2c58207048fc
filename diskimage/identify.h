// Whether bytes are a D88 image at all, judged from the image header and the
// first records, and, when they are not, what they are. d88info refuses a
// file that is no D88 file, the cutters refuse it in the same words when
// they read nothing from it, and a set of disk files skips bytes after a
// file's last image that hold no D88 header.
#pragma once

#include <cstdint>
#include <string>

#include "diskimage/byte_source.h"
#include "diskimage/d88_format.h"

namespace d88 {

class D88File;

// The words between a file's name and the reason: "NAME does not look like
// a D88 file: REASON".
inline constexpr char kNotD88[] = " does not look like a D88 file: ";
// What follows the name of a file shorter than one image header.
inline constexpr char kNoImage[] = " is not a D88 file: no complete disk image";

// Empty when the image header at `offset` of `source` is one that a D88
// writer made; else why not, in the listing's words: what the bytes are
// ("it is a PNG image", "it is a text file"), or which field makes no sense
// ("its track table points outside the image for 97 of 164 tracks"). `end`
// is the end of the file that holds the image, -1 where it is not known.
//
// A D88 writer puts every track after the header and inside the image, in
// track order; it writes one of five media bytes, a disk name of text, and
// sector headers whose size codes, densities and marks are few. A damaged
// dump (cut short, a bad track, a wrong media byte) fails one of these at
// most; bytes of any other kind fail the track table, or all of the rest.
// A header of zero bytes alone is no image header: it is padding.
std::string NotD88Reason(ByteSource& source, int64_t offset, int64_t end);

// The same for image `index` of the open `reader`, within the file that
// holds it. Empty when the reader holds no such image.
std::string NotD88Reason(D88File& reader, int32_t index);

}  // namespace d88
