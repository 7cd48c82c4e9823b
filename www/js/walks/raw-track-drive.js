// The raw-track archive's side in Google Drive: one GPX file per Walk in the folder fundgang-tracks,
// written through the Drive file layer and read back from the newest file that holds points.
import { message } from '../i18n/index.js';
import { DRIVE_LAYOUT, joinPath } from '../drive/drive-paths.js';
import { GoogleHttpError } from '../drive/google-request.js';
import { FOLDER_MIME } from '../drive/root-binding.js';
import { GPX_MIME, gpxText, rawArchiveName, readGpx, walkDescription } from '../formats/gpx.js';
import { normalizeArchivePoints } from './track-points.js';


const NAME_LIMIT = 120;
const UNSAFE_RUN = /[^A-Za-z0-9._-]+/g;

// FNV-1a over the UTF-16 code units, as eight hex digits: the same on every device.
function idHash(text) {
  let hash = 0x811c9dc5;
  for (let index = 0; index < text.length; index += 1) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

// The name of a Walk's file: "raw-" + id + ".gpx" for ids of ASCII letters, digits, ".", "_" and
// "-" up to 120 characters. In other ids every run of other characters becomes one "_", and the
// id part is cut to 111 characters and given "-" and a hash of the whole id, so that two Walks
// whose ids differ only there never share (and overwrite) one file. The file's description
// ("Fundgang {id}") names the Walk as it is.
export function rawTrackFileName(walkId) {
  const id = String(walkId ?? '');
  const safe = id.replace(UNSAFE_RUN, '_');
  if (safe === id && id.length <= NAME_LIMIT) return `raw-${id}.gpx`;
  const hash = idHash(id);
  return `raw-${safe.slice(0, NAME_LIMIT - hash.length - 1)}-${hash}.gpx`;
}

// Newest first, then the larger id, as the file layer picks among files of one name.
function newestFirst(left, right) {
  const byTime = String(right.modifiedTime ?? '').localeCompare(String(left.modifiedTime ?? ''));
  return byTime || String(right.id).localeCompare(String(left.id));
}

// files: the Drive file layer (createDriveFiles); parse: the XML parser for readGpx where the page's
// DOMParser is not there.
export function createRawTrackDrive({ files, parse } = {}) {
  const gpxOptions = parse ? { parse } : {};

  // Writes the Walk's raw track as its GPX file (the folder and the file made when missing, each
  // once) and returns the file's Drive id. A track without points is refused: an empty file would
  // stand for the Walk's archive.
  async function upload(walkId, points) {
    const id = String(walkId);
    const normal = normalizeArchivePoints(points);
    if (!normal.length) throw new Error(message('walks.rawTrackEmpty'));
    const blob = new Blob([gpxText(normal, { name: rawArchiveName(id), walkId: id })], { type: GPX_MIME });
    const item = await files.writeBlob(joinPath(DRIVE_LAYOUT.walkTracks, rawTrackFileName(id)), blob);
    return item.id;
  }

  // The points of the newest file of the Walk that holds any (and, when it names a Walk, names this
  // one), with its Drive id; null when there is none. Files left empty or unreadable by a failed
  // upload elsewhere are passed over.
  async function newestWithPoints(walkId) {
    const id = String(walkId);
    const name = rawTrackFileName(id);
    const listed = await files.list(DRIVE_LAYOUT.walkTracks);
    const candidates = listed.filter((item) => item.name === name && item.mimeType !== FOLDER_MIME).sort(newestFirst);
    for (const item of candidates) {
      let text;
      try {
        text = await (await files.readListedBlob(item)).text();
      } catch (error) {
        // Deleted since the listing.
        if (error instanceof GoogleHttpError && error.status === 404) continue;
        throw error;
      }
      const { points, description } = readGpx(text, gpxOptions);
      if (!points.length) continue;
      if (description !== null && description !== walkDescription(id)) continue;
      return { points, fileId: item.id };
    }
    return null;
  }

  return { fileNameOf: rawTrackFileName, upload, newestWithPoints };
}
