// The site view as the find report's wizard: step 1 the reporter's profile, step 2 the Site (its
// management, and the parcel lookup folded below it), step 3 the assignment of finds, step 4 the
// reports. The site view's own parts are moved into their panels, not drawn anew.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { applyLabels } from '../ui/index.js';
import { STEPS, WIZARD_MARKUP } from './report-markup.js';

const element = (id) => document.getElementById(id);
const send = (name, detail) => globalThis.dispatchEvent(new CustomEvent(name, { detail }));

export const wizardState = { step: 1, siteId: null };

function labelSteps() {
  for (const { step, button, title } of STEPS) {
    element(`wizard-step-button-${step}`).textContent = `${step}. ${message(button)}`;
    element(`wizard-title-${step}`).textContent = message('reports.stepHeading', { n: step, title: message(title) });
  }
  const fold = element('site-lookup-fold')?.querySelector('summary');
  if (fold) fold.textContent = message('reports.lookupFold');
}

// Shows a step and tells the page it was entered.
export function showStep(step) {
  const wanted = STEPS.some((entry) => entry.step === step) ? step : 1;
  wizardState.step = wanted;
  for (const { step: n } of STEPS) {
    element(`wizard-panel-${n}`).hidden = n !== wanted;
    const button = element(`wizard-step-button-${n}`);
    if (n === wanted) button.setAttribute('aria-current', 'step');
    else button.removeAttribute('aria-current');
  }
  send(PAGE_EVENTS.wizardStepEnter, { step: wanted, siteId: wizardState.siteId });
}

// siteCatalogExists(): whether a Site list was ever saved (the lookup stays open until then).
export function installWizard({ siteCatalogExists }) {
  const view = element('view-hessen-parcel');
  view.querySelector('.view__title').insertAdjacentHTML('afterend', WIZARD_MARKUP);
  const fold = document.createElement('details');
  fold.id = 'site-lookup-fold';
  fold.className = 'wizard__fold';
  fold.append(document.createElement('summary'), element('site-lookup'));
  element('wizard-body-2').append(element('site-management'), fold);
  element('wizard-body-3').append(element('site-assignment'));
  applyLabels(view);
  labelSteps();

  element('report-wizard-steps').addEventListener('click', (event) => {
    const step = Number(event.target.closest('[data-wizard-step]')?.dataset.wizardStep);
    if (step) showStep(step);
  });
  view.addEventListener('click', (event) => {
    if (event.target.closest('[data-wizard-back]')) showStep(Math.max(1, wizardState.step - 1));
  });
  globalThis.addEventListener(PAGE_EVENTS.wizardStep, (event) => showStep(Number(event.detail?.step)));
  const chooseSite = (event) => {
    if (event.detail?.siteId !== undefined) wizardState.siteId = event.detail.siteId;
  };
  globalThis.addEventListener(PAGE_EVENTS.wizardSiteSelected, chooseSite);
  globalThis.addEventListener(PAGE_EVENTS.siteSelectionChanged, chooseSite);
  // Open while no Site list exists yet; closed only by the user.
  globalThis.addEventListener(PAGE_EVENTS.wizardStepEnter, async (event) => {
    if (Number(event.detail?.step) === 2 && !(await siteCatalogExists())) fold.open = true;
  });
  showStep(1);
}

export function relabelWizard() {
  if (element('report-wizard-steps')) labelSteps();
}
