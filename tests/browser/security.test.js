// What the server refuses, asked the way an attacker would: raw HTTP requests
// without the token, with a foreign Host or Origin, with a body too large; and
// a file name outside the content directory typed into the page's dialog.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { test, expect, sessionState, openEditor, pressControl } = require('./support');

function request(server, { method = 'GET', path: target = '/api/state', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, method, path: target, headers }, (res) => {
      let text = '';
      res.on('data', (chunk) => { text += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, text }));
    });
    // A server may close the connection before an oversized body is sent in full.
    req.on('error', (error) => (error.code === 'EPIPE' || error.code === 'ECONNRESET'
      ? resolve({ status: 'closed', text: '' }) : reject(error)));
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const save = JSON.stringify({ type: 'save' });
const huge = JSON.stringify({ type: 'save', pad: 'x'.repeat(2 * 1024 * 1024) });

test('refuses requests that do not come from the page', async ({ server }) => {
  const cookie = `tessarune-${server.port}=${server.token}`;
  const host = `127.0.0.1:${server.port}`;
  const own = { Cookie: cookie, Host: host };
  const post = (headers, body = save) => ({ method: 'POST', path: '/api/action', body,
    headers: Object.assign({ 'Content-Type': 'application/json' }, headers) });
  const cases = [
    { name: 'no token', ask: { headers: { Host: host } }, status: 403 },
    { name: 'a wrong token', ask: { headers: { Host: host, Cookie: `tessarune-${server.port}=0123456789abcdef0123456789abcdef` } }, status: 403 },
    { name: 'a POST without a token', ask: post({ Host: host, Origin: server.origin }), status: 403 },
    { name: 'a foreign Host (DNS rebinding)', ask: { headers: { Cookie: cookie, Host: `attacker.example:${server.port}` } }, status: 403 },
    { name: 'a cross-origin POST', ask: post(Object.assign({ Origin: 'http://attacker.example' }, own)), status: 403 },
    { name: 'a POST without an Origin', ask: post(own), status: 403 },
    { name: 'an oversized body', ask: post(Object.assign({ Origin: server.origin, 'Content-Length': huge.length }, own),
      huge), status: [413, 'closed'] },
    { name: 'an oversized body in chunks', ask: post(Object.assign({ Origin: server.origin }, own), huge),
      status: [400, 413, 'closed'] },
    { name: 'a static path with ..', ask: { path: '/%2e%2e/%2e%2e/etc/passwd', headers: own }, status: [400, 403, 404] },
    { name: 'a scene path with ..', ask: post(Object.assign({ Origin: server.origin }, own),
      JSON.stringify({ type: 'open', file: '../hero.lws' })), status: 200, refused: true },
    { name: 'malformed JSON', ask: post(Object.assign({ Origin: server.origin }, own), '{"type":'), status: 400 },
  ];
  const before = await request(server, { headers: own });
  expect(before.status).toBe(200);
  expect(before.headers['content-security-policy']).toBe("default-src 'self'");
  expect(before.headers['x-content-type-options']).toBe('nosniff');
  for (const c of cases) {
    const answer = await request(server, c.ask);
    expect([].concat(c.status), c.name).toContain(answer.status);
    if (c.refused) expect(JSON.parse(answer.text), c.name).toMatchObject({ ok: false });
    if (c.status !== 200) expect(answer.text, c.name).not.toContain('root:');
  }
  // Nothing was saved or changed.
  const after = await request(server, { headers: own });
  expect(JSON.parse(after.text).version).toBe(JSON.parse(before.text).version);
  expect(fs.readFileSync(server.scene)).toEqual(fs.readFileSync(path.join(__dirname, '../../examples/hero.lws')));
});

test('a file name outside the content directory is refused in the page', async ({ app, server }) => {
  await openEditor(app);
  await pressControl(app, 'Export');
  const dialog = app.locator('#file-dialog');
  await expect(dialog).toBeVisible();
  await dialog.locator('input').fill('../escaped.xml');
  await dialog.getByRole('button', { name: 'OK' }).click();
  await expect(dialog.locator('#file-error')).not.toBeEmpty();
  await expect(dialog).toBeVisible();
  expect(fs.existsSync(path.join(server.content, '..', 'escaped.xml'))).toBe(false);
  expect((await sessionState(app)).requester).toMatchObject({ kind: 'file' });
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await expect(dialog).toBeHidden();
  await expect.poll(async () => (await sessionState(app)).requester).toBeNull();
});
