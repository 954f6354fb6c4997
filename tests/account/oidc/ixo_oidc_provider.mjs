// A real OpenID Connect provider (the npm package oidc-provider) for the
// account tests, on 127.0.0.1 with the test web server's certificate.
//   node ixo_oidc_provider.mjs start|stop|run --dir DIR --modules NODE_MODULES
// DIR is the test server's directory (test-server.pem, test-server-key.pem);
// "start" writes DIR/oidc-port once the provider listens. The login page takes
// any login with the password "secret", or with --login NAME only NAME (the
// one account a run's other servers know); a refused sign-in shows the form
// again with a line saying so. With --jwt-access-tokens its access
// tokens are signed JWTs for the product's API audience carrying the
// subject, as the product's identity service issues them (else opaque).
// The login page is one a person can use in a browser: labelled fields, the
// login field focused, a button that submits.
// With --keep FILE its grants, sessions and tokens are kept in FILE and its
// signing key in FILE's folder (oidc-key.json), and with --port N it listens
// on N when that is free: a client's sign-in outlasts a restart.
// Test controls (never recorded):
//   POST /_test/ttl?code=SECONDS  lifetime of the next authorization codes
//   POST /_test/code?code=CODE    {"expired": true|false}: whether the
//                                 provider holds that code past its lifetime
//   POST /_test/codes             the authorization codes sent to the
//                                 application so far (JSON array), so a test
//                                 that signs in through a real page knows
//                                 which codes must never be logged
import { spawn } from 'node:child_process';
import { generateKeyPairSync } from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const CLIENT_ID = 'Qm7tWv3LkX9pRz2HnY6bJc8DsG4eUa5M';
const APP_ID = 'app.ixobrowser.Mac';
const API_AUDIENCE = 'https://ixobrowser.eu.auth0.com/api/v2/';
const API_SCOPE = 'profile email';

function option(name) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
}

const dir = path.resolve(option('--dir'));
const modules = option('--modules');
const jwtAccessTokens = process.argv.includes('--jwt-access-tokens');
const keep = option('--keep') && path.resolve(option('--keep'));
const wantedPort = Number(option('--port') || 0);
const onlyLogin = option('--login');
const portFile = path.join(dir, 'oidc-port');
const pidFile = path.join(dir, 'oidc-pid');

function stop() {
  try {
    process.kill(Number(fs.readFileSync(pidFile, 'utf8')), 'SIGTERM');
  } catch {}
  for (const f of [pidFile, portFile]) fs.rmSync(f, { force: true });
}

