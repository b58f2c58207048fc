// --- Words ---------------------------------------------------------------------------

function size(bytes) {
  if (bytes < 1024) return `${bytes} bytes`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KiB`;
  return `${(bytes / 1024 / 1024).toFixed(1)} MiB`;
}

const number = (value) => value.toLocaleString('en');

function plural(count, word) {
  return `${number(count)} ${word}${count === 1 ? '' : 's'}`;
}

// "a, b and c"
function listed(words) {
  return words.length < 2 ? words.join('') : `${words.slice(0, -1).join(', ')} and ${words[words.length - 1]}`;
}

// A disk name as the listing shows it; one of spaces or nothing has none.
function diskName(image) {
  return image.name.trim() === '' ? '(no name)' : image.name;
}

// A file name that wraps between its words, never inside its extension.
function fileNameElement(name) {
  const element = document.createElement('span');
  element.className = 'name';
  const dot = name.lastIndexOf('.');
  const stem = document.createElement('span');
  stem.className = 'stem';
  const base = dot > 0 ? name.slice(0, dot) : name;
  base.split(/(?<=[_\-\s])/).forEach((part, i) => {
    if (i > 0) stem.append(document.createElement('wbr'));
    stem.append(part);
  });
  element.append(stem);
  if (dot > 0) {
    const extension = document.createElement('span');
    extension.className = 'ext';
    extension.textContent = name.slice(dot);
    element.append(extension);
  }
  return element;
}

function say(text) {
  $('message').textContent = text;
}

function count(key) {
  document.body.dataset[key] = String(Number(document.body.dataset[key] || 0) + 1);
}
