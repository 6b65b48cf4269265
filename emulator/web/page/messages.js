// The message window: every message the module showed, as the state lists
// them, and the page's own (refused actions, a lost connection).
import { $ } from './dom.js';

let shownMessages = 0;

// `messages`: the state's list, oldest first; only the new ones are added.
export function renderMessages(messages) {
  if (messages.length < shownMessages) {
    for (const node of [...$('messages').querySelectorAll('.module')]) node.remove();
    shownMessages = 0;
  }
  for (; shownMessages < messages.length; shownMessages++) {
    addMessage(messages[shownMessages], 'module');
  }
}

export function pageMessage(text) { addMessage(text, 'page'); }

function addMessage(text, kind) {
  const box = $('messages');
  const line = document.createElement('div');
  line.className = `message ${kind}`;
  line.textContent = text;
  box.append(line);
  box.scrollTop = box.scrollHeight;
}
