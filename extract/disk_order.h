// The order of a set's disk files: what a disk's own name and a file's name
// say of its place in the set, whether those numbers contradict the order
// taken, the order they give instead, and an order that a person types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace extract {

// The place in its set that a name gives its disk, counted from 1: "DISK
// 2", "Disk B", "disk-3", "ディスク２", "ﾃﾞｨｽｸ2", "ディスク三", "その2",
// "第2", "2/4", "2 of 4", "Vol.2", "Part 2", "#2", "(2)". 0 where the name
// gives none. `name` is UTF-8, read folded (platform::FoldedName): widths
// and case do not count.
int32_t DiskNumberIn(std::string_view name);

// The places that the names of a series give their disks: each name's own
// (DiskNumberIn), else, where the names differ in one place only and that
// place holds a number in each ("game1", "game2") or a letter in each
// ("a", "b"; A is 1), that. 0 for a name that gives none.
std::vector<int32_t> SeriesNumbers(const std::vector<std::string>& names);

// What the numbers of a set's disks say of the order the files are taken
// in. `numbers` holds one numbering (the disks' own names, or the files'
// names), for each file in the order taken the numbers of its disks (0
// for none). A numbering says nothing where two disks share a number. Its
// numbers are places in the set where they are places of the disks there
// (each from 1 to the number of disks) and the disks without one leave no
// doubt: none, or one that goes into the one place the others leave, that
// place not the last (where it could as well be the first, the others
// numbered from after it: "SYSTEM", "SCENARIO 1", "SCENARIO 2"). Else they
// say only which disk comes before which.
struct OrderEvidence {
  enum class Verdict : uint8_t {
    kAgrees,       // no number contradicts the order taken
    kContradicts,  // a number does: `order` is the order the numbers give
    kConflicting,  // the numberings contradict one another: no order fits them all
  };
  Verdict verdict = Verdict::kAgrees;
  // kContradicts: the files (indices into the order taken) in the order of
  // the numbers, a file whose place no number fixes where the order taken
  // leaves it among the others.
  std::vector<int32_t> order;
  // kContradicts: every file's place in `order` is fixed by the numbers, or
  // by the one place they leave.
  bool certain = false;
};
OrderEvidence WeighOrder(const std::vector<std::vector<std::vector<int32_t>>>& numberings);

// The disks of a set of `setSize` that the numbers of the disks given leave
// out, in increasing order: `numbers` holds the number that each disk
// given has by its names (0 for none). Empty where the numbers tell
// nothing: a disk given has none, two share one, or one is past the set.
std::vector<int32_t> MissingNumbers(const std::vector<int32_t>& numbers, int32_t setSize);

// The order of `count` files typed on a line: each number from 1 to
// `count` once, separated by spaces, commas or 、 (full-width digits and
// spaces too). Returns the files in that order, as indices from 0; empty
// where the line is no such order.
std::vector<int32_t> OrderTyped(std::string_view line, int32_t count);

// "2 1 3 4": an order of `count` files to show as an example, the first two
// swapped.
std::string ExampleOrder(int32_t count);

}  // namespace extract
