// At start in the Drive master, the stored Google session is restored before the store opens.
// The Drive session is not built yet: in the Drive master the start goes on with the working
// cache as it is, and the local master needs nothing here.
import { isDriveMaster } from '../store/index.js';

export async function restoreDriveSession() {
  if (isDriveMaster()) console.info('[DriveStart] Google-Drive-Sitzung: in dieser Version noch nicht verfügbar.');
}
