// The tests' own sync server: speaks the GetUpdates and Commit commands of
// the sync protocol (protocol-buffer bodies, decoded and encoded with
// protobufjs from ixo_sync.proto) for the one data type the client uses,
// keeps entities with versions and a change sequence for progress markers,
// answers stale commits as conflicts and can be told to fail or reset.
//
//   node ixo_sync_server.mjs <node_modules> start --dir DIR   background, writes DIR/port
//        (plain HTTP) and DIR/tlsport (HTTPS with a fresh test CA, DIR/test-ca.der)
//   node ixo_sync_server.mjs <node_modules> stop --dir DIR
//   node ixo_sync_server.mjs <node_modules> run --dir DIR     foreground
// Options of start and run: --keep FILE keeps the store (birthday, entities,
// the key server's account) in FILE, read at start and written after every
// change; --port N and --tls-port N listen there when free, else anywhere.
//
// Commands: POST /chromium-sync/ixo/command/?client_id=ID with
// "Authorization: Bearer <token>" (one of the accepted tokens, else 401).
// Control (loopback only, no token):
//   POST /control/reset              forget everything, new store birthday
//   POST /control/tokens             body: accepted tokens, comma separated
//   POST /control/token-issuer       body JSON {jwks, ca}: a bearer token not among
//        the accepted ones is also accepted when it is an unexpired JWT signed
//        by a key of the identity provider's key set `jwks` (HTTPS, certificate
//        of the PEM `ca`); the subjects so seen: GET /control/token-subjects
//   POST /control/page-size          body: entities per GetUpdates page
//   POST /control/fail               body JSON {count, status?, mode?, errorCode?, path?, method?, contents?}
//        (with `path` or `method`, only requests whose path begins with it or
//        of that method are failed; with `contents`, only commands of that
//        kind, 1 commit or 2 GetUpdates; on the key server mode "hang" never answers)
//        mode "status" (default; answers `status`), "malformed" (200 with
//        garbage), "error" (200 with error_code), "close" (drops the socket),
//        "empty" (200 with an empty body: no store birthday, nothing else)
//   POST /control/date               body "omit": command answers carry no Date
//        header from then on; any other body: they carry one again
//   POST /control/put                body JSON {tag, sealedPayload (base64), deleted?}
//        stores an entity as if another client had committed it
//   POST /control/put-many           body JSON list of the same, stored in order (benchmarks)
//   GET  /control/entities           JSON list of stored entities
//   GET  /control/requests           JSON list of received commands
//   POST /control/quit
// The key server: the REST interface under /keys/v1/ (bearer token as above),
// one account, JSON bodies; GET /control/keys dumps its state. /control/fail
// applies to it as well.
// The invalidation stream: GET /sync/invalidations?client_id=ID (bearer
// token as above) answers server-sent events.
//   POST /control/stream-answer      body JSON {status?, contentType?, count?, hang?}: how the
//        next `count` stream requests are answered instead (default one); hang: never,
//        not even with a status line, until the streams are closed
//   POST /control/stream-push        body: raw event-stream text written to every open stream
//   POST /control/stream-close       ends every open stream
//   GET  /control/streams            JSON {opened, open, clientIds}
//   POST /control/stream-on-commit   body "1": as the live service, every stream opens
//        with a "ready" event and every commit with entries sends an invalidation
//        (source_client_id: the committing client) to every open stream
import { createRequire } from 'node:module';
import { constants as cryptoConstants, createPublicKey, verify } from 'node:crypto';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, renameSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createTlsServer, request as httpsRequest } from 'node:https';
import { execFileSync } from 'node:child_process';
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
const optionOf = (name) => {
  const at = rest.indexOf(name);
  return at >= 0 ? rest[at + 1] : undefined;
};
const keepFile = optionOf('--keep');
const passedOn = rest.filter((a, i) => ['--keep', '--port', '--tls-port'].includes(a) ||
                                       ['--keep', '--port', '--tls-port'].includes(rest[i - 1]));

