// Writes messages/line_break_table.h from Unicode's LineBreak.txt (Debian's
// package unicode-data: /usr/share/unicode/LineBreak.txt): the ranges of
// the code points whose line-breaking class matters to wrapping the
// programs' words (messages/line_break.h), each class of UAX #14 taken to
// the few that the wrapping tells apart.
//
//   make_line_break_table LineBreak.txt OUT.h
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "messages/line_break.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_line_break_table LineBreak.txt OUT.h\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  struct Range {
    char32_t first, last;
    messages::Break kind;
  };
  std::vector<Range> ranges;
  for (std::string line; std::getline(in, line);) {
    messages::Break kind;
    char32_t first = 0;
    char32_t last = 0;
    if (!messages::ParseLineBreakLine(line, first, last, kind) || kind == messages::Break::kOther) {
      continue;
    }
    if (!ranges.empty() && ranges.back().kind == kind && ranges.back().last + 1 == first) {
      ranges.back().last = last;
    } else {
      ranges.push_back({first, last, kind});
    }
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(out,
               "// The line-breaking classes that wrapping tells apart, by range of code\n"
               "// points, from Unicode's LineBreak.txt. Written by\n"
               "// messages/make_line_break_table.cc: do not edit; `cmake --build\n"
               "// build/default --target line_break_table` writes it anew.\n"
               "// clang-format off\n"
               "#pragma once\n\n"
               "#include \"messages/line_break.h\"\n\n"
               "namespace messages::line_break {\n\n"
               "struct Range {\n  char32_t first;\n  char32_t last;\n  Break kind;\n};\n\n"
               "// In order, apart from one another; every other code point is kOther.\n"
               "inline constexpr Range kRanges[] = {\n");
  for (const Range& range : ranges) {
    std::fprintf(out, "    {0x%04X, 0x%04X, Break::%s},\n", static_cast<unsigned>(range.first),
                 static_cast<unsigned>(range.last), messages::BreakName(range.kind));
  }
  std::fprintf(out, "};\n\n}  // namespace messages::line_break\n");
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
