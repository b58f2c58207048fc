// A cutter's plan: the fixed list of steps that selects images, sets the
// sector range and cuts each output file out of a run of sectors, and the
// one walk over it that the run, the page's list of reads, the help's sizes
// and the words of what a program reads all take.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "diskimage/d88_file.h"
#include "diskimage/formats/formats.h"
#include "messages/catalog.h"
#include "platform/main.h"

namespace extract {

// Every cut reads sectors of size code 3, 1,024 bytes each.
inline constexpr int32_t kSizeCode = 3;
// The work buffer holds the largest read of any plan (DRIVER.BIN's run).
inline constexpr int32_t kWorkBufferSize = 14336;

// An output file's name: `pattern` as it stands, or, when `number` is above
// 0, `pattern` with `number` formatted into its one "%d".
struct CutName {
  const char* pattern;
  int32_t number = 0;
};

// One output file: a run of sectors read into the work buffer from its first
// byte, of which a slice is written to the file.
struct CutEntry {
  CutName name;
  int32_t track;  // of the run's first sector; C = track >> 1, H = track & 1
  int32_t startSector;
  int32_t readLength;
  int32_t sliceOffset;
  int32_t sliceLength;
};

struct PlanStep {
  enum class Kind : uint8_t { kSelectImage, kSetSectorRange, kCut };
  Kind kind;
  int32_t image;        // kSelectImage: counted from 0
  int32_t firstSector;  // kSetSectorRange
  int32_t lastSector;
  CutEntry cut;  // kCut
};

constexpr PlanStep SelectImage(int32_t image) {
  return {PlanStep::Kind::kSelectImage, image, 0, 0, {}};
}
constexpr PlanStep SetSectorRange(int32_t first, int32_t last) {
  return {PlanStep::Kind::kSetSectorRange, 0, first, last, {}};
}
constexpr PlanStep Cut(CutEntry entry) { return {PlanStep::Kind::kCut, 0, 0, 0, entry}; }

// True when every cut of `plan` reads into the work buffer and writes a slice
// of what it read, its run has few enough sectors for a RunTrace to keep
// them all, and an image is selected and the sector range set before the
// first cut: a plan then reads the same bytes however often it is walked.
// Plans assert it at compile time.
constexpr bool IsWellFormed(std::span<const PlanStep> plan) {
  constexpr int32_t kMaxTraced = d88::RunTrace::kMaxSectors * d88::SectorSizeOf(kSizeCode);
  bool selected = false;
  bool ranged = false;
  for (const PlanStep& step : plan) {
    selected = selected || step.kind == PlanStep::Kind::kSelectImage;
    ranged = ranged || step.kind == PlanStep::Kind::kSetSectorRange;
    if (step.kind != PlanStep::Kind::kCut) continue;
    const CutEntry& cut = step.cut;
    if (!selected || !ranged || cut.readLength < 0 || cut.readLength > kWorkBufferSize ||
        cut.readLength > kMaxTraced || cut.sliceOffset < 0 || cut.sliceLength < 0 ||
        int64_t{cut.sliceOffset} + cut.sliceLength > int64_t{cut.readLength}) {
      return false;
    }
  }
  return true;
}

struct Program {
  const char* name;   // begins the program's own messages
  const char* usage;  // the usage line, as bytes
  // What to give the program, for the line after the usage line: "the D88
  // file of the scenario disk".
  messages::Id give;
  // For --help: what the program cuts, from which disks of a set.
  messages::Id about;
  // The same in a line, for the page: "DRIVER.BIN from the second disk of a
  // set, MDAT1 to MDAT10 from the fourth".
  messages::Id brief;
  std::span<const PlanStep> plan;
};

// A record that a cut of the plan reads, as the file holds it, and how many
// of its bytes the cut writes to its file.
struct PlannedRead {
  char file[32];  // the output file's name
  d88::SectorRead sector;
  int32_t written;
};

// How many bytes of [from, from + length) lie in the cut's slice.
int32_t InSlice(const CutEntry& cut, int32_t from, int32_t length);

// One cut as the walk over a plan meets it: the output file's name, the
// image the plan has selected for it (-1 where the set lacks `wanted`, the
// image the plan selects) and what its run of sectors read.
struct WalkedCut {
  const CutEntry* cut = nullptr;
  char name[sizeof PlannedRead::file] = {};
  int32_t image = -1;
  int32_t wanted = -1;
  d88::RunTrace trace;
};

// Walks `program`'s plan over the open `reader` in order: selects its
// images, sets its sector ranges, and reads each cut's run into `buffer`
// (kWorkBufferSize bytes) from its first byte, then calls `visit` with what
// it read. An index entry from `held` on is a file's tail, not a disk: its
// image is missing there as where the directory ends, and selecting none
// leaves nothing to read. Returns the images selected that the set lacks.
std::vector<int32_t> WalkPlan(const Program& program, d88::D88File& reader, int32_t held,
                              uint8_t* buffer, const std::function<void(const WalkedCut&)>& visit);

// Walks the plan over the open `reader` as a run does, writing nothing,
// and lists every record that its cuts read, in the order they read them.
std::vector<PlannedRead> PlanReads(const Program& program, d88::D88File& reader);

// The first file of the set open in `reader` that is a raw image whose
// size fits several layouts, nothing in it telling which, and the layout
// under which the plan finds the most of what it reads (the first where
// none holds more, `tie`). To weigh them, the whole set is opened again
// from `paths` once in each layout, then in the one chosen, which it is
// left open in. `file` is -1, with nothing changed or opened, where no file
// is such an image.
struct PlanLayout {
  int32_t file = -1;
  std::vector<const d88::RawLayout*> fitting;
  const d88::RawLayout* chosen = nullptr;
  bool tie = false;
};
PlanLayout ReopenInPlanLayout(const Program& program, d88::D88File& reader,
                              const platform::NativeChar* const* paths, int32_t count);

// What `program` cuts, as its help and the page say it (`about`), the
// sizes of its files taken from its plan.
std::string AboutWords(const Program& program);

// The images a program reads of a set (increasing) and how many disks its
// set has: orvencut reads images 1 and 3 of a set of 4.
std::vector<int32_t> PlanImages(const Program& program);
// The names of the files the plan writes, in the order it cuts them.
std::vector<std::string> OutputNames(const Program& program);
int32_t SetSize(const Program& program);

// What `program` reads of the open `reader`, before it runs, as UTF-8
// words: "orvencut reads image 1 "DRIVER" and image 3 "DATA"", or where
// the set lacks an image, "... and image 3, which the set lacks".
std::string WhatItReads(const Program& program, d88::D88File& reader);

}  // namespace extract
