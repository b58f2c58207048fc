/*
 * Turns what is known of a set, a refusal or a finished run into the text a person reads. Small
 * helpers build phrases as UTF-8 strings from catalog words, and the functions after them join
 * these into Text, often behind the program's name. Files are named through a FileName callback by
 * their index in the set, so one refusal can be worded for the console or, through RefusalWords,
 * for a report. Nothing is printed or kept here: the text goes back to the caller. FileLines and
 * SummaryLines need a report whose files already have their `written` state.
 */
#include "extract/words.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "diskimage/admission.h"
#include "diskimage/identify.h"
#include "extract/set.h"
#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/numbers.h"
#include "messages/refused_words.h"

namespace extract {
namespace {

using messages::Id;
using messages::Put;
using platform::Text;
using platform::Utf8Text;

// How a warning tells what the dumping controller reported for a sector:
// "a data CRC error", "no data mark", "status 0x55".
std::string DumpedWith(uint8_t status) {
  switch (status) {
    case d88::kStatusDeletedData:
      return messages::Words(Id::kStatusDeletedData);
    case d88::kStatusIdCrcError:
      return messages::Words(Id::kStatusIdCrcError);
    case d88::kStatusDataCrcError:
      return messages::Words(Id::kStatusDataCrcError);
    case d88::kStatusNoAddressMark:
      return messages::Words(Id::kStatusNoAddressMark);
    case d88::kStatusNoDataMark:
      return messages::Words(Id::kStatusNoDataMark);
    default:
      return messages::Words(Id::kStatusOther, {messages::HexNumber(status)});
  }
}

// "0", "0 and 1", "0-2": the numbers of the first `count` images.
std::string HeldNumbers(int32_t count) {
  return count == 1   ? "0"
         : count == 2 ? Listed(std::vector<int32_t>{0, 1})
                      : "0-" + std::to_string(count - 1);
}

// "orvencut reads images 1 and 3 of a set of 4"
std::string ReadsOfSet(const Program& program) {
  const std::vector<int32_t> images = PlanImages(program);
  return messages::Words(Id::kReadsOfSet, static_cast<int64_t>(images.size()),
                         {program.name, Listed(images), std::to_string(SetSize(program))});
}

// "image 1 "DRIVER"", in UTF-8.
std::string ImageLabel(d88::D88File& reader, int32_t index) {
  return messages::Words(
      Id::kImagesLabel, 1,
      {std::to_string(index) + " " + messages::QuotedDiskName(reader.ImageName(index))});
}

// "the names number the disks given 2: disks 1, 3 and 4 of 4 are missing",
// appended to `text` where they tell.
Text& PutMissing(Text& text, const Program& program, const NumberedDisks& disks) {
  if (disks.missing.empty()) return text;
  return Put(text, Id::kMissingDisks, static_cast<int64_t>(disks.missing.size()),
             {Listed(disks.given), Listed(disks.missing), std::to_string(SetSize(program))});
}

// "image 0 "SYSTEM"", "images 1 "DRIVER" and 2 (no name)", "images 0
// "A" to 9 "J"", in UTF-8; empty for none.
std::string ImagesWords(const std::vector<HeldImage>& images) {
  if (images.empty()) return {};
  std::vector<std::string> labels;
  // Up to three images are listed one by one; from four on, only the first and the last are named.
  // For ten images, i = 1 to 8 are skipped and the labels of 0 and 9 are joined as a range.
  const bool many = images.size() > 3;
  for (size_t i = 0; i < images.size(); ++i) {
    if (many && i > 0 && i + 1 < images.size()) continue;
    labels.push_back(std::to_string(images[i].image) + " " +
                     messages::QuotedDiskName(images[i].name));
  }
  const std::string listed =
      many ? messages::Words(Id::kTo, {labels.front(), labels.back()}) : messages::Listed(labels);
  return messages::Words(Id::kImagesLabel, static_cast<int64_t>(images.size()), {listed});
}

// Why a run stopped short, as the warning on its file says it: "C16 H0 R4
// is not on its track".
std::string StopWords(const ReadStop& stop) {
  const std::string c = std::to_string(stop.c);
  const std::string h = std::to_string(stop.h);
  const std::string r = std::to_string(stop.r);
  switch (stop.outcome) {
    case d88::Outcome::kFound:
      break;
    case d88::Outcome::kNoTrack:
      return messages::Words(Id::kStopNoTrack, {std::to_string(stop.track), c, h});
    case d88::Outcome::kNotFound:
      return messages::Words(Id::kStopNotFound, {c, h, r});
    case d88::Outcome::kEndsInHeader:
      return messages::Words(Id::kStopEndsInHeader, {c, h, r, std::to_string(stop.track)});
    case d88::Outcome::kEndsInData:
      // `holds` differs by outcome: for a run that ends in data it is the bytes delivered, for a
      // short sector the sector's own amount (Examine in run.cc).
      return messages::Words(Id::kStopEndsInData, {c, h, r, messages::Thousands(stop.holds)});
    case d88::Outcome::kShortSector:
      return messages::Words(Id::kStopShortSector, {c, h, r, messages::Thousands(stop.holds)});
    case d88::Outcome::kReadFailed:
      return messages::Words(Id::kStopReadFailed, {c, h, r});
  }
  return {};
}

// "MDAT1-MDAT10", "DRIVER.BIN and MDAT1", "MDAT3"
std::string Names(const std::vector<std::string>& names) {
  // Only the ends of a longer group are named, so the names must come in plan order for the range
  // to read true; FileLines gathers them that way.
  if (names.size() > 2) return names.front() + "-" + names.back();
  return messages::Listed(names);
}

}  // namespace

std::string Listed(const std::vector<int32_t>& numbers) {
  std::vector<std::string> words;
  for (int32_t number : numbers) words.push_back(std::to_string(number));
  return messages::Listed(words);
}

std::string SetFacts(const Program& program, int32_t files, int32_t images) {
  return messages::Words(files > 1 ? Id::kSetHolds : Id::kFileHolds, images,
                         {HeldNumbers(images), std::to_string(images), ReadsOfSet(program)});
}

Text JoinHint(const Program& program) {
  Text hint;
  Put(hint << program.name << ": ", Id::kJoinHint) << "\n    " << program.name;
  // The example names count disks from 1, unlike image numbers, which start at 0: a set of 2 gives
  // "disk1.d88 disk2.d88".
  for (int32_t i = 1; i <= SetSize(program); ++i) hint << " disk" << std::to_string(i) << ".d88";
  hint << "\n";
  if (platform::kWindows) Put(hint << "    ", Id::kOrDropThem, {program.name}) << "\n";
  return hint;
}

Text ExtraImagesHint(const Program& program, d88::D88File& reader, const FileName& name) {
  Text hint;
  hint << program.name << ": ";
  const std::string disks = std::to_string(SetSize(program));
  // The first file of several images: its second, as an example.
  const std::vector<std::vector<HeldImage>> held = HeldImages(reader);
  for (size_t file = 0; file < held.size(); ++file) {
    // The example command needs a file from which one image can be taken, so it uses the first
    // with two or more; where no file has that many, the general hint after the loop is given.
    if (held[file].size() < 2) continue;
    return Put(hint, Id::kOneImageAlone, {disks})
           << "\n    tod88 --image 1 " << name(static_cast<int32_t>(file)) << " -o image1.d88\n";
  }
  return Put(hint, Id::kExtraImagesHint, {disks}) << "\n";
}

Text MissingLine(const Program& program, const RunReport& report) {
  Text line;
  // An empty Text, without even the program's name, lets callers append the result without a test.
  if (report.disks.missing.empty()) return line;
  line << program.name << ": ";
  return PutMissing(line, program, report.disks) << "\n";
}

Text FilesAndDisks(const std::vector<std::vector<HeldImage>>& held,
                   const std::vector<int32_t>& order, const FileName& name, bool numbered) {
  Text text;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0) text << Utf8Text{messages::Words(Id::kListSeparator)};
    // The number is the place in `order`, from 1, not the file's index: with `order` {2, 0, 1},
    // file 2 is shown as 1.
    if (numbered) text << std::to_string(i + 1) << " ";
    text << name(order[i]);
    const auto file = static_cast<size_t>(order[i]);
    // The conditional yields a copy of the list, which the loop keeps alive to its end; a file
    // past `held` is named with no disks after it.
    for (const HeldImage& image : file < held.size() ? held[file] : std::vector<HeldImage>{}) {
      text << " " << Utf8Text{messages::QuotedDiskName(image.name)};
    }
  }
  return text;
}

