// The track save that clears and rewrites the whole track tab, as a peer to measure the walk tabs'
// row replacement against: the tab read whole, cleared, and written again with every other Walk's
// rows and the new points, in value requests below 2 MB.
import { trackPointRecords } from '../../www/js/records/index.js';
import { planParts, pointRow, tabRange, TRACK_HEADER, TRACK_TAB } from '../../www/js/sheets/index.js';

export async function clearAndRewriteTrack(client, spreadsheetId, walkId, points) {
  const values = (await client.getValues(spreadsheetId, tabRange(TRACK_TAB)))?.values ?? [];
  const others = values.slice(1).filter((row) => String(row?.[1] ?? '').trim() !== walkId);
  await client.clear(spreadsheetId, tabRange(TRACK_TAB, 'A:H'));
  const rows = [[...TRACK_HEADER], ...others, ...trackPointRecords(walkId, points).map(pointRow)];
  for (const data of planParts([{ tab: TRACK_TAB, values: rows, width: TRACK_HEADER.length }])) await client.batchUpdateValues(spreadsheetId, data);
}
