// Coordinates of finds: read from what older and imported data hold, and shown with six decimals.

// A coordinate as a number: a stored number, or numeric text as older and imported data hold it
// (with a decimal point or comma). Anything else is null.
export function coordinateNumber(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  const textValue = String(value ?? '').trim();
  if (!textValue) return null;
  const number = Number(textValue.replace(',', '.'));
  return Number.isFinite(number) ? number : null;
}

export const formatCoordinate = (value) => (Number.isFinite(value) ? value.toFixed(6) : '');