std::vector<int32_t> InOrder(size_t count) {
  std::vector<int32_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = static_cast<int32_t>(i);
  return order;
}

Text& OrderLines(Text& text, const Refusal& refusal, const FileName& name) {
  Put(text, Id::kOrderTaken, {FilesAndDisks(refusal.held, InOrder(refusal.held.size()), name)})
      << "\n";
  // OrderRefusal fills `order` only when the numbers contradict the order taken; conflicting
  // numbers give no order to show, so the text ends here.
  if (refusal.why != Refusal::Why::kOrderContradicts) return text;
  return Put(text, Id::kOrderOfNumbers, {FilesAndDisks(refusal.held, refusal.order, name)}) << "\n";
}

// Appends the refusal's words, closed by a newline; kNone appends nothing. Cases that break get
// the newline at the bottom, while the order cases return early because OrderLines ends its own
// lines. A new case must keep to one of these two ways, as RefusalWords takes off a single
// newline.
Text& Described(Text& text, const Program& program, const Refusal& refusal, const FileName& name,
                Said said) {
  using Why = Refusal::Why;
  // The words of what the set is, and, after a run, that no file was
  // written.
  const auto ran = [&text, said](Id id, std::initializer_list<messages::Arg> args) -> Text& {
    // Before a run the words stand alone; afterwards they are built apart first, because they
    // become an argument of the sentence that says no file was written.
    if (said == Said::kBeforeRun) return Put(text, id, args);
    Text words;
    Put(words, id, args);
    return Put(text, Id::kNoFileWrittenAfter, {words});
  };
  switch (refusal.why) {
    case Why::kNone:
      return text;
    case Why::kTooManyFiles:
      Put(text, Id::kTooManyFiles,
          {std::to_string(refusal.count), std::to_string(d88::D88File::kMaxFiles)});
      break;
    case Why::kFileRefused: {
      // File -1 stands for the joined set as a whole, as CutFiles passes it for several files: no
      // name is looked up, and PutRefused gets a null pointer for it. `other` is passed even when
      // empty.
      const Text file = refusal.file >= 0 ? name(refusal.file) : Text();
      const Text other = refusal.verdict.other >= 0 ? name(refusal.verdict.other) : Text();
      Text words;
      messages::PutRefused(words, refusal.verdict, refusal.file >= 0 ? &file : nullptr, &other);
      // Refused after its files were read, a run says that it wrote
      // nothing: the system failed to read one, or a sample of their
      // sectors found two of them the same disk.
      const bool afterReading = refusal.verdict.refused == d88::Refused::kReadError ||
                                (refusal.verdict.refused == d88::Refused::kSameDisk &&
                                 refusal.verdict.likeness.sampled > 0);
      if (afterReading && said == Said::kAfterRun) {
        Put(text, Id::kNoFileWrittenAfter, {words});
      } else {
        text << words;
      }
      break;
    }
    case Why::kEmptyFolder:
      Put(text, Id::kEmptyFolder, {name(refusal.file)});
      break;
    case Why::kNothingRead:
      if (refusal.file >= 0) {
        ran(Id::kNothingRead, {name(refusal.file), program.name});
      } else {
        ran(Id::kNothingReadJoined, {program.name});
      }
      break;
    case Why::kSetCount: {
      const std::string count = std::to_string(refusal.count);
      ran(Id::kSetCount,
          {std::to_string(refusal.held.size()), messages::Count(refusal.count, Id::kLsDiskImages),
           ReadsOfSet(program), count});
      // `held` is indexed by file, so the position is the number that `name` expects. Each line
      // starts with its own newline, as the shared one at the end closes the last of them.
      for (size_t file = 0; file < refusal.held.size(); ++file) {
        Put(text << "\n", Id::kSetCountFile,
            {name(static_cast<int32_t>(file)), ImagesWords(refusal.held[file])});
      }
      // Tested here because the newline and indent would be written even if PutMissing then added
      // nothing.
      if (!refusal.disks.missing.empty()) PutMissing(text << "\n    ", program, refusal.disks);
      break;
    }
    case Why::kOrderContradicts:
    case Why::kOrderConflicting:
      ran(refusal.why == Why::kOrderContradicts ? Id::kOrderContradicts : Id::kOrderConflicting, {})
          << "\n";
      return OrderLines(text, refusal, name);
    case Why::kNoOrderGiven:
      Put(text, Id::kNoOrderGiven);
      break;
    case Why::kFolderBusy:
      Put(text, Id::kFolderBusy, {platform::ShownUtf8(refusal.detail)});
      break;
    case Why::kFolderUnlockable:
      Put(text, Id::kFolderUnlockable,
          {platform::ShownUtf8(refusal.detail), messages::ErrorWords(refusal.error)});
      break;
    case Why::kOutputIsInput:
      // `detail` is the name the run would write. When the input is shown under that same name,
      // one name is enough; otherwise it is the same file under another name, and both are told.
      if (name(refusal.file).Utf8() == refusal.detail) {
        Put(text, Id::kCutOutputIsRead, {refusal.detail});
      } else {
        Put(text, Id::kCutOutputIsInput, {refusal.detail, name(refusal.file)});
      }
      break;
    case Why::kInputChanged:
      Put(text, Id::kInputChanged, {name(refusal.file)});
      break;
  }
  return text << "\n";
}

