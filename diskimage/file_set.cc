#include "diskimage/file_set.h"

#include <cerrno>

#include "diskimage/identify.h"

namespace d88 {

bool FileSet::Open(const platform::PathRef* paths, int32_t count, int32_t& failed) {
  Close();
  failed = -1;
  if (count < 1 || count > kMaxFiles) {
    errno = EINVAL;
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    FileSource& file = files_[i];
    if (!file.Open(paths[i])) {
      const int error = errno;
      Close();
      failed = i;
      errno = error;
      return false;
    }
    // Most files are D88 files, told apart from the others by their first
    // bytes and size alone; the rest are looked at in full.
    if (MightBeFormat(file.First(), file.Size())) {
      reads_[i] = ReadFormat(file, Identify(file, 0, file.Size()));
    }
    if (reads_[i].model != nullptr) {
      Add(*reads_[i].model);
    } else {
      Add(file);
    }
  }
  return true;
}

void FileSet::Close() {
  Clear();
  for (FileSource& file : files_) file.Close();
  for (FormatRead& read : reads_) read = {};
}

}  // namespace d88
