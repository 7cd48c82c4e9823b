// Errors in the log: their name and message, never "[object DOMException]".
export function logText(error) {
  if (error && typeof error === 'object' && ('message' in error || 'name' in error)) {
    const name = String(error.name ?? '');
    const text = String(error.message ?? '');
    return name && text ? `${name}: ${text}` : name || text || Object.prototype.toString.call(error);
  }
  return String(error);
}