std::string RefusalWords(const Program& program, const Refusal& refusal,
                         const std::vector<std::string>& inputs, Said said) {
  if (!refusal) return {};
  Text text;
  Described(
      text, program, refusal,
      [&inputs](int32_t file) {
        // A negative index turns into a huge size_t, so it fails the range test like one past the
        // end and gives an empty name.
        const auto index = static_cast<size_t>(file);
        return Text() << Utf8Text{index < inputs.size() ? platform::ShownUtf8(inputs[index]) : ""};
      },
      said);
  std::string words = text.Utf8();
  if (!words.empty() && words.back() == '\n') words.pop_back();
  return words;
}

std::string RefusalWords(const Program& program, const RunReport& report) {
  return RefusalWords(program, report.refusal, report.inputs);
}

Text JoinedLine(d88::D88File& reader, const FileName& name) {
  const std::vector<std::vector<HeldImage>> held = HeldImages(reader);
  Text line;
  for (size_t file = 0; file < held.size(); ++file) {
    if (file > 0) line << Utf8Text{messages::Words(Id::kListSeparator)};
    line << name(static_cast<int32_t>(file));
    if (held[file].empty()) continue;  // past the 64 images of a directory
    line << " (" << Utf8Text{ImagesWords(held[file])} << ")";
  }
  Text joined;
  return Put(joined, Id::kJoined, {std::to_string(held.size()), line}) << "\n";
}

