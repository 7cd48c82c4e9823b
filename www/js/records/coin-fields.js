// The fields of a find's coin description, once for every part that shows, edits or searches
// them: the key in the coin data, the older keys the same value was stored under, the catalogue
// key of its label in the editor (label) and on the card (rowLabel), the German label the search
// reads (stored data is German whatever the interface language), whether the editor lets it be
// typed (only the three measurements; the rest comes from the catalogue or a Coin type), and
// whether it is a row of the card and the search. The currency is shown with the value.
export const COIN_FIELDS = Object.freeze([
  { key: 'title', older: ['name'], label: 'coin.titleField', rowLabel: 'coin.title', searchLabel: 'Bezeichnung', searched: true },
  { key: 'value', older: ['denomination'], label: 'coin.value', rowLabel: 'coin.value', searchLabel: 'Wert / Nominal', searched: true, with: 'currency' },
  { key: 'currency', older: [], label: 'coin.currency' },
  { key: 'issuer', older: [], label: 'coin.issuer', rowLabel: 'coin.issuer', searchLabel: 'Emittent', searched: true },
  { key: 'ruler', older: [], label: 'coin.ruler', rowLabel: 'coin.ruler', searchLabel: 'Herrscher / Kaiser', searched: true },
  { key: 'type', older: [], label: 'coin.type', rowLabel: 'coin.type', searchLabel: 'Typ', searched: true },
  { key: 'years', older: ['year'], label: 'coin.years', rowLabel: 'coin.years', searchLabel: 'Jahr / Zeitraum', searched: true },
  { key: 'material', older: [], label: 'coin.material', rowLabel: 'coin.material', searchLabel: 'Material', searched: true },
  { key: 'weight', older: [], label: 'coin.weight', rowLabel: 'coin.weight', searchLabel: 'Gewicht', editable: true, searched: true },
  { key: 'diameter', older: [], label: 'coin.diameter', rowLabel: 'coin.diameter', searchLabel: 'Durchmesser', editable: true, searched: true },
  { key: 'thickness', older: [], label: 'coin.thickness', rowLabel: 'coin.thickness', searchLabel: 'Dicke', editable: true, searched: true },
  { key: 'source', older: [], label: 'coin.sourceField' },
  { key: 'sourceUrl', older: ['url'], label: 'coin.sourceUrl' },
].map((field) => Object.freeze({ editable: false, searched: false, ...field })));

// The key of a field and the older keys its value may be stored under, newest first.
export function coinFieldKeys(key) {
  const field = COIN_FIELDS.find((entry) => entry.key === key);
  return field ? [field.key, ...field.older] : [key];
}
