// The words that say what a file is (d88::Identity), in the language of
// the messages: d88info's English words, or Japanese from the catalog.
#pragma once

#include <span>
#include <string>

#include "diskimage/identify.h"

namespace messages {

// "it is a PNG image" / "PNG 画像です", as a refusal says it after the
// file's name.
std::string IdentityWords(const d88::Identity& identity);

struct WhatWords {
  const char* english;   // as d88::Identity holds it: "a PNG image"
  const char* japanese;  // UTF-8
};
// The Japanese for every `what` and `boot` of an identity.
std::span<const WhatWords> Whats();

}  // namespace messages
