// The page's entry. The parts start in this order: base, words, state and
// the bridge to the worker; then the list of files, the map and the runs,
// which use each other: run, imported here first, imports the map before
// the files, so that a browser starts the files, then the map, then run,
// which starts the worker and asks for the page's words.
import './base.js';
import './bridge.js';
import './words.js';
import './state.js';
import './run.js';
