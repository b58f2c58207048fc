/*
 * Turns a raw image's layout into text and back, and splits a list of paths into disks, unread
 * formats and the rest. A folder's files are put in name order first and split afterwards, so each
 * list inherits that order. Results are appended to the caller's lists, which are not cleared
 * first.
 */
#include "cli/files.h"

#include <algorithm>

#include "diskimage/file_set.h"
#include "platform/console.h"
#include "platform/folder.h"

namespace shell {

bool ParseLayout(std::string_view text, d88::RawLayout& layout) {
  int32_t values[4] = {};
  size_t at = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= text.size() || (text[at] != 'x' && text[at] != 'X')) return false;
      ++at;
    }
    const size_t start = at;
    // Five digits at most keep a value below 100,000, so it cannot overflow. A sixth digit stays
    // unread and fails the check for 'x' or for the end of the text.
    while (at < text.size() && at - start < 5 && text[at] >= '0' && text[at] <= '9') {
      values[i] = values[i] * 10 + (text[at++] - '0');
    }
    // An empty number is refused: "40xx16x256" stops here at its second value.
    if (at == start) return false;
  }
  const int32_t size = values[3];
  // A power of two shares no bit with the number below it: 256 & 255 is 0, while 384 & 383 is 256
  // and is refused. `layout` is written only after every check has passed.
  if (at != text.size() || values[0] < 1 || values[0] > 96 || values[1] < 1 || values[1] > 2 ||
      values[2] < 1 || values[2] > 255 || size < 128 || size > 8192 || (size & (size - 1)) != 0) {
    return false;
  }
  layout = {values[0], values[1], values[2], size, "given"};
  return true;
}

std::string LayoutText(const d88::RawLayout& layout) {
  return std::to_string(layout.cylinders) + "x" + std::to_string(layout.heads) + "x" +
         std::to_string(layout.sectors) + "x" + std::to_string(layout.sectorSize);
}

bool DiskFilesIn(const platform::NativeChar* folder, std::vector<platform::NativeString>& disks,
                 std::vector<platform::NativeString>& unread,
                 std::vector<platform::NativeString>& others) {
  std::vector<platform::NativeString> files;
  if (!platform::FilesIn(folder, files)) return false;
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return platform::ComesBefore(platform::PathUtf8(a.c_str()), platform::PathUtf8(b.c_str()));
  });
  ByKind(std::move(files), disks, unread, others);
  return true;
}

void ByKind(std::vector<platform::NativeString> files, std::vector<platform::NativeString>& disks,
            std::vector<platform::NativeString>& unread,
            std::vector<platform::NativeString>& others) {
  for (platform::NativeString& file : files) {
    // The kind is asked for before the path is moved out of `file`.
    switch (d88::KindOfFile(file.c_str())) {
      case d88::FileKind::kDisk:
        disks.push_back(std::move(file));
        break;
      case d88::FileKind::kUnreadFormat:
        unread.push_back(std::move(file));
        break;
      case d88::FileKind::kOther:
        others.push_back(std::move(file));
        break;
    }
  }
}

}  // namespace shell
