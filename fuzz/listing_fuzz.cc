// Fuzz target for what d88info and the page show of a D88 file: the whole
// input is the file, and its first image is listed as text, every line
// within 80 columns, and as JSON, valid UTF-8 with no control byte but line
// feeds. The input's first 40 bytes double as the path the document names,
// so that any bytes reach the JSON strings. Each track lists at most 16
// records, not 1,024: a walk over records that never end it would otherwise
// cost each input thousands of reads.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "diskimage/d88_file.h"
#include "info/json.h"
#include "info/listing.h"
#include "messages/line_break.h"

namespace {

constexpr int32_t kListedRecords = 16;

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

size_t Replacements(const std::string& text) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find("\xEF\xBF\xBD", at)) != std::string::npos; at += 3) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  d88::MemorySource bytes(data, static_cast<int64_t>(size));
  d88::D88File reader;
  Check(reader.Open(bytes), "bytes in memory open");
  if (reader.ImageCount() == 0) return 0;

  const info::Survey survey = info::SurveyFile(reader);
  Check(survey.images >= 1 && survey.images <= reader.ImageCount(),
        "the survey counts the directory's first images");
  const info::ImageListing first = info::ListImage(reader, 0, kListedRecords);
  const std::string text = info::Wrapped("disk.d88:", info::FileLine(survey)) +
                           info::SummaryLine(first) + info::TailLine(survey) +
                           info::TextListing(first, reader.FileSize());
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    Check(end != std::string::npos &&
              messages::Columns(std::string_view(text).substr(at, end - at)) <= 80,
          "listing lines end within 80 columns");
  }

  std::string json;
  const std::string_view name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40));
  info::WriteJson(
      reader, name, 0, [&json](const std::string& piece) { json += piece; }, kListedRecords);
  // Quoting the document again replaces each byte of invalid UTF-8.
  std::string quoted;
  info::AppendJsonString(quoted, json);
  Check(Replacements(quoted) == Replacements(json), "the JSON document is valid UTF-8");
  Check(std::none_of(json.begin(), json.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x20 && ch != '\n'; }),
        "the JSON document holds no control byte but line feeds");
  return 0;
}
