// Making the PDF of the export view: the selection is checked and the save dialog opened in the
// click, then pictures, map and pages are prepared with the progress in the status line, and the
// file is written and read back. A cancelled dialog ends the export without a word.
import { message } from '../i18n/index.js';
import { newPdfDocument, pdfBytes } from '../pdf/index.js';
import { categoryLabel, logText } from '../records/index.js';
import { appState } from '../shell/index.js';
import { getCategories, getCoinImagesForType, getCoinTypes, getImagesForFund, getSettings } from '../store/index.js';
import { runBusy, setStatus } from '../ui/index.js';
import { saveFile } from '../ui/save-file.js';
import { drawReport } from './pdf-report.js';
import { buildReport, linkedCoinType } from './report-model.js';
import { readShareForm } from './share-form.js';
import { drawOverviewMap, MAP_SOURCE_NAME, mapPoints, symbolPicture } from './share-map.js';
import { pdfJpegQuality, prepareCoinPictures, prepareFindPictures } from './share-pictures.js';
import { PDF_FILE_TYPES, shareFileName, suggestedPdfName } from './share-file-names.js';
import { pdfCategoryOrderOf, periodLabel, selectShareFinds, sortShareFinds } from './share-selection.js';
import { legendYears, shareYearColor } from './share-years.js';

export const NUMISTA_IMAGE_ORDER_KEY = 'quarnel.numistaImageOrder';
const collator = new Intl.Collator('de', { numeric: true, sensitivity: 'base' });
const element = (id) => document.getElementById(id);

// The category key of the map: every category seen on it once, the coins named "Münze".
async function mapCategories(points, categoriesById) {
  const seen = new Map();
  for (const { find } of points) {
    const id = String(find.categoryId ?? '').trim() || 'uncategorized';
    if (seen.has(id)) continue;
    const category = categoriesById.get(id);
    seen.set(id, { name: id === 'coins' ? message('coin.coin') : categoryLabel(id, category?.name), symbolText: category?.symbol ?? '' });
  }
  const entries = [...seen.values()].sort((a, b) => collator.compare(a.name, b.name));
  return Promise.all(entries.map(async (entry) => ({ name: entry.name, symbol: entry.symbolText ? await symbolPicture(entry.symbolText) : null })));
}

async function mapPage(finds, years, extent, { form, categoriesById, status }) {
  const points = mapPoints(finds, years);
  if (!points.length) return null;
  status(message('share.statusMap'));
  const symbolOf = (find) => (form.mapSymbols ? categoriesById.get(String(find.categoryId ?? '').trim())?.symbol ?? '' : '');
  const picture = await drawOverviewMap(points, { extent, symbolOf });
  const years5 = legendYears(extent).map((year) => ({ color: shareYearColor(year, extent), text: String(year) }));
  return {
    title: message('pdf.mapTitle'),
    years: [...years5, { color: shareYearColor(null, extent), text: message('pdf.noYear'), grey: true }],
    picture,
    legendTitle: message('pdf.legendTitle'),
    categories: await mapCategories(points, categoriesById),
    source: `${message('pdf.mapSource')}: ${MAP_SOURCE_NAME}`,
  };
}

// The document's bytes for the form's choices; the finds are those the selection gave.
async function makePdf(form, finds, { today, status }) {
  const [categories, coinTypes, settings] = await Promise.all([getCategories(), getCoinTypes(), getSettings()]);
  const categoriesById = new Map(categories.map((category) => [category.id, category]));
  const coinTypesById = new Map(coinTypes.map((type) => [type.id, type]));
  const sorted = sortShareFinds(finds, form.sort, { categories, categoryOrder: pdfCategoryOrderOf(settings), coinTypesById });
  const quality = pdfJpegQuality(settings);

  const pictures = await prepareFindPictures(sorted, {
    readImages: getImagesForFund,
    choice: { withImportPictures: form.images, count: form.imageCount },
    quality,
    onProgress: (done, total) => status(message('share.statusPictures', { done, total })),
  });
  const coinTypeIds = form.coinImages ? sorted.map((find) => linkedCoinType(find, coinTypesById)?.id).filter(Boolean) : [];
  const coinPictures = await prepareCoinPictures(coinTypeIds, {
    readCoinImages: getCoinImagesForType,
    preferredOrder: globalThis.localStorage?.getItem(NUMISTA_IMAGE_ORDER_KEY) ?? '',
    quality,
  });

  const owner = appState.owners.find((candidate) => candidate.id === form.ownerId);
  const options = { ...form, owner: owner?.name ?? '', periodText: periodLabel(form), today };
  const draft = buildReport({ finds: sorted, categories, coinTypesById, options, pictures, coinPictures });
  const withMap = form.mode === 'stats' || form.gps === 'exact';
  const map = withMap ? await mapPage(sorted, draft.years, draft.extent, { form, categoriesById, status }) : null;
  const report = { ...draft, map };

  const doc = await newPdfDocument({ title: `${report.title} – ${report.subject}` });
  drawReport(doc, report, { onCard: (done, total) => status(message('share.statusFind', { done, total })) });
  return pdfBytes(doc);
}

// The click on "PDF erstellen". The selection is checked and the dialog opened before anything
// is awaited, as the dialog needs the click.
export function startShareExport() {
  const button = element('share-create');
  const line = element('share-status');
  const status = (text) => setStatus(line, text, 'neutral');
  const form = readShareForm();
  const today = new Date();
  let finds;
  try {
    finds = selectShareFinds({ finds: appState.funds, mode: form.mode, ownerId: form.ownerId, owners: appState.owners, period: form.period, from: form.from, to: form.to, today });
  } catch (error) {
    setStatus(line, error.message, 'error');
    return Promise.resolve();
  }
  return runBusy(button, line, message('share.statusPreparing'), async () => {
    try {
      const saved = await saveFile({
        suggestedName: suggestedPdfName('share', today),
        types: PDF_FILE_TYPES,
        data: () => makePdf(form, finds, { today, status }),
        laterName: () => shareFileName({ ...form, ownerName: appState.owners.find((owner) => owner.id === form.ownerId)?.name ?? '', today }),
      });
      if (!saved) {
        setStatus(line, '', 'neutral');
        return;
      }
      setStatus(line, message('share.statusDone'), 'ok');
    } catch (error) {
      console.error('[PDF]', logText(error));
      setStatus(line, error?.message || String(error), 'error');
    }
  });
}

