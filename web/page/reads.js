// --- The worker's reads of a set ---------------------------------------------------------

import { ask } from './bridge.js';
import { setFiles, setLabel, state } from './state.js';

// Reads image `index` whole, unless it is read already.
export async function loadImage(index, progress) {
  if (state.documents.has(index)) return;
  const files = setFiles();
  const answer = await ask({ op: 'inspect', files, label: setLabel(files), image: index }, progress);
  state.documents.set(index, answer.document);
}
