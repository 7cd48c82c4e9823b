// Loopback HTTPS stand-in for the geoportal and the vendor's web host. Each route is a function
// (request) => { status, headers, body }; every request is recorded with its headers.
import { createServer } from 'node:https';

export async function startHttpsService({ key, cert }, routes) {
  const requests = [];
  const server = createServer({ key, cert }, (request, response) => {
    requests.push({ method: request.method, url: request.url, headers: request.headers });
    const route = routes[new URL(request.url, 'https://localhost').pathname];
    const reply = route ? route(request) : { status: 404, body: 'nicht gefunden' };
    response.writeHead(reply.status ?? 200, reply.headers ?? { 'Content-Type': 'application/json' });
    response.end(reply.body ?? '');
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    port,
    requests,
    close: () =>
      new Promise((done) => {
        server.closeAllConnections?.();
        server.close(done);
      }),
  };
}
