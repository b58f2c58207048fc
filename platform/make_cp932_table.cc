// Writes platform/cp932_table.h, the CP932 (Windows code page 932) to
// Unicode table, from the build machine's iconv: every single byte and every
// pair of a lead byte (0x81-0x9F, 0xE0-0xFC) and a trail byte (0x40-0xFC)
// is converted on its own, and what iconv makes of it is the table.
//
//   make_cp932_table OUT.h
//
// glibc's iconv maps the user-defined pairs (lead bytes 0xF0-0xF9) into
// Unicode's Private Use Area, which no font shows as the character a disk
// meant; the table holds them as not decodable, so they stay \xNN.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kNone = 0xFFFF;

// The one UTF-16 unit that iconv makes of `bytes`, or kNone when it takes
// them as no single character of the Basic Multilingual Plane.
uint16_t Convert(iconv_t cd, const std::string& in) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string source = in;
  char out[16];
  char* from = source.data();
  char* to = out;
  size_t left = source.size();
  size_t room = sizeof out;
  if (iconv(cd, &from, &left, &to, &room) == static_cast<size_t>(-1) || left != 0) return kNone;
  if (iconv(cd, nullptr, nullptr, &to, &room) == static_cast<size_t>(-1)) return kNone;
  if (to - out != 4) return kNone;
  const auto byte = [&](int i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(out[i]));
  };
  const uint32_t code = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  if (code >= 0xFFFF) return kNone;
  if (code >= 0xE000 && code <= 0xF8FF) return kNone;  // Private Use Area
  return static_cast<uint16_t>(code);
}

bool IsLead(int byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

void WriteRow(std::FILE* out, const std::vector<uint16_t>& values, const char* indent) {
  for (size_t i = 0; i < values.size(); ++i) {
    std::fprintf(out, "%s0x%04X,", i % 10 == 0 ? indent : " ", values[i]);
    if (i % 10 == 9 || i + 1 == values.size()) std::fputc('\n', out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_cp932_table OUT.h\n");
    return 2;
  }
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open CP932");
    return 1;
  }
  std::vector<uint16_t> single(256);
  for (int b = 0; b < 256; ++b) {
    single[static_cast<size_t>(b)] =
        IsLead(b) ? kNone : Convert(cd, std::string(1, static_cast<char>(b)));
  }
  std::vector<int> rowOfLead;
  std::vector<std::vector<uint16_t>> rows;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLead(lead)) continue;
    std::vector<uint16_t> row;
    bool any = false;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      row.push_back(Convert(cd, pair));
      any = any || row.back() != kNone;
    }
    rowOfLead.push_back(any ? static_cast<int>(rows.size()) : -1);
    if (any) rows.push_back(row);
  }
  iconv_close(cd);

  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// The CP932 (Windows code page 932) to Unicode table, as the build machine's\n"
               "// iconv converts each code. Written by platform/make_cp932_table.cc: do not\n"
               "// edit; `cmake --build build/default --target cp932_table` writes it anew.\n"
               "// clang-format off\n"
               "#pragma once\n\n"
               "#include <cstdint>\n\n"
               "namespace platform::cp932 {\n\n"
               "// What no code decodes to: the byte, or the pair, stays bytes.\n"
               "inline constexpr uint16_t kNone = 0x%04X;\n\n"
               "// Each byte on its own; kNone for the lead bytes and the bytes that are\n"
               "// no character.\n"
               "inline constexpr uint16_t kSingle[256] = {\n",
               kNone);
  WriteRow(out, single, "    ");
  std::fprintf(out,
               "};\n\n"
               "// Lead bytes 0x81-0x9F and 0xE0-0xFC, trail bytes 0x40-0xFC.\n"
               "inline constexpr int kFirstTrail = 0x40;\n"
               "inline constexpr int kTrails = 0xFC - 0x40 + 1;\n\n"
               "// For each lead byte, in order, its row of kPairs; -1 for a lead byte that\n"
               "// begins no character.\n"
               "inline constexpr int8_t kRowOfLead[%zu] = {\n",
               rowOfLead.size());
  for (size_t i = 0; i < rowOfLead.size(); ++i) {
    std::fprintf(out, "%s%d,", i % 15 == 0 ? "    " : " ", rowOfLead[i]);
    if (i % 15 == 14 || i + 1 == rowOfLead.size()) std::fputc('\n', out);
  }
  std::fprintf(out,
               "};\n\n"
               "// The character of each pair, by row and trail byte; kNone where the pair\n"
               "// is no character.\n"
               "inline constexpr uint16_t kPairs[%zu][kTrails] = {\n",
               rows.size());
  for (const std::vector<uint16_t>& row : rows) {
    std::fprintf(out, "    {\n");
    WriteRow(out, row, "        ");
    std::fprintf(out, "    },\n");
  }
  std::fprintf(out, "};\n\n}  // namespace platform::cp932\n");
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
