// A plain HTTP server on loopback that records every request it gets.
import { createServer } from 'node:http';

export async function startRecordingServer(respond = (request, response) => response.end('fremd')) {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push({ method: request.method, url: request.url });
    respond(request, response);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    requests,
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((done) => server.close(done)),
  };
}
