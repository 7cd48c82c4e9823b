// Addresses from data: only absolute http and https addresses become links or are opened.
import { isAbsent } from './records.js';

// The address when it is absolute http or https, else null.
export function safeWebAddress(value) {
  if (isAbsent(value)) return null;
  try {
    const url = new URL(String(value).trim());
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}
