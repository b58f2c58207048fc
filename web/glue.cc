// What the page's worker calls: the cutters and d88info's JSON document,
// compiled unchanged from their own folders. The D88 files lie in the
// module's file system; a call names them as a list of names separated by
// NUL bytes, in the order they are read (the page's order, which starts as
// a drop's, by name). Programs are named by their names. The worker gives
// every cut a fresh module instance, as a fresh process would be. Every
// answer is JSON written with the listing's own writer, or plain text.
#include "web/glue.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "cli/files.h"
#include "diskimage/admission.h"
#include "diskimage/d88_file.h"
#include "diskimage/formats/formats.h"
#include "diskimage/identify.h"
#include "diskimage/merge.h"
#include "extract/programs.h"
#include "extract/set.h"
#include "extract/words.h"
#include "info/dump.h"
#include "info/json.h"
#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/numbers.h"
#include "messages/refused_words.h"
#include "platform/folder.h"
#include "sampledisk/sample_disks.h"

namespace {

// The text a call returns lives here until the next call.
std::string result;
// What the last cut did, for web_report.
extract::RunReport report;
// The program of the last cut, whose words its refusal is said in.
const extract::Program* reported = nullptr;
// The layout chosen for a raw sector image whose size fits two (web_layout),
// as --layout gives it to the programs; none where they choose.
d88::RawLayout chosenLayout{};
bool hasChosen = false;

// The files of other formats decoded so far, each once: the worker keeps one
// module for every view of a set (a cut gets a fresh one, as a fresh
// process would), and a compressed TeleDisk file is decoded in it once,
// however often the set is opened.
d88::DecodedFiles decoded;

// How every view opens a set: in the layout chosen, with the files decoded
// before.
void Prepare(d88::D88File& reader) {
  reader.Files().UseLayout(hasChosen ? &chosenLayout : nullptr);
  reader.Files().KeepDecodedIn(&decoded);
}

const extract::Program* const kPrograms[] = {&extract::Orvencut(), &extract::Telpcut()};

const extract::Program* ProgramNamed(std::string_view name) {
  for (const extract::Program* program : kPrograms) {
    if (name == program->name) return program;
  }
  return nullptr;
}

std::vector<std::string> Names(const char* bytes, int length) {
  std::vector<std::string> names;
  std::string_view rest(bytes, length > 0 ? static_cast<size_t>(length) : 0);
  while (!rest.empty()) {
    const size_t end = std::min(rest.find('\0'), rest.size());
    if (end > 0) names.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return names;
}

// Opens the named files as one set, in the order named.
bool OpenAll(d88::D88File& reader, const std::vector<std::string>& names) {
  Prepare(reader);
  std::vector<platform::PathRef> paths;
  for (const std::string& name : names) paths.emplace_back(name.c_str());
  return !paths.empty() && reader.Open(paths.data(), static_cast<int32_t>(paths.size()));
}

// True where a file of the set open in `reader` is a raw image whose size
// fits two layouts, nothing in it telling which.
bool Ambiguous(const d88::D88File& reader) {
  for (int32_t file = 0; file < reader.FileCount(); ++file) {
    const d88::FormatRead* read = reader.ReadOf(file);
    if (read != nullptr && read->fittingCount > 1) return true;
  }
  return false;
}

// The named files, open in `reader` as d88info reads them, opened again as
// `program` reads them: a raw image whose size fits two layouts in the one
// that holds what its plan reads, as its run would, where none is chosen.
void ReadAsProgramDoes(const extract::Program& program, d88::D88File& reader,
                       const std::vector<std::string>& names) {
  if (hasChosen) return;
  std::vector<const char*> paths;
  for (const std::string& name : names) paths.push_back(name.c_str());
  extract::ReopenInPlanLayout(program, reader, paths.data(), static_cast<int32_t>(paths.size()));
}

// The named files open in `reader` as d88info reads them, then as the
// program named `program` does ("" or none: d88info's reading kept). False
// where they do not open.
bool OpenAs(d88::D88File& reader, const std::vector<std::string>& names, const char* program) {
  if (!OpenAll(reader, names)) return false;
  if (const extract::Program* chosen = ProgramNamed(program != nullptr ? program : "")) {
    ReadAsProgramDoes(*chosen, reader, names);
  }
  return true;
}

// `[...]` of the objects that `each` writes, one for each of `items`.
template <typename Items, typename Each>
void AppendArray(std::string& out, const Items& items, Each each) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    out += first ? "" : ", ";
    first = false;
    info::JsonObject object(out);
    each(object, item);
    object.Close();
  }
  out += ']';
}

