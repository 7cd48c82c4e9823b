// Query parameters and JSON bodies, checked as strictly as Google does: an unknown parameter or
// body field is refused, a JSON body must say so in its Content-Type.
import { ApiError } from './errors.mjs';

const COMMON = ['fields', 'prettyPrint', 'alt', 'key', 'quotaUser', '$.xgafv'];

export function checkParams(api, query, allowed) {
  for (const name of new Set(query.keys())) {
    if (COMMON.includes(name) || allowed.includes(name)) continue;
    throw unknownName(api, name, 'query parameter');
  }
  const alt = query.get('alt');
  if (alt !== null && alt !== 'json' && !(alt === 'media' && allowed.includes('alt'))) {
    throw new ApiError(400, `Invalid value for alt: ${alt}`, { reason: 'invalidParameter', location: 'alt' });
  }
}

export function unknownName(api, name, where = 'field') {
  return api === 'sheets'
    ? new ApiError(400, `Invalid JSON payload received. Unknown name "${name}": Cannot bind ${where}. Field '${name}' could not be found in request message.`)
    : new ApiError(400, `Invalid JSON payload received. Unknown name "${name}": Cannot bind ${where}.`, { reason: 'invalidParameter', location: name });
}

// The body as an object; an empty body is {} when allowEmpty. Refuses other Content-Types, bad
// JSON, non-objects and (when known is given) unknown top-level names.
export function jsonBody(api, request, { allowEmpty = false, known } = {}) {
  if (!request.body.length) {
    if (allowEmpty) return {};
    throw new ApiError(400, 'Request body is missing.', { reason: 'required' });
  }
  const type = request.headers['content-type'] ?? '';
  if (!/^application\/json\s*(;|$)/i.test(type)) {
    throw api === 'sheets'
      ? new ApiError(400, `Invalid JSON payload received. Content-Type ${JSON.stringify(type)} is not application/json.`)
      : new ApiError(400, `Media type '${type}' is not supported. Valid media types: [application/json]`, { reason: 'badContent' });
  }
  let value;
  try {
    value = JSON.parse(request.body.toString('utf8'));
  } catch (error) {
    throw api === 'sheets'
      ? new ApiError(400, `Invalid JSON payload received. ${error.message}`)
      : new ApiError(400, 'Parse Error', { reason: 'parseError' });
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) {
    throw new ApiError(400, 'Invalid JSON payload received. Expected an object.', { reason: 'parseError' });
  }
  if (known) for (const name of Object.keys(value)) if (!known.includes(name)) throw unknownName(api, name);
  return value;
}

export function booleanParam(query, name, fallback = false) {
  const value = query.get(name);
  if (value === null) return fallback;
  if (value === 'true') return true;
  if (value === 'false') return false;
  throw new ApiError(400, `Invalid value for ${name}: ${value}`, { reason: 'invalidParameter', location: name });
}
