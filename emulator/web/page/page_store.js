// What the page remembers across reloads (the panes' sizes, which are
// folded, where the editor window stands), in the browser's localStorage
// for this server's origin. A browser that keeps nothing (storage off or
// full) gets the defaults: nothing here is worth an error.

const PREFIX = 'tessarune.';

export function remembered(key, fallback) {
  try {
    const text = window.localStorage.getItem(PREFIX + key);
    if (text === null) return fallback;
    const value = JSON.parse(text);
    return value !== null && typeof value === 'object' ? Object.assign({}, fallback, value) : fallback;
  } catch {
    return fallback;
  }
}

export function remember(key, value) {
  try {
    window.localStorage.setItem(PREFIX + key, JSON.stringify(value));
  } catch {
    // Not kept: the page goes on as it is.
  }
}