// The records that `program` reads of the set open in `reader`, as a JSON
// array in read order: [{"file": "MDAT1", "offset": 12345, "written":
// 414}], "offset" being where the record's header lies in the files joined
// and "written" how many of its bytes go into the file.
std::vector<extract::PlannedRead> ReadsOf(const extract::Program& program, d88::D88File& reader) {
  if (reader.ImageCount() == 0) return {};
  return extract::PlanReads(program, reader);
}

std::string ReadsAnswer(const std::vector<extract::PlannedRead>& reads) {
  std::string out;
  AppendArray(out, reads, [](info::JsonObject& object, const extract::PlannedRead& read) {
    object.String("file", read.file)
        .Number("offset", read.sector.fileOffset)
        .Number("written", read.written);
  });
  return out;
}

// What `program` reads of the set open in `reader`, named `names`, before
// it runs: {"images": [1, 3], "line": "orvencut reads image 1 \"DRIVER\"
// and image 3 \"DATA\"", "refusal": "", "set_lacks": false, "held_disks":
// 4, "missing_disks": []}, the images it reads that the set holds, the
// words that say it; where a run would be refused whatever it read, the
// words of that refusal, as said before a run (the set is not the
// program's, by its count of disks, or the plan reads no byte of it); and
// as a run's report says it, whether the set lacks disks of the program's,
// and which, where their names tell.
std::string PlanAnswer(const extract::Program& program, d88::D88File& reader,
                       const std::vector<std::string>& names, const d88::Admission& admission,
                       const std::vector<extract::PlannedRead>& reads) {
  std::vector<int32_t> images;
  const int32_t held = d88::ImagesHeld(reader);
  for (int32_t image : extract::PlanImages(program)) {
    if (image < held) images.push_back(image);
  }
  // As a run refuses them, in its order: a file that is not read (one
  // that holds a disk of another, or no disk), the set's count, no byte.
  extract::Refusal refusal = extract::AdmissionRefusal(admission);
  if (!refusal) refusal = extract::SetCountRefusal(program, reader, names);
  if (!refusal && std::none_of(reads.begin(), reads.end(),
                               [](const extract::PlannedRead& read) { return read.written > 0; })) {
    refusal = {.why = extract::Refusal::Why::kNothingRead,
               .file = reader.FileCount() == 1 ? 0 : -1};
  }
  // What a set that is not the program's lacks, as a run's report says it.
  const bool lacks = held < extract::SetSize(program);
  const extract::NumberedDisks disks = held == extract::SetSize(program)
                                           ? extract::NumberedDisks{}
                                           : extract::MissingDisks(program, reader, names);
  std::string out;
  info::JsonObject answer(out);
  answer.Numbers("images", images)
      .String("line", extract::WhatItReads(program, reader))
      .String("refusal", extract::RefusalWords(program, refusal, names, extract::Said::kBeforeRun))
      .Bool("set_lacks", lacks)
      .Number("held_disks", held)
      .Numbers("missing_disks", disks.missing)
      .Close();
  return out;
}

// Where the files of the set open in `reader`, named `names`, are in the
// order of their names and the disks' own names number them in another:
// {"disk_order": [1, 0, 2, 3], "words": "the order of the file names is not
// the order that the disks' own names give ..."}, the files in the disks'
// order and the words a run would refuse them in; {"disk_order": [],
// "words": ""} where the names agree.
std::string OrderAnswer(d88::D88File& reader, const std::vector<std::string>& names) {
  const extract::Refusal refusal = extract::OrderRefusal(reader, names);
  std::string out;
  info::JsonObject answer(out);
  answer.Numbers("disk_order", refusal.order)
      .String("words",
              extract::RefusalWords(extract::Orvencut(), refusal, names, extract::Said::kBeforeRun))
      .Close();
  return out;
}

}  // namespace

