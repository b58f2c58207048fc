// The order of a set's disk files, where it is not the order given: what a
// disk's own name says of its place in the set, and an order that a person
// types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace extract {

// The place in its set that a disk's name gives it, counted from 1: "DISK
// 2", "Disk B", "disk-3", "ディスク２", "その2", "2/4". 0 where the name
// gives none. `name` is UTF-8; full-width letters and digits count as
// their ASCII forms, and case does not count.
int32_t DiskNumberIn(std::string_view name);

// Where the numbers of a set's disks say another order than the one they
// are in: `numbers` holds, for each file in the order taken, the numbers
// of its disks' names (0 for a name with none). Returns the files (indices
// into `numbers`) in the order of their numbers, files with none after
// the others in the order taken; empty where the numbers agree with the
// order taken, that is where no file's disk comes before a disk of an
// earlier file.
std::vector<int32_t> OrderOfNumbers(const std::vector<std::vector<int32_t>>& numbers);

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
