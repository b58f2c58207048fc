// What differs between systems, as small functions: built natively and as
// a Windows program, which tests/run_under_wine.sh runs under Wine in an
// English locale (ANSI code page 1252).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/main.h"

namespace platform {
namespace {

// "The file cannot be opened." in Shift_JIS, as the cutters write it.
constexpr char kOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76"
    "\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";

#if defined(_WIN32)
#define NATIVE(text) L##text
#else
#define NATIVE(text) text
#endif

// A folder's files are named as its path names them: with the separator
// it uses, and on Windows a backslash where it uses none, as a prompt and
// Explorer write paths.
TEST(FilesIn, NamedWithTheSeparatorTheFolderUses) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("d88folders-" + std::to_string(ProcessId()));
  std::filesystem::create_directories(folder / "real");
  std::FILE* file = std::fopen((folder / "real" / "x.d88").string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  const std::filesystem::path earlier = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  std::vector<NativeString> bare;
  std::vector<NativeString> slashed;
  EXPECT_TRUE(FilesIn(NATIVE("real"), bare));
  EXPECT_TRUE(FilesIn(NATIVE("./real"), slashed));
  std::filesystem::current_path(earlier);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(bare,
            std::vector<NativeString>{kWindows ? NATIVE("real\\x.d88") : NATIVE("real/x.d88")});
  EXPECT_EQ(slashed, std::vector<NativeString>{NATIVE("./real/x.d88")});
}

TEST(WaitForEnter, OnlyInAConsoleOfItsOwn) {
  struct Case {
    unsigned long processes;
    bool input, output, wait;
  };
  const Case cases[] = {
      {1, true, true, true},     // double-click, or a file dropped on it
      {2, true, true, false},    // under cmd.exe or PowerShell
      {3, true, true, false},    // under a script run from a prompt
      {1, false, true, false},   // standard input redirected
      {1, true, false, false},   // standard output redirected
      {0, false, false, false},  // no console at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShouldWaitForEnter(c.processes, c.input, c.output), c.wait)
        << c.processes << " processes, input " << c.input << ", output " << c.output;
  }
}

TEST(HelpOption, TheUsualSpellingsAndSlashFormsOnWindows) {
  for (const auto* word : {NATIVE("--help"), NATIVE("-h"), NATIVE("-?"), NATIVE("-help")})
    EXPECT_TRUE(IsHelpOption(word));
  for (const auto* word : {NATIVE("--helpme"), NATIVE("help"), NATIVE("-H"), NATIVE("?")})
    EXPECT_FALSE(IsHelpOption(word));
#if defined(_WIN32)
  for (const auto* word : {L"/?", L"/h", L"/help"}) EXPECT_TRUE(IsHelpOption(word));
#else
  for (const auto* word : {"/?", "/h", "/help"}) EXPECT_FALSE(IsHelpOption(word));  // paths here
#endif
}

// A line typed or dragged into the window of a program double-clicked.
TEST(PathsInLine, SpacesSeparateQuotesHold) {
  struct Case {
    const NativeChar* line;
    std::vector<NativeString> paths;
  };
  const Case cases[] = {
      {NATIVE("C:\\disks\\disk1.d88\r\n"), {NATIVE("C:\\disks\\disk1.d88")}},
      {NATIVE("\"C:\\my disks\\disk 1.d88\" C:\\d\\disk2.d88\r\n"),
       {NATIVE("C:\\my disks\\disk 1.d88"), NATIVE("C:\\d\\disk2.d88")}},
      {NATIVE("  a.d88   b.d88  "), {NATIVE("a.d88"), NATIVE("b.d88")}},
      {NATIVE("\"\" \r\n"), {}},
      {NATIVE("\r\n"), {}},
      {NATIVE("\"unclosed quote.d88"), {NATIVE("unclosed quote.d88")}},
  };
  for (const Case& c : cases) EXPECT_EQ(PathsInLine(c.line), c.paths);
}

// One encoding on each stream. Linux: UTF-8 everywhere, the cutters'
// Shift_JIS line decoded, a name's bytes as they are. Windows: a file or a
// pipe gets the code page of the console (or the ANSI one): Shift_JIS
// exactly on code page 932, each character another page lacks as its
// ASCII form or '?'.
TEST(Text, OneEncodingForEachStream) {
  const std::string failure = std::string(kOpenFailure) + "orvencut: cannot open ";
  const Text listing = Text(Encoding::kUtf8) << "80 \xC3\x97 2 heads\n";
#if defined(_WIN32)
  const Text text = Text() << kOpenFailure << "orvencut: cannot open "
                           << Path{L"\x30C7\x30A3\x30B9\x30AF\xFF11.d88"} << "\n";
  EXPECT_EQ(text.InPage(932), failure + "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\x50.d88\n");
  EXPECT_EQ(text.InPage(65001), text.Utf8());
  EXPECT_EQ(text.InPage(1252), "??????????????.\norvencut: cannot open ?????.d88\n");
  EXPECT_EQ(listing.InPage(932), "80 \x81\x7E 2 heads\n");
  EXPECT_EQ(listing.InPage(1252), "80 \xD7 2 heads\n");
  EXPECT_EQ(listing.InPage(437), "80 x 2 heads\n");
  EXPECT_EQ(listing.InPage(65001), "80 \xC3\x97 2 heads\n");
#else
  const Text text = Text() << kOpenFailure << "orvencut: cannot open " << Path{"\xFF\xFE.d88"}
                           << "\n";
  EXPECT_EQ(text.InOutputPage(), text.Utf8());
  // A Shift_JIS name's bytes, which begin no UTF-8 character, as \xNN: the
  // stream stays UTF-8.
  EXPECT_EQ(text.InOutputPage().substr(text.InOutputPage().size() - 35),
            "orvencut: cannot open \\xFF\\xFE.d88\n");
  EXPECT_EQ(listing.InOutputPage(), "80 \xC3\x97 2 heads\n");
#endif
}

// A name as every message shows it: what a terminal would obey, and bytes
// that begin no character, as \xNN of each byte; every character else as
// it is.
TEST(ShownUtf8, ControlsAndBytesThatAreNoCharacterEscaped) {
  struct Case {
    const char* name;
    const char* shown;
  };
  const Case cases[] = {
      {"disk1.d88", "disk1.d88"},
      {"\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88",
       "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88"},  // ディスク
      {"junk\x1B]0;PWN\x07\x1B[31m", "junk\\x1B]0;PWN\\x07\\x1B[31m"},
      {"a\rb\bc\x7F\n", "a\\x0Db\\x08c\\x7F\\x0A"},
      {"csi\xC2\x9B"
       "31m",
       "csi\\xC2\\x9B31m"},     // U+009B, a C1 control, as UTF-8
      {"raw\x9B", "raw\\x9B"},  // the same as one byte
      {"\x83\x66\x83\x42.d88",
       "\\x83"
       "f\\x83"
       "B.d88"},                            // Shift_JIS: its trail bytes are ASCII
      {"\xC0\xAF", "\\xC0\\xAF"},           // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},     // U+00A0 is shown
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownUtf8(c.name), c.shown) << c.name;
#if !defined(_WIN32)
    EXPECT_EQ(ShownPath(c.name), c.shown) << c.name;
#endif
  }
}

TEST(Text, Utf8ForATerminal) {
  Text text;
#if defined(_WIN32)
  text << kOpenFailure << "orvencut: cannot open " << Path{L"\x30C7.d88"} << "\n";
#else
  text << kOpenFailure << "orvencut: cannot open " << Path{"\xE3\x83\x87.d88"} << "\n";
#endif
  EXPECT_EQ(text.Utf8(),
            "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA"
            "\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE"
            "\xE3\x81\x9B\xE3\x82\x93.\norvencut: cannot open \xE3\x83\x87.d88\n");
  const Text utf8 = Text(Encoding::kUtf8) << "\xE3\x83\x87\n";
  EXPECT_EQ(utf8.Utf8(), "\xE3\x83\x87\n");
  EXPECT_EQ(utf8.InOutputPage(), "\xE3\x83\x87\n");
}

#if defined(_WIN32)
// A console gets characters: Shift_JIS converted by the shared table, paths
// as received, UTF-8 converted, and CR LF line ends.
TEST(Text, CharactersForAConsole) {
  struct Case {
    const char* what;
    Text text;
    std::wstring characters;
  };
  const Case cases[] = {
      {"the open-failure message", Text() << kOpenFailure,
       L"\x30D5\x30A1\x30A4\x30EB\x3092\x30AA\x30FC\x30D7\x30F3\x3067\x304D\x307E\x305B\x3093."
       L"\r\n"},
      {"telpcut's usage line",
       Text() << "Usage: telpcut [d88file("
                 "\x83\x56\x83\x69\x83\x8A\x83\x49\x83\x66\x83\x42\x83\x58\x83\x4E)]\n",
       L"Usage: telpcut [d88file(\x30B7\x30CA\x30EA\x30AA\x30C7\x30A3\x30B9\x30AF)]\r\n"},
      {"a path among text",
       Text() << "d88info: " << Path{L"\x30C7\x30A3\x30B9\x30AF\xFF11.d88"} << ": 1 disk image\n",
       L"d88info: \x30C7\x30A3\x30B9\x30AF\xFF11.d88: 1 disk image\r\n"},
      {"a disk name in Shift_JIS, its escapes kept",
       Text() << "image 0: \"\x83\x66\x83\x42\x83\x58\x83\x4E\\x01\"\n",
       L"image 0: \"\x30C7\x30A3\x30B9\x30AF\\x01\"\r\n"},
      {"UTF-8", Text(Encoding::kUtf8) << "\"file\": \"\xE3\x83\x87\"\n",
       L"\"file\": \"\x30C7\"\r\n"},
      {"nothing", Text(), L""},
  };
  for (const Case& c : cases) {
    std::wstring characters;
    EXPECT_TRUE(c.text.Characters(characters)) << c.what;
    EXPECT_EQ(characters, c.characters) << c.what;
  }
}

TEST(PathUtf8, FromTheUtf16CommandLine) {
  EXPECT_EQ(PathUtf8(L"..\\in\\\x30C7.d88"), "..\\in\\\xE3\x83\x87.d88");
  EXPECT_EQ(PathUtf8(L"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(PathUtf8(L"a\xD800z"), "a\xEF\xBF\xBDz");  // an unpaired surrogate
}
#endif

}  // namespace
}  // namespace platform
