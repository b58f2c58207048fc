// The text listing of d88info: a file's line, an image's summary line, the
// lines of its tracks and records, within 80 columns. Nothing here prints;
// each function returns its text.
#pragma once

#include <cstdint>
#include <string>

#include "info/survey.h"

namespace info {

// "whole", "cut short in track 79", "cut short in track 45, 34 tracks past
// the end", "3 tracks past the end", "its disk size runs past the end of the
// file", "its disk size is smaller than its header", "its track table
// points outside the image for 2 of 6 tracks", "no D88 header".
std::string ConditionText(const Condition& condition);

// The listing's words for a write-protect byte ("not write-protected",
// "write-protect byte 0x68").
std::string Protection(int32_t writeProtect);

// "160 of 164 tracks present": how many tracks of the table the image holds.
std::string TracksText(const ImageListing& image);
// What the tracks are, from their IDs: "80 tracks (40 cylinders × 2 heads)",
// or for an image with no sector "Blank: no track was ever formatted".
std::string ShapeText(const ImageListing& image);
// "3 empty records (all 16 header bytes zero)"
std::string EmptyRunText(size_t count);
// The text listing of one image, each line ending in a line feed, within
// 80 columns; `fileSize` (-1 when unknown) lets it say what runs past the
// end of the file.
std::string TextListing(const ImageListing& image, int64_t fileSize);

// The listing's first line, after the file's name and ": ": "D88 file, 4
// disk images, all whole", "D88 file, 1 disk image, cut short in track 79".
std::string FileLine(const Survey& survey);
// An image in one line, indented: "  image 0 "SYSTEM": 2DD, 80 × 2 × 16 ×
// 256 MFM, whole", wrapped within 80 columns.
std::string SummaryLine(const ImageListing& image);
// What follows the last image, in one line (wrapped), indented, or nothing:
// "  8,192 bytes of zeros after the last image".
std::string TailLine(const Survey& survey);

}  // namespace info
