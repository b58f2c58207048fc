// Whether a file is a D88 file at all, judged from its first image's header
// and first records, and, when it is not, what it is. d88info refuses such a
// file, and the cutters refuse it in the same words when they read nothing
// from it.
#pragma once

#include <cstdint>
#include <string>

#include "diskimage/d88_file.h"

namespace info {

// The words between a file's name and the reason: "NAME does not look like
// a D88 file: REASON".
inline constexpr char kNotD88[] = " does not look like a D88 file: ";
// What follows the name of a file shorter than one image header.
inline constexpr char kNoImage[] = " is not a D88 file: no complete disk image";

// Empty when the header of image `index` of the open `reader` is one that a
// D88 writer made; else why not, in the listing's words: what the bytes are
// ("it is a PNG image", "it is text"), or which field makes no sense ("its
// track table points outside the image for 97 of 164 tracks").
//
// A D88 writer puts every track after the header and inside the image, in
// track order; it writes one of five media bytes, a disk name of text, and
// sector headers whose size codes, densities and marks are few. A damaged
// dump (cut short, a bad track, a wrong media byte) fails one of these at
// most; bytes of any other kind fail the track table, or all of the rest.
// The selection of the reader may change.
std::string NotD88Reason(d88::D88File& reader, int32_t index);

}  // namespace info
