// The page's glue built as a native library for the tests: the one mark it
// takes from Emscripten means nothing outside WebAssembly.
#pragma once
#define EMSCRIPTEN_KEEPALIVE
