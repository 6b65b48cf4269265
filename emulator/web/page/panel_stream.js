// The panel's pixels as the server pushes them (GET /api/panel/stream): a
// stream of messages, each the length of its JSON text (four bytes,
// little-endian), the JSON {frame, width, height, rects: [{x, y, w, h}]},
// then each rect's RGBA rows in the order listed. Pushed the moment the
// session has drawn, they reach the page sooner than an action's answer.
import { pageMessage } from './messages.js';

const RECONNECT_MS = 500;

// The bytes received and not read yet, as the chunks they came in.
class Bytes {
  constructor() { this.chunks = []; this.size = 0; }
  add(chunk) { this.chunks.push(chunk); this.size += chunk.length; }
  // The next `count` bytes, copied only when they span chunks.
  take(count) {
    const first = this.chunks[0];
    let out;
    if (first.length >= count) {
      out = first.subarray(0, count);
    } else {
      out = new Uint8Array(count);
      let filled = 0;
      for (const chunk of this.chunks) {
        const part = chunk.subarray(0, Math.min(chunk.length, count - filled));
        out.set(part, filled);
        filled += part.length;
        if (filled === count) break;
      }
    }
    let left = count;
    while (left > 0) {
      if (this.chunks[0].length <= left) left -= this.chunks.shift().length;
      else { this.chunks[0] = this.chunks[0].subarray(left); left = 0; }
    }
    this.size -= count;
    return out;
  }
}

// The messages complete in `bytes`, each with its rects' `rgba` (a
// Uint8ClampedArray of w × h × 4 bytes).
function* messages(bytes, pending) {
  for (;;) {
    if (!pending.head) {
      if (bytes.size < 4) return;
      const length = new DataView(bytes.take(4).slice().buffer).getUint32(0, true);
      pending.length = length;
      pending.head = true;
    }
    if (!pending.message) {
      if (bytes.size < pending.length) return;
      pending.message = JSON.parse(new TextDecoder().decode(bytes.take(pending.length)));
      pending.pixels = pending.message.rects.reduce((sum, r) => sum + r.w * r.h * 4, 0);
    }
    if (bytes.size < pending.pixels) return;
    const pixels = pending.pixels > 0 ? bytes.take(pending.pixels) : new Uint8Array(0);
    let offset = 0;
    for (const rect of pending.message.rects) {
      const size = rect.w * rect.h * 4;
      rect.rgba = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset + offset, size);
      offset += size;
    }
    const message = pending.message;
    pending.head = false;
    pending.message = null;
    yield message;
  }
}

// Calls `onMessage(message)` for every message, for as long as the page
// lives; after a lost connection it connects again from the frame `since()`
// names.
export async function followPanelStream(since, onMessage) {
  let complained = false;
  for (;;) {
    try {
      const response = await fetch(`/api/panel/stream?since=${since()}`, { cache: 'no-store' });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const reader = response.body.getReader();
      const bytes = new Bytes();
      const pending = { head: false, length: 0, message: null, pixels: 0 };
      complained = false;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        bytes.add(value);
        for (const message of messages(bytes, pending)) onMessage(message);
      }
    } catch (error) {
      if (!complained) pageMessage(`The panel's pixels stopped coming (${error.message}); trying again`);
      complained = true;
    }
    await new Promise((resolve) => setTimeout(resolve, RECONNECT_MS));
  }
}
