// The tests' own sync server: speaks the GetUpdates and Commit commands of
// the sync protocol (protocol-buffer bodies, decoded and encoded with
// protobufjs from ixo_sync.proto) for the one data type the client uses,
// keeps entities with versions and a change sequence for progress markers,
// answers stale commits as conflicts and can be told to fail or reset.
//
//   node ixo_sync_server.mjs <node_modules> start --dir DIR   background, writes DIR/port
//   node ixo_sync_server.mjs <node_modules> stop --dir DIR
//   node ixo_sync_server.mjs <node_modules> run --dir DIR     foreground
//
// Commands: POST /chromium-sync/ixo/command/?client_id=ID with
// "Authorization: Bearer <token>" (one of the accepted tokens, else 401).
// Control (loopback only, no token):
//   POST /control/reset              forget everything, new store birthday
//   POST /control/tokens             body: accepted tokens, comma separated
//   POST /control/page-size          body: entities per GetUpdates page
//   POST /control/fail               body JSON {count, status?, mode?, errorCode?}
//        mode "status" (default; answers `status`), "malformed" (200 with
//        garbage), "error" (200 with error_code), "close" (drops the socket)
//   POST /control/put                body JSON {tag, sealedPayload (base64), deleted?}
//        stores an entity as if another client had committed it
//   GET  /control/entities           JSON list of stored entities
//   GET  /control/requests           JSON list of received commands
//   POST /control/quit
// The invalidation stream: GET /sync/invalidations?client_id=ID (bearer
// token as above) answers server-sent events.
//   POST /control/stream-answer      body JSON {status?, contentType?, count?}: how the
//        next `count` stream requests are answered instead (default one)
//   POST /control/stream-push        body: raw event-stream text written to every open stream
//   POST /control/stream-close       ends every open stream
//   GET  /control/streams            JSON {opened, open, clientIds}
import { createRequire } from 'node:module';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [modules, mode, ...rest] = process.argv.slice(2);
const dirIndex = rest.indexOf('--dir');
const dir = dirIndex >= 0 ? rest[dirIndex + 1] : null;
if (!modules || !mode || !dir) {
  console.error('usage: ixo_sync_server.mjs <node_modules> start|stop|run --dir DIR');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));

if (mode === 'start') {
  mkdirSync(dir, { recursive: true });
  rmSync(join(dir, 'port'), { force: true });
  const child = spawn(process.execPath, [fileURLToPath(import.meta.url), modules, 'run', '--dir', dir],
                      { detached: true, stdio: 'ignore' });
  child.unref();
  const end = Date.now() + 10000;
  const wait = () => {
    if (existsSync(join(dir, 'port'))) process.exit(0);
    if (Date.now() > end) {
      console.error('sync server did not start');
      process.exit(1);
    }
    setTimeout(wait, 50);
  };
  wait();
} else if (mode === 'stop') {
  try {
    process.kill(Number(readFileSync(join(dir, 'pid'), 'utf8')), 'SIGTERM');
  } catch (e) {
    // Already gone.
  }
  rmSync(join(dir, 'port'), { force: true });
  process.exit(0);
} else if (mode === 'run') {
  run();
} else {
  console.error(`unknown mode ${mode}`);
  process.exit(2);
}

