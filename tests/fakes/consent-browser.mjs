#!/usr/bin/env node
// Stand-in for the default browser during a Google sign-in: reads the authorization URL it is
// started with, plays the consent page as the plan file ($QUARNEL_CONSENT_PLAN) says, and calls
// the loopback redirect. Appends what happened to the plan's record file as one JSON line.
import { appendFileSync, readFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';

const authorizationUrl = process.argv[2];
const plan = JSON.parse(readFileSync(process.env.QUARNEL_CONSENT_PLAN, 'utf8'));
const url = new URL(authorizationUrl);
const redirect = new URL(url.searchParams.get('redirect_uri'));
const state = url.searchParams.get('state');
const challenge = url.searchParams.get('code_challenge');

function record(entry) {
  appendFileSync(plan.record, `${JSON.stringify({ authorizationUrl, ...entry })}\n`);
}

function rawConnection(bytes) {
  return new Promise((done) => {
    const socket = connect(Number(redirect.port), '127.0.0.1', () => {
      if (bytes) socket.write(bytes);
      socket.end();
    });
    socket.on('close', done);
    socket.on('error', done);
  });
}

function callback(query) {
  return new Promise((done) => {
    const target = `/?${new URLSearchParams(query).toString()}`;
    const call = request({ host: '127.0.0.1', port: redirect.port, path: target, method: 'GET' }, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => {
        body += chunk;
      });
      response.on('end', () => done({ status: response.statusCode, contentType: response.headers['content-type'], body }));
    });
    call.on('error', (error) => done({ error: error.message }));
    call.end();
  });
}

const code = `code-${challenge}`;
const wrongState = state.slice(0, -1) + (state.endsWith('a') ? 'b' : 'a');
const queries = {
  grant: { code, state },
  deny: { error: 'access_denied', state },
  'wrong-state': { code, state: wrongState },
  'no-code': { state },
};

if (plan.speculative) {
  // Browsers open connections ahead of time that may close without a request.
  await rawConnection(null);
  await rawConnection(null);
}
if (plan.mode === 'walk-away') {
  // The user closes the consent page: nothing ever reaches the listener.
  record({ answer: null });
} else if (plan.mode === 'garbage') {
  await rawConnection('\r\n\r\n');
  record({ answer: null });
} else {
  const query = { ...queries[plan.mode] };
  if (plan.pickedFileIds !== undefined) query.picked_file_ids = plan.pickedFileIds;
  record({ answer: await callback(query) });
}
