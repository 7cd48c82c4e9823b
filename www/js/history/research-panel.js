// The research panel of one timeline year: the question to copy or share, the answer pasted back
// and saved in the history document. Edits not yet saved are held per year while the program
// runs, so a rebuilt timeline shows them again.
import { message } from '../i18n/index.js';
import { errorText } from '../shell/index.js';
import { setStatus } from '../ui/index.js';
import { ANSWER_MAX_LENGTH, deleteResearch, saveResearch } from './history-store.js';
import { researchQuestion } from './timeline-model.js';

// year → { prompt?, answer? }: what the user typed and has not saved.
const drafts = new Map();

function draftOf(year) {
  if (!drafts.has(year)) drafts.set(year, {});
  return drafts.get(year);
}

// Another choice of options makes other questions: the edited ones go, the answers stay.
export function discardEditedQuestions() {
  for (const draft of drafts.values()) delete draft.prompt;
}

// To the clipboard; when that is refused, the question's own field is selected and copied by the
// page's copy command. Returns whether one of them worked.
export async function copyQuestion(text, field) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    // refused: try the copy command below
  }
  try {
    field.focus();
    field.select();
    return document.execCommand('copy') === true;
  } catch {
    return false;
  }
}

async function copy(panel) {
  const copied = await copyQuestion(panel.question.value, panel.question);
  setStatus(panel.status, message(copied ? 'history.copied' : 'history.copyManually'), copied ? 'ok' : 'error');
}

// The system's share dialog where there is one; a cancelled dialog says nothing. Without one the
// question is copied instead.
async function share(panel) {
  const text = panel.question.value;
  if (typeof navigator.share === 'function') {
    try {
      await navigator.share({ title: message('history.shareTitle'), text });
      setStatus(panel.status, message('history.shared'), 'ok');
      return;
    } catch (error) {
      if (error?.name === 'AbortError') {
        setStatus(panel.status, '');
        return;
      }
      // Refused for another reason: handled like a missing share dialog.
    }
  }
  const copied = await copyQuestion(text, panel.question);
  setStatus(panel.status, message(copied ? 'history.shareUnsupported' : 'history.copyManually'), copied ? 'ok' : 'error');
}

async function saveAnswer(panel) {
  panel.save.disabled = true;
  try {
    await saveResearch(panel.year, { prompt: panel.question.value, answer: panel.answer.value });
    delete draftOf(panel.year).answer;
    panel.remove.disabled = false;
    setStatus(panel.status, message('history.answerSaved'), 'ok');
  } catch (error) {
    setStatus(panel.status, message('history.saveFailed', { reason: errorText(error) }), 'error');
  } finally {
    panel.save.disabled = false;
  }
}

async function deleteAnswer(panel) {
  if (!globalThis.confirm(message('history.deleteConfirm'))) return;
  panel.remove.disabled = true;
  try {
    await deleteResearch(panel.year);
    delete draftOf(panel.year).answer;
    panel.answer.value = '';
    setStatus(panel.status, message('history.answerDeleted'), 'ok');
  } catch (error) {
    panel.remove.disabled = false;
    setStatus(panel.status, message('history.saveFailed', { reason: errorText(error) }), 'error');
  }
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function button(text, onClick, main = false) {
  const node = element('button', `editor__button${main ? ' editor__button--main' : ''}`, text);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

function labelled(text, field) {
  const label = element('label', 'history__field');
  label.append(element('span', '', text), field);
  return label;
}

// group: { year, finds, issuers } of the timeline; saved: the year's stored research or null;
// options: { exact, withSpan }. Returns the folding panel.
export function researchPanel(group, saved, { exact, withSpan }) {
  const { year } = group;
  const draft = draftOf(year);
  const details = element('details', 'history__research');
  details.dataset.year = String(year);
  details.append(element('summary', '', message('history.researchPanel')));

  const question = element('textarea', 'history__question');
  question.rows = 6;
  question.value = draft.prompt ?? researchQuestion({ ...group, exact, withSpan });
  question.addEventListener('input', () => { draftOf(year).prompt = question.value; });

  const answer = element('textarea', 'history__answer');
  answer.rows = 8;
  answer.maxLength = ANSWER_MAX_LENGTH;
  answer.value = draft.answer ?? saved?.answer ?? '';
  answer.addEventListener('input', () => { draftOf(year).answer = answer.value; });

  const panel = { year, question, answer, status: element('p', 'status-line') };
  panel.status.setAttribute('aria-live', 'polite');
  panel.save = button(message('history.saveAnswer'), () => saveAnswer(panel), true);
  panel.remove = button(message('history.deleteAnswer'), () => deleteAnswer(panel));
  panel.remove.disabled = !saved;

  const questionButtons = element('div', 'history__buttons');
  questionButtons.append(button(message('history.copy'), () => copy(panel)), button(message('history.share'), () => share(panel)));
  const answerButtons = element('div', 'history__buttons');
  answerButtons.append(panel.save, panel.remove);
  details.append(
    labelled(message('history.question'), question),
    questionButtons,
    labelled(message('history.answer'), answer),
    answerButtons,
    panel.status,
    element('p', 'editor__note', message('history.researchNote')),
  );
  return details;
}
