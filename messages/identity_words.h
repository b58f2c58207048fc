// The words that say what a file is (d88::Identity) and what a file of
// another format holds, in the language of the messages, from the facts
// the reader finds.
#pragma once

#include <string>

#include "diskimage/formats/formats.h"
#include "diskimage/identify.h"

namespace messages {

// A disk name as every message shows it (its header's bytes before the
// first NUL): decoded to UTF-8, in quotes; "(no name)" for one that is
// empty or all spaces.
std::string QuotedDiskName(const std::string& name);

// "it is a PNG image" / "PNG 画像です", as a refusal says it after the
// file's name.
std::string IdentityWords(const d88::Identity& identity);

// What a model read says beside its records: "IDs implied, cut short in
// track 5"; empty where nothing.
std::string NotesWords(const d88::FormatNotes& notes);

// The format of a file read, as d88info's first line says it: "raw sector
// image of 77 × 2 × 8 × 1,024 (PC-98 2HD), IDs implied".
std::string FormatWords(const d88::FormatRead& read);

// Why a file of a format read here cannot be read: "its track table is
// cut short".
std::string DamageWords(const d88::FormatDamage& damage);

// Where a file of a format read here cannot be read: "is an NFD r0 disk
// image that cannot be read: its track table points past the end of the
// file", to follow the file's name; empty where it can.
std::string UnreadableWords(const d88::FormatRead& read);
// The same for a file of `what` that cannot be read for `damage`.
std::string UnreadableWords(d88::What what, const d88::FormatDamage& damage);

// The fields of a header that Identity::fields names: "its disk name,
// write-protect byte 0x55 and media byte 0x4E".
std::string FieldWords(const d88::Identity& identity);

// What a file of another kind is: "a PNG image", "an NFD r0 disk image".
std::string WhatWords(d88::What what);

}  // namespace messages
