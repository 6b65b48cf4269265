// Actions to the server. They go out one at a time, in the order the user
// made them, so that a mouse down, its moves and its up reach the session in
// that order. Every move is sent: the module sees the path the pointer took,
// as in Layout. The page never guesses a result: it sends an action and
// redraws from the next state.
//
// An answer to a requester goes out at once, beside the queue: the module
// waits for nothing else, and what the queue holds then (a key let go as
// the dialog took the focus) waits for the answer, not the answer for it.
import { pageMessage } from './messages.js';
import { stateSeen } from './state.js';

const outbox = [];
let sending = false;

// Resolves with the server's answer. A refusal is shown in the message
// window unless the action is `quiet` (its sender shows it).
export function send(action) {
  if (action.type === 'answer') return deliver(action);
  return new Promise((resolve) => {
    outbox.push({ action, resolve });
    pump();
  });
}

async function deliver(action) {
  const answer = await post(action);
  if (!answer.ok && answer.message && !action.quiet) pageMessage(answer.message);
  if (answer.version !== undefined) stateSeen(answer.version);
  return answer;
}

async function pump() {
  if (sending) return;
  sending = true;
  while (outbox.length > 0) {
    const { action, resolve } = outbox.shift();
    resolve(await deliver(action));
  }
  sending = false;
}

async function post(action) {
  const body = Object.assign({}, action);
  delete body.quiet;
  try {
    const response = await fetch('/api/action', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) return { ok: false, message: text.trim() || `HTTP ${response.status}` };
    return JSON.parse(text);
  } catch (error) {
    return { ok: false, message: `The server did not answer (${error.message})` };
  }
}
