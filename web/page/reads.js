// --- The worker's reads of a set ---------------------------------------------------------

import { ask } from './bridge.js';
import { reading, setFiles, setLabel } from './state.js';

// Reads image `index` whole, as the map shows the set, unless it is read
// already.
export async function loadImage(index, progress) {
  const { program, documents } = reading();
  if (documents.has(index)) return;
  const files = setFiles();
  const answer = await ask({ op: 'inspect', files, label: setLabel(files), image: index, program }, progress);
  documents.set(index, answer.document);
}