extern "C" {

// The extensions of the disk files that the programs read: ["d88", "d77",
// ...], for the page's file picker.
EMSCRIPTEN_KEEPALIVE const char* web_extensions() {
  result.clear();
  result += '[';
  for (std::string_view extension : d88::DiskFileExtensions()) {
    result += result.size() > 1 ? ", \"" : "\"";
    result += extension;
    result += '"';
  }
  result += "]";
  return result.c_str();
}

// Writes the sample set into the current folder as make_sample_disks
// writes it, a disk to a file, as sets are often kept: disk1.d88 to
// disk4.d88. Returns their names, a line each.
EMSCRIPTEN_KEEPALIVE const char* web_samples() {
  result.clear();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> samples;
  const std::vector<d88::DiskImage> set = d88::OrvencutSampleImages();
  for (size_t i = 0; i < set.size(); ++i) {
    samples.push_back({"disk" + std::to_string(i + 1) + ".d88", d88::EncodeImage(set[i])});
  }
  for (const auto& [name, bytes] : samples) {
    if (!d88::WriteBytes(name, bytes)) return "";
    result += name + "\n";
  }
  return result.c_str();
}

// The record whose header lies at byte `offset` of the named files joined,
// read as `program` reads them ("": as d88info does), its data for a
// person: {"size": 1024, "shown": 1024, "file": 1, "at": 33456, "rows":
// [{"at": "0000", "hex": "41 42 ...", "ascii": "AB..", "sjis": "AB.."}]},
// at most the first 4,096 bytes of its data, and what the file holds of
// them; the file it is in (counted from 0 in `names`) and where its data
// lies in that file's own bytes, as a hex editor counts them (-1 where they
// are no bytes of the file: a format's sector of one value repeated, or
// decoded); `perRow` bytes a row (16, or fewer for a narrow window).
EMSCRIPTEN_KEEPALIVE const char* web_sector(const char* names, int length, const char* program,
                                            double offset, int perRow) {
  constexpr int64_t kMostShown = 4096;
  result.clear();
  d88::D88File reader;
  d88::SectorHeader header{};
  std::vector<uint8_t> data;
  int32_t file = -1;
  int64_t at = -1;
  if (offset >= 0 && OpenAs(reader, Names(names, length), program)) {
    const auto where = static_cast<int64_t>(offset);
    if (reader.Source()->ReadAt(where, header.bytes, d88::SectorHeader::kSize).count ==
        d88::SectorHeader::kSize) {
      data.resize(static_cast<size_t>(std::min<int64_t>(header.DataSize(), kMostShown)));
      const d88::ReadResult got = reader.Source()->ReadAt(
          where + d88::SectorHeader::kSize, data.data(), static_cast<int64_t>(data.size()));
      data.resize(static_cast<size_t>(got.count));
      const d88::ByteSource& source = *reader.Source();
      for (int32_t part = 0; part < source.PartCount(); ++part) {
        if (where >= source.PartStart(part)) file = part;
      }
      if (file >= 0) {
        const int64_t inFile = where - source.PartStart(file);
        const d88::FormatRead* read = reader.ReadOf(file);
        at = read != nullptr && read->model != nullptr ? read->model->DataInFile(inFile)
                                                       : inFile + d88::SectorHeader::kSize;
      }
    }
  }
  info::JsonObject answer(result);
  answer.Number("size", header.DataSize())
      .Number("shown", static_cast<int64_t>(data.size()))
      .Number("file", file)
      .Number("at", at);
  AppendArray(
      answer.Key("rows"), info::Dump(data, perRow),
      [](info::JsonObject& row, const info::DumpRow& r) {
        row.String("at", r.at).String("hex", r.hex).String("ascii", r.ascii).String("sjis", r.sjis);
      });
  answer.Close();
  return result.c_str();
}

// How many files of other formats the views have decoded (a test counts
// them: each file once).
EMSCRIPTEN_KEEPALIVE int web_decodes() { return decoded.Decodes(); }

// The layout a raw sector image of its size is read as from now on, as
// --layout takes it ("40x2x16x256"); "" for none, where the programs
// choose. 0 where the text is no layout (nothing changes), else 1.
EMSCRIPTEN_KEEPALIVE int web_layout(const char* text) {
  const std::string_view given = text != nullptr ? text : "";
  if (given.empty()) {
    hasChosen = false;
    return 1;
  }
  d88::RawLayout layout{};
  if (!shell::ParseLayout(given, layout)) return 0;
  chosenLayout = layout;
  hasChosen = true;
  return 1;
}

// The language of the messages, as the browser's tag names it ("ja-JP").
EMSCRIPTEN_KEEPALIVE void web_language(const char* tag) {
  messages::Use(messages::FromTag(tag != nullptr ? tag : ""));
}

// The page's words in the language of the messages: {"title": "...", ...}.
EMSCRIPTEN_KEEPALIVE const char* web_words() {
  result.clear();
  info::JsonObject words(result);
  for (const auto& [key, text] : messages::PageWords(messages::Current())) {
    words.String(key.c_str(), text);
  }
  words.Close();
  return result.c_str();
}

// The programs the page runs: [{"name": "orvencut", "brief": "...",
// "about": "...", "images": [1, 3], "set": 4}], what each cuts and which
// images of a set it reads.
EMSCRIPTEN_KEEPALIVE const char* web_programs() {
  result.clear();
  AppendArray(result, kPrograms, [](info::JsonObject& object, const extract::Program* program) {
    object.String("name", program->name)
        .String("brief", messages::Words(program->brief))
        .String("about", extract::AboutWords(*program))
        .Numbers("images", extract::PlanImages(*program))
        .Number("set", extract::SetSize(*program));
  });
  return result.c_str();
}

// What the first of the named files is on its own: {"image_count": 2,
// "whole": true, "summary": "D88 file, 2 disk images, all whole",
// "layouts": [], "refusal": null} (the summary as d88info's first line;
// the layouts a raw image's size fits where it fits two and nothing in it
// tells which: [{"text": "40x2x16x256", "words": "40 × 2 × 16 × 256
// (2D)"}], the first being the one read), or with the
// refusal in d88info's words, after the
// file's name: "is not a D88 file: no complete disk image", "does not look
// like a D88 file: it is a PNG image", "cannot be read", "is the same disk
// as disk1.d88" where it holds the same bytes as one of the other files
// named (the set's files so far). A file refused is left out of the set.
EMSCRIPTEN_KEEPALIVE const char* web_check(const char* names, int length) {
  const std::vector<std::string> list = Names(names, length);
  d88::D88File reader;
  std::string refusal;
  const char* first = list.empty() ? "" : list[0].c_str();
  Prepare(reader);
  const d88::Admission admission = d88::Admit(reader, &first, 1);
  refusal = messages::RefusedAfterName(admission.files[0], "");
  // The same file, the same bytes, or the same disk dumped again or in
  // another format, as a run judges a set (d88::Likeness). Where the bytes
  // differ, the two may be merged into one disk: "merges" names the other.
  int32_t mergesWith = -1;
  for (size_t i = 1; i < list.size() && refusal.empty(); ++i) {
    const char* const pair[] = {list[i].c_str(), list[0].c_str()};
    d88::D88File both;
    Prepare(both);
    const d88::Admission twice = d88::Admit(both, pair, 2);
    if (twice.refused == 1 && twice.Refusal().refused == d88::Refused::kSameDisk) {
      refusal = messages::RefusedAfterName(twice.Refusal(), list[i]);
      if (twice.Refusal().likeness.sampled > 0) mergesWith = static_cast<int32_t>(i) - 1;
    }
  }
  result.clear();
  info::JsonObject answer(result);
  if (refusal.empty()) {
    const info::Survey survey = info::SurveyFile(reader);
    answer.Number("image_count", survey.images)
        .Bool("whole", survey.AllWhole())
        .String("summary", info::FileLine(survey));
    const d88::FormatRead* read = reader.ReadOf(0);
    std::vector<const d88::RawLayout*> layouts;
    if (read != nullptr && read->fittingCount > 1) {
      layouts.assign(read->fitting, read->fitting + read->fittingCount);
    }
    AppendArray(answer.Key("layouts"), layouts,
                [](info::JsonObject& object, const d88::RawLayout* layout) {
                  object.String("text", shell::LayoutText(*layout))
                      .String("words", messages::LayoutWords(*layout));
                });
  } else {
    answer.Number("image_count", reader.ImageCount());
  }
  if (refusal.empty()) {
    answer.Null("refusal");
  } else {
    answer.String("refusal", refusal);
  }
  answer.Number("merges", mergesWith);
  answer.Close();
  return result.c_str();
}

// The named files, dumps of one disk, merged into one D88 image written to
// `out` (d88::MergeDumps, as tod88 --merge writes it): {"written": true,
// "all_clean": true, "summary": "2 dumps merged: 798 sectors clean in every
// dump, 2 recovered, ...", "sectors": [{"track": 32, "c": 16, "h": 0, "r":
// 4, "n": 3, "kind": "recovered", "from": 1}, ...] (every sector not clean
// in every dump), "refusal": null}, or with "written" false and the
// refusal's words.
EMSCRIPTEN_KEEPALIVE const char* web_merge(const char* names, int length, const char* out) {
  using Kind = d88::MergedSector::Kind;
  const std::vector<std::string> list = Names(names, length);
  std::vector<const char*> paths;
  for (const std::string& name : list) paths.push_back(name.c_str());
  d88::D88File reader;
  Prepare(reader);
  result.clear();
  info::JsonObject answer(result);
  // Why no disk is made, in the command line's words.
  platform::Text refusal;
  const d88::Admission admission =
      d88::Admit(reader, paths.data(), static_cast<int32_t>(paths.size()), true);
  d88::Merge merge;
  if (!admission.Admitted()) {
    messages::PutRefused(refusal, admission, paths.data());
  } else {
    merge = d88::MergeDumps(reader);
    messages::PutMergeRefused(refusal, merge, reader, paths.data());
  }
  bool written = false;
  if (refusal.Empty() && merge.model != nullptr) {
    std::vector<uint8_t> bytes(static_cast<size_t>(merge.model->Size()));
    merge.model->ReadAt(0, bytes.data(), merge.model->Size());
    written = d88::WriteBytes(out, bytes);
  }
  answer.Bool("written", written);
  if (!written) {
    answer.String("refusal", refusal.Utf8()).Close();
    return result.c_str();
  }
  answer.Bool("all_clean", merge.AllClean())
      .String("summary", messages::MergeSummaryWords(merge, list.size()));
  std::vector<const d88::MergedSector*> differing;
  for (const d88::MergedSector& sector : merge.sectors) {
    if (sector.kind != Kind::kClean) differing.push_back(&sector);
  }
  AppendArray(answer.Key("sectors"), differing,
              [](info::JsonObject& object, const d88::MergedSector* sector) {
                info::MergedSectorFields(object, *sector);
              });
  answer.Null("refusal").Close();
  return result.c_str();
}

// 1 where the two named files hold the same bytes, else 0: a file chosen
// again under its name is the one chosen before only then.
EMSCRIPTEN_KEEPALIVE int web_same(const char* names, int length) {
  const std::vector<std::string> list = Names(names, length);
  return list.size() == 2 && d88::SameDisk(list[0].c_str(), list[1].c_str()) ? 1 : 0;
}

// The order in which a drop's files are read, as the page first lists them:
// their indices, separated by commas ("2,0,1").
EMSCRIPTEN_KEEPALIVE const char* web_order(const char* names, int length) {
  const std::vector<std::string> list = Names(names, length);
  std::vector<size_t> order(list.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&list](size_t a, size_t b) { return platform::ComesBefore(list[a], list[b]); });
  result.clear();
  for (size_t i : order) {
    if (!result.empty()) result += ',';
    result += std::to_string(i);
  }
  return result.c_str();
}

