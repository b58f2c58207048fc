// The page: files in, a map of the disks, runs of the cutters, files out.
// All that touches a D88 file runs in the worker (its source is inlined in
// #worker-source), on the project's C++: what a D88 file is, the order disk
// files are read in, what each program reads, every word about a sector.
// This script only shows what the worker says.
//
// It is made of ES modules, each importing what it uses of the others:
// base (this), bridge (the worker), words, state (all that changes), files
// (files in), map (the disks), run (the cutters), started from main.js.
// assemble.mjs checks their imports and joins them into one strict-mode
// script, for a page opened from a file may not load modules. All that
// changes lives in `state`.

export const $ = (id) => document.getElementById(id);

// The page fetches nothing; a request that its content policy refuses is a
// fault, said as one where the console shows it.
document.addEventListener('securitypolicyviolation', (event) =>
  console.error(`refused by the page's content policy: ${event.violatedDirective} ${event.blockedURI}`),
);
