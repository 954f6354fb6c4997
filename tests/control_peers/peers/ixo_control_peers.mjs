// Real peers of the control pipe, run on the Linux side against the tests'
// relay: the npm `ws` client on the agent channel and `chrome-remote-interface`
// on the DevTools proxy. Prints one JSON object of what each case saw.
//
//   node ixo_control_peers.mjs agent --port P --pointer FILE --old-token T --modules DIR
//   node ixo_control_peers.mjs devtools --port P --user-target ID --task-target ID --modules DIR
//   node ixo_control_peers.mjs verb --port P --token T --type VERB --modules DIR
//   node ixo_control_peers.mjs task --port P --token T --task ID --foreign ID --agent NAME --modules DIR
//   node ixo_control_peers.mjs calls --port P --token T --calls FILE --modules DIR
//   node ixo_control_peers.mjs guards --port P --task-target ID --user-url URL --modules DIR
import { createRequire } from 'node:module';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

const args = {};
for (let i = 3; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const require = createRequire(path.join(args.modules, 'index.js'));
const WebSocket = require('ws');
const port = Number(args.port);

function pointerToken() {
  return fs.readFileSync(args.pointer, 'utf8').split('\n')[1];
}

// Opens the agent channel; resolves with the socket and the upgrade headers,
// or with the refusal's status and body.
function openChannel(headers) {
  return new Promise((resolve) => {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/ixo-agent`, { headers });
    let upgrade = null;
    ws.on('upgrade', (res) => { upgrade = res.headers; });
    ws.on('open', () => resolve({ ws, headers: upgrade }));
    ws.on('unexpected-response', (req, res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    });
    ws.on('error', (e) => resolve({ error: String(e) }));
  });
}

function call(ws, message, options) {
  return new Promise((resolve) => {
    ws.once('message', (data) => resolve(JSON.parse(String(data))));
    ws.send(JSON.stringify(message), options || {});
  });
}

function closeCode(ws) {
  return new Promise((resolve) => ws.on('close', (code) => resolve(code)));
}

// A raw connection that sends `bytes` (then stays silent); resolves with what
// came back and when the server ended it.
function raw(bytes) {
  return new Promise((resolve) => {
    const started = Date.now();
    const socket = net.connect(port, '127.0.0.1', () => socket.write(bytes));
    let got = 0;
    socket.on('data', (d) => { got += d.length; });
    socket.on('error', () => {});
    socket.on('close', () => resolve({ bytes: got, ms: Date.now() - started }));
  });
}

async function agent() {
  const token = pointerToken();
  const out = {};
  const slow = raw('GET /ixo-agent HTTP/1.1\r\nX-Ixo-Token: ' + token + '\r\n');
  out.longHead = await raw('GET /ixo-agent HTTP/1.1\r\nX-Ixo-Token: ' + token +
                           '\r\nX-Pad: ' + 'a'.repeat(1048576 + 16));
  const refusals = {};
  for (const [name, headers] of [['wrong', { 'X-Ixo-Token': token.replace(/.$/, (c) => (c === '0' ? '1' : '0')) }],
                                 ['none', {}],
                                 ['old', { 'X-Ixo-Token': args['old-token'] }]]) {
    refusals[name] = await openChannel(headers);
  }
  out.refusals = refusals;

  const two = await openChannel({ 'X-Ixo-Token': token.toUpperCase(), 'x-ixo-protocol': '2' });
  out.open = { capability: two.headers['x-ixo-agent-capability'], protocol: two.headers['x-ixo-protocol'] };
  out.ping = await call(two.ws, { id: 1, type: 'test.echo', payload: { text: 'hi' } });
  out.unknown = await call(two.ws, { id: 2, type: 'no.such.verb', payload: {} });
  out.big = await call(two.ws, { id: 3, type: 'test.echo', payload: { text: 'b'.repeat(1048576 + 1) } });
  out.unmasked = await call(two.ws, { id: 4, type: 'test.echo', payload: { text: 'plain' } }, { mask: false });
  // A frame announcing one byte over the limit, before any payload.
  const refused = closeCode(two.ws);
  two.ws._socket.write(Buffer.from([0x81, 0xFF, 0, 0, 0, 0, 1, 0, 0, 1, 1, 2, 3, 4]));
  out.oversize = { closeCode: await refused };

  const one = await openChannel({ 'X-Ixo-Token': token, 'x-ixo-agent-capability': out.open.capability });
  out.p1 = await call(one.ws, { id: 7, type: 'test.echo', payloadJson: '{"text":"one"}' });
  out.p1Capability = one.headers['x-ixo-agent-capability'];
  out.p1Protocol = one.headers['x-ixo-protocol'] || '';
  const ended = closeCode(one.ws);
  one.ws.close(1000, 'bye');
  out.normalClose = await ended;
  out.slowHead = await slow;
  return out;
}

async function devtools() {
  // The protocol description ships with the client; the pipe serves no /json/protocol.
  const CDP = require('chrome-remote-interface');
  const out = {};
  const targets = await CDP.List({ host: '127.0.0.1', port });
  out.targets = targets.map((t) => ({ id: t.id, type: t.type, url: t.url }));
  const page = targets.find((t) => t.type === 'page');
  if (!page) return out;
  const client = await CDP({ target: `ws://127.0.0.1:${port}/devtools/page/${page.id}`, local: true });
  const { Runtime } = client;
  const evaluated = await Runtime.evaluate({ expression: 'document.title + "|" + (6 * 7)' });
  out.evaluated = evaluated.result.value;
  await client.close();
  // Another window's page is not there for this agent.
  out.hiddenTarget = await new Promise((resolve) => {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/devtools/page/${args['user-target']}`);
    ws.on('unexpected-response', (req, res) => resolve(String(res.statusCode)));
    ws.on('open', () => { ws.close(); resolve('opened'); });
    ws.on('error', (e) => resolve(String(e)));
  });
  const browser = await CDP({ target: `ws://127.0.0.1:${port}/devtools/browser`, local: true });
  try {
    await browser.send('Target.createTarget', { url: 'about:blank' });
    out.createTarget = 'allowed';
  } catch (e) {
    out.createTarget = e.response ? e.response.message : String(e);
  }
  try {
    await browser.send('Storage.clearDataForOrigin', { origin: '*', storageTypes: 'all' });
    out.storage = 'allowed';
  } catch (e) {
    out.storage = e.response ? e.response.message : String(e);
  }
  await browser.close();
  Object.assign(out, await browserTargets(CDP, targets));
  return out;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The browser-wide session as a standard client reaches it: by the address
// discovery gives, with the client's default connect, then the Target methods
// on the agent's own page and on the user's.
async function browserTargets(CDP, targets) {
  const out = {};
  const version = await CDP.Version({ host: '127.0.0.1', port });
  out.versionUrl = version.webSocketDebuggerUrl;
  out.listedUrls = targets.map((t) => t.webSocketDebuggerUrl);
  const client = await CDP({ target: version.webSocketDebuggerUrl, local: true });
  const seen = [];
  client.on('event', (m) => {
    const p = m.params || {};
    const id = p.targetId || (p.targetInfo && p.targetInfo.targetId);
    if (id) seen.push(m.method + ' ' + id);
  });
  try {
    await client.send('Browser.getVersion');
    await client.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: true });
    await client.send('Browser.setDownloadBehavior',
                      { behavior: 'allowAndName', downloadPath: '/tmp/ixo-agent-downloads', eventsEnabled: true });
    out.defaultConnect = 'ok';
  } catch (e) {
    out.defaultConnect = e.response ? e.response.message : String(e);
  }
  await client.send('Target.setDiscoverTargets', { discover: true });
  await sleep(1000);
  out.events = seen;
  const listed = await client.send('Target.getTargets');
  out.browserTargets = listed.targetInfos.filter((t) => t.type === 'page').map((t) => t.targetId);
  const user = args['user-target'];
  const evaluate = JSON.stringify({ id: 1, method: 'Runtime.evaluate', params: { expression: 'document.title' } });
  const userCalls = {
    attach: ['Target.attachToTarget', { targetId: user, flatten: true }],
    activate: ['Target.activateTarget', { targetId: user }],
    close: ['Target.closeTarget', { targetId: user }],
    message: ['Target.sendMessageToTarget', { targetId: user, message: evaluate }],
  };
  out.userCalls = {};
  for (const [name, [method, params]] of Object.entries(userCalls)) {
    try {
      await client.send(method, params);
      out.userCalls[name] = 'allowed';
    } catch (e) {
      out.userCalls[name] = e.response ? e.response.message : String(e);
    }
  }
  const { sessionId } = await client.send('Target.attachToTarget', { targetId: args['task-target'], flatten: true });
  const evaluated = await client.send('Runtime.evaluate', { expression: 'document.title' }, sessionId);
  out.attachedEvaluated = evaluated.result.value;
  await client.close();
  // A method spelled with an escape is the same method.
  out.escapedCreate = await new Promise((resolve) => {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/devtools/page/${args['task-target']}`);
    ws.on('open', () => ws.send('{"id":1,"method":"Target.create\\u0054arget","params":{"url":"about:blank"}}'));
    ws.on('message', (data) => {
      const m = JSON.parse(String(data));
      if (m.id !== 1) return;
      ws.close();
      resolve(m.error ? m.error.message : 'created');
    });
    ws.on('error', (e) => resolve(String(e)));
  });
  return out;
}

// One call on a channel opened with the given token: the refusal, or the
// upgrade headers and the reply. The payload comes as base64 of its JSON.
async function verb() {
  const opened = await openChannel({ 'X-Ixo-Token': args.token, 'x-ixo-protocol': '2' });
  if (!opened.ws) return opened;
  const payload = args.payload ? JSON.parse(Buffer.from(args.payload, 'base64').toString()) : {};
  const reply = await call(opened.ws, { id: 1, type: args.type, payload });
  opened.ws.close(1000);
  return { capability: opened.headers['x-ixo-agent-capability'] || '', reply };
}

// An agent working on a task as a real one does: it creates the task (the
// reply waits for the window), tries to take over a task it does not own,
// then listens for the events pushed to it until the user has taken its task
// and a little longer, and completes the task.
async function task() {
  const opened = await openChannel({ 'X-Ixo-Token': args.token, 'x-ixo-protocol': '2' });
  if (!opened.ws) return opened;
  const ws = opened.ws;
  const waiting = new Map();
  const events = [];
  let sawUserOwner = null;
  const userOwner = new Promise((resolve) => { sawUserOwner = resolve; });
  ws.on('message', (data) => {
    const m = JSON.parse(String(data));
    if (m.event) {
      events.push(m);
      if (m.event === 'agentSpace.ownershipChanged' && m.payload.owner === 'user') sawUserOwner();
      return;
    }
    const resolve = waiting.get(m.id);
    waiting.delete(m.id);
    if (resolve) resolve(m);
  });
  let next = 1;
  const ask = (type, payload) => new Promise((resolve) => {
    const id = next++;
    waiting.set(id, resolve);
    ws.send(JSON.stringify({ id, type, payload }));
  });
  const out = { capability: opened.headers['x-ixo-agent-capability'] || '' };
  out.created = await ask('agentSpace.create', { taskId: args.task, agentName: args.agent });
  out.foreign = await ask('agentSpace.takeover', { taskId: args.foreign });
  out.foreignOwner = await ask('agentSpace.getOwnership', { taskId: args.foreign });
  out.userSpace = await ask('agentSpace.spaces.create', { name: 'Agent notes' });
  await Promise.race([userOwner, sleep(Number(args.wait || 30000))]);
  await sleep(1500);
  out.events = events.slice();
  out.owner = await ask('agentSpace.getOwnership', { taskId: args.task });
  out.completed = await ask('agentSpace.complete', { taskId: args.task, keep: false });
  ws.close(1000);
  return out;
}

// An agent making the calls of a JSON file in order on one channel: each
// entry is {type, payload}, {sleep: ms} (answered by null) or {awaitFile: path}
// (answered by whether the file came within 60 s). Replies come
// back in the calls' order; a reply not come within 20 s is {timeout: true};
// events pushed meanwhile are kept apart.
async function calls() {
  const opened = await openChannel({ 'X-Ixo-Token': args.token, 'x-ixo-protocol': '2' });
  if (!opened.ws) return opened;
  const ws = opened.ws;
  const list = JSON.parse(fs.readFileSync(args.calls, 'utf8'));
  const waiting = new Map();
  const events = [];
  ws.on('message', (data) => {
    const m = JSON.parse(String(data));
    if (m.event) { events.push(m); return; }
    const resolve = waiting.get(m.id);
    waiting.delete(m.id);
    if (resolve) resolve(m);
  });
  let next = 1;
  const ask = (type, payload) => new Promise((resolve) => {
    const id = next++;
    const timer = setTimeout(() => { waiting.delete(id); resolve({ timeout: true }); }, 20000);
    waiting.set(id, (m) => { clearTimeout(timer); resolve(m); });
    ws.send(JSON.stringify({ id, type, payload }));
  });
  const replies = [];
  for (const entry of list) {
    if (entry.sleep !== undefined) {
      await sleep(Number(entry.sleep));
      replies.push(null);
    } else if (entry.awaitFile !== undefined) {
      // Holds the channel open until the test has driven what it waits for.
      const until = Date.now() + 60000;
      while (!fs.existsSync(entry.awaitFile) && Date.now() < until) await sleep(50);
      replies.push(fs.existsSync(entry.awaitFile));
    } else {
      replies.push(await ask(entry.type, entry.payload || {}));
    }
  }
  ws.close(1000);
  return { capability: opened.headers['x-ixo-agent-capability'] || '', replies, events };
}

// A plain WebSocket onto the proxy, for messages a protocol client would not
// send as written (an empty session id). Each call resolves with its answer:
// the error's message, or the result as JSON text.
function rawSocket(path) {
  return new Promise((resolve) => {
    const ws = new WebSocket(`ws://127.0.0.1:${port}${path}`);
    const waiting = new Map();
    const events = [];
    ws.on('message', (data) => {
      const m = JSON.parse(String(data));
      if (m.id === undefined) { events.push(m); return; }
      const done = waiting.get(m.id);
      waiting.delete(m.id);
      if (done) done(m.error ? m.error.message : JSON.stringify(m.result));
    });
    let next = 1;
    const send = (method, params, sessionId) => new Promise((answer) => {
      const id = next++;
      waiting.set(id, answer);
      const message = { id, method, params: params || {} };
      if (sessionId !== undefined) message.sessionId = sessionId;
      ws.send(JSON.stringify(message));
    });
    ws.on('open', () => resolve({ ws, send, events }));
    ws.on('error', (e) => resolve({ error: String(e) }));
  });
}

// A restricted agent on its own page's session and on a browser-wide socket:
// browser-wide domains through an empty or unknown session id, and the cookie
// jar it shares with the user's pages.
async function guards() {
  const out = {};
  const browser = await rawSocket('/devtools/browser');
  if (!browser.ws) return browser;
  const { sessionId } = JSON.parse(await browser.send('Target.attachToTarget',
                                                      { targetId: args['task-target'], flatten: true }));
  out.own = await browser.send('Runtime.evaluate', { expression: 'document.title' }, sessionId);
  out.empty = {
    fetch: await browser.send('Fetch.enable', { patterns: [{ urlPattern: '*' }] }, ''),
    certificates: await browser.send('Security.setIgnoreCertificateErrors', { ignore: true }, ''),
  };
  out.unknown = await browser.send('Fetch.enable', {}, 'not-a-session-of-this-socket');
  const user = args['user-url'];
  out.cookies = {
    all: await browser.send('Network.getAllCookies', {}, sessionId),
    get: await browser.send('Network.getCookies', { urls: [user] }, sessionId),
    set: await browser.send('Network.setCookie', { name: 'agent_planted', value: '1', url: user }, sessionId),
    setMany: await browser.send('Network.setCookies',
                                { cookies: [{ name: 'agent_planted_too', value: '1', url: user }] }, sessionId),
    delete: await browser.send('Network.deleteCookies', { name: 'user_session', url: user }, sessionId),
    storage: await browser.send('Storage.getCookies', {}),
  };
  browser.ws.close();
  const page = await rawSocket(`/devtools/page/${args['task-target']}`);
  if (!page.ws) return Object.assign(out, { page: page.error });
  out.page = {
    own: await page.send('Runtime.evaluate', { expression: 'document.title' }),
    all: await page.send('Network.getAllCookies'),
    storage: await page.send('Storage.getCookies'),
    clear: await page.send('Network.clearBrowserCookies'),
  };
  page.ws.close();
  return out;
}

const run = { agent, devtools, verb, task, calls, guards }[process.argv[2]];
run().then((out) => { process.stdout.write(JSON.stringify(out)); process.exit(0); },
           (e) => { process.stdout.write(JSON.stringify({ failed: String(e && e.stack || e) })); process.exit(1); });
