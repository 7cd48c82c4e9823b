// The symbol picker beside a category's symbol field: a dialog of symbol groups. Choosing one
// fills the field; Escape, "×" or a click beside the panel close it. One picker at a time.
import { message } from '../i18n/index.js';
import { closeButton, dialogElement, showOverlay } from '../ui/index.js';

const LETTERS = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'];
export const SYMBOL_GROUPS = [
  ['symbols.value', '$ ¢ £ ¥ € ¤ % ‰ ‱ №'],
  ['symbols.archaeology', '⚔ ⚒ ⚙ ⚓ ⚖ ⚕ ⚗ ⚱ ⛏ ⌘ ⌖ ⌛ ⌚ ⚿ ♜ ♞ ♝ ♛ ♚'],
  ['symbols.tools', '✂ ✄ ☎ ☏ ✆ ⌂ ⌁ ⌗ ⌘ ⌬ ⌭ ⌯ ⎈ ⎋ ⏻ ⚙ ⚒ ⛏ ⚡ ☢ ☣'],
  ['symbols.heraldry', '♔ ♕ ♖ ♗ ♘ ♙ ♚ ♛ ♜ ♝ ♞ ♟ † ‡ ✝ ✞ ✟ ✠ ☦ ☨ ☩ ☥ ☯ ☸ ✡'],
  ['symbols.nature', '☀ ☁ ☂ ☃ ☄ ★ ☆ ☘ ♨ ☕ ♒ ♓ ♈ ♉ ♊ ♋ ♌ ♍ ♎ ♏ ♐ ♑ ☾ ☽ ☼ ❄ ❅ ❆'],
  ['symbols.music', '♩ ♪ ♫ ♬ ♭ ♮ ♯ ♠ ♣ ♥ ♦ ♢ ♧ ♡ ♤ ⚀ ⚁ ⚂ ⚃ ⚄ ⚅'],
  ['symbols.circles', '● ○ ◉ ◎ ◌ ◍ ◐ ◑ ◒ ◓ ◔ ◕ ◖ ◗ ◦ ∙ ⋅ ⊙ ⊚ ⊛ ⊝ ⊗ ⊕'],
  ['symbols.shapes', '■ □ ▪ ▫ ▣ ▤ ▥ ▦ ▧ ▨ ▩ ▲ △ ▼ ▽ ▶ ▷ ◀ ◁ ◆ ◇ ◈ ◊ ⬟ ⬢ ⬡ ⌑'],
  ['symbols.stars', '★ ☆ ✦ ✧ ✩ ✪ ✫ ✬ ✭ ✮ ✯ ✰ ※ ⁕ ⁂ ❖ ✤ ✥ ✱ ✲ ✳ ✴ ✵ ✶ ✷ ✸ ✹ ✺ ✻ ✼'],
  ['symbols.arrows', '← ↑ → ↓ ↔ ↕ ↖ ↗ ↘ ↙ ↞ ↟ ↠ ↡ ↢ ↣ ↤ ↥ ↦ ↧ ↩ ↪ ↫ ↬ ↭ ↯ ↱ ↲ ↳ ↴ ⇐ ⇑ ⇒ ⇓ ⇔ ⇕'],
  ['symbols.marks', '✓ ✔ ✕ ✖ ✗ ✘ ☑ ☒ ⊙ ⊘ ! ? ‼ ⁇ ⁈ ⁉ # @ & § ¶ © ® ™'],
  ['symbols.maths', '~ + − ± × ÷ = ≠ ≈ ≡ < > ≤ ≥ ∞ ∑ ∏ √ ∫ ∆ ∇ ∂ ∅ ∈ ∋ ∩ ∪ ⊂ ⊃ ⊆ ⊇ ⊥ ∥'],
  ['symbols.letters', LETTERS.join(' ')],
].map(([key, symbols]) => [key, symbols.split(' ')]);

let open = null;

export function closeSymbolPicker() {
  open?.();
}

export function openSymbolPicker(field) {
  closeSymbolPicker();
  const backdrop = document.createElement('div');
  backdrop.className = 'symbol-picker';
  const panel = dialogElement('symbol-picker__panel', message('symbols.choose'));
  const head = document.createElement('div');
  head.className = 'symbol-picker__head';
  const title = document.createElement('h3');
  title.textContent = message('symbols.choose');
  head.append(title, closeButton('symbol-picker__close', closeSymbolPicker));
  panel.append(head);
  for (const [key, symbols] of SYMBOL_GROUPS) {
    const group = document.createElement('section');
    const name = document.createElement('h4');
    name.textContent = message(key);
    const grid = document.createElement('div');
    grid.className = 'symbol-picker__grid';
    for (const symbol of symbols) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = symbol;
      button.addEventListener('click', () => {
        field.value = symbol;
        field.dispatchEvent(new Event('input', { bubbles: true }));
        closeSymbolPicker();
      });
      grid.append(button);
    }
    group.append(name, grid);
    panel.append(group);
  }
  const note = document.createElement('p');
  note.className = 'editor__note';
  note.textContent = message('symbols.note');
  panel.append(note);
  backdrop.append(panel);
  // Closing gives the focus back to the field.
  open = showOverlay(backdrop, {
    onClose: () => {
      open = null;
      field.focus();
    },
  });
  panel.querySelector('.symbol-picker__grid button')?.focus();
}

// Picker buttons: any button with data-symbol-for names its field.
export function installSymbolPickers(root = document) {
  root.addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('[data-symbol-for]') : null;
    if (!button) return;
    const field = document.getElementById(button.dataset.symbolFor);
    if (field) openSymbolPicker(field);
  });
}
