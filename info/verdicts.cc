/*
 * Turns what the survey found about a D88 file, its images, tracks and records into findings, each
 * a kind plus words from the message catalog. FileVerdicts, ImageVerdicts and TrackVerdicts each
 * build a list in a fixed order, while ImageNote and TrackNote give a single finding as bare text.
 * TrackNote and TrackVerdicts both draw on TrackEnd, and ImageVerdicts reuses ImageNote, so a note
 * and its verdict read alike. Marks judges a record by its header alone; RecordMarks adds what
 * only the track knows, a repeated ID. The functions keep no state of their own, but their words
 * follow the catalog's current language.
 */
#include "info/verdicts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "diskimage/identify.h"
#include "info/listing_words.h"
#include "info/text_listing.h"
#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/numbers.h"

namespace info {
namespace {

using messages::Id;
using messages::Thousands;
using messages::Words;

// The words of a status other than normal that has a name.
std::optional<Id> StatusWords(uint8_t status) {
  // The normal status and an unknown one both end in nullopt; Marks tells them apart by comparing
  // with kStatusNormal.
  switch (status) {
    case d88::kStatusDeletedData:
      return Id::kStatusDeletedData;
    case d88::kStatusIdCrcError:
      return Id::kLsIdCrcError;
    case d88::kStatusDataCrcError:
      return Id::kLsDataCrcError;
    case d88::kStatusNoAddressMark:
      return Id::kStatusNoAddressMark;
    case d88::kStatusNoDataMark:
      return Id::kStatusNoDataMark;
    default:
      return std::nullopt;
  }
}

bool IsTwoSidedMedia(int32_t media) {
  return media == d88::kMedia2D || media == d88::kMedia2DD || media == d88::kMedia2HD;
}

// The format line of an image and, where the media byte says otherwise,
// what it contradicts; nothing for an image with no sector at all.
void FormatVerdicts(const ImageListing& image, std::vector<Verdict>& verdicts) {
  const Shape shape = ShapeOf(image);
  // With no formatted track there is no layout to describe or to hold against the media byte, so
  // neither verdict is given.
  if (shape.formatted == 0) return;
  const size_t headCount = shape.HeadCount();
  std::string text = Words(
      Id::kLsShape, {Cylinders(shape.CylinderCount()), Heads(headCount), LayoutText(shape.layout)});
  // Each call wraps the sentence so far in a longer one, so the order of the calls is the order of
  // the clauses. Fill looks for places only in the catalog's words, so the text passed in is not
  // filled a second time.
  const auto then = [&text](const std::string& more) { text = Words(Id::kLsThen, {text, more}); };
  if (shape.others > 0) {
    // The count is passed twice over: as a number it picks the singular or plural form, and as
    // Tracks() it fills the place in the words.
    then(Words(Id::kLsDiffer, shape.others, {Tracks(static_cast<size_t>(shape.others))}));
  }
  if (shape.unformatted > 0) {
    then(Words(Id::kLsUnformattedCount, {Tracks(static_cast<size_t>(shape.unformatted))}));
  }
  for (int32_t c : shape.strays) {
    const auto naming = static_cast<size_t>(shape.naming[c]);
    then(Words(Id::kLsNameCylinder, static_cast<int64_t>(naming),
               {Tracks(naming), std::to_string(c)}));
  }
  verdicts.push_back({Verdict::Kind::kFormat, text});

  // Contradictions of the media byte: the size of the commonest track, and
  // the sides that sectors lie on.
  const int32_t media = image.mediaType;
  const char* name = MediaName(media);
  const Layout& layout = shape.layout;
  // Multiplied in 64 bits, with a size below zero taken as 0: 16 sectors of 256 bytes give 4096.
  const int64_t trackBytes = int64_t{layout.sectors} * std::max(layout.size, 0);
  std::vector<std::string> contradictions;
  // An unknown media byte promises no capacity, so no track size can contradict it.
  if (media != d88::kMedia2HD && d88::IsKnownMedia(media) &&
      trackBytes > d88::kDoubleDensityTrack) {
    contradictions.push_back(Words(Id::kLsMediaNeeds2HD, {name, Thousands(trackBytes)}));
  }
  // A disk of one track says nothing of its sides.
  if (IsTwoSidedMedia(media) && headCount == 1 && shape.heads[0] && shape.CylinderCount() > 1) {
    contradictions.push_back(Words(Id::kLsMediaTwoSided));
  } else if ((media == d88::kMedia1D || media == d88::kMedia1DD) && headCount > 1) {
    contradictions.push_back(Words(Id::kLsMediaOneSided, {Heads(headCount)}));
  }
  // The size and side checks are independent, so one image can get two kMedia verdicts, both after
  // its kFormat verdict.
  for (const std::string& contradiction : contradictions)
    verdicts.push_back({Verdict::Kind::kMedia, contradiction});
}

// What runs past the end of the file on a track, with its kind and words;
// none when nothing does.
std::optional<Verdict> TrackEnd(const TrackListing& track) {
  const std::string listed = std::to_string(track.records.size());
  switch (EndingOf(track)) {
    case TrackEnding::kWhole:
      break;
    case TrackEnding::kUnreadable:
      return Verdict{Verdict::Kind::kUnreadable, Words(Id::kLsUnreadableAfter, {listed})};
    case TrackEnding::kPastEnd:
      return Verdict{Verdict::Kind::kPastEnd, Words(Id::kLsStartsPastEnd)};
    case TrackEnding::kNoHeader:
      return Verdict{Verdict::Kind::kNoHeader, Words(Id::kLsNoSectorHeader)};
    case TrackEnding::kCutShort: {
      // back() needs a record, so this case relies on EndingOf giving kCutShort only to a track
      // with at least one.
      const d88::SectorHeader& last = track.records.back();
      const std::string of = std::to_string(last.SectorCount());
      // When the file ends in a header, the records listed before it are complete, hence "after
      // record 1 of 16"; otherwise it ends inside the last one listed.
      if (track.walk.outcome == d88::Outcome::kEndsInHeader) {
        return Verdict{Verdict::Kind::kCutShort, Words(Id::kLsEndsAfterOf, {listed, of})};
      }
      // A header that gives no positive sector count leaves no total to name, so the "of" part is
      // dropped.
      return Verdict{Verdict::Kind::kCutShort, last.SectorCount() > 0
                                                   ? Words(Id::kLsEndsInsideOf, {listed, of})
                                                   : Words(Id::kLsEndsInside, {listed})};
    }
  }
  return std::nullopt;
}

}  // namespace

std::string ImageNote(const ImageListing& image, int64_t fileSize) {
  // An image that ends exactly at the end of the file fits: in a file of 6244 bytes, an image at
  // offset 0 with a disk size of 6244 gets no note, one of 6245 does. The sum is taken in 64 bits.
  if (!image.readable || fileSize < 0 || int64_t{image.offset} + image.diskSize <= fileSize) {
    return {};
  }
  return Words(Id::kLsPastEndAt, {Thousands(fileSize)});
}

std::string TrackNote(const TrackListing& track) {
  const std::optional<Verdict> end = TrackEnd(track);
  return end ? end->text : std::string();
}

// `position` counts from 0 and must lie within the track's records.
std::vector<Mark> RecordMarks(const TrackListing& track, size_t position) {
  std::vector<Mark> marks = Marks(track.records[position]);
  // duplicateOf may be shorter than the records, and a negative entry means no duplicate. Entries
  // count from 0 but the words from 1, so an entry of 1 reads as record 2.
  if (position < track.duplicateOf.size() && track.duplicateOf[position] >= 0) {
    const std::string first = std::to_string(track.duplicateOf[position] + 1);
    marks.push_back({Mark::Kind::kDuplicate, Words(Id::kLsDuplicate, {first})});
  }
  return marks;
}

const char* KindName(Mark::Kind kind) {
  switch (kind) {
    case Mark::Kind::kError:
      return "error";
    case Mark::Kind::kDeleted:
      return "deleted";
    case Mark::Kind::kDuplicate:
      return "duplicate";
    case Mark::Kind::kOther:
      break;
  }
  return "other";
}

const char* KindName(Verdict::Kind kind) {
  using K = Verdict::Kind;
  // A new Verdict::Kind needs a row here, or the search runs out and --json calls it "unreadable".
  static constexpr std::pair<K, const char*> kNames[] = {
      {K::kNotD88, "not_d88"},
      {K::kZerosAfterLastImage, "zeros_after_last_image"},
      {K::kAfterLastImage, "after_last_image"},
      {K::kNoD88Header, "no_d88_header"},
      {K::kFormat, "format"},
      {K::kMedia, "media"},
      {K::kPastEnd, "past_end"},
      {K::kDamagedTable, "damaged_table"},
      {K::kOddHeader, "odd_header"},
      {K::kUnformatted, "unformatted"},
      {K::kNoHeader, "no_header"},
      {K::kCutShort, "cut_short"},
      {K::kUnreadable, "unreadable"},
  };
  for (const auto& [known, name] : kNames) {
    if (known == kind) return name;
  }
  return "unreadable";
}

std::vector<Verdict> FileVerdicts(const Survey& survey) {
  std::vector<Verdict> verdicts;
  // `first` is consulted only when the survey holds an image; the verdict does not stop the tail
  // from being judged too.
  if (survey.images > 0 && !survey.first.IsD88()) {
    verdicts.push_back(
        {Verdict::Kind::kNotD88, Words(Id::kLsNotD88, {messages::IdentityWords(survey.first)})});
  }
  const std::string bytes = Bytes(survey.tailBytes);
  switch (survey.tail) {
    case Survey::Tail::kNone:
      break;
    case Survey::Tail::kZeros:
      verdicts.push_back({Verdict::Kind::kZerosAfterLastImage, Words(Id::kLsZerosAfter, {bytes})});
      break;
    case Survey::Tail::kTooFew:
      verdicts.push_back({Verdict::Kind::kAfterLastImage, Words(Id::kLsTooFewAfter, {bytes})});
      break;
    case Survey::Tail::kPast64:
      verdicts.push_back({Verdict::Kind::kAfterLastImage, Words(Id::kLsPast64After, {bytes})});
      break;
    case Survey::Tail::kPast2GiB:
      verdicts.push_back({Verdict::Kind::kAfterLastImage, Words(Id::kLsPast2GiBAfter, {bytes})});
      break;
    case Survey::Tail::kNoHeader: {
      const std::string words = messages::IdentityWords(survey.tailIdentity);
      // A nextHeader of 0 or more is the offset of a later header. The image count then serves as
      // the number of the image that would come next: after images 0 and 1 it is 2.
      verdicts.push_back(
          {Verdict::Kind::kNoD88Header,
           survey.nextHeader >= 0
               ? Words(Id::kLsNoHeaderAt,
                       {std::to_string(survey.images), messages::Thousands(survey.tailOffset),
                        words, messages::Thousands(survey.nextHeader)})
               : Words(Id::kLsNoHeaderAfter, {bytes, words})});
      break;
    }
  }
  return verdicts;
}

std::vector<Verdict> ImageVerdicts(const ImageListing& image, int64_t fileSize) {
  std::vector<Verdict> verdicts;
  // An unreadable image gets an empty list, not a verdict of its own.
  if (!image.readable) return verdicts;
  FormatVerdicts(image, verdicts);
  if (const std::string note = ImageNote(image, fileSize); !note.empty()) {
    verdicts.push_back({Verdict::Kind::kPastEnd, note});
  }
  if (image.condition.tableOutside > 0) {
    verdicts.push_back({Verdict::Kind::kDamagedTable, ConditionText(image.condition)});
  }
  // The name and the reserved bytes; the listing gives the write-protect
  // and media bytes as they are, and says what they contradict.
  d88::Identity odd = image.condition.identity;
  // `odd` is a copy, so masking it leaves the image's identity whole. FieldWords then names just
  // the fields that remain.
  odd.fields &= d88::kFieldName | d88::kFieldReserved;
  if (odd.fields != 0) {
    verdicts.push_back(
        {Verdict::Kind::kOddHeader, Words(Id::kLsOddHeader, {messages::FieldWords(odd)})});
  }
  // sizeZero is a flag apart from `fields`, so the mask above does not touch it, and an image can
  // get two kOddHeader verdicts.
  if (image.condition.identity.sizeZero) {
    verdicts.push_back({Verdict::Kind::kOddHeader, Words(Id::kLsSizeZero)});
  }
  return verdicts;
}

std::vector<Verdict> TrackVerdicts(const TrackListing& track) {
  std::vector<Verdict> verdicts;
  if (track.Unformatted())
    verdicts.push_back({Verdict::Kind::kUnformatted, Words(Id::kLsUnformatted)});
  if (std::optional<Verdict> end = TrackEnd(track)) verdicts.push_back(std::move(*end));
  return verdicts;
}

// The four checks are independent and run in a fixed order: status, deleted mark, density, size. A
// record with both a deleted-data status and a deleted mark may thus carry two marks for it.
std::vector<Mark> Marks(const d88::SectorHeader& header) {
  using Kind = Mark::Kind;
  std::vector<Mark> marks;
  const uint8_t status = header.Status();
  if (const std::optional<Id> name = StatusWords(status)) {
    // Any named status that IsDumpError does not count as an error becomes kDeleted, so a name
    // added to StatusWords that means neither needs its own case here.
    marks.push_back({d88::IsDumpError(status) ? Kind::kError : Kind::kDeleted,
                     Words(Id::kLsStatus, {Words(*name), messages::HexNumber(status)})});
  } else if (status != d88::kStatusNormal) {
    marks.push_back({Kind::kOther, Words(Id::kLsUnknownStatus, {messages::HexNumber(status)})});
  }
  if (header.DeletedMark() == d88::kDeletedMark) {
    marks.push_back({Kind::kDeleted, Words(Id::kLsDeletedMark)});
  } else if (header.DeletedMark() != 0) {
    marks.push_back(
        {Kind::kOther, Words(Id::kLsDeletedMarkByte, {messages::HexNumber(header.DeletedMark())})});
  }
  if (header.Density() == d88::kDensitySingle) {
    marks.push_back({Kind::kOther, Words(Id::kLsSingleDensity)});
  } else if (header.Density() != d88::kDensityDouble && header.Density() != d88::kDensityHigh) {
    marks.push_back({Kind::kOther, Words(Id::kLsDensity, {messages::HexNumber(header.Density())})});
  }
  // The size that the ID's N stands for, 256 for an N of 1. A record of 512 bytes with that N gets
  // a mark naming both sizes; where N yields no positive size, the mark names the data size alone.
  const int32_t size = d88::SectorSizeOf(header.Id().n);
  if (header.DataSize() != size) {
    const std::string dataSize = std::to_string(header.DataSize());
    marks.push_back({Kind::kOther, size > 0
                                       ? Words(Id::kLsDataSizeNot, {dataSize, std::to_string(size)})
                                       : Words(Id::kLsDataSize, {dataSize})});
  }
  return marks;
}

}  // namespace info
