// Loopback HTTPS stand-in for the geoportal and the vendor's web host. Each route is a function
// (request) => { status, headers, body, cut }; every request is recorded with its headers. A reply
// with cut announces more bytes than its body holds and then drops the connection, as a server
// that fails halfway through its answer.
import { createServer } from 'node:https';

export async function startHttpsService({ key, cert }, routes) {
  const requests = [];
  const server = createServer({ key, cert }, (request, response) => {
    requests.push({ method: request.method, url: request.url, headers: request.headers });
    const route = routes[new URL(request.url, 'https://localhost').pathname];
    const reply = route ? route(request) : { status: 404, body: 'nicht gefunden' };
    const headers = reply.headers ?? { 'Content-Type': 'application/json' };
    if (reply.cut) {
      const body = Buffer.from(reply.body ?? '');
      response.writeHead(reply.status ?? 200, { ...headers, 'Content-Length': body.length + 1000 });
      response.write(body, () => response.socket.destroy());
      return;
    }
    response.writeHead(reply.status ?? 200, headers);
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