async function start() {
  stop();
  const log = fs.openSync(path.join(dir, 'oidc.log'), 'w');
  const child = spawn(process.execPath, [process.argv[1], 'run', '--dir', dir, '--modules', modules,
                                         ...(jwtAccessTokens ? ['--jwt-access-tokens'] : []),
                                         ...(keep ? ['--keep', keep] : []),
                                         ...(wantedPort ? ['--port', String(wantedPort)] : []),
                                         ...(onlyLogin ? ['--login', onlyLogin] : [])],
                      { detached: true, stdio: ['ignore', log, log] });
  fs.writeFileSync(pidFile, String(child.pid));
  child.unref();
  for (let i = 0; i < 300; ++i) {
    if (fs.existsSync(portFile)) {
      console.log('oidc ' + fs.readFileSync(portFile, 'utf8'));
      process.exit(0);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  console.error('oidc provider did not start; see ' + path.join(dir, 'oidc.log'));
  process.exit(1);
}

function readText(req) {
  return new Promise((resolve) => {
    let text = '';
    req.on('data', (chunk) => { text += chunk; });
    req.on('end', () => resolve(text));
  });
}

async function readBody(req) {
  return new URLSearchParams(await readText(req));
}

// The provider's models in one JSON file, written whole on every change
// (a handful of sign-ins, so small), as {model: {id: {payload, expiresAt}}}.
function fileAdapter(file) {
  let models = {};
  try { models = JSON.parse(fs.readFileSync(file, 'utf8')); } catch {}
  const save = () => {
    fs.writeFileSync(file + '.tmp', JSON.stringify(models));
    fs.renameSync(file + '.tmp', file);
  };
  const live = (entry) => entry && (!entry.expiresAt || entry.expiresAt > Date.now()) ? entry : undefined;
  return class {
    constructor(name) { this.name = name; }
    get store() { return (models[this.name] ||= {}); }
    async upsert(id, payload, expiresIn) {
      this.store[id] = { payload, expiresAt: expiresIn ? Date.now() + expiresIn * 1000 : 0 };
      save();
    }
    async find(id) { return live(this.store[id])?.payload; }
    async findByUid(uid) {
      return Object.values(this.store).map(live).find((e) => e && e.payload.uid === uid)?.payload;
    }
    async findByUserCode(code) {
      return Object.values(this.store).map(live).find((e) => e && e.payload.userCode === code)?.payload;
    }
    async consume(id) {
      if (this.store[id]) this.store[id].payload.consumed = Math.floor(Date.now() / 1000);
      save();
    }
    async destroy(id) {
      delete this.store[id];
      save();
    }
    async revokeByGrantId(grantId) {
      for (const store of Object.values(models)) {
        for (const [id, entry] of Object.entries(store)) {
          if (entry.payload.grantId === grantId) delete store[id];
        }
      }
      save();
    }
  };
}

// The signing key kept beside the models, made on the first start.
function keptSigningKeys(file) {
  try { return JSON.parse(fs.readFileSync(file, 'utf8')); } catch {}
  const key = generateKeyPairSync('rsa', { modulusLength: 2048 }).privateKey.export({ format: 'jwk' });
  const jwks = { keys: [{ ...key, kid: `ixo-${Date.now()}`, use: 'sig', alg: 'RS256' }] };
  fs.writeFileSync(file + '.tmp', JSON.stringify(jwks), { mode: 0o600 });
  fs.renameSync(file + '.tmp', file);
  return jwks;
}

async function run() {
  const { default: Provider } = await import(
    pathToFileURL(path.join(modules, 'oidc-provider', 'lib', 'index.js')).href);
  let codeTtl = 60;
  const issuedCodes = [];
  // Refresh tokens revoked through the product's route, for the tests to see.
  const revokedTokens = [];
  let provider;
  const server = https.createServer({
    cert: fs.readFileSync(path.join(dir, 'test-server.pem')),
    key: fs.readFileSync(path.join(dir, 'test-server-key.pem')),
  }, async (req, res) => {
    try {
      const url = new URL(req.url, 'https://127.0.0.1');
      if (url.pathname === '/_test/ttl' && req.method === 'POST') {
        codeTtl = Number(url.searchParams.get('code'));
        res.end('ok');
        return;
      }
      if (url.pathname === '/_test/code' && req.method === 'POST') {
        const code = await provider.AuthorizationCode.find(String(url.searchParams.get('code')),
                                                           { ignoreExpiration: true });
        res.setHeader('Content-Type', 'application/json');
        res.end(JSON.stringify({ expired: Boolean(code && code.isExpired) }));
        return;
      }
      if (url.pathname === '/_test/codes' && req.method === 'POST') {
        res.setHeader('Content-Type', 'application/json');
        res.end(JSON.stringify(issuedCodes));
        return;
      }
      if (url.pathname === '/_test/revoked' && req.method === 'POST') {
        res.setHeader('Content-Type', 'application/json');
        res.end(JSON.stringify(revokedTokens));
        return;
      }
      // The redirect to the application carries the code.
      const setHeader = res.setHeader.bind(res);
      res.setHeader = (name, value) => {
        if (String(name).toLowerCase() === 'location' &&
            String(value).toLowerCase().startsWith(APP_ID.toLowerCase() + '://')) {
          const code = new URL(String(value)).searchParams.get('code');
          if (code) issuedCodes.push(code);
        }
        return setHeader(name, value);
      };
      // The product's identity service takes a revocation as a JSON object
      // {"client_id", "token"}; the provider's own form route is the tests'.
      if (url.pathname === '/oauth/revoke') {
        let body = null;
        try {
          if (req.method === 'POST' &&
              /^application\/json\b/i.test(String(req.headers['content-type'] || ''))) {
            body = JSON.parse(await readText(req));
          }
        } catch {}
        if (!body || typeof body.token !== 'string' || body.client_id !== CLIENT_ID) {
          res.statusCode = 400;
          res.setHeader('Content-Type', 'application/json');
          res.end(JSON.stringify({ error: 'invalid_request' }));
          return;
        }
        const token = await provider.RefreshToken.find(body.token);
        if (token && token.clientId === CLIENT_ID) {
          await token.destroy();
          revokedTokens.push(body.token);
        }
        res.end();
        return;
      }
      const login = url.pathname.match(/^\/interaction\/([^/]+)(\/login)?$/);
      const loginForm = (uid, refused) =>
        '<!doctype html><title>Sign in</title><style>body{margin:24px;font:16px sans-serif}' +
        'label{display:block}input,button{display:block;box-sizing:border-box;' +
        'width:280px;height:36px;margin:0 0 12px}p{color:#b00020;margin:0 0 12px}</style>' +
        (refused ? '<p>Wrong login or password.</p>' : '') +
        `<form method="post" action="/interaction/${uid}/login">` +
        '<label>Login<input name="login" autofocus></label>' +
        '<label>Password<input name="password" type="password"></label>' +
        '<button type="submit">Sign in</button></form>';
      if (login && req.method === 'GET' && !login[2]) {
        res.setHeader('Content-Type', 'text/html');
        res.end(loginForm(login[1], false));
        return;
      }
      if (login && req.method === 'POST' && login[2]) {
        const form = await readBody(req);
        if (form.get('password') !== 'secret' || !form.get('login') ||
            (onlyLogin && form.get('login') !== onlyLogin)) {
          res.statusCode = 403;
          res.setHeader('Content-Type', 'text/html');
          res.end(loginForm(login[1], true));
          return;
        }
        const details = await provider.interactionDetails(req, res);
        const grant = new provider.Grant({ accountId: form.get('login'), clientId: details.params.client_id });
        grant.addOIDCScope(details.params.scope);
        if (jwtAccessTokens) grant.addResourceScope(API_AUDIENCE, API_SCOPE);
        const grantId = await grant.save();
        await provider.interactionFinished(req, res,
          { login: { accountId: form.get('login') }, consent: { grantId } },
          { mergeWithLastSubmission: false });
        return;
      }
      provider.callback()(req, res);
    } catch (error) {
      console.error(error);
      res.statusCode = 500;
      res.end(String(error));
    }
  });
  // Wine's WinHTTP keeps idle connections in one pool per process for up to
  // 35 s and sends on a pooled one without resending when the server closed
  // it at that moment (the answer is error 12152). Idle connections here
  // outlive that pool, so the client is always the one to close them.
  server.keepAliveTimeout = 120000;
  // The port of an earlier start when it is free, else any.
  server.once('error', (error) => {
    if (!wantedPort || error.code !== 'EADDRINUSE') throw error;
    server.listen(0, '127.0.0.1');
  });
  server.once('listening', () => {
    const port = server.address().port;
    const issuer = `https://127.0.0.1:${port}/`;
    provider = new Provider(issuer, {
      clients: [{
        client_id: CLIENT_ID,
        application_type: 'native',
        token_endpoint_auth_method: 'none',
        grant_types: ['authorization_code', 'refresh_token'],
        response_types: ['code'],
        redirect_uris: [`${APP_ID}://127.0.0.1:${port}/macos/${APP_ID}/callback`],
      }],
      routes: { authorization: '/authorize', token: '/oauth/token', revocation: '/_test/revoke' },
      features: {
        devInteractions: { enabled: false },
        revocation: { enabled: true },
        resourceIndicators: {
          enabled: jwtAccessTokens,
          defaultResource: () => API_AUDIENCE,
          useGrantedResource: () => true,
          getResourceServerInfo: () => ({ audience: API_AUDIENCE, scope: API_SCOPE,
                                          accessTokenFormat: 'jwt', accessTokenTTL: 3600 }),
        },
      },
      interactions: { url: (ctx, interaction) => `/interaction/${interaction.uid}` },
      claims: { openid: ['sub'], profile: ['name', 'picture'], email: ['email'] },
      conformIdTokenClaims: false,
      // Refresh tokens without prompt=consent, as the product's identity service issues them.
      issueRefreshToken: async (ctx, client) => client.grantTypeAllowed('refresh_token'),
      expiresWithSession: async () => false,
      cookies: { keys: ['ixo-test-cookie-key'] },
      ...(keep ? { adapter: fileAdapter(keep),
                   jwks: keptSigningKeys(path.join(path.dirname(keep), 'oidc-key.json')) } : {}),
      ttl: { AuthorizationCode: () => codeTtl, AccessToken: 3600, IdToken: 3600 },
      findAccount: (ctx, id) => ({
        accountId: id,
        claims: () => ({ sub: id, name: `Tester ${id}`, email: `${id}@example.test`,
                         picture: `https://127.0.0.1/${id}.png` }),
      }),
    });
    provider.proxy = false;
    fs.writeFileSync(portFile + '.tmp', String(port));
    fs.renameSync(portFile + '.tmp', portFile);
  });
  server.listen(wantedPort, '127.0.0.1');
  process.on('SIGTERM', () => process.exit(0));
}

const command = process.argv[2];
if (command === 'start') await start();
else if (command === 'stop') stop();
else await run();
