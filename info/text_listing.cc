/*
 * Turns the facts of an ImageListing or a Survey into lines of text, without going back to the
 * reader. TextListing gives one image in full: it asks ImageVerdicts for the findings, words the
 * header's fields, then hands each track to AppendTrack or folds a run of unformatted ones into
 * one line. FileLine, SummaryLine and TailLine are the short forms, for the file, one image and
 * the bytes after the last image. Sentences and separators come from the message catalog through
 * Words and Count, while labels such as C, H, R, N and FM are fixed here. The helpers append to
 * the caller's string, and no state is kept between calls.
 */
#include "info/text_listing.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/identify.h"
#include "info/listing_words.h"
#include "info/verdicts.h"
#include "info/wrap.h"
#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/line_break.h"
#include "messages/numbers.h"
#include "platform/cp932.h"

namespace info {
namespace {

using messages::Count;
using messages::Id;
using messages::Thousands;  // "1,024"
using messages::Words;

// The value goes through int, so a byte of a sector ID prints as a decimal number: Number(" H", 1)
// gives " H1".
std::string Number(const char* prefix, int value) { return prefix + std::to_string(value); }

// "  track  12", the head of a track's lines; "  tracks 80-83".
std::string TrackHead(int32_t track, int32_t last = -1) {
  char number[32];
  // A negative `last` means a single track, padded to three places so that the heads of tracks 0
  // to 163 line up; a range is not padded.
  if (last < 0) {
    std::snprintf(number, sizeof number, " %3d", static_cast<int>(track));
    return "  " + Words(Id::kLsTrack) + number;
  }
  std::snprintf(number, sizeof number, " %d-%d", static_cast<int>(track), static_cast<int>(last));
  return "  " + Words(Id::kLsTracks) + number;
}

// Works over all the records the walk read, not only the track's own. First comes a compact line
// of IDs, then a line for each record or empty run that needs one, and the track's note last.
void AppendTrack(std::string& out, const TrackListing& track) {
  std::string head = TrackHead(track.track);
  const std::string note = TrackNote(track);
  if (track.records.empty()) {
    out += head + ": " + note + "\n";
    return;
  }
  std::vector<d88::SectorId> ids;  // of the records that are not empty
  for (const d88::SectorHeader& header : track.records) {
    if (!header.IsEmpty()) ids.push_back(header.Id());
  }
  std::vector<std::string> words;
  // TextListing keeps unformatted tracks away from here, so records that are all empty arrive only
  // when `own` is 0, as for a track that starts at or past the image's end.
  if (ids.empty()) {
    words.push_back(EmptyRunText(track.records.size()));
    if (track.more) words.push_back("...");
    AppendWrapped(out, head + ":", words);
  } else {
    const d88::SectorId& first = ids[0];
    bool shared = true;  // one C, H and N
    bool plain = true;   // and R 1..count in order
    for (size_t i = 0; i < ids.size(); ++i) {
      shared = shared && ids[i].c == first.c && ids[i].h == first.h && ids[i].n == first.n;
      // Counts places among the records that are not empty: R 1, 2, 3 is plain even with an empty
      // record between them, while 1, 3, 2 is not and has each R written out.
      plain = plain && ids[i].r == i + 1;
    }
    if (shared) {
      head += Number(" (C", first.c) + Number(" H", first.h) + "):";
      // Eight sectors of C0 H0 N3 with R 1 to 8 in order give "(C0 H0):", then "R1-8" and "N3". A
      // walk that stopped at its cap is never folded so, since its count is not the track's.
      if (plain && !track.more) {
        words.push_back(ids.size() == 1 ? "R1" : Number("R1-", static_cast<int>(ids.size())));
      } else {
        for (const d88::SectorId& id : ids) words.push_back(Number("R", id.r));
      }
      if (track.more) words.push_back("...");
      words.push_back(Number("N", first.n));
    } else {
      head += ":";
      for (size_t i = 0; i < ids.size(); ++i) {
        // The comma is part of the word, so wrapping between words cannot part it from its ID. The
        // last ID has one only where "..." follows.
        words.push_back(messages::SectorIdText(ids[i]) +
                        (i + 1 < ids.size() || track.more ? "," : ""));
      }
      if (track.more) words.push_back("...");
    }
    AppendWrapped(out, head, words);

    // A track written in FM says so once, not on each of its sectors.
    const bool allFm = ids.size() > 1 &&
                       std::all_of(track.records.begin(), track.records.end(), [](const auto& h) {
                         // Empty records do not count against FM. A track with a single sector
                         // that is not empty never gets this line, so its FM mark stays on the
                         // sector.
                         return h.IsEmpty() || h.Density() == d88::kDensitySingle;
                       });
    if (allFm) {
      out += "      " + Words(Id::kLsAllFm, {std::to_string(ids.size())}) + "\n";
    }
    // Under the track, in stored order: each record that is not plain, and
    // each run of empty records as one line.
    size_t empty = 0;
    // RecordMarks' mark is recognised by its text, so dropping it under an FM track works only
    // while both use the same words.
    const std::string singleDensity = Words(Id::kLsSingleDensity);
    for (size_t i = 0; i < track.records.size(); ++i) {
      const d88::SectorHeader& header = track.records[i];
      if (header.IsEmpty()) {
        ++empty;
        continue;
      }
      // The run is written before the next sector's marks are looked at, even if that sector has
      // none. Otherwise two runs with a plain sector between them would merge into one count.
      if (empty > 0) out += "      " + EmptyRunText(empty) + "\n";
      empty = 0;
      std::vector<std::string> marks;
      for (const Mark& mark : RecordMarks(track, i)) {
        if (!allFm || mark.text != singleDensity) marks.push_back(mark.text);
      }
      if (marks.empty()) continue;
      AppendListed(out, "      " + messages::SectorIdText(header.Id()) + ":", marks, 8);
    }
    // A run that reaches the end of the records has no sector after it to write it out.
    if (empty > 0) out += "      " + EmptyRunText(empty) + "\n";
  }
  if (!note.empty()) out += "      " + note + "\n";
}

// The media's name as the listing says it: the name, or "unknown" in the
// user's language.
std::string MediaWords(int32_t mediaType) {
  // MediaName's own "unknown" is fixed English, so it is kept for known bytes only.
  return d88::IsKnownMedia(mediaType) ? std::string(MediaName(mediaType))
                                      : Words(Id::kLsUnknownMedia);
}

}  // namespace

std::string Cylinders(size_t count) { return Count(static_cast<int64_t>(count), Id::kLsCylinders); }
std::string Heads(size_t count) { return Count(static_cast<int64_t>(count), Id::kLsHeads); }
std::string Tracks(size_t count) { return Count(static_cast<int64_t>(count), Id::kLsTrackCount); }
// The count goes in twice: as a bare number, and as the text shown, with its thousands grouped.
std::string Bytes(int64_t count) { return Words(Id::kLsBytes, count, {Thousands(count)}); }

// "FM", "MFM", "FM and MFM", in the listing's language.
std::string RecordingText(const Layout& layout) {
  // Compared by characters, not by pointer, since `recording` is a const char*. Only the mixed
  // case has a word to translate.
  return std::string_view(layout.recording) == "FM and MFM" ? Words(Id::kLsFmAndMfm)
                                                            : layout.recording;
}

// "8 × 1,024-byte sectors a track, MFM"
std::string LayoutText(const Layout& layout) {
  const std::string sectors = std::to_string(layout.sectors);
  const bool one = layout.sectors == 1;
  // A size of -1 means the sectors differ in size, so there is none to show and the mixed wording
  // is used.
  if (layout.size >= 0) {
    return Words(Id::kLsSectorsOfSize, layout.sectors,
                 {sectors, Thousands(layout.size), RecordingText(layout)});
  }
  return Words(one ? Id::kLsSectorMixed : Id::kLsSectorsMixed, {sectors, RecordingText(layout)});
}

std::string Protection(int32_t writeProtect) {
  if (writeProtect == 0) return Words(Id::kLsNotProtected);
  if (writeProtect == d88::kWriteProtected) return Words(Id::kLsProtected);
  // Any byte other than the two known values is shown in hexadecimal rather than taken for either.
  return Words(Id::kLsProtectByte, {messages::HexNumber(static_cast<uint32_t>(writeProtect))});
}

// Tests the same fields as Condition::Whole(), so "whole" is said exactly when that returns true.
// A new kind of damage has to be added to both, or FileLine would name an image as broken and then
// call it whole.
std::string ConditionText(const Condition& condition) {
  // ConditionOf leaves the other fields at their defaults when it finds no header, so they would
  // say nothing here.
  if (!condition.header) return Words(Id::kLsNoD88Header);
  std::vector<std::string> parts;
  if (condition.cutShortTrack >= 0) {
    parts.push_back(Words(Id::kLsCutShortIn, {std::to_string(condition.cutShortTrack)}));
  }
  if (condition.tracksPastEnd > 0) {
    parts.push_back(
        Words(Id::kLsPastTheEnd, {Tracks(static_cast<size_t>(condition.tracksPastEnd))}));
  }
  if (condition.sizePastEnd) parts.push_back(Words(Id::kLsSizePastEnd));
  if (condition.sizeTooSmall) parts.push_back(Words(Id::kLsSizeTooSmall));
  if (condition.stream.Damaged()) parts.push_back(messages::NotesWords(condition.stream));
  if (condition.tableOutside > 0) {
    parts.push_back(Words(Id::kLsTableOutside, {std::to_string(condition.tableOutside),
                                                std::to_string(condition.tableEntries)}));
  }
  if (parts.empty()) return Words(Id::kLsWhole);
  std::string text = parts[0];
  // Joined pairwise through the catalog's comma message, so the language decides the separator: a
  // and b first, then that text and c.
  for (size_t i = 1; i < parts.size(); ++i) text = Words(Id::kLsComma, {text, parts[i]});
  return text;
}

std::string EmptyRunText(size_t count) {
  return Count(static_cast<int64_t>(count), Id::kLsEmptyRun);
}

std::string ShapeText(const ImageListing& image) {
  const Shape shape = ShapeOf(image);
  // The shape counts tracks with sectors, while presentTracks below also counts unformatted ones.
  // An image with tracks but no sector is therefore blank.
  if (shape.formatted == 0) return Words(Id::kLsBlank);
  return Words(Id::kLsShapeText, {Tracks(static_cast<size_t>(image.presentTracks)),
                                  Cylinders(shape.CylinderCount()), Heads(shape.HeadCount())});
}

std::string TracksText(const ImageListing& image) {
  return Words(Id::kLsTracksPresent,
               {std::to_string(image.presentTracks), std::to_string(d88::D88File::kTrackCount)});
}

std::string TextListing(const ImageListing& image, int64_t fileSize) {
  std::string out = Words(Id::kLsImage, {std::to_string(image.index)}) + ": ";
  const std::vector<Verdict> verdicts = ImageVerdicts(image, fileSize);
  if (!image.readable) return out + Words(Id::kLsHeaderUnreadable) + "\n";
  out += '"';
  out += platform::ShownName(image.name);
  out += "\"\n";
  const std::string media =
      Words(Id::kLsMedia, {messages::HexNumber(static_cast<uint32_t>(image.mediaType))}) + " (" +
      MediaWords(image.mediaType) + ")";
  out += "  " + Words(Id::kLsComma, {media, TracksText(image)}) + "\n";
  // What the tracks hold, and what the media byte says otherwise, on a line.
  std::string format;
  for (const Verdict& verdict : verdicts) {
    // Only these two kinds belong on this line. Odd header fields get their own lines below the
    // disk size.
    if (verdict.kind != Verdict::Kind::kFormat && verdict.kind != Verdict::Kind::kMedia) {
      continue;
    }
    format = format.empty() ? verdict.text : Words(Id::kLsThen, {format, verdict.text});
  }
  if (!format.empty()) AppendText(out, " ", format, 4);
  std::string size = Bytes(image.diskSize);
  if (const std::string note = ImageNote(image, fileSize); !note.empty()) {
    size = Words(Id::kLsComma, {size, note});
  }
  // With two empty texts the comma message leaves just its separator, which then stands between
  // the size and the protection.
  const std::string said = size + Words(Id::kLsComma, {"", ""});
  const std::string head = "  " + Words(Id::kLsDiskSize) + " ";
  const std::string protection = Protection(image.writeProtect);  // one piece: it never breaks
  // The pieces are views, so `said`, `head` and `protection` are named strings that must outlive
  // the call to FitPieces.
  std::vector<std::string_view> pieces = messages::BreakPieces(said);
  pieces.insert(pieces.begin(), head);
  pieces.push_back(protection);
  for (const std::string& line : messages::FitPieces(pieces, FitWidth(), 4, 0)) out += line + "\n";
  for (const Verdict& verdict : verdicts) {
    if (verdict.kind == Verdict::Kind::kOddHeader) AppendText(out, " ", verdict.text, 4);
  }
  // Tracks that were never formatted, a run of them on one line.
  for (size_t t = 0; t < image.tracks.size();) {
    const TrackListing& track = image.tracks[t];
    if (!track.Unformatted()) {
      AppendTrack(out, track);
      ++t;
      continue;
    }
    // Extends the run over neighbouring entries of the list. Entries for tracks 80 to 83 give "
    // tracks 80-83", and the loop goes on with the entry after 83.
    size_t last = t;
    while (last + 1 < image.tracks.size() && image.tracks[last + 1].Unformatted()) ++last;
    out += (last == t ? TrackHead(track.track) : TrackHead(track.track, image.tracks[last].track)) +
           ": " + Words(Id::kLsUnformatted) + "\n";
    t = last + 1;
  }
  return out;
}

std::string FileLine(const Survey& survey) {
  const std::string images = Count(survey.images, Id::kLsDiskImages);
  // A first image that is not D88 ends the line here, with what it is instead and no condition.
  if (!survey.first.IsD88()) {
    return Words(Id::kLsForced, {images, messages::IdentityWords(survey.first)});
  }
  const std::string what = survey.format.empty() ? Words(Id::kLsD88File) : survey.format;
  const auto line = [&](const std::string& condition) {
    return Words(Id::kLsComma, {Words(Id::kLsComma, {what, images}), condition});
  };
  // SurveyFile stores one condition for each image it counts, so index 0 exists here.
  if (survey.images == 1) return line(ConditionText(survey.conditions[0]));
  std::vector<std::string> broken;
  // Used only when exactly one image is broken, and then it is that image's index. With three
  // images and only image 1 damaged, `broken` holds "1" and `last` is 1, so its condition is
  // spelled out; with two or more, only the numbers are listed.
  size_t last = 0;
  for (size_t i = 0; i < survey.conditions.size(); ++i) {
    if (survey.conditions[i].Whole()) continue;
    broken.push_back(std::to_string(i));
    last = i;
  }
  if (broken.empty()) return line(Words(Id::kLsAllWhole));
  if (broken.size() == 1) {
    return line(Words(Id::kLsImageCondition, {broken[0], ConditionText(survey.conditions[last])}));
  }
  return line(Words(Id::kLsImagesNotWhole, {messages::Listed(broken)}));
}

// Needs an image whose tracks were walked: one listed with `walk` false has no tracks, and would
// be said to hold no sector.
std::string SummaryLine(const ImageListing& image) {
  const std::string head = "  " + Words(Id::kLsImage, {std::to_string(image.index)});
  if (!image.readable) return head + ": " + Words(Id::kLsHeaderUnreadable) + "\n";
  const std::string name = messages::QuotedDiskName(image.name);
  std::string text =
      d88::IsKnownMedia(image.mediaType)
          ? std::string(MediaName(image.mediaType))
          : Words(Id::kLsMedia, {messages::HexNumber(static_cast<uint32_t>(image.mediaType))});
  const Shape shape = ShapeOf(image);
  const auto then = [&text](const std::string& more) { text = Words(Id::kLsComma, {text, more}); };
  if (shape.formatted == 0) {
    then(Words(Id::kLsNoSector));
  } else {
    const std::string times = " \u00D7 ";
    // Cylinders, heads and sectors of the commonest layout, then the data size: 40 cylinders, 2
    // heads and 8 sectors of 1,024 bytes in MFM give "40 × 2 × 8 × 1,024 MFM". Stray cylinders are
    // already out of the count.
    std::string geometry = std::to_string(shape.CylinderCount()) + times +
                           std::to_string(shape.HeadCount()) + times +
                           std::to_string(shape.layout.sectors);
    if (shape.layout.size >= 0) {
      then(geometry + times + Thousands(shape.layout.size) + " " + RecordingText(shape.layout));
    } else {
      then(geometry + " " + Words(Id::kLsMixedSizes));
      then(RecordingText(shape.layout));
    }
  }
  then(ConditionText(image.condition));
  std::string out;
  AppendText(out, head, name + ": " + text, 4);
  return out;
}

std::string TailLine(const Survey& survey) {
  for (const Verdict& verdict : FileVerdicts(survey)) {
    // FileLine already says when the first image is not D88. The first verdict of another kind is
    // the whole result, and with none the text is empty.
    if (verdict.kind == Verdict::Kind::kNotD88) continue;
    std::string out;
    AppendText(out, " ", verdict.text, 4);
    return out;
  }
  return {};
}

}  // namespace info
