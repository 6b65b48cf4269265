// The session's state as the server last published it. It changes here
// only, read afresh whenever the server says its version moved on; every
// pane renders from it, in the order the panes were registered.
import { pageMessage } from './messages.js';

export let state = null;
let shownVersion = -1;
let stateLoading = false;
let stateAgain = false;
const renderers = [];

export function onState(render) { renderers.push(render); }

// An answer or an update named this version: read it unless it is shown.
export function stateSeen(version) {
  if (version > shownVersion) refreshState();
}

export async function refreshState() {
  if (stateLoading) { stateAgain = true; return; }
  stateLoading = true;
  do {
    stateAgain = false;
    try {
      const response = await fetch('/api/state', { cache: 'no-store' });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const next = await response.json();
      if (next.version >= shownVersion) {
        state = next;
        shownVersion = next.version;
        for (const render of renderers) render();
      }
    } catch (error) {
      pageMessage(`The state could not be read (${error.message})`);
    }
  } while (stateAgain);
  stateLoading = false;
}

export function listenForUpdates() {
  const updates = new EventSource('/api/updates');
  updates.onmessage = (event) => {
    let version;
    try { version = JSON.parse(event.data).version; } catch { return; }
    stateSeen(version);
  };
  // After a lost connection the browser reconnects by itself; whatever
  // changed meanwhile is picked up by reading the state again.
  updates.onopen = () => refreshState();
}
