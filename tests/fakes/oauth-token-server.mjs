// Loopback stand-in for Google's OAuth token endpoint: the authorization_code grant (with PKCE
// checked against the challenge the consent stand-in put into the code) and the refresh_token
// grant. Replies can be queued to play errors and unusual answers.
//
// createTokenEndpoint is the endpoint without a server, so that the Google stand-in can answer
// token requests on its own port and hand out tokens its APIs accept; startTokenServer runs it
// alone on a loopback port.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';

const challengeOf = (verifier) => createHash('sha256').update(verifier, 'ascii').digest('base64url');

// grant({ type, refreshToken, issued }) returns the token reply of a successful grant; a refresh
// it returns null for is refused as invalid_grant (a revoked sign-in). The default gives every
// grant a fresh access token valid for 3599 seconds.
const plainGrant = ({ type, refreshToken, issued }) => ({
  access_token: `ya29.access-${issued}`,
  expires_in: 3599,
  token_type: 'Bearer',
  ...(type === 'authorization_code' ? { refresh_token: refreshToken } : {}),
});

export function createTokenEndpoint({ clientId, clientSecret, grant = plainGrant }) {
  const requests = [];
  const queued = [];
  const refreshTokens = new Set();
  let issued = 0;

  // (method, path, contentType, body text) → { status, body } with body a JSON text.
  function answer(method, path, contentType, body) {
    const form = Object.fromEntries(new URLSearchParams(body));
    requests.push({ method, path, contentType, form });
    const reply = (status, payload) => ({ status, body: typeof payload === 'string' ? payload : JSON.stringify(payload) });
    if (queued.length) {
      const next = queued.shift();
      return reply(next.status ?? 200, next.body);
    }
    if (method !== 'POST' || path !== '/token') return reply(404, { error: 'not_found' });
    if (form.client_id !== clientId || form.client_secret !== clientSecret) return reply(401, { error: 'invalid_client' });
    issued += 1;
    if (form.grant_type === 'authorization_code') {
      const expected = `code-${challengeOf(form.code_verifier ?? '')}`;
      if (form.code !== expected || !form.redirect_uri?.startsWith('http://127.0.0.1:')) {
        return reply(400, { error: 'invalid_grant' });
      }
      const refresh = `1//refresh-${issued}`;
      refreshTokens.add(refresh);
      return reply(200, grant({ type: 'authorization_code', refreshToken: refresh, issued }));
    }
    if (form.grant_type === 'refresh_token') {
      if (!refreshTokens.has(form.refresh_token)) return reply(400, { error: 'invalid_grant' });
      const granted = grant({ type: 'refresh_token', refreshToken: form.refresh_token, issued });
      if (!granted) return reply(400, { error: 'invalid_grant', error_description: 'Token has been expired or revoked.' });
      return reply(200, granted);
    }
    return reply(400, { error: 'unsupported_grant_type' });
  }

  return {
    answer,
    requests,
    refreshTokens,
    queue: (reply) => queued.push(reply),
  };
}

export async function startTokenServer({ clientId, clientSecret }) {
  const endpoint = createTokenEndpoint({ clientId, clientSecret });
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => {
      body += chunk;
    });
    request.on('end', () => {
      const { status, body: payload } = endpoint.answer(request.method, request.url, request.headers['content-type'], body);
      response.writeHead(status, { 'Content-Type': 'application/json' });
      response.end(payload);
    });
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/token`,
    requests: endpoint.requests,
    refreshTokens: endpoint.refreshTokens,
    queue: endpoint.queue,
    close: () => new Promise((done) => server.close(done)),
  };
}
