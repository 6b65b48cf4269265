// The message window: every message the module showed, as the state lists
// them, and the page's own (refused actions, a lost connection). Old
// messages stay readable, but the outcome of the user's latest action
// stands out: the messages that came since the latest press or key are
// marked `latest`, the ones before it `earlier` (dimmed), and the newest is
// scrolled into view. The page's own messages all tell of a failure and are
// marked `error`.
import { $ } from './dom.js';

let shownMessages = 0;
let firstState = true; // its messages are from before the page opened
let latestModule = 0;  // how many of the state's last messages are the latest action's

// `messages`: the state's list, oldest first; only the new ones are added.
// When the state dropped its oldest, the kept ones are shown afresh.
export function renderMessages(messages) {
  if (messages.length < shownMessages) {
    for (const node of [...$('messages').querySelectorAll('.module')]) node.remove();
    const latestFrom = messages.length - Math.min(latestModule, messages.length);
    for (shownMessages = 0; shownMessages < messages.length; shownMessages++) {
      addMessage(messages[shownMessages], 'module', shownMessages >= latestFrom);
    }
  }
  for (; shownMessages < messages.length; shownMessages++) {
    addMessage(messages[shownMessages], 'module', !firstState);
    if (!firstState) latestModule += 1;
  }
  firstState = false;
}

export function pageMessage(text) { addMessage(text, 'page error', true); }

function addMessage(text, kind, latest) {
  const box = $('messages');
  const line = document.createElement('div');
  line.className = `message ${kind} ${latest ? 'latest' : 'earlier'}`;
  line.textContent = text;
  box.append(line);
  box.scrollTop = box.scrollHeight;
}

// A press or a key (other than a modifier alone) begins the user's next
// action: what was the latest becomes earlier. Reading the window itself
// (scrolling it, selecting its text) begins nothing.
function actionBegins(event) {
  if (event.target instanceof Node && $('messages').contains(event.target)) return;
  for (const line of $('messages').querySelectorAll('.message.latest')) line.classList.replace('latest', 'earlier');
  latestModule = 0;
}

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta']);
document.addEventListener('pointerdown', actionBegins, true);
document.addEventListener('keydown', (event) => { if (!MODIFIERS.has(event.key)) actionBegins(event); }, true);
