// Loopback stand-in for Google's OAuth token endpoint: the authorization_code grant (with PKCE
// checked against the challenge the consent stand-in put into the code) and the refresh_token
// grant. Replies can be queued to play errors and unusual answers.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';

const challengeOf = (verifier) => createHash('sha256').update(verifier, 'ascii').digest('base64url');

export async function startTokenServer({ clientId, clientSecret }) {
  const requests = [];
  const queued = [];
  const refreshTokens = new Set();
  let issued = 0;

  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => {
      body += chunk;
    });
    request.on('end', () => {
      const form = Object.fromEntries(new URLSearchParams(body));
      requests.push({ method: request.method, path: request.url, contentType: request.headers['content-type'], form });
      const send = (status, payload) => {
        response.writeHead(status, { 'Content-Type': 'application/json' });
        response.end(typeof payload === 'string' ? payload : JSON.stringify(payload));
      };
      if (queued.length) {
        const next = queued.shift();
        return send(next.status ?? 200, next.body);
      }
      if (request.method !== 'POST' || request.url !== '/token') return send(404, { error: 'not_found' });
      if (form.client_id !== clientId || form.client_secret !== clientSecret) return send(401, { error: 'invalid_client' });
      issued += 1;
      if (form.grant_type === 'authorization_code') {
        const expected = `code-${challengeOf(form.code_verifier ?? '')}`;
        if (form.code !== expected || !form.redirect_uri?.startsWith('http://127.0.0.1:')) {
          return send(400, { error: 'invalid_grant' });
        }
        const refresh = `1//refresh-${issued}`;
        refreshTokens.add(refresh);
        return send(200, { access_token: `ya29.access-${issued}`, refresh_token: refresh, expires_in: 3599, token_type: 'Bearer' });
      }
      if (form.grant_type === 'refresh_token') {
        if (!refreshTokens.has(form.refresh_token)) return send(400, { error: 'invalid_grant' });
        return send(200, { access_token: `ya29.access-${issued}`, expires_in: 3599, token_type: 'Bearer' });
      }
      return send(400, { error: 'unsupported_grant_type' });
    });
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/token`,
    requests,
    refreshTokens,
    queue: (reply) => queued.push(reply),
    close: () => new Promise((done) => server.close(done)),
  };
}
