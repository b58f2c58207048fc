// The words of every message of the programs, in English and in Japanese,
// in one place. Each entry is a sentence with places {1} to {9} for what
// the message is about; the program's name before it ("orvencut: ") and
// the design's own lines are not here.
//
// The language is the user's: Japanese where the environment names it (on
// Windows the user's UI language, or code page 932 on the console;
// elsewhere the first of LC_ALL, LC_MESSAGES and LANG that is set; in the
// page the browser's language), English otherwise.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace messages {

enum class Language : uint8_t { kEnglish, kJapanese };

// The language of this run's messages, as the environment names it,
// decided at the first call unless Use() chose it before.
Language Current();
void Use(Language language);

// Japanese where the first of the three that is set and not empty names
// Japanese ("ja", "ja_JP.UTF-8"); English otherwise.
Language FromLocale(const char* lcAll, const char* lcMessages, const char* lang);
// Japanese for a browser language tag of Japanese ("ja", "ja-JP").
Language FromTag(std::string_view tag);

enum class Id : uint16_t {
  kCannotOpen,
  kTooManyFiles,
  kNoImageInIt,
  kNoImage,
  kNoImageJoined,
  kNotD88,
  kNotD88Joined,
  kUnreadable,
  kEmptyFolder,
  kGivenTwice,
  kSameDisk,
  kNothingRead,
  kNothingReadJoined,
  kJoined,
  kStrayTooFew,
  kStrayZeros,
  kStrayNoHeader,
  kCannotWrite,
  kCannotWriteIn,
  kCannotName,
  kCannotNameIn,
  kQuoteHint,
  kDropPrompt,
  kDumpedWith,
  kBytesNotRead,
  kNotWritten,
  kCannotWriteOutput,
  kSummaryDumped,
  kSummaryNotWritten,
  kSummaryNotRead,
  kJoinHint,
  kFilesAreIn,
  kPressEnter,
  kUsageAdvice,
  kUsageAdviceWindows,
  kDropFolderAdvice,
  kOrDropThem,
  kHasImages,
  kGiveOrvencut,
  kGiveTelpcut,
  kNothingWrittenAfter,
  kFilesHoldImages,
  kExistsForce,
  kExistsNow,
  kImageUnreadable,
  kNotWholeWritten,
  kCreatedImages,
  kTooManyAtOnce,
  kWordsDamaged,
  kWordsShortWhat,
  kWordsShort,
  kWordsZeros,
  kWordsFill,
  kWordsBlank,
  kWordsIs,
  kWordsRaw,
  kWordsRawBoot,
  kWordsOr,
  kWordsZeroHeader,
  kWordsNonsenseTable,
  kWordsNonsense,
  kImageMissing,
  kNoSectorIn,
  kReadsOfSet,
  kSetHolds,
  kFileHolds,
  kAnd,
  kStatusDeletedData,
  kStatusIdCrcError,
  kStatusDataCrcError,
  kStatusNoAddressMark,
  kStatusNoDataMark,
  kStatusOther,
  kImageLabel,
  kImagesLabel,
  kTo,
  kUnknownOption,
  kHelpCutter,
  kAboutOrvencut,
  kBriefOrvencut,
  kAboutTelpcut,
  kBriefTelpcut,
  kHelpD88info,
  kHelpTod88,
  kLsImage,
  kLsHeaderUnreadable,
  kLsMedia,
  kLsTracksPresent,
  kLsDiskSize,
  kLsTrack,
  kLsTracks,
  kLsUnformatted,
  kLsAllFm,
  kLsEmptyRun,
  kLsEmptyRunOne,
  kLsSectorsOfSize,
  kLsSectorOfSize,
  kLsSectorsMixed,
  kLsSectorMixed,
  kLsFmAndMfm,
  kLsCylinders,
  kLsCylinder,
  kLsHeads,
  kLsHead,
  kLsTrackCount,
  kLsTrackCountOne,
  kLsShape,
  kLsDiffer,
  kLsDiffers,
  kLsUnformattedCount,
  kLsNameCylinder,
  kLsNamesCylinder,
  kLsThen,
  kLsMediaNeeds2HD,
  kLsMediaTwoSided,
  kLsMediaOneSided,
  kLsNotProtected,
  kLsProtected,
  kLsProtectByte,
  kLsPastEndAt,
  kLsUnreadableAfter,
  kLsStartsPastEnd,
  kLsNoSectorHeader,
  kLsEndsInside,
  kLsEndsInsideOf,
  kLsEndsAfter,
  kLsEndsAfterOf,
  kLsDuplicate,
  kLsNotD88,
  kLsBytes,
  kLsByte,
  kLsZerosAfter,
  kLsTooFewAfter,
  kLsPast64After,
  kLsPast2GiBAfter,
  kLsNoHeaderAt,
  kLsNoHeaderAfter,
  kLsStatus,
  kLsIdCrcError,
  kLsDataCrcError,
  kLsUnknownStatus,
  kLsDeletedMark,
  kLsDeletedMarkByte,
  kLsSingleDensity,
  kLsDensity,
  kLsDataSizeNot,
  kLsDataSize,
  kLsBlank,
  kLsShapeText,
  kLsNoD88Header,
  kLsCutShortIn,
  kLsPastTheEnd,
  kLsSizePastEnd,
  kLsSizeTooSmall,
  kLsTableOutside,
  kLsWhole,
  kLsComma,
  kLsDiskImages,
  kLsDiskImage,
  kLsForced,
  kLsD88File,
  kLsAllWhole,
  kLsImageCondition,
  kLsImagesNotWhole,
  kLsNoName,
  kLsNoSector,
  kLsMixedSizes,
  kListSeparator,
  kFolderHasName,
  kReadOnlyHasName,
  kFolderCouldNotTake,
  kCouldNotName,
  kPlanImage,
  kPlanImageLacking,
  kPlanReads,
  kRefuseUnreadable,
  kRefuseNoImage,
  kRefuseSameDisk,
  kFormatRaw,
  kFormatFdi,
  kFormatDim,
  kFormatNfd0,
  kFormatNfd1,
  kFormatVfd,
  kFormatImd,
  kFormatTeleDisk,
  kFormatTeleDiskCompressed,
  kFormatOfLayout,
  kNotesIdsImplied,
  kNotesCutShortAfter,
  kNotesLeftOut,
  kDamageSizeFitsNoLayout,
  kDamageHeaderCutShort,
  kDamageGeometry,
  kDamageHeaderSizePastEnd,
  kDamageDimMediaType,
  kDamageTooManySectors,
  kDamageCommentNeverEnds,
  kDamageTrackHeader,
  kDamageRecordKind,
  kDamageSectorSize,
  kDamageSizeCodeTooLarge,
  kDamageHeaderTooSmall,
  kDamageSectorTableCutShort,
  kDamageTrackTableCutShort,
  kDamageTrackPastEnd,
  kDamageTrackTooMany,
  kDamageSectorEntriesCutShort,
  kDamageDiagnosticsCutShort,
  kDamageCommentCutShort,
  kDamageDecodesTooLarge,
  kDamageSectorUndecodable,
  kDamageOldCompression,
  kDamageDecompressesTooLarge,
  kDamageTrackSizeCodeTooLarge,
  kDamageSectorOutside,
  kCannotBeRead,
  kSetCount,
  kSetCountFile,
  kOrderFromNames,
  kOrderPrompt,
  kOrderNotUnderstood,
  kNoOrderGiven,
  kOrderContradicts,
  kOrderOfFileNames,
  kOrderOfDiskNames,
  kOrderAdvice,
  kOrderAdviceWindows,
  kPassedOver,
  kStrayPadding,
  kPartialWritten,
  kSummaryPartial,
  kWaitingForFolder,
  kFolderBusy,
  kInterruptedNone,
  kInterruptedSome,
  kFolderBusyReason,
  kUsageSet,
  kVersionLicence,
  kCount  // not an entry: how many there are
};

