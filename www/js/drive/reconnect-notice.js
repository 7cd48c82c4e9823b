// The notice over the overview while Google Drive is the data store but not connected: the finds
// stay hidden until Drive is back, and the user is told where to reconnect.
import { message } from '../i18n/index.js';

const NOTICE_ID = 'drive-reconnect-notice';

// context: { driveMaster() → boolean, connected() → boolean }.
export function showReconnectNotice({ driveMaster, connected }) {
  if (!driveMaster() || connected() || document.getElementById(NOTICE_ID)) return;
  const box = document.createElement('div');
  box.className = 'start-status';
  box.id = NOTICE_ID;
  box.setAttribute('role', 'alert');
  box.dataset.state = 'error';
  // Written in the user's language already.
  box.setAttribute('data-i18n-skip', '');
  const title = document.createElement('strong');
  title.textContent = message('drive.notConnected');
  const line = document.createElement('div');
  line.textContent = message('drive.notice.text');
  box.append(title, line);
  const empty = document.getElementById('overview-empty');
  if (empty) empty.before(box);
  else document.querySelector('main')?.prepend(box);
}

export function removeReconnectNotice() {
  document.getElementById(NOTICE_ID)?.remove();
}

// Once the page is drawn: shown exactly while Google is the data store and not connected, drawn
// anew so that it speaks the language of this start.
export function updateReconnectNotice(context) {
  removeReconnectNotice();
  showReconnectNotice(context);
}
