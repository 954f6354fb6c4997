// Seals and opens what the client does with independent implementations:
// @hpke/core (with @hpke/chacha20poly1305) for the HPKE envelope and
// node:crypto for the AES-256-GCM envelope.
//   node ixo_sealing_check.mjs <node_modules> hpke-seal <public hex> <in> <out>
//   node ixo_sealing_check.mjs <node_modules> hpke-open <private hex> <in> <out>
//   node ixo_sealing_check.mjs <node_modules> gcm-seal <key hex> <in> <out>
//   node ixo_sealing_check.mjs <node_modules> gcm-open <key hex> <in> <out>
// A failure writes <out>.error and exits 1.
import { createRequire } from 'node:module';
import { createCipheriv, createDecipheriv, randomBytes } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [modules, mode, keyHex, input, output] = process.argv.slice(2);
const require = createRequire(join(modules, 'noop.js'));
const INFO = new TextEncoder().encode('ixobrowser-sync-hpke-v1');

async function suite() {
  const { CipherSuite, DhkemX25519HkdfSha256, HkdfSha256 } = require('@hpke/core');
  const { Chacha20Poly1305 } = require('@hpke/chacha20poly1305');
  return new CipherSuite({
    kem: new DhkemX25519HkdfSha256(), kdf: new HkdfSha256(), aead: new Chacha20Poly1305() });
}

async function main() {
  const key = Buffer.from(keyHex, 'hex');
  const data = readFileSync(input);
  if (mode === 'hpke-seal') {
    const s = await suite();
    const recipientPublicKey = await s.kem.importKey('raw', key, true);
    const sealed = await s.seal({ recipientPublicKey, info: INFO }, data);
    writeFileSync(output, Buffer.concat([Buffer.from([1]), Buffer.from(sealed.enc),
                                         Buffer.from(sealed.ct)]));
  } else if (mode === 'hpke-open') {
    if (data[0] !== 1) throw new Error('version');
    const s = await suite();
    const recipientKey = await s.kem.importKey('raw', key, false);
    const plain = await s.open({ recipientKey, enc: data.subarray(1, 33), info: INFO },
                               data.subarray(33));
    writeFileSync(output, Buffer.from(plain));
  } else if (mode === 'gcm-seal') {
    const nonce = randomBytes(12);
    const cipher = createCipheriv('aes-256-gcm', key, nonce);
    const body = Buffer.concat([cipher.update(data), cipher.final()]);
    writeFileSync(output, Buffer.concat([Buffer.from([1]), nonce, body, cipher.getAuthTag()]));
  } else if (mode === 'gcm-open') {
    if (data[0] !== 1) throw new Error('version');
    const decipher = createDecipheriv('aes-256-gcm', key, data.subarray(1, 13));
    decipher.setAuthTag(data.subarray(data.length - 16));
    const plain = Buffer.concat([decipher.update(data.subarray(13, data.length - 16)),
                                 decipher.final()]);
    writeFileSync(output, plain);
  } else {
    throw new Error(`unknown mode ${mode}`);
  }
}

main().catch((e) => {
  writeFileSync(output + '.error', String(e && e.message || e));
  process.exit(1);
});
