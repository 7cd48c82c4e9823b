// Google's error answers as its APIs send them. Drive v3 keeps the older shape with an `errors`
// list (domain, reason, location); Sheets v4 sends code, message and a status word. A handler
// throws an ApiError; the server turns it into the answer of the API the request went to.

export class ApiError extends Error {
  constructor(status, message, { reason = 'badRequest', domain = 'global', location, locationType, rpcStatus, headers, details, short } = {}) {
    super(message);
    this.short = short;
    this.status = status;
    this.reason = reason;
    this.domain = domain;
    this.location = location;
    this.locationType = locationType;
    this.rpcStatus = rpcStatus;
    this.headers = headers;
    this.details = details;
  }
}

const RPC_STATUS = {
  400: 'INVALID_ARGUMENT',
  401: 'UNAUTHENTICATED',
  403: 'PERMISSION_DENIED',
  404: 'NOT_FOUND',
  409: 'ABORTED',
  413: 'INVALID_ARGUMENT',
  429: 'RESOURCE_EXHAUSTED',
  500: 'INTERNAL',
  501: 'UNIMPLEMENTED',
  502: 'UNAVAILABLE',
  503: 'UNAVAILABLE',
  504: 'DEADLINE_EXCEEDED',
};

// error → { status, headers, body } for the api ('drive', 'sheets' or 'oauth').
export function errorAnswer(api, error) {
  const status = error.status;
  const headers = { ...(error.headers ?? {}) };
  if (api === 'sheets') {
    const body = { error: { code: status, message: error.message, status: error.rpcStatus ?? RPC_STATUS[status] ?? 'UNKNOWN' } };
    if (error.details) body.error.details = error.details;
    return { status, headers, body };
  }
  const entry = { domain: error.domain, reason: error.reason, message: error.short ?? error.message };
  if (error.location) Object.assign(entry, { locationType: error.locationType ?? 'parameter', location: error.location });
  const body = { error: { code: status, message: error.message, errors: [entry] } };
  if (error.rpcStatus) body.error.status = error.rpcStatus;
  if (error.details) body.error.details = error.details;
  return { status, headers, body };
}

const AUTH_HELP = 'Expected OAuth 2 access token, login cookie or other valid authentication credential. '
  + 'See https://developers.google.com/identity/sign-in/web/devconsole-project.';

// A missing token, and one that is unknown, expired or revoked.
export function unauthorized(missing) {
  return new ApiError(401, missing
    ? `Request is missing required authentication credential. ${AUTH_HELP}`
    : `Request had invalid authentication credentials. ${AUTH_HELP}`, {
    reason: missing ? 'required' : 'authError',
    short: missing ? 'Login Required.' : 'Invalid Credentials',
    location: 'Authorization',
    locationType: 'header',
    rpcStatus: 'UNAUTHENTICATED',
    headers: { 'WWW-Authenticate': missing ? 'Bearer realm="https://accounts.google.com/"'
      : 'Bearer realm="https://accounts.google.com/", error="invalid_token"' },
  });
}

const PROJECT = '000000000000';
const SERVICE = { drive: 'drive.googleapis.com', sheets: 'sheets.googleapis.com' };
const TITLE = { drive: 'Google Drive API', sheets: 'Google Sheets API' };

// The per-user rate limit: Drive answers 403 userRateLimitExceeded, Sheets 429.
export function rateLimited(api, kind = 'read', retryAfter) {
  const headers = retryAfter === undefined ? undefined : { 'Retry-After': String(retryAfter) };
  if (api === 'sheets') {
    const metric = kind === 'write' ? 'Write requests' : 'Read requests';
    return new ApiError(429, `Quota exceeded for quota metric '${metric}' and limit '${metric} per minute per user' of service `
      + `'${SERVICE.sheets}' for consumer 'project_number:${PROJECT}'.`, {
      rpcStatus: 'RESOURCE_EXHAUSTED',
      headers,
      details: [{ '@type': 'type.googleapis.com/google.rpc.ErrorInfo', reason: 'RATE_LIMIT_EXCEEDED', domain: 'googleapis.com',
        metadata: { service: SERVICE.sheets, quota_metric: `${SERVICE.sheets}/${kind}_requests`,
          quota_limit: kind === 'write' ? 'WriteRequestsPerMinutePerUser' : 'ReadRequestsPerMinutePerUser', consumer: `projects/${PROJECT}` } }],
    });
  }
  return new ApiError(403, 'User rate limit exceeded.', { domain: 'usageLimits', reason: 'userRateLimitExceeded', headers });
}

// The answer of a project in which the API was never switched on.
export function apiDisabled(api) {
  const link = `https://console.developers.google.com/apis/api/${SERVICE[api]}/overview?project=${PROJECT}`;
  const message = `${TITLE[api]} has not been used in project ${PROJECT} before or it is disabled. Enable it by visiting ${link} `
    + 'then retry. If you enabled this API recently, wait a few minutes for the action to propagate to our systems and retry.';
  return new ApiError(403, message, {
    domain: 'usageLimits',
    reason: 'accessNotConfigured',
    rpcStatus: 'PERMISSION_DENIED',
    details: [{ '@type': 'type.googleapis.com/google.rpc.ErrorInfo', reason: 'SERVICE_DISABLED', domain: 'googleapis.com',
      metadata: { service: SERVICE[api], consumer: `projects/${PROJECT}` } }],
  });
}

export function notFound(api, what = 'file', id = '') {
  if (api === 'sheets') return new ApiError(404, 'Requested entity was not found.');
  if (what === 'permission') return new ApiError(404, `Permission not found: ${id}.`, { reason: 'notFound', location: 'permissionId' });
  if (what === 'method') return new ApiError(404, 'Not Found', { reason: 'notFound' });
  return new ApiError(404, `File not found: ${id}.`, { reason: 'notFound', location: 'fileId' });
}

export function serverError(api, status = 500) {
  if (api === 'sheets') {
    return new ApiError(status, status === 503 ? 'The service is currently unavailable.' : 'Internal error encountered.');
  }
  const [reason, message] = {
    500: ['backendError', 'Backend Error'],
    502: ['backendError', 'Bad Gateway'],
    503: ['backendError', 'Service Unavailable'],
    504: ['backendError', 'Gateway Timeout'],
  }[status] ?? ['internalError', 'Internal Error'];
  return new ApiError(status, message, { reason });
}

export const badRequest = (message, options = {}) => new ApiError(400, message, { reason: 'badRequest', ...options });
export const invalid = (location, message = 'Invalid Value') => new ApiError(400, message, { reason: 'invalid', location });
export const forbidden = (reason, message) => new ApiError(403, message, { reason });
