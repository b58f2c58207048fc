// A file given that is not read (d88::FileVerdict), worded once for every
// program and the page. Each program adds only its own extras around it:
// its name before, "; nothing written" after (tod88), a hint on quoting.
#pragma once

#include <string>

#include "diskimage/admission.h"
#include "diskimage/merge.h"
#include "platform/console.h"
#include "platform/main.h"

namespace messages {

// "cannot open disk1.d88: No such file or directory", "b.d88 and a.d88
// hold the same disk: 60 of 64 sectors sampled are equal": appended to
// `text`. `file` is the refused file's name as shown, or null for the
// files joined as one; `other` the earlier file's name, for kGivenTwice
// and kSameDisk.
platform::Text& PutRefused(platform::Text& text, const d88::FileVerdict& verdict,
                           const platform::Text* file, const platform::Text* other);

// The same for the file that stops `admission`, the files named by
// `paths` in the order admitted.
platform::Text& PutRefused(platform::Text& text, const d88::Admission& admission,
                           const platform::NativeChar* const* paths);

// Why dumps of one disk were not merged (d88::Merge::refused), the dumps
// named by `paths` (a file each, in the order admitted in `reader`):
// "a.d88 and b.d88 are not dumps of one disk: 0 of 65 sectors sampled are
// equal"; `text` as it was where they were merged.
platform::Text& PutMergeRefused(platform::Text& text, const d88::Merge& merge,
                                const d88::D88File& reader,
                                const platform::NativeChar* const* paths);

// What a merge of `dumps` dumps came to, in a line: "2 dumps merged: 798
// sectors clean in every dump, 2 recovered, 0 still bad, 0 in conflict, 0
// in one dump only".
std::string MergeSummaryWords(const d88::Merge& merge, size_t dumps);

// The same as the page says it after the file's name, which it shows
// apart: "cannot be read", "is the same disk as disk1.d88" (`other`, UTF-8).
std::string RefusedAfterName(const d88::FileVerdict& verdict, const std::string& other);

}  // namespace messages
