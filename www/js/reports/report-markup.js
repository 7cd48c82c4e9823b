// The find report wizard's markup around the site view: the step row, the four panels, the
// profile form and the report area. Texts come from the catalogue (data-label); data only ever
// reaches the page as field values and text content.
import { escapeHtml } from '../ui/index.js';
import { germanText } from '../i18n/index.js';

export const STEPS = Object.freeze([
  { step: 1, button: 'reports.step1', title: 'reports.panel1' },
  { step: 2, button: 'reports.step2', title: 'reports.panel2' },
  { step: 3, button: 'reports.step3', title: 'reports.panel3' },
  { step: 4, button: 'reports.step4', title: 'reports.panel4' },
]);

export const PROFILE_INPUTS = Object.freeze([
  ['name', 'reports.profile.name', 'text', 'name'],
  ['street', 'reports.profile.street', 'text', 'address-line1'],
  ['houseNumber', 'reports.profile.houseNumber', 'text', 'off'],
  ['postalCode', 'reports.profile.postalCode', 'text', 'postal-code'],
  ['city', 'reports.profile.city', 'text', 'address-level2'],
  ['phone', 'reports.profile.phone', 'tel', 'tel'],
  ['email', 'reports.profile.email', 'email', 'email'],
]);

const label = (key) => `<span data-label="${key}">${escapeHtml(germanText(key))}</span>`;

const stepButtons = STEPS.map(({ step }) => `<button type="button" class="wizard__step" data-wizard-step="${step}" id="wizard-step-button-${step}"></button>`).join('');

const back = '<button type="button" class="editor__button wizard__back" data-wizard-back data-label="reports.back"></button>';

const profileForm = `
  <p class="editor__note" data-label="reports.profileNote"></p>
  <form class="settings" id="report-profile-form" autocomplete="on" novalidate>
    ${PROFILE_INPUTS.map(([field, key, type, complete]) => `<label>${label(key)}<input type="${type}" id="report-profile-${field}" name="${field}" autocomplete="${complete}"></label>`).join('')}
    <div class="settings__actions"><button type="submit" class="editor__button editor__button--main" id="report-profile-save" data-label="reports.profileSave"></button></div>
  </form>
  <p class="status-line" id="report-profile-status" role="status" aria-live="polite"></p>`;

const reportArea = `
  <h4 data-label="reports.title"></h4>
  <p class="editor__note" data-label="reports.note"></p>
  <div class="settings">
    <label>${label('reports.existing')}<select id="report-existing"></select></label>
    <label>${label('reports.siteForNew')}<select id="report-site"></select></label>
  </div>
  <div class="settings__actions"><button type="button" class="editor__button" id="report-create" data-label="reports.create"></button></div>
  <form class="report-editor" id="report-editor" autocomplete="off" novalidate hidden></form>
  <p class="status-line" id="report-status" role="status" aria-live="polite"></p>`;

export const WIZARD_MARKUP = `
<nav class="wizard__steps" id="report-wizard-steps">${stepButtons}</nav>
${STEPS.map(({ step }) => `<section class="settings__section wizard__panel" id="wizard-panel-${step}" data-wizard-panel="${step}" hidden>
  <h3 class="wizard__title" id="wizard-title-${step}"></h3>
  <div class="wizard__body" id="wizard-body-${step}">${step === 1 ? profileForm : step === 4 ? reportArea : ''}</div>
  ${step > 1 ? back : ''}
</section>`).join('')}`;
