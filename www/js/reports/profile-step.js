// Step 1 of the find report wizard: the reporter's name and address, shared by every report.
import { message } from '../i18n/index.js';
import { PAGE_EVENTS } from '../page-events.js';
import { logText } from '../records/index.js';
import { runBusy, setStatus } from '../ui/index.js';
import { PROFILE_INPUTS } from './report-markup.js';
import { missingProfileFields } from './report-records.js';

const element = (id) => document.getElementById(id);
const status = (text, state = 'neutral') => setStatus(element('report-profile-status'), text, state);

function fill(profile) {
  for (const [field] of PROFILE_INPUTS) element(`report-profile-${field}`).value = profile[field] ?? '';
}

function formProfile() {
  return Object.fromEntries(PROFILE_INPUTS.map(([field]) => [field, element(`report-profile-${field}`).value.trim()]));
}

// reports: the report store; next(): goes on to step 2.
export function installProfileStep({ reports, next }) {
  const form = element('report-profile-form');
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const profile = formProfile();
    const missing = missingProfileFields(profile);
    if (missing.length) {
      const names = missing.map((field) => message(PROFILE_INPUTS.find(([name]) => name === field)[1]));
      status(message('reports.profileMissing', { fields: names.join(', ') }), 'error');
      return;
    }
    runBusy(element('report-profile-save'), element('report-profile-status'), message('reports.busy'), async () => {
      try {
        await reports.saveProfile(profile);
      } catch (error) {
        // The profile is personal data: the log gets the failure, not the values.
        console.error('[Fundmeldung] Stammdaten nicht gespeichert:', logText(error));
        status(message('reports.actionFailed', { reason: error?.message || String(error) }), 'error');
        return;
      }
      status(message('reports.profileSaved'), 'ok');
      next();
    });
  });
  globalThis.addEventListener(PAGE_EVENTS.wizardStepEnter, async (event) => {
    if (Number(event.detail?.step) !== 1) return;
    try {
      fill(await reports.readProfile());
    } catch (error) {
      console.error('[Fundmeldung] Stammdaten nicht gelesen:', logText(error));
    }
  });
}