function run() {
  const require = createRequire(join(modules, 'noop.js'));
  const protobuf = require('protobufjs');
  const root = protobuf.loadSync(join(here, 'ixo_sync.proto'));
  const Request = root.lookupType('ixo_sync_test.ClientToServerMessage');
  const Response = root.lookupType('ixo_sync_test.ClientToServerResponse');
  const DATA_TYPE = 2000;

  const state = {
    birthday: '',
    tokens: ['sync-test-token'],
    pageSize: 100,
    entities: [],  // {id, tag, version, seq, sealed: Buffer|null, deleted}
    nextId: 1,
    version: 0,
    seq: 0,
    failures: [],  // {count, status, mode, errorCode}
    requests: [],
    streams: new Set(),
    streamAnswers: [],
    streamsOpened: 0,
    streamClients: [],
  };
  const reset = () => {
    state.birthday = `birthday-${Date.now()}-${Math.floor(Math.random() * 1e9)}`;
    state.entities = [];
    state.nextId = 1;
    state.seq = 0;
    state.failures = [];
    state.requests = [];
    for (const stream of state.streams) stream.end();
    state.streams.clear();
    state.streamAnswers = [];
    state.streamsOpened = 0;
    state.streamClients = [];
  };
  reset();

  const readBody = (req) => new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks)));
  });
  const reply = (res, status, body, type = 'application/octet-stream') => {
    res.writeHead(status, { 'Content-Type': type, 'Content-Length': body.length });
    res.end(body);
  };
  const json = (res, value) => reply(res, 200, Buffer.from(JSON.stringify(value)), 'application/json');

  const store = (entity) => {
    entity.version = ++state.version;
    entity.seq = ++state.seq;
    return entity;
  };

  const commit = (message) => {
    const responses = [];
    for (const entry of message.commit.entries || []) {
      const tag = entry.clientDefinedUniqueTag || '';
      const sealed = entry.specifics && entry.specifics.ixo && entry.specifics.ixo.sealedPayload;
      const baseVersion = Number(entry.version || 0);
      if (!tag || (!entry.deleted && !sealed)) {
        responses.push({ responseType: 4 });
        continue;
      }
      let existing = entry.idString ? state.entities.find((e) => e.id === entry.idString) : null;
      if (entry.idString && !existing) {
        responses.push({ responseType: 4, idString: entry.idString });
        continue;
      }
      if (!existing) existing = state.entities.find((e) => e.tag === tag);
      if (existing) {
        // A client that has not seen the newest version loses: it pulls
        // again and merges.
        const fresh = existing.deleted && !entry.idString && baseVersion === 0;
        if (!fresh && baseVersion !== existing.version) {
          responses.push({ responseType: 2, idString: existing.id, version: existing.version });
          continue;
        }
        existing.deleted = Boolean(entry.deleted);
        existing.sealed = entry.deleted ? null : Buffer.from(sealed);
        store(existing);
        responses.push({ responseType: 1, idString: existing.id, version: existing.version });
        continue;
      }
      if (entry.deleted) {
        responses.push({ responseType: 4 });
        continue;
      }
      const created = store({ id: `e${state.nextId++}`, tag, sealed: Buffer.from(sealed), deleted: false });
      state.entities.push(created);
      responses.push({ responseType: 1, idString: created.id, version: created.version });
    }
    return { commit: { entryresponse: responses }, storeBirthday: Buffer.from(state.birthday) };
  };

  const getUpdates = (message) => {
    const markers = message.getUpdates.fromProgressMarker || [];
    const ours = markers.find((m) => m.dataTypeId === DATA_TYPE);
    const since = ours && ours.token && ours.token.length ? Number(ours.token.toString()) || 0 : 0;
    const changed = state.entities.filter((e) => e.seq > since).sort((a, b) => a.seq - b.seq);
    const page = changed.slice(0, state.pageSize);
    const token = page.length ? page[page.length - 1].seq : since;
    return {
      getUpdates: {
        entries: page.map((e) => ({
          idString: e.id,
          version: e.version,
          deleted: e.deleted,
          clientDefinedUniqueTag: e.tag,
          specifics: e.sealed ? { ixo: { sealedPayload: e.sealed } } : undefined,
        })),
        changesRemaining: changed.length - page.length,
        newProgressMarker: [{ dataTypeId: DATA_TYPE, token: Buffer.from(String(token)) }],
      },
      storeBirthday: Buffer.from(state.birthday),
    };
  };

  const command = async (req, res, url) => {
    const body = await readBody(req);
    const auth = req.headers.authorization || '';
    const token = auth.startsWith('Bearer ') ? auth.slice(7) : '';
    const record = { clientId: url.searchParams.get('client_id'), token, contents: 0 };
    state.requests.push(record);
    if (!state.tokens.includes(token)) return reply(res, 401, Buffer.from('unauthorized'));
    const failure = state.failures[0];
    if (failure) {
      if (--failure.count <= 0) state.failures.shift();
      if (failure.mode === 'close') return req.socket.destroy();
      if (failure.mode === 'malformed') return reply(res, 200, Buffer.from([0x0a, 0x05, 0x01]));
      if (failure.mode === 'error') {
        return reply(res, 200, Buffer.from(Response.encode(Response.fromObject({
          errorCode: failure.errorCode || 5, storeBirthday: Buffer.from(state.birthday) })).finish()));
      }
      return reply(res, failure.status || 500, Buffer.from('failure'));
    }
    let message;
    try {
      message = Request.decode(body);
    } catch (e) {
      return reply(res, 400, Buffer.from('undecodable'));
    }
    record.contents = message.messageContents;
    const birthday = message.storeBirthday ? message.storeBirthday.toString() : '';
    if (birthday && birthday !== state.birthday) {
      const answer = Response.fromObject({ errorCode: 2, storeBirthday: Buffer.from(state.birthday) });
      return reply(res, 200, Buffer.from(Response.encode(answer).finish()));
    }
    let answer;
    if (message.messageContents === 1 && message.commit) {
      record.entries = (message.commit.entries || []).length;
      answer = commit(message);
    } else if (message.messageContents === 2 && message.getUpdates) {
      answer = getUpdates(message);
    } else {
      return reply(res, 400, Buffer.from('unknown contents'));
    }
    reply(res, 200, Buffer.from(Response.encode(Response.fromObject(answer)).finish()));
  };

  const invalidations = async (req, res, url) => {
    await readBody(req);
    const auth = req.headers.authorization || '';
    state.streamsOpened += 1;
    state.streamClients.push(url.searchParams.get('client_id'));
    const answer = state.streamAnswers[0];
    if (answer) {
      if (--answer.count <= 0) state.streamAnswers.shift();
      res.writeHead(answer.status || 200, { 'Content-Type': answer.contentType || 'text/event-stream',
                                            Location: '/elsewhere' });
      return res.end(answer.body || '');
    }
    if (!state.tokens.includes(auth.startsWith('Bearer ') ? auth.slice(7) : '')) {
      return reply(res, 401, Buffer.from('unauthorized'));
    }
    // The body runs until the connection closes rather than in chunks: Wine's
    // WinHTTP holds chunked data back until far more has arrived.
    const socket = req.socket;
    socket.write('HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n' +
                 'Cache-Control: no-cache\r\nConnection: close\r\n\r\n');
    const stream = { write: (text) => socket.write(text), end: () => socket.end() };
    state.streams.add(stream);
    socket.on('close', () => state.streams.delete(stream));
    return undefined;
  };

  const control = async (req, res, url) => {
    const body = (await readBody(req)).toString();
    switch (url.pathname) {
      case '/control/reset': reset(); return json(res, { birthday: state.birthday });
      case '/control/tokens': state.tokens = body.split(',').filter(Boolean); return json(res, {});
      case '/control/page-size': state.pageSize = Math.max(1, Number(body) || 1); return json(res, {});
      case '/control/fail': state.failures.push(JSON.parse(body)); return json(res, {});
      case '/control/put': {
        const p = JSON.parse(body);
        let e = state.entities.find((x) => x.tag === p.tag);
        if (!e) {
          e = { id: `e${state.nextId++}`, tag: p.tag };
          state.entities.push(e);
        }
        e.deleted = Boolean(p.deleted);
        e.sealed = p.deleted ? null : Buffer.from(p.sealedPayload || '', 'base64');
        store(e);
        return json(res, { id: e.id, version: e.version });
      }
      case '/control/entities':
        return json(res, state.entities.map((e) => ({
          id: e.id, tag: e.tag, version: e.version, seq: e.seq, deleted: e.deleted,
          sealedPayload: e.sealed ? e.sealed.toString('base64') : null })));
      case '/control/requests': return json(res, state.requests);
      case '/control/stream-answer': {
        const answer = JSON.parse(body);
        answer.count = answer.count || 1;
        state.streamAnswers.push(answer);
        return json(res, {});
      }
      case '/control/stream-push':
        for (const stream of state.streams) stream.write(body);
        return json(res, { streams: state.streams.size });
      case '/control/stream-close':
        for (const stream of state.streams) stream.end();
        state.streams.clear();
        return json(res, {});
      case '/control/streams':
        return json(res, { opened: state.streamsOpened, open: state.streams.size,
                           clientIds: state.streamClients });
      case '/control/quit': json(res, {}); setTimeout(() => process.exit(0), 10); return undefined;
      default: return reply(res, 404, Buffer.from('no such control'));
    }
  };

  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const handler = url.pathname.startsWith('/control/') ? control
      : url.pathname === '/chromium-sync/ixo/command/' && req.method === 'POST' ? command
        : url.pathname === '/sync/invalidations' && req.method === 'GET' ? invalidations : null;
    if (!handler) return reply(res, 404, Buffer.from('not found'));
    handler(req, res, url).catch((e) => {
      try { reply(res, 500, Buffer.from(String(e && e.stack || e))); } catch (ignored) { /* gone */ }
    });
    return undefined;
  });
  server.listen(0, '127.0.0.1', () => {
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, 'pid'), String(process.pid));
    writeFileSync(join(dir, 'port'), String(server.address().port));
  });
  process.on('SIGTERM', () => process.exit(0));
}