// d88info's document for the named files, read as `program` reads them
// ("": as d88info does), with `label` as its "file": with `image` -1, every
// image's header only; else image `image` whole. An empty string when they
// do not open.
EMSCRIPTEN_KEEPALIVE const char* web_inspect(const char* names, int length, const char* program,
                                             const char* label, int image) {
  result.clear();
  d88::D88File reader;
  if (OpenAs(reader, Names(names, length), program)) {
    info::WriteJson(
        reader, label, image, [](const std::string& piece) { result += piece; }, info::kMaxRecords,
        image >= 0);
  }
  return result.c_str();
}

// Everything the page shows of the named files before a run, from one
// opening of them (a file is decoded and its tail scanned once): {"document":
// d88info's document of every image's header, "first": that of image 0
// whole, "order": OrderAnswer's, "reads": {"orvencut": ReadsAnswer's, ...},
// "plans": {"orvencut": PlanAnswer's, ...}, "readings": {}}; where a raw
// image's size fits layouts that nothing chose between, "readings" holds
// each program's "document" and "first" as it reads the set, whose records
// its reads are at. An empty string where they do not open.
EMSCRIPTEN_KEEPALIVE const char* web_inspect_set(const char* names, int length, const char* label) {
  const std::vector<std::string> list = Names(names, length);
  d88::D88File reader;
  std::string answer;
  if (!OpenAll(reader, list)) {
    result.clear();
    return result.c_str();
  }
  const auto document = [&](int32_t image) {
    std::string text;
    info::WriteJson(
        reader, label, image, [&text](const std::string& piece) { text += piece; },
        info::kMaxRecords, image >= 0);
    return text;
  };
  answer += "{\"document\": " + document(-1);
  answer += ", \"first\": " + document(0);
  answer += ", \"order\": " + OrderAnswer(reader, list);
  std::string reads = ", \"reads\": {";
  std::string plans = ", \"plans\": {";
  std::string readings = ", \"readings\": {";
  // The files as a run admits them, the same for both programs.
  const d88::Admission admission = d88::Admit(reader);
  // A raw image of two layouts is read as each program reads it, each from
  // the set as d88info reads it; nothing else is opened again.
  const bool again = !hasChosen && Ambiguous(reader);
  for (const extract::Program* program : kPrograms) {
    if (again && program != kPrograms[0]) OpenAll(reader, list);
    ReadAsProgramDoes(*program, reader, list);
    const bool first = program == kPrograms[0];
    reads += std::string(first ? "" : ", ") + "\"" + program->name + "\": ";
    const std::vector<extract::PlannedRead> planned = ReadsOf(*program, reader);
    reads += ReadsAnswer(planned);
    plans += std::string(first ? "" : ", ") + "\"" + program->name + "\": ";
    plans += PlanAnswer(*program, reader, list, admission, planned);
    if (again) {
      readings += std::string(first ? "" : ", ") + "\"" + program->name + "\": ";
      readings += "{\"document\": " + document(-1) + ", \"first\": " + document(0) + "}";
    }
  }
  answer += reads + "}" + plans + "}" + readings + "}}";
  result = std::move(answer);
  return result.c_str();
}

