// The facts of a set that a run and the page judge it by: each file's
// images, the order their names give, the disks it lacks, and how a run went.
#include "extract/set.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "diskimage/admission.h"
#include "extract/disk_order.h"
#include "extract/front_end.h"
#include "platform/cp932.h"

namespace extract {

// The outer index is the file's number, so a file with no counted image keeps an empty list
// instead of shifting the files after it. Images keep their number within the whole set: with two
// images in file 0 and one in file 1, file 1 holds image 2.
std::vector<std::vector<HeldImage>> HeldImages(d88::D88File& reader) {
  std::vector<std::vector<HeldImage>> held(static_cast<size_t>(reader.FileCount()));
  const int32_t images = d88::ImagesHeld(reader);
  for (int32_t i = 0; i < images; ++i) {
    const int32_t file = reader.FileOfImage(i);
    if (file >= 0 && file < reader.FileCount()) {
      held[static_cast<size_t>(file)].push_back({i, reader.ImageName(i)});
    }
  }
  return held;
}

namespace {

// A file's name without its folder and extension.
std::string_view Stem(std::string_view name) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so nothing is cut; a
  // name without a dot likewise stays whole, since substr takes npos as the rest. "disks/SET2.d88"
  // becomes "SET2".
  name.remove_prefix(std::min(name.size(), name.find_last_of("/\\") + 1));
  return name.substr(0, name.rfind('.'));
}

}  // namespace

OrderEvidence WeighSetOrder(const std::vector<std::vector<HeldImage>>& held,
                            const std::vector<std::string>& names) {
  // By the disks' own names, a series of them (images of all the files).
  std::vector<std::string> diskNames;
  diskNames.reserve(held.size());
  for (const std::vector<HeldImage>& file : held) {
    for (const HeldImage& image : file) diskNames.push_back(platform::ShownName(image.name));
  }
  // The disk names of all files are judged as one series, since a file of one disk shows no series
  // by itself. The split below counts on one number per name, in the order given.
  const std::vector<int32_t> diskSeries = SeriesNumbers(diskNames);
  // By the names of the files, each file of one disk numbered by its own.
  std::vector<std::string> stems;
  stems.reserve(held.size());
  for (size_t file = 0; file < held.size(); ++file) {
    stems.emplace_back(file < names.size() ? Stem(names[file]) : "");
  }
  const std::vector<int32_t> fileSeries = SeriesNumbers(stems);
  std::vector<std::vector<std::vector<int32_t>>> numberings(2);
  std::vector<std::vector<int32_t>>& byDisks = numberings[0];
  std::vector<std::vector<int32_t>>& byFiles = numberings[1];
  byDisks.reserve(held.size());
  byFiles.reserve(held.size());
  size_t next = 0;
  for (size_t file = 0; file < held.size(); ++file) {
    const auto disks = static_cast<std::ptrdiff_t>(held[file].size());
    // `next` is where this file's disks start in the flat series. Files of 1, 2 and 1 disks take
    // the ranges 0-1, 1-3 and 3-4, the end left out.
    byDisks.emplace_back(diskSeries.begin() + static_cast<std::ptrdiff_t>(next),
                         diskSeries.begin() + static_cast<std::ptrdiff_t>(next) + disks);
    next += held[file].size();
    // A file's name can number one disk at most, so the disks of a file that holds several keep 0
    // here.
    byFiles.emplace_back(held[file].size(), 0);
    if (held[file].size() == 1) byFiles.back()[0] = fileSeries[file];
  }
  return WeighOrder(numberings);
}

Refusal OrderRefusal(d88::D88File& reader, const std::vector<std::string>& names) {
  std::vector<std::vector<HeldImage>> held = HeldImages(reader);
  const OrderEvidence evidence = WeighSetOrder(held, names);
  switch (evidence.verdict) {
    case OrderEvidence::Verdict::kAgrees:
      return {};
    case OrderEvidence::Verdict::kContradicts:
      return {.why = Refusal::Why::kOrderContradicts,
              .held = std::move(held),
              .order = evidence.order,
              .certain = evidence.certain};
    case OrderEvidence::Verdict::kConflicting:
      break;
  }
  return {.why = Refusal::Why::kOrderConflicting, .held = std::move(held)};
}

Refusal AdmissionRefusal(const d88::Admission& admission) {
  if (admission.Admitted()) return {};
  return {
      .why = Refusal::Why::kFileRefused, .file = admission.refused, .verdict = admission.Refusal()};
}

NumberedDisks MissingDisks(const Program& program, d88::D88File& reader,
                           const std::vector<std::string>& names) {
  const std::vector<std::vector<HeldImage>> held = HeldImages(reader);
  std::vector<int32_t> numbers;
  for (size_t file = 0; file < held.size(); ++file) {
    for (const HeldImage& image : held[file]) {
      int32_t number = DiskNumberIn(platform::ShownName(image.name));
      // The disk's own name goes first; the file's name stands in only where that gives no number
      // and the file holds this disk alone.
      if (number == 0 && held[file].size() == 1 && file < names.size()) {
        // The file's own name, without its folder and extension.
        std::string_view name = names[file];
        name.remove_prefix(std::min(name.size(), name.find_last_of("/\\") + 1));
        name = name.substr(0, name.rfind('.'));
        number = DiskNumberIn(name);
      }
      // A disk without a number is kept as 0, so that the size of `numbers` is the count of disks
      // for the test below.
      numbers.push_back(number);
    }
  }
  if (static_cast<int32_t>(numbers.size()) >= SetSize(program)) return {};
  std::vector<int32_t> missing = MissingNumbers(numbers, SetSize(program));
  // Both lists stay empty then; the wording code looks at `missing` alone to tell whether there is
  // something to say.
  if (missing.empty()) return {};
  return {std::move(numbers), std::move(missing)};
}

RunLevel LevelOf(const RunReport& report) {
  if (report.refusal || report.files.empty()) return RunLevel::kBad;
  RunLevel level = RunLevel::kClean;
  for (const FileReport& file : report.files) {
    // One bad file settles the run, so it returns at once; a dump error only raises the level,
    // because a later file may still be bad.
    if (!file.written || file.notRead > 0 || file.unvouched) return RunLevel::kBad;
    if (!file.dumpErrors.empty()) level = RunLevel::kFlagged;
  }
  return level;
}

const char* LevelName(RunLevel level) {
  switch (level) {
    case RunLevel::kClean:
      return "clean";
    case RunLevel::kFlagged:
      return "flagged";
    case RunLevel::kBad:
      break;
  }
  return "bad";
}

Refusal SetCountRefusal(const Program& program, d88::D88File& reader,
                        const std::vector<std::string>& names) {
  // For a set of 2, two files with one image each pass, while files of one and two images are
  // refused with a count of 3. A single file passes whatever it holds.
  if (reader.FileCount() < 2 || reader.ImageCount() == SetSize(program)) return {};
  return {.why = Refusal::Why::kSetCount,
          .count = reader.ImageCount(),
          .held = HeldImages(reader),
          .disks = MissingDisks(program, reader, names)};
}

}  // namespace extract
