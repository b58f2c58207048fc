/*
 * Picks the catalog message for a refused file, or for a merge that was not made, and fills its
 * places from the verdict. The overload that takes an admission only looks up the names and hands
 * over to the one that takes a verdict, where the choice is made; merges have a switch of their
 * own. RefusedAfterName sorts the same verdicts into fewer, shorter wordings that leave the file's
 * name out.
 */
#include "messages/refused_words.h"

#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/numbers.h"
#include "platform/console.h"

namespace messages {

using d88::Refused;
using platform::Text;

Text& PutRefused(Text& text, const d88::FileVerdict& verdict, const Text* file, const Text* other) {
  const Text none;
  // Both arms are const Text objects, so this refers to the caller's name or to the empty none
  // without a copy.
  const Text& name = file != nullptr ? *file : none;
  const Text& earlier = other != nullptr ? *other : none;
  switch (verdict.refused) {
    case Refused::kNone:
      return text;
    case Refused::kCannotOpen:
      return Put(text, Id::kCannotOpen, {name, ErrorWords(verdict.error)});
    case Refused::kUnreadable:
      return Put(text, Id::kUnreadable,
                 {name, UnreadableWords(verdict.identity.what, verdict.damage)});
    case Refused::kReadError:
      return Put(text, Id::kReadError,
                 {name, Thousands(verdict.failure.offset), ErrorWords(verdict.failure.error)});
    case Refused::kNoImage:
      // Without a name to show, this case and kNotDisk switch to a wording for joined files
      // instead of leaving a gap in the sentence.
      if (file == nullptr) return Put(text, Id::kNoImageJoined);
      return Put(text, Id::kNoImageInIt, {name});
    case Refused::kNotDisk:
      if (file == nullptr) return Put(text, Id::kNotD88Joined, {IdentityWords(verdict.identity)});
      return Put(text, Id::kNotD88, {name, IdentityWords(verdict.identity)});
    case Refused::kGivenTwice:
      return Put(text, Id::kGivenTwice, {name});
    case Refused::kSameDisk:
      // The counts are told only where sectors were sampled, so the message never says 0 of 0.
      if (verdict.likeness.sampled > 0) {
        return Put(text, Id::kSameDiskSampled,
                   {earlier, name, std::to_string(verdict.likeness.equal),
                    std::to_string(verdict.likeness.sampled)});
      }
      return Put(text, Id::kSameDisk, {earlier, name});
  }
  return text;
}

Text& PutRefused(Text& text, const d88::Admission& admission,
                 const platform::NativeChar* const* paths) {
  const d88::FileVerdict& verdict = admission.Refusal();
  const Text file = Text() << platform::Path{paths[admission.refused]};
  // A negative index means that no earlier file is involved; its name then stays empty and paths
  // is not read.
  const Text other = verdict.other >= 0 ? Text() << platform::Path{paths[verdict.other]} : Text();
  return PutRefused(text, verdict, &file, &other);
}

Text& PutMergeRefused(Text& text, const d88::Merge& merge, const d88::D88File& reader,
                      const platform::NativeChar* const* paths) {
  const auto dump = [&](int32_t image) {
    // A negative file index is raised to 0, so an image that maps to no file is shown under the
    // first path.
    return platform::Path{paths[std::max(reader.FileOfImage(image), 0)]};
  };
  switch (merge.refused) {
    case d88::Merge::Refused::kNone:
      break;
    case d88::Merge::Refused::kImages:
      // Here merge.a indexes paths directly, while kNotOneDisk takes a and b as images and needs
      // dump to find their files.
      return Put(text, Id::kMergeImages,
                 {platform::Path{paths[merge.a]}, std::to_string(merge.images)});
    case d88::Merge::Refused::kNotOneDisk:
      return Put(text, Id::kMergeNotOneDisk,
                 {dump(merge.a), dump(merge.b), std::to_string(merge.likeness.equal),
                  std::to_string(merge.likeness.sampled)});
    case d88::Merge::Refused::kTooLarge:
      return Put(text, Id::kMergeTooLarge);
  }
  return text;
}

std::string MergeSummaryWords(const d88::Merge& merge, size_t dumps) {
  using Kind = d88::MergedSector::Kind;
  // The values fill the message's places by position, so their order must stay in step with the
  // catalog: dumps first, then clean, recovered, bad, conflict and only.
  return Words(
      Id::kMergeSummary,
      {std::to_string(dumps), std::to_string(merge.Count(Kind::kClean)),
       std::to_string(merge.Count(Kind::kRecovered)), std::to_string(merge.Count(Kind::kBad)),
       std::to_string(merge.Count(Kind::kConflict)), std::to_string(merge.Count(Kind::kOnly))});
}

std::string RefusedAfterName(const d88::FileVerdict& verdict, const std::string& other) {
  switch (verdict.refused) {
    case Refused::kNone:
      return {};
    // Both share one wording here: unlike in PutRefused, the system's error and the offset of a
    // failed read are dropped.
    case Refused::kCannotOpen:
    case Refused::kReadError:
      return Words(Id::kRefuseUnreadable);
    case Refused::kNoImage:
      return Words(Id::kRefuseNoImage);
    case Refused::kUnreadable:
      return UnreadableWords(verdict.identity.what, verdict.damage);
    case Refused::kNotDisk:
      return Words(Id::kLsNotD88, {IdentityWords(verdict.identity)});
    // A file given twice reads as the same disk here, and the sampled counts are not shown.
    case Refused::kGivenTwice:
    case Refused::kSameDisk:
      return Words(Id::kRefuseSameDisk, {platform::ShownUtf8(other)});
  }
  return {};
}

}  // namespace messages
