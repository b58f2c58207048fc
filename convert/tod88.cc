// tod88: writes one D88 file of the disk images of the files given, each
// in any format the reader reads. A D88 image is copied as it is, byte for
// byte; an image of another format is written as the D88 image of the same
// records (formats/disk_model.h): its IDs, densities, deleted marks and
// statuses where the format has them, and a media byte from its geometry.
// Several files are joined as the cutters join them: each file its own
// images, in the order given.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/files.h"
#include "cli/shell.h"
#include "diskimage/admission.h"
#include "diskimage/d88_file.h"
#include "diskimage/identify.h"
#include "diskimage/merge.h"
#include "info/json.h"
#include "info/listing.h"
#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/line_break.h"
#include "messages/numbers.h"
#include "messages/refused_words.h"
#include "platform/commit.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/interrupt.h"
#include "platform/main.h"

namespace {

using platform::NativeChar;
using platform::Path;
using platform::Text;

Text Utf8() { return Text(platform::Encoding::kUtf8); }

int Fail(const Text& text) {
  shell::Say(text);
  return 1;
}

struct Options {
  std::vector<NativeChar*> files;
  const NativeChar* out = nullptr;
  int32_t only = -1;
  bool force = false;
  d88::RawLayout layout{};  // --layout, where `hasLayout`
  bool hasLayout = false;
  bool merge = false;  // --merge: the files are dumps of one disk
  bool json = false;   // --json, with --merge
};

// "tod88: " and `words`, on standard error; with `after`, they end
// "; nothing written".
int Say(const Text& words, bool after) {
  Text text = Utf8();
  text << "tod88: ";
  if (after) {
    messages::Put(text, messages::Id::kNothingWrittenAfter, {words});
  } else {
    text << words;
  }
  return Fail(text << "\n");
}
// The same for a message of the catalog.
int Say(messages::Id id, int64_t count, std::initializer_list<messages::Arg> args,
        bool after = false) {
  Text words = Utf8();
  return Say(messages::Put(words, id, count, args), after);
}
int Say(messages::Id id, std::initializer_list<messages::Arg> args, bool after = false) {
  return Say(id, 1, args, after);
}

// The input that the output names, by its own name or another (a link):
// its index, or -1.
int32_t InputNamed(const Options& options) {
  if (platform::IsArgument(options.out, "-") || !platform::Exists(options.out)) return -1;
  platform::File output;
  if (!output.Open(options.out)) return -1;
  for (size_t i = 0; i < options.files.size(); ++i) {
    if (platform::IsArgument(options.files[i], "-")) continue;
    if (platform::NativeString(options.files[i]) == platform::NativeString(options.out)) {
      return static_cast<int32_t>(i);
    }
    platform::File input;
    if (input.Open(options.files[i]) && input.Identity().SameAs(output.Identity())) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// True where one of images `first` to `last` holds a sector.
bool HoldsASector(d88::D88File& reader, int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i) {
    if (!reader.SelectImage(i)) continue;
    for (int32_t t = 0; t < d88::D88File::kTrackCount; ++t) {
      uint8_t id[4];
      if (reader.HasTrack(t) && reader.ReadSectorIds(t, id, sizeof id) > 0) return true;
    }
  }
  return false;
}

// Opens the files given in `reader`, and says why where they are not read
// (a status), or where a raw image among them fits several layouts and
// nothing tells which: the wrong one would give every sector a wrong ID.
std::optional<int> Open(const Options& options, d88::D88File& reader) {
  const auto count = static_cast<int32_t>(options.files.size());
  reader.Files().UseLayout(options.hasLayout ? &options.layout : nullptr);
  const d88::Admission admission = d88::Admit(reader, options.files.data(), count, options.merge);
  if (!admission.Admitted()) {
    const d88::FileVerdict& verdict = admission.Refusal();
    Text words = Utf8();
    // A file that does not open is all there is to say; any other was
    // opened, and its refusal ends as every other refusal of tod88 does.
    return Say(messages::PutRefused(words, admission, options.files.data()),
               verdict.refused != d88::Refused::kCannotOpen);
  }
  // A raw image whose size fits two layouts is written as neither unless
  // the user says which: the wrong one would give every sector a wrong ID.
  for (int32_t file = 0; file < count; ++file) {
    const d88::FormatRead* read = reader.ReadOf(file);
    if (read == nullptr || read->fittingCount < 2) continue;
    std::vector<std::string> choices;
    for (int32_t i = 0; i < read->fittingCount; ++i) {
      choices.push_back("--layout " + shell::LayoutText(*read->fitting[i]));
    }
    return Say(messages::Id::kLayoutUndecided,
               {Path{options.files[static_cast<size_t>(file)]},
                messages::Alternatives(messages::LayoutWords(read->fitting, read->fittingCount)),
                messages::Alternatives(choices)},
               true);
  }
  return std::nullopt;
}

// Where OUT.d88 would replace a file given, or without --force a file of
// its name: says so, and gives the status.
std::optional<int> OutputRefused(const Options& options) {
  const Path out{options.out};
  if (const int32_t input = InputNamed(options); input >= 0) {
    return Say(messages::Id::kOutputIsInput, {out, Path{options.files[static_cast<size_t>(input)]}},
               true);
  }
  if (!options.force && platform::Exists(options.out)) {
    return Say(messages::Id::kExistsForce, {out}, true);
  }
  return std::nullopt;
}

// An interruption from the temporary file to its name removes what is
// written and ends the run as it would have.
void StopIfInterrupted(platform::OutputFile& output) {
  if (!platform::InterruptWatch::Interrupted()) return;
  output.Discard();
  Say(messages::Id::kInterruptedNone, {});
  platform::InterruptWatch::EndAsInterrupted();
}

// OUT.d88 not given its name: why (`error`, an errno value), and the status.
int NotNamed(const Options& options, int error) {
  const std::string why =
      error == EEXIST ? messages::Words(messages::Id::kExistsNow) : messages::ErrorWords(error);
  return Say(messages::Id::kCannotName, {Path{options.out}, why}, true);
}

int Convert(const Options& options) {
  const auto count = static_cast<int32_t>(options.files.size());
  d88::D88File reader;
  if (const std::optional<int> status = Open(options, reader)) return *status;

  // The images: of one file, those up to the last D88 image (what comes
  // after it is the file's tail).
  info::Survey survey = info::SurveyFile(reader);
  const int32_t images = survey.images;
  if (options.only >= images) {
    return Say(messages::Id::kFilesHoldImages, images, {std::to_string(images)}, true);
  }
  const int32_t first = options.only >= 0 ? options.only : 0;
  const int32_t last = options.only >= 0 ? options.only : images - 1;
  const Path out{options.out};
  if (const std::optional<int> status = OutputRefused(options)) return *status;
  const bool exists = platform::Exists(options.out);
  if (!HoldsASector(reader, first, last)) {
    return Say(messages::Id::kNoSectorToWrite, {}, true);
  }
  // A file that is there is replaced only by one that holds all that the
  // images promise.
  for (int32_t i = first; exists && i <= last; ++i) {
    const info::Condition& condition = survey.conditions[static_cast<size_t>(i)];
    if (!condition.Whole()) {
      return Say(
          messages::Id::kKeptNotWhole,
          {out, std::to_string(i), Path{options.files[static_cast<size_t>(reader.FileOfImage(i))]},
           info::ConditionText(condition)},
          true);
    }
  }
  // An image whose disk size cannot hold its own header would be written
  // as bytes that no reader takes for an image: nothing is written.
  for (int32_t i = first; i <= last; ++i) {
    const info::Condition& condition = survey.conditions[static_cast<size_t>(i)];
    if (condition.sizeTooSmall) {
      return Say(
          messages::Id::kSizeHoldsNoHeader,
          {std::to_string(i), Path{options.files[static_cast<size_t>(reader.FileOfImage(i))]}},
          true);
    }
  }
  // From the temporary file to its name, an interruption removes what is
  // written and ends the run as it would have.
  platform::InterruptWatch watch;
  platform::OutputFile output;
  const auto stopped = [&]() -> std::optional<int> {
    d88::ReadFailure failure;
    if (const int32_t file = reader.Files().FirstReadFailure(failure); file >= 0) {
      output.Discard();
      return Say(messages::Id::kReadError,
                 {Path{options.files[static_cast<size_t>(file)]},
                  messages::Thousands(failure.offset), messages::ErrorWords(failure.error)},
                 true);
    }
    StopIfInterrupted(output);
    return std::nullopt;
  };
  if (!output.Create(options.out)) {
    const int error = errno;
    return Say(messages::Id::kCannotName, {out, messages::ErrorWords(error)});
  }
  int status = 0;
  int64_t written = 0;
  std::vector<uint8_t> chunk(64 * 1024);
  // Of the images written so far one after another as their file holds
  // them: where the furthest of their records end (in the file), and whose.
  struct Reach {
    int64_t end = -1;
    int32_t image = -1;
    int32_t track = -1;
  } reach;
  int64_t chainEnd = -1;  // where the image written last ends in its file
  for (int32_t i = first; i <= last; ++i) {
    d88::D88Header header;
    if (!reader.ReadImageHeader(i, header)) {
      return Say(messages::Id::kImageUnreadable, {std::to_string(i)}, true);
    }
    const int64_t start = reader.ImageOffset(i);
    const int64_t end = reader.ImageEnd(i);
    int64_t size = header.DiskSize();
    if (size == 0 && end >= 0) {
      // A disk size of 0 runs to the end of the file: written with the size
      // it has, so that every reader finds the image's end.
      size = std::min<int64_t>(end - start, UINT32_MAX);
      d88::WriteLe32(header.bytes + d88::D88Header::kDiskSizeOffset, static_cast<uint32_t>(size));
    }
    const info::Condition& condition = survey.conditions[static_cast<size_t>(i)];
    if (!condition.Whole()) {
      status = 1;
      Text warning = Utf8();
      messages::Put(
          warning << "tod88: ", messages::Id::kNotWholeWritten,
          {std::to_string(i), Path{options.files[static_cast<size_t>(reader.FileOfImage(i))]},
           info::ConditionText(condition)})
          << "\n";
      warning.WriteTo(stderr);
    }
    // Track-table entries past the disk size are no tracks of it: the
    // reader never walks them, and written beside fewer bytes after the
    // image they would point outside it. They are written as 0, no track.
    const Path file{options.files[static_cast<size_t>(reader.FileOfImage(i))]};
    int32_t dropped = 0;
    for (int32_t t = 0; t < d88::D88Header::kTrackCount; ++t) {
      if (header.TrackOffset(t) <= size) continue;
      d88::WriteLe32(header.bytes + d88::D88Header::kTrackTableOffset + 4 * t, 0);
      ++dropped;
    }
    if (dropped > 0) {
      Text said = Utf8();
      messages::Put(said << "tod88: ", messages::Id::kTableEntriesPastSize,
                    {std::to_string(i), file, std::to_string(dropped)})
          << "\n";
      said.WriteTo(stderr);
    }
    // The records of a track may run on past the disk size, into bytes
    // after the image that no image holds, where the reader reads them all
    // the same: of the images written one after another as the file holds
    // them, the last is written with the bytes up to where the furthest of
    // them ends, its disk size grown to hold them.
    const bool follows =
        i > first && reader.FileOfImage(i - 1) == reader.FileOfImage(i) && start == chainEnd;
    if (!follows) reach = {};
    if (condition.Whole() && condition.recordsEnd >= 0 &&
        start + condition.recordsEnd > reach.end) {
      reach = {start + condition.recordsEnd, i, condition.walkedTrack};
    }
    chainEnd = start + size;
    const bool chainGoesOn = i < last && reader.FileOfImage(i + 1) == reader.FileOfImage(i) &&
                             reader.ImageOffset(i + 1) == chainEnd;
    if (!chainGoesOn && reach.end > start + size && reach.end - start <= UINT32_MAX) {
      const int64_t past = reach.end - (start + size);
      size = reach.end - start;
      d88::WriteLe32(header.bytes + d88::D88Header::kDiskSizeOffset, static_cast<uint32_t>(size));
      Text said = Utf8();
      messages::Put(
          said << "tod88: ", messages::Id::kRecordsPastSizeKept,
          {std::to_string(i), file, std::to_string(reach.track), std::to_string(reach.image),
           messages::Thousands(past), messages::Thousands(size)})
          << "\n";
      said.WriteTo(stderr);
      // What it takes of the file's tail is written, not left after it.
      if (i == survey.images - 1 && survey.tail != info::Survey::Tail::kNone &&
          start + size > survey.tailOffset) {
        const int64_t taken = std::min(start + size - survey.tailOffset, survey.tailBytes);
        survey.tailOffset += taken;
        survey.tailBytes -= taken;
        if (survey.tailBytes == 0) survey.tail = info::Survey::Tail::kNone;
      }
    }
    // An image cut short is written as far as it goes; where another image
    // follows it, its disk size says so, so that the next one is found.
    const int64_t held = end >= 0 ? std::min(size, end - start) : size;
    if (held < size && i < last) {
      size = held;
      d88::WriteLe32(header.bytes + d88::D88Header::kDiskSizeOffset, static_cast<uint32_t>(size));
    }
    for (int64_t at = 0; at < held;) {
      const int64_t want = std::min<int64_t>(static_cast<int64_t>(chunk.size()), held - at);
      const int64_t got = reader.ReadBytes(i, start + at, chunk.data(), want);
      if (const std::optional<int> stop = stopped()) return *stop;
      if (got <= 0) break;
      if (at == 0) {
        std::copy_n(header.bytes, std::min<int64_t>(got, d88::D88Header::kSize), chunk.data());
      }
      if (!output.Append(chunk.data(), static_cast<size_t>(got))) {
        const int error = errno;
        return Say(messages::Id::kCannotName, {out, messages::ErrorWords(error)}, true);
      }
      at += got;
      written += got;
    }
  }
  if (const std::optional<int> stop = stopped()) return *stop;
  if (!output.Commit(options.force)) return NotNamed(options, errno);
  const int32_t copied = last - first + 1;
  Text created = Utf8();
  messages::Put(created, messages::Id::kCreatedImages, copied,
                {out, std::to_string(copied), messages::Thousands(written)})
      << "\n";
  created.WriteTo(stdout);
  // Disk images that the file holds past the 64 of a D88 file, or after
  // bytes that are no image, are not in the directory, so not written: said,
  // and the status says so too.
  // Bytes too few for an image are said too, the status left as it is:
  // they hold no disk.
  const bool more = survey.tail == info::Survey::Tail::kPast64 ||
                    survey.tail == info::Survey::Tail::kPast2GiB ||
                    (survey.tail == info::Survey::Tail::kNoHeader && survey.nextHeader >= 0);
  const bool stray = survey.tail == info::Survey::Tail::kTooFew;
  if ((more || stray) && options.only < 0) {
    for (const info::Verdict& verdict : info::FileVerdicts(survey)) {
      if (verdict.kind != info::Verdict::Kind::kAfterLastImage &&
          verdict.kind != info::Verdict::Kind::kNoD88Header) {
        continue;
      }
      Text warning = Utf8();
      messages::Put(warning << "tod88: ", messages::Id::kNotCopied,
                    {Path{options.files[0]}, verdict.text})
          << "\n";
      warning.WriteTo(stderr);
      if (more) status = 1;
      break;
    }
  }
  // What a file of another format held that the D88 file has no place for.
  for (int32_t file = 0; file < count; ++file) {
    const d88::FormatRead* read = reader.ReadOf(file);
    if (read == nullptr) continue;
    // (What the file lacks is said as its image's condition.)
    d88::FormatNotes lost = read->notes.WithoutDamage();
    lost.idsImplied = false;
    if (const std::string words = messages::NotesWords(lost); !words.empty()) {
      Text note = Utf8();
      messages::Put(note << "tod88: ", messages::Id::kTod88Notes,
                    {Path{options.files[static_cast<size_t>(file)]}, words})
          << "\n";
      note.WriteTo(stderr);
    }
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? status : 1;
}

// What --merge did, as JSON: {"out": "merged.d88", "bytes": 348848,
// "dumps": ["a.d88", "b.d88"], "clean": 398, "recovered": 2, "bad": 0,
// "conflict": 0, "only": 0, "all_clean": true, "sectors": [{"track": 32,
// "c": 16, "h": 0, "r": 4, "n": 3, "kind": "recovered", "from": 1,
// "clean": true}, ...]}: every sector that is not clean in every dump, with
// the dump (counted from 0 in "dumps") its copy came from.
std::string MergeJson(const Options& options, const d88::Merge& merge, int64_t bytes) {
  using Kind = d88::MergedSector::Kind;
  std::string out;
  info::JsonObject document(out);
  document.String("out", platform::PathUtf8(options.out)).Number("bytes", bytes);
  std::vector<std::string> names;
  for (const auto* file : options.files) names.push_back(platform::PathUtf8(file));
  info::AppendStrings(document.Key("dumps"), names);
  document.Number("clean", merge.Count(Kind::kClean))
      .Number("recovered", merge.Count(Kind::kRecovered))
      .Number("bad", merge.Count(Kind::kBad))
      .Number("conflict", merge.Count(Kind::kConflict))
      .Number("only", merge.Count(Kind::kOnly))
      .Bool("all_clean", merge.AllClean());
  info::AppendMergedSectors(document.Key("sectors"), merge);
  document.Close();
  return out + "\n";
}

// --merge: one disk of the dumps of one disk given, each sector from a
// dump that read it well (d88/merge.h), written as every output is.
int MergeFiles(const Options& options) {
  using Kind = d88::MergedSector::Kind;
  d88::D88File reader;
  if (const std::optional<int> status = Open(options, reader)) return *status;
  const d88::Merge merge = d88::MergeDumps(reader);
  const auto dump = [&](int32_t image) {
    return Path{options.files[static_cast<size_t>(std::max(reader.FileOfImage(image), 0))]};
  };
  if (merge.refused != d88::Merge::Refused::kNone) {
    Text words = Utf8();
    return Say(messages::PutMergeRefused(words, merge, reader, options.files.data()), true);
  }
  const Path out{options.out};
  if (const std::optional<int> status = OutputRefused(options)) return *status;
  platform::InterruptWatch watch;
  platform::OutputFile output;
  if (!output.Create(options.out)) {
    const int error = errno;
    return Say(messages::Id::kCannotName, {out, messages::ErrorWords(error)});
  }
  d88::DiskModel& model = *merge.model;
  std::vector<uint8_t> chunk(64 * 1024);
  int64_t written = 0;
  while (written < model.Size()) {
    const int64_t got =
        model.ReadAt(written, chunk.data(), static_cast<int64_t>(chunk.size())).count;
    if (got <= 0) break;
    StopIfInterrupted(output);
    if (!output.Append(chunk.data(), static_cast<size_t>(got))) {
      const int error = errno;
      return Say(messages::Id::kCannotName, {out, messages::ErrorWords(error)}, true);
    }
    written += got;
  }
  if (!output.Commit(options.force)) return NotNamed(options, errno);
  // What is not whole is said where it is, before the summary.
  for (const d88::MergedSector& sector : merge.sectors) {
    if (sector.kind != Kind::kBad && sector.kind != Kind::kConflict) continue;
    Text warning = Utf8();
    messages::Put(
        warning << "tod88: ",
        sector.kind == Kind::kBad ? messages::Id::kMergeSectorBad
                                  : messages::Id::kMergeSectorConflict,
        {messages::SectorIdText(sector.id), std::to_string(sector.track), dump(sector.from)})
        << "\n";
    shell::Say(warning);
  }
  Text said = Utf8();
  if (options.json) {
    said << MergeJson(options, merge, written);
  } else {
    messages::Put(said, messages::Id::kCreatedImages, 1, {out, "1", messages::Thousands(written)})
        << "\n";
    said << platform::Utf8Text{messages::MergeSummaryWords(merge, options.files.size())} << "\n";
  }
  said.WriteTo(stdout, options.json ? Text::Bytes::kUtf8 : Text::Bytes::kOutputPage);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return merge.AllClean() ? 0 : 1;
}

int Run(int argc, NativeChar** argv) {
  const auto help = [] {
    return Utf8() << messages::Words(messages::Id::kUsageTod88)
                  << messages::WrapLongLines(messages::Words(messages::Id::kHelpTod88));
  };
  if (const std::optional<int> status = shell::HelpOrVersion("tod88", argc, argv, help)) {
    return *status;
  }
  Options options;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    NativeChar* arg = argv[i];
    if (shell::IsFile(arg, optionsEnd)) {
      options.files.push_back(arg);
    } else if (platform::IsArgument(arg, "--")) {
      optionsEnd = true;
    } else if (platform::IsArgument(arg, "-o") && i + 1 < argc && options.out == nullptr) {
      options.out = argv[++i];
    } else if (platform::IsArgument(arg, "--image") && i + 1 < argc &&
               platform::ParseIndex(argv[i + 1]) >= 0) {
      options.only = platform::ParseIndex(argv[++i]);
    } else if (platform::IsArgument(arg, "--force")) {
      options.force = true;
    } else if (platform::IsArgument(arg, "--merge")) {
      options.merge = true;
    } else if (platform::IsArgument(arg, "--json")) {
      options.json = true;
    } else if (platform::IsArgument(arg, "--layout") && i + 1 < argc) {
      if (!shell::TakeLayout("tod88", argv[++i], options.layout)) return 1;
      options.hasLayout = true;
    } else {
      return shell::UnknownOption("tod88", arg, messages::Id::kUsageTod88);
    }
  }
  if (options.files.empty() || options.out == nullptr)
    return Fail(Utf8() << messages::Words(messages::Id::kUsageTod88));
  if (static_cast<int32_t>(options.files.size()) > d88::D88File::kMaxFiles) {
    return Say(messages::Id::kTooManyAtOnce,
               {std::to_string(options.files.size()), std::to_string(d88::D88File::kMaxFiles)});
  }
  if (options.json && !options.merge) return Say(messages::Id::kJsonForMerge, {});
  if (options.merge && (options.files.size() < 2 || options.only >= 0)) {
    return Say(messages::Id::kMergeTwoDumps, {});
  }
  // A naming cut short here is finished or undone, and what earlier runs
  // that were stopped left beside the output goes.
  shell::RecoverFolder("tod88");
  const platform::NativeString folder(
      options.out, static_cast<size_t>(platform::BaseName(options.out) - options.out));
  const std::string base = platform::PathUtf8(platform::BaseName(options.out));
#if defined(_WIN32)
  const NativeChar* here = L".";
#else
  const NativeChar* here = ".";
#endif
  if (const int32_t removed =
          platform::RemoveStaleTemporaries(folder.empty() ? here : folder.c_str(), {base});
      removed > 0) {
    shell::Say("tod88", messages::Id::kStaleTemporaries, removed, {std::to_string(removed)});
  }
  return options.merge ? MergeFiles(options) : Convert(options);
}

}  // namespace

int ProgramMain(int argc, platform::NativeChar** argv) {
  return shell::Farewell("tod88", Run(argc, argv));
}
