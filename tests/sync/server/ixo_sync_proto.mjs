// Converts sync messages between the wire and JSON with protobufjs, so the
// client's codecs are checked against an independent implementation.
//   node ixo_sync_proto.mjs <node_modules> decode <Type> <in.bin> <out.json>
//   node ixo_sync_proto.mjs <node_modules> encode <Type> <in.json> <out.bin>
// Bytes fields are base64 in JSON; 64-bit integers are decimal strings.
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [modules, mode, typeName, input, output] = process.argv.slice(2);
const require = createRequire(join(modules, 'noop.js'));
const protobuf = require('protobufjs');
const here = dirname(fileURLToPath(import.meta.url));
const root = protobuf.loadSync(join(here, 'ixo_sync.proto'));
const type = root.lookupType(`ixo_sync_test.${typeName}`);

try {
  if (mode === 'decode') {
    const message = type.decode(readFileSync(input));
    const json = type.toObject(message, { longs: String, bytes: String, defaults: false, oneofs: true });
    writeFileSync(output, JSON.stringify(json));
  } else if (mode === 'encode') {
    const json = JSON.parse(readFileSync(input, 'utf8'));
    const message = type.fromObject(json);
    writeFileSync(output, type.encode(message).finish());
  } else {
    throw new Error(`unknown mode ${mode}`);
  }
} catch (e) {
  writeFileSync(output + '.error', String(e && e.message || e));
  process.exit(1);
}
