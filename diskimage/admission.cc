/*
 * Opens a set of files through the reader, then judges them in passes over the whole set, stopping
 * at the first file that fails one. Both forms of Admit size the verdict list before anything is
 * recorded in it and finish in Judge, which needs a reader already open. ImagesHeld stands apart:
 * it works from the reader's index alone and uses no verdicts.
 */
#include "diskimage/admission.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/file_set.h"

namespace d88 {
namespace {

// Overwrites `admission.refused`, so Judge returns right after each call to keep the first
// refusal. `file` must be an index into `admission.files`.
void Refuse(Admission& admission, int32_t file, Refused why, int32_t other = -1) {
  FileVerdict& verdict = admission.files[static_cast<size_t>(file)];
  verdict.refused = why;
  verdict.other = other;
  admission.refused = file;
}

// What each file of the open set is, and the first that stops it.
void Judge(D88File& reader, Admission& admission, const platform::NativeChar* const* paths) {
  const auto count = static_cast<int32_t>(admission.files.size());
  for (int32_t image = 0; image < reader.ImageCount(); ++image) {
    FileVerdict& verdict = admission.files[static_cast<size_t>(reader.FileOfImage(image))];
    // Images come in index order, so the one met while the count is still 0 is the file's lowest:
    // with files of 2 and 3 images, the second gets firstImage 2 and images 3.
    if (verdict.images++ == 0) verdict.firstImage = image;
  }
  for (int32_t file = 0; file < count; ++file) {
    FileVerdict& verdict = admission.files[static_cast<size_t>(file)];
    if (verdict.firstImage >= 0) verdict.identity = Identify(reader, verdict.firstImage);
  }
  // A file of another format that cannot be read as one would be read as
  // the D88 file it is not.
  for (int32_t file = 0; file < count; ++file) {
    const FormatRead* read = reader.ReadOf(file);
    if (read != nullptr && read->format != Format::kNone && read->model == nullptr) {
      Refuse(admission, file, Refused::kUnreadable);
      return;
    }
  }
  for (int32_t file = 0; file < count; ++file) {
    const FileVerdict& verdict = admission.files[static_cast<size_t>(file)];
    if (verdict.firstImage < 0) {
      // Past the images that the index holds, a file is not looked at.
      if (reader.ImageCount() == D88File::kMaxImages) continue;
      Refuse(admission, file, Refused::kNoImage);
      return;
    }
    if (!verdict.identity.IsD88()) {
      Refuse(admission, file, Refused::kNotDisk);
      return;
    }
  }
  // A disk given twice would count twice in the set.
  for (int32_t file = 1; file < count; ++file) {
    // Each pair is compared once and the later file is refused: for A, B, A, `refused` is 2 and
    // `other` is 0.
    for (int32_t earlier = 0; earlier < file; ++earlier) {
      if (paths != nullptr && std::basic_string_view<platform::NativeChar>(paths[earlier]) ==
                                  std::basic_string_view<platform::NativeChar>(paths[file])) {
        Refuse(admission, file, Refused::kGivenTwice, earlier);
        return;
      }
      if (reader.ReadOf(file) != nullptr && reader.Files().SameDisk(earlier, file)) {
        Refuse(admission, file, Refused::kSameDisk, earlier);
        return;
      }
    }
  }
}

}  // namespace

int32_t ImagesHeld(D88File& reader) {
  const int32_t count = reader.ImageCount();
  if (count == 0 || reader.FileCount() != 1) return count;
  int32_t held = 1;
  for (int32_t i = 1; i < count; ++i) {
    if (reader.ImageOffset(i) == reader.ImageOffset(i - 1)) break;
    // Set to i + 1, not incremented, so that entries skipped earlier are counted: D88, other, D88,
    // other gives 3.
    if (Identify(reader, i).IsD88()) held = i + 1;
  }
  return held;
}

Admission Admit(D88File& reader, const platform::NativeChar* const* paths, int32_t count) {
  Admission admission;
  admission.files.resize(static_cast<size_t>(std::max(count, 0)));
  std::vector<platform::PathRef> refs;
  refs.reserve(admission.files.size());
  for (size_t i = 0; i < admission.files.size(); ++i) refs.emplace_back(paths[i]);
  if (!reader.Open(refs.data(), count)) {
    // Saved at once, since the calls below may change errno, and put back before returning for a
    // caller that reads it.
    const int error = errno;
    const int32_t failed = std::max(reader.FailedFile(), 0);
    if (static_cast<size_t>(failed) < admission.files.size()) {
      admission.files[static_cast<size_t>(failed)].error = error;
      Refuse(admission, failed, Refused::kCannotOpen);
    }
    errno = error;
    return admission;
  }
  Judge(reader, admission, paths);
  return admission;
}

Admission Admit(D88File& reader) {
  Admission admission;
  admission.files.resize(static_cast<size_t>(std::max(reader.FileCount(), 0)));
  // Null paths switch off the name comparison in Judge; SameDisk is still asked.
  Judge(reader, admission, nullptr);
  return admission;
}

}  // namespace d88