Text StrayBytesLines(const Program& program, d88::D88File& reader, const FileName& name) {
  Text text;
  for (int32_t file = 0; file < reader.FileCount(); ++file) {
    const int64_t stray = reader.StrayBytes(file);
    if (stray == 0) continue;
    const Text path = name(file);
    const std::string count = messages::Thousands(stray);
    text << program.name << ": ";
    // Fewer bytes than a header cannot hold one, so their content is not examined and just their
    // number is told.
    if (stray < d88::D88Header::kSize) {
      Put(text, Id::kStrayTooFew, stray, {path, count}) << "\n";
      continue;
    }
    // PartStart turns the file's size into an end offset in the joined source, in the same terms
    // as StrayOffset: a part that starts at 1,000 and has 500 bytes ends at 1,500. Both looks
    // below are given this end.
    const int64_t end = reader.Source()->PartStart(file) + reader.Source()->PartSize(file);
    const d88::Padding padding = d88::PaddingAt(*reader.Source(), reader.StrayOffset(file), end);
    const d88::Identity identity = d88::Identify(*reader.Source(), reader.StrayOffset(file), end);
    // Plain zeros are taken first, since they have words of their own; zeros with an end mark go
    // on to the padding test, whose sample shows the mark.
    if (identity.kind == d88::Kind::kZeros && !identity.endMark) {
      Put(text, Id::kStrayZeros, stray, {path, count}) << "\n";
    } else if (padding.is) {
      // Its first bytes, as a dump shows them: "1A 00 00 ...".
      char shown[32];
      // The mark, where there is one, takes the first place: fill 0x00 with a mark shows "1A 00
      // 00", and fill 0xE5 without one "E5 E5 E5".
      const unsigned first = padding.endMark ? 0x1Au : padding.fill;
      // Three two-digit bytes with their spaces take 9 characters, the ellipsis 3 bytes in UTF-8
      // and the terminator 1: 13 of the 32.
      std::snprintf(shown, sizeof shown, "%02X %02X %02X \u2026", first, unsigned{padding.fill},
                    unsigned{padding.fill});
      Put(text, Id::kStrayPadding, stray, {path, count, shown}) << "\n";
    } else if (identity.IsD88()) {
      // A header whose disk size cannot hold the header itself.
      Put(text, Id::kStrayNoHeader, stray, {path, count, messages::Words(Id::kLsSizeTooSmall)})
          << "\n";
    } else {
      const std::string words = messages::IdentityWords(identity);
      Put(text, Id::kStrayNoHeader, stray, {path, count, words}) << "\n";
    }
  }
  return text;
}

