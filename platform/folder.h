// Folders and wildcards given where files are expected: a folder dropped on
// a program, or `disk*.d88` at a Windows prompt, whose shell leaves the
// pattern to the program.
#pragma once

#include <string_view>
#include <vector>

#include "platform/main.h"

namespace platform {

// True when `path` names a folder.
bool IsFolder(const NativeChar* path);

// The files directly in folder `folder` (regular files: no folder, pipe or
// device), each as the folder's path, a separator and its name, in no
// particular order. False, with errno telling why, when the folder cannot
// be read.
bool FilesIn(const NativeChar* folder, std::vector<NativeString>& files);

// On Windows, the files that a pattern with '*' or '?' in its last part
// matches, each as the pattern's folder part and its name, in no particular
// order; empty where none does, where the argument has no wildcard, and
// elsewhere, where the shell expands patterns before the program sees them.
std::vector<NativeString> Matches(const NativeChar* pattern);

// The order in which disk files dropped together on a program are joined
// (Windows gives a drop in no useful order), the files of a folder or a
// pattern, and the page's first order: by file name, runs of digits by
// their value ("disk2" before "disk10"), letters without case, full and
// half widths as one (FoldedName: "ディスク２" before "ディスク3"), then
// by the whole path. Names are UTF-8 (or any bytes).
bool ComesBefore(std::string_view a, std::string_view b);

}  // namespace platform