struct Entry {
  Id id;
  const char* english;
  const char* japanese;  // UTF-8
};

// Every entry, in the order of Id.
std::span<const Entry> Entries();

// What fills a place: text in UTF-8, bytes in the Text's own encoding (a
// disk name in the cutters' Shift_JIS), a path, or a Text of such pieces.
class Arg {
 public:
  Arg(std::string_view utf8) : text_(utf8) {}               // NOLINT: any text
  Arg(const std::string& utf8) : text_(utf8) {}             // NOLINT
  Arg(const char* utf8) : text_(utf8) {}                    // NOLINT
  Arg(platform::Path path) : path_(path), isPath_(true) {}  // NOLINT
  // Pieces made apart, in the encoding of the Text they go into.
  Arg(const platform::Text& text) : pieces_(&text) {}  // NOLINT
  static Arg Own(std::string_view bytes) {
    Arg arg(bytes);
    arg.own_ = true;
    return arg;
  }

 private:
  friend platform::Text& Put(platform::Text&, Id, std::initializer_list<Arg>);
  std::string_view text_;
  platform::Path path_{nullptr};
  const platform::Text* pieces_ = nullptr;
  bool isPath_ = false;
  bool own_ = false;
};

// Appends entry `id` in the current language to `text`, each {n} filled
// with args[n - 1].
platform::Text& Put(platform::Text& text, Id id, std::initializer_list<Arg> args = {});

// The same as UTF-8, for words kept in a report (the page shows them).
std::string Words(Id id, std::initializer_list<Arg> args = {});

// What --version says: "orvencut 2.0.0", then the licence, a line each.
std::string VersionWords(std::string_view program);

// `one` for a count of one, else `many`, the count in place {1}: "1 track",
// "2 tracks".
std::string Count(int64_t count, Id one, Id many);

// "1", "1 and 3", "1, 2 and 3" (in Japanese "1、2 と 3").
std::string Listed(const std::vector<std::string>& words);

}  // namespace messages