std::string NoBytesReason(const Program& program, d88::D88File& reader, int32_t held, int32_t image,
                          int32_t wanted) {
  // With `image` at -1 the plan's selection is not in the set, so `wanted` supplies the number to
  // name; otherwise the image is there but gave the file no byte.
  if (image < 0) {
    return messages::Words(Id::kImageMissing,
                           {std::to_string(wanted), SetFacts(program, reader.FileCount(), held)});
  }
  return messages::Words(Id::kNoSectorIn, {ImageLabel(reader, image)});
}

Text WaitingLine(const Program& program, const platform::NativeChar* folder) {
  Text text;
  text << program.name << ": ";
  return Put(text, Id::kWaitingForFolder, {platform::Path{folder}}) << "\n";
}

Text CannotWriteLines(const Program& program, const platform::NativeChar* folder,
                      const std::string& file, const std::string& why, bool drop) {
  Text text;
  text << program.name << ": ";
  if (folder[0] == 0) {
    Put(text, Id::kCannotWrite, {file, why});
  } else {
    Put(text, Id::kCannotWriteIn, {file, platform::Path{folder}, why});
  }
  text << "\n";
  if (drop && platform::kWindows) Put(text, Id::kDropFolderAdvice) << "\n";
  return text;
}

std::string NotReplacedWords(const std::string& file, int error) {
  if (error == EBUSY) return messages::Words(Id::kHeldOpen, {file});
  return messages::Words(Id::kCannotReplace, {file, messages::ErrorWords(error)});
}

Text NotReplacedLine(const Program& program, const platform::NativeChar* folder,
                     const std::string& why) {
  Text text;
  text << program.name << ": " << Utf8Text{why};
  if (folder[0] != 0) Put(text << " ", Id::kInFolder, {platform::Path{folder}});
  return Put(text << "; ", Id::kNoFileReplaced) << "\n";
}

Text InterruptedLine(const Program& program, const std::vector<std::string>& named) {
  Text text;
  text << program.name << ": ";
  if (named.empty()) {
    Put(text, Id::kInterruptedNone);
  } else {
    Put(text, Id::kInterruptedSome, {messages::Listed(named)});
  }
  return text << "\n";
}

