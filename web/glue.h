// The calls the page's worker makes into the C++ (glue.cc): this list is
// their one table. glue.cc defines them, the tests call them natively, and
// assemble.mjs reads the declarations below to give the worker each call's
// signature, so that neither side writes it again:
//   const char* `names`, `length`  a list of file names, each ended by a
//                                  NUL (ccall 'array' and its length)
//   other const char*               text (ccall 'string')
//   int, double                     a number
//   returning const char*           text, valid until the next call
// One declaration a line, nothing else between the markers.
#pragma once

extern "C" {
// One line each, however long (assemble.mjs reads them so).
// clang-format off
// @calls-begin
const char* web_extensions();
const char* web_samples();
const char* web_sector(const char* names, int length, const char* program, double offset, int perRow);
int web_decodes();
int web_layout(const char* text);
void web_language(const char* tag);
const char* web_words();
const char* web_programs();
const char* web_check(const char* names, int length);
int web_same(const char* names, int length);
const char* web_order(const char* names, int length);
const char* web_inspect(const char* names, int length, const char* program, const char* label, int image);
const char* web_inspect_set(const char* names, int length, const char* label);
int web_cut(const char* program, const char* names, int length, int fromNames);
const char* web_report();
const char* web_merge(const char* names, int length, const char* out);
// @calls-end
// clang-format on
}