// A CA made fresh for every start and a server certificate it signs.
function makeCertificates() {
  const run = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
  run('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-sha256', '-days', '3', '-keyout', 'test-ca-key.pem',
      '-out', 'test-ca.pem', '-subj', '/CN=Ixo sync test CA', '-addext', 'basicConstraints=critical,CA:TRUE',
      '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  run('x509', '-in', 'test-ca.pem', '-outform', 'DER', '-out', 'test-ca.der');
  run('req', '-newkey', 'rsa:2048', '-nodes', '-sha256', '-keyout', 'server-key.pem', '-out', 'server.csr',
      '-subj', '/CN=127.0.0.1');
  // Wine matches only DNS names, so 127.0.0.1 is listed as one too.
  writeFileSync(join(dir, 'server.ext'), 'subjectAltName=DNS:127.0.0.1,IP:127.0.0.1,DNS:localhost\n' +
                'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n' +
                'extendedKeyUsage=serverAuth\n');
  run('x509', '-req', '-in', 'server.csr', '-CA', 'test-ca.pem', '-CAkey', 'test-ca-key.pem', '-CAcreateserial',
      '-days', '3', '-sha256', '-extfile', 'server.ext', '-out', 'server.pem');
}

if (mode === 'start') {
  mkdirSync(dir, { recursive: true });
  rmSync(join(dir, 'port'), { force: true });
  rmSync(join(dir, 'tlsport'), { force: true });
  makeCertificates();
  const child = spawn(process.execPath, [fileURLToPath(import.meta.url), modules, 'run', '--dir', dir,
                                         ...passedOn],
                      { detached: true, stdio: 'ignore' });
  child.unref();
  const end = Date.now() + 10000;
  const wait = () => {
    if (existsSync(join(dir, 'port')) && existsSync(join(dir, 'tlsport'))) process.exit(0);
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
    omitDate: false,
    requests: [],
    keys: null,
    streams: new Set(),
    streamAnswers: [],
    streamsOpened: 0,
    streamClients: [],
    issuer: null,  // {userinfo, ca}
    issuerSubjects: new Map(),  // token -> sub, as the provider answered
  };
  const reset = () => {
    state.birthday = `birthday-${Date.now()}-${Math.floor(Math.random() * 1e9)}`;
    state.entities = [];
    state.nextId = 1;
    state.seq = 0;
    state.pageSize = 100;  // a test's page size must not reach the next test
    state.failures = [];
    state.omitDate = false;
    state.requests = [];
    state.keys = { account: null, devices: new Map(), joins: new Map(), profiles: new Map(),
                   domains: new Map(), resets: new Set(), nextJoin: 1, keyRequests: [] };
    for (const stream of state.streams) stream.end();
    state.streams.clear();
    state.streamAnswers = [];
    state.streamsOpened = 0;
    state.streamClients = [];
    state.issuer = null;
    state.issuerSubjects = new Map();
    state.pushOnCommit = false;
  };
  reset();

  // What a restart must not lose: the store and the key server's account.
  const keptState = () => {
    const k = state.keys;
    return { birthday: state.birthday, nextId: state.nextId, version: state.version, seq: state.seq,
             entities: state.entities.map((e) => ({ ...e, sealed: e.sealed && e.sealed.toString('base64') })),
             keys: { account: k.account, devices: [...k.devices], joins: [...k.joins],
                     profiles: [...k.profiles], domains: [...k.domains], resets: [...k.resets],
                     nextJoin: k.nextJoin } };
  };
  const saveKept = () => {
    if (!keepFile) return;
    writeFileSync(keepFile + '.tmp', JSON.stringify(keptState()));
    renameSync(keepFile + '.tmp', keepFile);
  };
  if (keepFile && existsSync(keepFile)) {
    const kept = JSON.parse(readFileSync(keepFile, 'utf8'));
    Object.assign(state, { birthday: kept.birthday, nextId: kept.nextId, version: kept.version,
                           seq: kept.seq });
    state.entities = kept.entities.map((e) => ({ ...e, sealed: e.sealed && Buffer.from(e.sealed, 'base64') }));
    const k = kept.keys;
    Object.assign(state.keys, { account: k.account, devices: new Map(k.devices), joins: new Map(k.joins),
                                profiles: new Map(k.profiles), domains: new Map(k.domains),
                                resets: new Set(k.resets), nextJoin: k.nextJoin });
  }

  // The identity provider's signing keys, fetched once per issuer setting.
  const issuerKeys = () => new Promise((resolve) => {
    const issuer = state.issuer;
    if (!issuer) return resolve([]);
    if (issuer.keys) return resolve(issuer.keys);
    const ask = httpsRequest(issuer.jwks, { method: 'GET', ca: issuer.ca }, (answer) => {
      const chunks = [];
      answer.on('data', (c) => chunks.push(c));
      answer.on('end', () => {
        try {
          issuer.keys = answer.statusCode === 200 ? JSON.parse(Buffer.concat(chunks).toString()).keys : [];
        } catch (e) { issuer.keys = []; }
        resolve(issuer.keys);
      });
    });
    ask.on('error', () => resolve([]));
    ask.end();
  });
  // The subject of a JWT the provider signed that has not expired, else null.
  const issuerSubject = async (token) => {
    const parts = token.split('.');
    if (parts.length !== 3) return null;
    let header;
    let payload;
    try {
      header = JSON.parse(Buffer.from(parts[0], 'base64url').toString());
      payload = JSON.parse(Buffer.from(parts[1], 'base64url').toString());
    } catch (e) { return null; }
    const jwk = (await issuerKeys()).find((k) => k.kid === header.kid);
    if (!jwk || !['RS256', 'ES256', 'PS256'].includes(header.alg)) return null;
    const options = { key: createPublicKey({ key: jwk, format: 'jwk' }) };
    if (header.alg === 'ES256') options.dsaEncoding = 'ieee-p1363';
    if (header.alg === 'PS256') options.padding = cryptoConstants.RSA_PKCS1_PSS_PADDING;
    const good = verify('sha256', Buffer.from(`${parts[0]}.${parts[1]}`), options,
                        Buffer.from(parts[2], 'base64url'));
    if (!good || typeof payload.exp !== 'number' || payload.exp * 1000 <= Date.now()) return null;
    return typeof payload.sub === 'string' && payload.sub ? payload.sub : null;
  };
  const accepted = async (auth) => {
    const token = auth.startsWith('Bearer ') ? auth.slice(7) : '';
    if (state.tokens.includes(token)) return true;
    if (state.issuerSubjects.has(token)) return true;
    const sub = await issuerSubject(token);
    if (!sub) return false;
    state.issuerSubjects.set(token, sub);
    return true;
  };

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

  // The first queued failure that applies to this request (one without a
  // path or method applies to every request), used up by `count` requests.
  const takeFailure = (req, pathname, contents) => {
    const at = state.failures.findIndex((f) => (!f.path || pathname.startsWith(f.path)) &&
                                               (!f.method || f.method === req.method) &&
                                               (!f.contents || f.contents === contents));
    if (at < 0) return null;
    const failure = state.failures[at];
    if (--failure.count <= 0) state.failures.splice(at, 1);
    return failure;
  };

  const command = async (req, res, url) => {
    const body = await readBody(req);
    const auth = req.headers.authorization || '';
    const token = auth.startsWith('Bearer ') ? auth.slice(7) : '';
    const record = { clientId: url.searchParams.get('client_id'), token, contents: 0 };
    if (state.omitDate) res.sendDate = false;
    state.requests.push(record);
    if (!(await accepted(auth))) return reply(res, 401, Buffer.from('unauthorized'));
    let contents = 0;
    try {
      contents = Request.decode(body).messageContents;
    } catch (e) {
      // Answered as undecodable below, unless a failure takes it first.
    }
    const failure = takeFailure(req, url.pathname, contents);
    if (failure) {
      if (failure.mode === 'close') return req.socket.destroy();
      if (failure.mode === 'malformed') return reply(res, 200, Buffer.from([0x0a, 0x05, 0x01]));
      if (failure.mode === 'empty') return reply(res, 200, Buffer.alloc(0));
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
    record.birthday = birthday;
    if (birthday && birthday !== state.birthday) {
      const answer = Response.fromObject({ errorCode: 2, storeBirthday: Buffer.from(state.birthday) });
      return reply(res, 200, Buffer.from(Response.encode(answer).finish()));
    }
    let answer;
    if (message.messageContents === 1 && message.commit) {
      record.entries = (message.commit.entries || []).length;
      record.tags = (message.commit.entries || []).map((e) => e.clientDefinedUniqueTag || '');
      answer = commit(message);
      if (state.pushOnCommit && record.entries > 0) {
        // As the real service tells the account's other clients.
        const event = { namespace: 'chromium:ixo', source_client_id: record.clientId || '',
                        data_types: [DATA_TYPE] };
        for (const stream of state.streams) stream.write(`event: invalidate\ndata: ${JSON.stringify(event)}\n\n`);
      }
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
      if (answer.hang) {
        const stream = { write: () => {}, end: () => req.socket.destroy() };
        state.streams.add(stream);
        req.socket.on('close', () => state.streams.delete(stream));
        return undefined;
      }
      res.writeHead(answer.status || 200, { 'Content-Type': answer.contentType || 'text/event-stream',
                                            Location: '/elsewhere' });
      return res.end(answer.body || '');
    }
    if (!(await accepted(auth))) return reply(res, 401, Buffer.from('unauthorized'));
    // The body runs until the connection closes rather than in chunks: Wine's
    // WinHTTP holds chunked data back until far more has arrived.
    const socket = req.socket;
    socket.write('HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n' +
                 'Cache-Control: no-cache\r\nConnection: close\r\n\r\n');
    const stream = { write: (text) => socket.write(text), end: () => socket.end() };
    state.streams.add(stream);
    // The live service greets every stream, which the client takes as live.
    if (state.pushOnCommit) stream.write('event: ready\ndata: {}\n\n');
    socket.on('close', () => state.streams.delete(stream));
    return undefined;
  };

  const keysApi = async (req, res, url) => {
    const raw = (await readBody(req)).toString();
    const auth = req.headers.authorization || '';
    const k = state.keys;
    k.keyRequests.push({ method: req.method, path: url.pathname + url.search,
                         cacheControl: req.headers['cache-control'] || null,
                         contentType: req.headers['content-type'] || null, body: raw });
    if (!(await accepted(auth))) return reply(res, 401, Buffer.from('unauthorized'));
    const failure = takeFailure(req, url.pathname);
    if (failure) {
      if (failure.mode === 'close') return req.socket.destroy();
      if (failure.mode === 'hang') return undefined;  // never answered
      const body = failure.body !== undefined ? failure.body : 'failure';
      return reply(res, failure.status || 500, Buffer.from(body), 'application/json');
    }
    let body = {};
    if (raw) {
      try { body = JSON.parse(raw); } catch (e) { return reply(res, 400, Buffer.from('bad json')); }
    }
    const send = (status, value) => (value === undefined ? reply(res, status, Buffer.alloc(0))
      : reply(res, status, Buffer.from(JSON.stringify(value)), 'application/json'));
    const now = () => new Date().toISOString();
    const parts = url.pathname.split('/').slice(3);  // after /keys/v1
    const [what, id, action] = parts;
    const m = req.method;
    const activeDevices = () => [...k.devices.values()].filter((d) => d.status === 'active');
    if (what === 'account' && !id) {
      if (m === 'GET') return k.account ? send(200, k.account) : send(404, { code: 'not_found' });
      if (m === 'PUT') {
        if (k.account) return send(409, { code: 'exists' });
        k.account = { recovery_salt: body.recovery_salt, kdf_version: body.kdf_version,
                      kdf_params: body.kdf_params, recovery_ark_envelope: body.recovery_ark_envelope,
                      ark_generation: 1 };
        return send(200, {});
      }
    }
    if (what === 'devices') {
      if (!id && m === 'GET') {
        return send(200, [...k.devices.values()].map((d) => {
          const out = { device_key_id: d.device_key_id, name: d.name, platform: d.platform,
                        status: d.status, created_at: d.created_at };
          if (d.revoked_at) out.revoked_at = d.revoked_at;
          return out;
        }));
      }
      if (!id && m === 'POST') {
        if (!body.device_key_id || !body.public_key) return send(400, { code: 'invalid' });
        const old = k.devices.get(body.device_key_id);
        if (old && old.public_key !== body.public_key) return send(409, { code: 'key_mismatch' });
        k.devices.set(body.device_key_id, {
          device_key_id: body.device_key_id, public_key: body.public_key, name: body.name || '',
          platform: body.platform || '', status: 'active', created_at: old ? old.created_at : now(),
          ark_envelope: body.ark_envelope || (old && old.ark_envelope) || null });
        return send(200, {});
      }
      const device = k.devices.get(id);
      if (action === 'envelope' && m === 'GET') {
        return device && device.ark_envelope && device.status === 'active'
          ? send(200, { ark_envelope: device.ark_envelope }) : send(404, { code: 'not_found' });
      }
      if (action === 'revoke' && m === 'POST') {
        if (!device) return send(404, { code: 'device_not_found' });
        if (device.status === 'active' && activeDevices().length === 1) {
          return send(409, { code: 'last_device' });
        }
        device.status = 'revoked';
        device.revoked_at = now();
        device.ark_envelope = null;
        return send(204);
      }
    }
    if (what === 'reset-operations' && id && m === 'PUT') {
      if (k.resets.has(id)) return send(200, { outcome: 'reset' });
      const device = k.devices.get(body.device_key_id);
      if (!device || device.status !== 'active') return send(404, { code: 'device_not_found' });
      if (activeDevices().length > 1) return send(409, { code: 'not_last_device' });
      k.account = null;
      k.devices.clear();
      k.joins.clear();
      k.profiles.clear();
      k.domains.clear();
      k.resets.add(id);
      return send(200, { outcome: 'reset' });
    }
    if (what === 'join-requests') {
      const pending = () => [...k.joins.values()].filter((j) => j.status === 'pending');
      const record = (j) => ({ request_id: j.request_id, requesting_public_key: j.requesting_public_key,
                               name: j.name, platform: j.platform, status: j.status, created_at: j.created_at });
      if (!id && m === 'POST') {
        if (!body.requesting_public_key) return send(400, { code: 'invalid' });
        if (pending().length >= 5) return send(429, { code: 'too_many' });
        const join = { request_id: `join-${k.nextJoin++}`, requesting_public_key: body.requesting_public_key,
                       name: body.name || '', platform: body.platform || '', status: 'pending',
                       created_at: now() };
        k.joins.set(join.request_id, join);
        return send(200, { request_id: join.request_id });
      }
      if (!id && m === 'GET') return send(200, pending().map(record));
      const join = k.joins.get(id);
      if (!join) return send(404, { code: 'not_found' });
      if (!action && m === 'GET') {
        return send(200, { ...record(join), granted_ark_envelope: join.granted_ark_envelope || '',
                           resolved_by_device_key_id: join.resolved_by_device_key_id || '' });
      }
      if ((action === 'approve' || action === 'deny') && m === 'POST') {
        if (join.status !== 'pending') return send(409, { code: 'not_pending' });
        if (action === 'approve') {
          if (!body.granted_ark_envelope) return send(400, { code: 'invalid' });
          join.granted_ark_envelope = body.granted_ark_envelope;
          join.resolved_by_device_key_id = body.resolved_by_device_key_id || '';
        }
        join.status = action === 'approve' ? 'approved' : 'denied';
        return send(204);
      }
    }
    if (what === 'profiles') {
      if (!id && m === 'GET') {
        return send(200, [...k.profiles.entries()].map(([uuid, p]) => ({
          profile_uuid: uuid, has_envelope: Boolean(p.envelope), created_at: p.created_at })));
      }
      const profile = k.profiles.get(id);
      if (m === 'GET') {
        return profile ? send(200, { profile_key_envelope: profile.envelope }) : send(404, { code: 'not_found' });
      }
      if (m === 'PUT') {
        if (profile) return send(409, { code: 'exists' });
        k.profiles.set(id, { envelope: body.profile_key_envelope, created_at: now() });
        return send(204);
      }
      if (m === 'PATCH') {
        if (!profile) return send(404, { code: 'not_found' });
        if (profile.envelope !== body.expected_profile_key_envelope) return send(409, { code: 'changed' });
        profile.envelope = body.profile_key_envelope;
        return send(200, {});
      }
    }
    if (what === 'domains' && id) {
      const domain = k.domains.get(id);
      if (m === 'GET') {
        return domain ? send(200, { domain_key_envelope: domain }) : send(404, { code: 'not_found' });
      }
      if (m === 'PUT') {
        if (domain) return send(409, { code: 'exists' });
        k.domains.set(id, body.domain_key_envelope);
        return send(201, {});
      }
    }
    return send(404, { code: 'no_route' });
  };

  const control = async (req, res, url) => {
    const body = (await readBody(req)).toString();
    switch (url.pathname) {
      case '/control/reset': reset(); return json(res, { birthday: state.birthday });
      case '/control/tokens': state.tokens = body.split(',').filter(Boolean); return json(res, {});
      case '/control/token-issuer': {
        const issuer = JSON.parse(body);
        state.issuer = issuer.jwks ? { jwks: issuer.jwks, ca: issuer.ca, keys: null } : null;
        state.issuerSubjects.clear();
        return json(res, {});
      }
      case '/control/stream-on-commit': state.pushOnCommit = body === '1'; return json(res, {});
      case '/control/token-subjects': return json(res, [...new Set(state.issuerSubjects.values())]);
      case '/control/date': state.omitDate = body === 'omit'; return json(res, {});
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
      case '/control/put-many': {
        const byTag = new Map(state.entities.map((x) => [x.tag, x]));
        for (const p of JSON.parse(body)) {
          let e = byTag.get(p.tag);
          if (!e) {
            e = { id: `e${state.nextId++}`, tag: p.tag };
            state.entities.push(e);
            byTag.set(p.tag, e);
          }
          e.deleted = Boolean(p.deleted);
          e.sealed = p.deleted ? null : Buffer.from(p.sealedPayload || '', 'base64');
          store(e);
        }
        return json(res, { count: state.entities.length });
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
      case '/control/keys': {
        const k = state.keys;
        return json(res, { account: k.account, devices: [...k.devices.values()],
                           joins: [...k.joins.values()], profiles: Object.fromEntries(k.profiles),
                           domains: Object.fromEntries(k.domains), requests: k.keyRequests });
      }
      case '/control/quit': json(res, {}); setTimeout(() => process.exit(0), 10); return undefined;
      default: return reply(res, 404, Buffer.from('no such control'));
    }
  };

  const handle = (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const handler = url.pathname.startsWith('/control/') ? control
      : url.pathname === '/chromium-sync/ixo/command/' && req.method === 'POST' ? command
        : url.pathname === '/sync/invalidations' && req.method === 'GET' ? invalidations
          : url.pathname.startsWith('/keys/v1/') ? keysApi : null;
    if (!handler) return reply(res, 404, Buffer.from('not found'));
    handler(req, res, url).then(() => { if (req.method !== 'GET') saveKept(); }, (e) => {
      try { reply(res, 500, Buffer.from(String(e && e.stack || e))); } catch (ignored) { /* gone */ }
    });
    return undefined;
  };
  const server = createServer(handle);
  const tls = createTlsServer({ key: readFileSync(join(dir, 'server-key.pem')),
                                cert: readFileSync(join(dir, 'server.pem')) }, handle);
  // Idle connections outlive WinHTTP's 35 s pool (as the identity provider's
  // do): a close racing the client's reuse of a pooled one fails its request.
  server.keepAliveTimeout = 120000;
  tls.keepAliveTimeout = 120000;
  // The port asked for when it is free, else any.
  const listen = (listener, wanted, listening) => {
    listener.once('error', (error) => {
      if (!wanted || error.code !== 'EADDRINUSE') throw error;
      listener.listen(0, '127.0.0.1');
    });
    listener.once('listening', listening);
    listener.listen(wanted, '127.0.0.1');
  };
  listen(tls, Number(optionOf('--tls-port') || 0), () => {
    writeFileSync(join(dir, 'tlsport'), String(tls.address().port));
  });
  listen(server, Number(optionOf('--port') || 0), () => {
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, 'pid'), String(process.pid));
    writeFileSync(join(dir, 'port'), String(server.address().port));
  });
  process.on('SIGTERM', () => process.exit(0));
}