// Gives each written file a RunLine of its own, with the progress for stdout and the warnings in
// `said`, and gathers neighbouring files that got no byte into one. The lines keep the order of
// the report's files. `progress` is not set for files that were not written.
std::vector<RunLine> FileLines(const Program& program, const RunReport& report) {
  std::vector<RunLine> lines;
  const std::vector<FileReport>& files = report.files;
  bool hinted = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const FileReport& file = files[i];
    if (file.written) {
      const std::string& name = file.writtenAs.empty() ? file.name : file.writtenAs;
      // The reference into `lines` is used within this pass only, as a later emplace_back may move
      // the elements.
      RunLine& line = lines.emplace_back();
      line.progress = name + " is created.\n";
      Text& text = line.said;
      for (const d88::SectorHeader& sector : file.dumpErrors) {
        const d88::SectorId id = sector.Id();
        text << program.name << ": ";
        Put(text, Id::kDumpedWith,
            {file.name, std::to_string(id.c), std::to_string(id.h), std::to_string(id.r),
             DumpedWith(sector.Status())})
            << "\n";
      }
      if (file.notRead > 0) {
        text << program.name << ": ";
        // An empty `writtenAs` means the file took its own name although bytes are missing;
        // otherwise it went beside an earlier file. `writtenAs` is passed either way, so the
        // arguments keep the same places for both messages.
        Put(text, file.writtenAs.empty() ? Id::kBytesNotRead : Id::kPartialWritten,
            {file.name, std::to_string(file.notRead), std::to_string(file.length), file.writtenAs,
             StopWords(file.stop)})
            << "\n";
      }
      if (file.unvouched) {
        text << program.name << ": ";
        Put(text, Id::kUnvouched, {file.name, std::to_string(file.image), file.diskName}) << "\n";
      }
      continue;
    }
    if (file.notRead < file.length) continue;  // read, but could not be given its name: said
    std::vector<std::string> group = {file.name};
    // Files next to each other with the same reason share one line. `++i` uses them up, so the
    // outer loop goes on after the group: with files 4 to 6 alike, i ends at 6 and the next pass
    // starts at 7. `file` still refers to the first of them.
    while (i + 1 < files.size() && files[i + 1].notRead == files[i + 1].length &&
           files[i + 1].reason == file.reason) {
      group.push_back(files[++i].name);
    }
    Text& text = lines.emplace_back().said;
    text << program.name << ": ";
    Put(text, Id::kNotWritten, {Names(group), file.reason}) << "\n";
    // How to join the missing disks is told once, after the first group whose image is missing,
    // even if later groups want other images.
    if (file.image < 0 && !hinted) text << MissingLine(program, report) << JoinHint(program);
    hinted = hinted || file.image < 0;
  }
  return lines;
}

Text SummaryLines(const Program& program, const RunReport& report) {
  const auto files = [&report](auto holds) {
    return static_cast<int32_t>(std::count_if(report.files.begin(), report.files.end(), holds));
  };
  const int32_t notWritten = files([](const FileReport& file) { return !file.written; });
  const int32_t notRead =
      files([](const FileReport& file) { return file.written && file.notRead > 0; });
  const int32_t dumpErrors =
      files([](const FileReport& file) { return file.written && !file.dumpErrors.empty(); });
  const int32_t partial =
      files([](const FileReport& file) { return file.written && !file.writtenAs.empty(); });
  Text summary;
  const std::string total = std::to_string(report.files.size());
  if (dumpErrors > 0) {
    Put(summary << program.name << ": ", Id::kSummaryDumped, dumpErrors,
        {std::to_string(dumpErrors), total})
        << "\n";
  }
  if (notWritten > 0) {
    Put(summary << program.name << ": ", Id::kSummaryNotWritten,
        {std::to_string(notWritten), total})
        << "\n";
  }
  if (notRead > 0) {
    Put(summary << program.name << ": ", Id::kSummaryNotRead, notRead,
        {std::to_string(notRead), total})
        << "\n";
  }
  if (partial > 0) {
    Put(summary << program.name << ": ", Id::kSummaryPartial, {std::to_string(partial), total})
        << "\n";
  }
  return summary;
}

}  // namespace extract
