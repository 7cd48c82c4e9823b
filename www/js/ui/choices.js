// Choice lists filled from [value, label] pairs.

// Replaces the options; keeps the chosen value when it is still offered, else takes value (or
// the first option) when one is given.
export function fillSelect(select, options, value = select.value) {
  select.replaceChildren(...options.map(([optionValue, label]) => new Option(label, optionValue)));
  select.value = options.some(([optionValue]) => optionValue === value) ? value : options[0]?.[0] ?? '';
}