// Runs the program named as its command line would with the named files as
// arguments, in the order named, writing its files to the current folder;
// `fromNames` where that order is the order of their names, not one the
// user chose or confirmed. Returns its exit status; standard output and
// standard error go where the worker set them, and web_report tells what
// it did.
EMSCRIPTEN_KEEPALIVE int web_cut(const char* program, const char* names, int length,
                                 int fromNames) {
  const extract::Program* chosen = ProgramNamed(program);
  if (chosen == nullptr) return 1;
  std::vector<std::string> list = Names(names, length);
  // A layout chosen goes first, as on the command line.
  std::string layoutOption = "--layout";
  std::string layoutText = shell::LayoutText(chosenLayout);
  std::vector<char*> argv = {const_cast<char*>(chosen->name)};
  if (hasChosen) {
    argv.push_back(layoutOption.data());
    argv.push_back(layoutText.data());
  }
  for (std::string& name : list) argv.push_back(name.data());
  argv.push_back(nullptr);
  report = {};
  reported = chosen;
  return extract::RunProgram(*chosen, static_cast<int>(argv.size() - 1), argv.data(),
                             {.report = &report, .orderFromNames = fromNames != 0});
}

// What the last cut did: {"files": [{"name", "length", "not_read",
// "dump_errors", "written", "image", "disk_name", "source", "reason",
// "written_as", "unvouched"}],
// "missing_images": [3], "set_lacks": true, "held_disks": 3,
// "missing_disks": [3], "level":
// "clean", "refusal": "..." or null}: whether the set holds fewer disks than
// the program's and which, where their names tell; the
// level the worst that is true of the files (extract::LevelOf); "image" is -1 and
// "reason" empty where they do not apply.
EMSCRIPTEN_KEEPALIVE const char* web_report() {
  result.clear();
  info::JsonObject answer(result);
  AppendArray(answer.Key("files"), report.files,
              [](info::JsonObject& object, const extract::FileReport& file) {
                object.String("name", file.name)
                    .Number("length", file.length)
                    .Number("not_read", file.notRead)
                    .Number("dump_errors", static_cast<int64_t>(file.dumpErrors.size()))
                    .Bool("written", file.written)
                    .Number("image", file.image)
                    .String("disk_name", file.diskName)
                    .String("source", file.source)
                    .String("reason", file.reason)
                    .String("written_as", file.writtenAs)
                    .Bool("unvouched", file.unvouched);
              });
  answer.Numbers("missing_images", report.missingImages)
      .Bool("set_lacks", report.setLacks)
      .Number("held_disks", report.heldDisks)
      .Numbers("missing_disks", report.disks.missing)
      .String("level", extract::LevelName(extract::LevelOf(report)));
  if (!report.refusal || reported == nullptr) {
    answer.Null("refusal");
  } else {
    answer.String("refusal", extract::RefusalWords(*reported, report));
  }
  answer.Close();
  return result.c_str();
}

}  // extern "C"
