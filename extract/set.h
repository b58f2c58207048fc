// The facts of a set that a run and the page judge it by: each file's
// images, what the numbers in their names say of their order, the disks it
// lacks (set.cc).
#pragma once

#include <string>
#include <vector>

#include "diskimage/admission.h"
#include "diskimage/d88_file.h"
#include "extract/disk_order.h"
#include "extract/plan.h"
#include "extract/report.h"

namespace extract {

// What the names of the open `reader`'s disks, or of the files that hold
// them alone (`names`, as given), tell of the disks of `program`'s set that
// it lacks.
NumberedDisks MissingDisks(const Program& program, d88::D88File& reader,
                           const std::vector<std::string>& names);

// Each file's images in the open `reader`, in the order read.
std::vector<std::vector<HeldImage>> HeldImages(d88::D88File& reader);

// What the numbers of a set's disks (`held`, each file's images, as
// HeldImages gives them) say of the order its files are in: those of the
// disks' own names and those of the files' names (`names`, as given), each
// read as a series (SeriesNumbers).
OrderEvidence WeighSetOrder(const std::vector<std::vector<HeldImage>>& held,
                            const std::vector<std::string>& names);
// The same as the refusal of a run of files in that order: kOrderContradicts
// (`order` the files in the numbers' order) or kOrderConflicting; none where
// the numbers agree with it.
Refusal OrderRefusal(d88::D88File& reader, const std::vector<std::string>& names);

// The refusal of the file that `admission` does not admit (kFileRefused,
// with its verdict); none where it admits them all.
Refusal AdmissionRefusal(const d88::Admission& admission);

// Where the several files of the set open in `reader` (`names`, as given)
// hold not the disks of `program`'s set, all of them and no more: a disk
// missing, or one more, would move the disks after it to the places of
// others. kSetCount, with each file's images and the disks their names say
// are missing; none where they do, or for one file.
Refusal SetCountRefusal(const Program& program, d88::D88File& reader,
                        const std::vector<std::string>& names);

}  // namespace extract
