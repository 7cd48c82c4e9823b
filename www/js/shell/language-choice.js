// The language choice in the settings view, right after its heading.
import { message } from '../i18n/index.js';

export function insertLanguageChoice(i18n, doc = document) {
  const heading = doc.getElementById('settings-heading');
  if (!heading || doc.getElementById('language-choice')) return;
  const wrapper = doc.createElement('label');
  wrapper.className = 'language-choice';
  wrapper.id = 'language-choice';
  const caption = doc.createElement('span');
  caption.textContent = message('language.label');
  const select = doc.createElement('select');
  select.id = 'language-select';
  const auto = new Option(message('language.auto'), 'auto');
  select.append(auto, ...i18n.languageChoices().map(({ code, label }) => new Option(label, code)));
  select.value = i18n.storedMode();
  select.setAttribute('data-i18n-skip', '');
  select.addEventListener('change', () => i18n.setLanguage(select.value));
  wrapper.append(caption, select);
  heading.after(wrapper);
}
