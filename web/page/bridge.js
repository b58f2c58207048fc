// --- The worker ---------------------------------------------------------------------

import { $ } from './base.js';
import { t } from './words.js';
import { state } from './state.js';

const workerUrl = URL.createObjectURL(
  new Blob([$('worker-source').textContent], { type: 'text/javascript' }),
);
export class Cancelled extends Error {}

// What the page asks the worker to do, each once here: the build holds
// this list to the worker's table of operations, and each `op` the page
// asks for to this list (web/assemble.mjs).
export const OPERATIONS = Object.freeze([
  'words', 'programs', 'extensions', 'samples', 'check', 'same', 'order', 'inspect', 'cut', 'merge', 'sector',
]);

export function startWorker() {
  const { waiting } = state.bridge;
  const worker = new Worker(workerUrl);
  state.bridge.worker = worker;
  worker.onmessage = ({ data }) => {
    const entry = waiting.get(data.id);
    if (!entry) return;
    if (data.progress) {
      if (entry.progress) entry.progress(data.progress);
      return;
    }
    waiting.delete(data.id);
    // For the tests: how many files of other formats the worker has decoded.
    if (data.decodes !== undefined) document.body.dataset.decodes = String(data.decodes);
    if (data.error) entry.reject(new Error(data.error));
    else entry.resolve(data.answer);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    for (const { reject } of waiting.values()) reject(new Error(event.message || t('worker.failed')));
    waiting.clear();
  };
}
export function ask(request, progress) {
  if (!OPERATIONS.includes(request.op)) return Promise.reject(new Error(`no such operation: ${request.op}`));
  const id = state.bridge.nextId++;
  return new Promise((resolve, reject) => {
    state.bridge.waiting.set(id, { resolve, reject, progress });
    // The worker speaks the page's language and reads raw images in the
    // layout chosen, whichever worker it is.
    state.bridge.worker.postMessage({ id, language: navigator.language, layout: state.layout, ...request });
  });
}

// Stops whatever the worker is reading, for the user has chosen other files.
export function restartWorker() {
  state.bridge.worker.terminate();
  for (const { reject } of state.bridge.waiting.values()) reject(new Cancelled('cancelled'));
  state.bridge.waiting.clear();
  startWorker();
}
