// The facts of a set that a run and the page judge it by: each file's
// images, the order their names give, the disks it lacks, and how a run went.
#include <algorithm>
#include <string_view>

#include "diskimage/admission.h"
#include "extract/disk_order.h"
#include "extract/front_end.h"
#include "platform/cp932.h"

namespace extract {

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

Refusal OrderRefusal(d88::D88File& reader) {
  const std::vector<std::vector<HeldImage>> held = HeldImages(reader);
  std::vector<std::vector<int32_t>> numbers;
  for (const std::vector<HeldImage>& file : held) {
    numbers.emplace_back();
    for (const HeldImage& image : file) {
      numbers.back().push_back(DiskNumberIn(platform::ShownName(image.name)));
    }
  }
  std::vector<int32_t> order = OrderOfNumbers(numbers);
  if (order.empty()) return {};
  return {.why = Refusal::Why::kOrderContradicts, .held = held, .order = std::move(order)};
}

NumberedDisks MissingDisks(const Program& program, d88::D88File& reader,
                           const std::vector<std::string>& names) {
  const std::vector<std::vector<HeldImage>> held = HeldImages(reader);
  std::vector<int32_t> numbers;
  for (size_t file = 0; file < held.size(); ++file) {
    for (const HeldImage& image : held[file]) {
      int32_t number = DiskNumberIn(platform::ShownName(image.name));
      if (number == 0 && held[file].size() == 1 && file < names.size()) {
        // The file's own name, without its folder and extension.
        std::string_view name = names[file];
        name.remove_prefix(std::min(name.size(), name.find_last_of("/\\") + 1));
        name = name.substr(0, name.rfind('.'));
        number = DiskNumberIn(name);
      }
      numbers.push_back(number);
    }
  }
  if (static_cast<int32_t>(numbers.size()) >= SetSize(program)) return {};
  std::vector<int32_t> missing = MissingNumbers(numbers, SetSize(program));
  if (missing.empty()) return {};
  return {std::move(numbers), std::move(missing)};
}

RunLevel LevelOf(const RunReport& report) {
  if (report.refusal || report.files.empty()) return RunLevel::kBad;
  RunLevel level = RunLevel::kClean;
  for (const FileReport& file : report.files) {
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

}  // namespace extract
