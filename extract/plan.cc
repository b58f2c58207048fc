/*
 * Turns a program's fixed plan into disk reads and into the words and lists that describe it.
 * WalkPlan carries out the steps in order on an open reader and hands each cut to a callback;
 * PlanReads is that walk with a callback that collects records, and ReopenInPlanLayout compares
 * disk layouts by what PlanReads finds in each. The remaining functions look at the plan's steps
 * without cutting anything. Walking moves the reader's selected image and sector range, so a
 * caller can't count on either afterwards.
 */
#include "extract/plan.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "diskimage/admission.h"
#include "diskimage/identify.h"
#include "extract/words.h"
#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/numbers.h"

namespace extract {
namespace {

// PlanReads walks the plan's runs into here, leaving the run's work buffer
// alone.
uint8_t scratch[kWorkBufferSize];

// A number of 0 leaves the pattern whole, while {"MDAT%d", 10} becomes "MDAT10". Names longer than
// 31 bytes are cut short, so that the closing NUL fits in the 32.
void FormName(const CutName& name, char (&out)[sizeof PlannedRead::file]) {
  const std::string_view pattern = name.pattern;
  const size_t mark = name.number > 0 ? pattern.find("%d") : std::string_view::npos;
  std::string formed(pattern.substr(0, mark));
  if (mark != std::string_view::npos) {
    formed.append(std::to_string(name.number));
    formed.append(pattern.substr(mark + 2));
  }
  const size_t length = std::min(formed.size(), sizeof out - 1);
  std::copy_n(formed.data(), length, out);
  out[length] = '\0';
}

}  // namespace

// Intersects two half-open ranges. For MDAT1 the slice is [610, 3426), so a record at 0 of 1,024
// bytes gives 414 and one at 3072 gives 354; ranges that don't meet would come out negative and
// are raised to 0.
int32_t InSlice(const CutEntry& cut, int32_t from, int32_t length) {
  const int32_t begin = std::max(from, cut.sliceOffset);
  const int32_t end = std::min(from + length, cut.sliceOffset + cut.sliceLength);
  return std::max(end - begin, 0);
}

std::vector<int32_t> WalkPlan(const Program& program, d88::D88File& reader, int32_t held,
                              uint8_t* buffer, const std::function<void(const WalkedCut&)>& visit) {
  std::vector<int32_t> missing;
  WalkedCut walked;
  for (const PlanStep& step : program.plan) {
    switch (step.kind) {
      case PlanStep::Kind::kSelectImage:
        // Selecting none clears the selection, so that nothing is read.
        walked.wanted = step.image;
        // A missing image doesn't end the walk: its cuts are still visited, with image -1, so each
        // output file is accounted for.
        walked.image = reader.SelectImage(step.image < held ? step.image : -1) ? step.image : -1;
        if (walked.image < 0) missing.push_back(step.image);
        break;
      case PlanStep::Kind::kSetSectorRange:
        reader.SetSectorRange(step.firstSector, step.lastSector);
        break;
      case PlanStep::Kind::kCut: {
        const CutEntry& cut = step.cut;
        walked.cut = &cut;
        FormName(cut.name, walked.name);
        // Track 35, for example, is C 17, H 1.
        reader.ReadSectors(cut.track, cut.track >> 1, cut.track & 1, cut.startSector, kSizeCode,
                           buffer, cut.readLength, walked.trace);
        // The next cut reuses `walked` and reads into `buffer` from its start again, so the
        // visitor must copy whatever it wants to keep.
        visit(walked);
        break;
      }
    }
  }
  return missing;
}

// All calls share `scratch`, so two must not run at once.
std::vector<PlannedRead> PlanReads(const Program& program, d88::D88File& reader) {
  std::vector<PlannedRead> reads;
  WalkPlan(program, reader, d88::ImagesHeld(reader, SetSize(program)), scratch,
           [&reads](const WalkedCut& walked) {
             PlannedRead read = {};
             std::copy(std::begin(walked.name), std::end(walked.name), read.file);
             for (int32_t i = 0; i < walked.trace.Kept(); ++i) {
               read.sector = walked.trace.sectors[i];
               read.written = InSlice(*walked.cut, read.sector.destOffset, read.sector.delivered);
               reads.push_back(read);
             }
           });
  return reads;
}

PlanLayout ReopenInPlanLayout(const Program& program, d88::D88File& reader,
                              const platform::NativeChar* const* paths, int32_t count) {
  PlanLayout layout;
  for (int32_t file = 0; file < reader.FileCount() && layout.file < 0; ++file) {
    const d88::FormatRead* read = reader.ReadOf(file);
    if (read != nullptr && read->fittingCount > 1) {
      layout.file = file;
      layout.fitting.assign(read->fitting, read->fitting + read->fittingCount);
    }
  }
  if (layout.file < 0) return layout;
  std::vector<int64_t> found;
  for (const d88::RawLayout* fitting : layout.fitting) {
    reader.Files().UseLayout(fitting);
    d88::Admit(reader, paths, count);
    found.push_back(0);
    for (const PlannedRead& planned : PlanReads(program, reader)) {
      // Counts all bytes delivered, including those outside a cut's slice.
      found.back() += planned.sector.delivered;
    }
  }
  // max_element returns the first of equal maxima, so totals of 10, 20 and 20 choose the second
  // layout and set `tie`.
  const auto most = std::max_element(found.begin(), found.end());
  layout.chosen = layout.fitting[static_cast<size_t>(most - found.begin())];
  layout.tie = std::count(found.begin(), found.end(), *most) > 1;
  // The loop leaves the set open in the last layout tried, hence one more opening in the chosen
  // one.
  reader.Files().UseLayout(layout.chosen);
  d88::Admit(reader, paths, count);
  return layout;
}

std::string AboutWords(const Program& program) {
  // The length of each kind of file, by its name's pattern, in plan order.
  std::vector<std::string> sizes;
  std::vector<std::string_view> patterns;
  for (const PlanStep& step : program.plan) {
    if (step.kind != PlanStep::Kind::kCut) continue;
    const std::string_view pattern = step.cut.name.pattern;
    // Numbered files share a pattern and count once, with the first one's length: orvencut yields
    // 14,320 and 2,816.
    if (std::find(patterns.begin(), patterns.end(), pattern) != patterns.end()) continue;
    patterns.push_back(pattern);
    sizes.push_back(messages::Thousands(step.cut.sliceLength));
  }
  // The call below takes two sizes; a plan with fewer patterns gets empty strings.
  sizes.resize(std::max<size_t>(sizes.size(), 2));
  return messages::Words(program.about, {sizes[0], sizes[1]});
}

std::vector<std::string> OutputNames(const Program& program) {
  std::vector<std::string> names;
  for (const PlanStep& step : program.plan) {
    if (step.kind != PlanStep::Kind::kCut) continue;
    char name[sizeof PlannedRead::file];
    FormName(step.cut.name, name);
    names.emplace_back(name);
  }
  return names;
}

std::vector<int32_t> PlanImages(const Program& program) {
  std::vector<int32_t> images;
  for (const PlanStep& step : program.plan) {
    if (step.kind == PlanStep::Kind::kSelectImage) images.push_back(step.image);
  }
  // unique drops only neighbouring duplicates, so the sort must come first; SetSize also relies on
  // the largest being last.
  std::sort(images.begin(), images.end());
  images.erase(std::unique(images.begin(), images.end()), images.end());
  return images;
}

int32_t SetSize(const Program& program) {
  const std::vector<int32_t> images = PlanImages(program);
  // The highest index decides, not how many images are read: 1 and 3 make a set of 4.
  return images.empty() ? 1 : images.back() + 1;
}

std::string WhatItReads(const Program& program, d88::D88File& reader) {
  std::vector<std::string> images;
  std::vector<int32_t> lacking;  // said together: "images 1 and 3, which the set lacks"
  const int32_t held = d88::ImagesHeld(reader, SetSize(program));
  for (int32_t image : PlanImages(program)) {
    if (image < held) {
      images.push_back(messages::Words(
          messages::Id::kPlanImage,
          {std::to_string(image), messages::QuotedDiskName(reader.ImageName(image))}));
    } else {
      lacking.push_back(image);
    }
  }
  if (lacking.size() == 1) {
    images.push_back(
        messages::Words(messages::Id::kPlanImageLacking, {std::to_string(lacking[0])}));
  } else if (!lacking.empty()) {
    images.push_back(messages::Words(messages::Id::kPlanImagesLacking, {Listed(lacking)}));
  }
  return messages::Words(messages::Id::kPlanReads, {program.name, messages::Listed(images)});
}

}  // namespace extract
