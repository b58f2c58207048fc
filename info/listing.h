// What d88info shows of a D88 file, gathered through the reader, and the
// two ways it is written: the text listing for people and the JSON document
// for programs. Nothing here prints; each writer returns its text.
#pragma once

#include "info/survey.h"        // the facts
#include "info/text_listing.h"  // the text listing
#include "info/verdicts.h"      // the findings, with their words
#include "info/wrap.h"          // line wrapping
