// What only the programs' shell needs of layouts and folders: the text of
// a raw image's layout as --layout takes it, and the files of a folder
// sorted by what they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diskimage/identify.h"
#include "platform/main.h"

namespace shell {

// "40x2x16x256" (cylinders, heads, sectors a track, bytes a sector): the
// layout, named "given"; false where the text is no such layout (a sector
// size of 128 to 8,192 bytes, a power of two; 1 to 255 sectors, 1 or 2
// heads, 1 to 96 cylinders).
bool ParseLayout(std::string_view text, d88::RawLayout& layout);
// The same text of a layout, as ParseLayout reads it.
std::string LayoutText(const d88::RawLayout& layout);

// `files` sorted by d88::KindOfFile, each list in the order given.
void ByKind(std::vector<platform::NativeString> files, std::vector<platform::NativeString>& disks,
            std::vector<platform::NativeString>& unread,
            std::vector<platform::NativeString>& others);

// The files in `folder` sorted by d88::KindOfFile, each list in the order of
// the names (platform::ComesBefore). False, with errno telling why, when the
// folder cannot be read.
bool DiskFilesIn(const platform::NativeChar* folder, std::vector<platform::NativeString>& disks,
                 std::vector<platform::NativeString>& unread,
                 std::vector<platform::NativeString>& others);

}  // namespace shell
