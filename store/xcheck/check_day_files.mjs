// Reads the day files of a folder with DuckDB and compares them with the dumps of their source
// values: node check_day_files.mjs DIR. DIR holds manifest.json (name, rows, price_scale and the
// metadata JSON of each file), NAME.parquet and NAME.dump (the source rows in arrival order,
// as fixed records). The expected row order is made here from the dump, not taken from the
// writer. DuckDB does not verify page checksums, so each page's is computed again here with
// node's zlib. Exits 1 on any difference.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { crc32 } from 'node:zlib';
import { DuckDBInstance } from '@duckdb/node-api';

const GROUP_ROWS = 1048576;
const COLUMNS = ['minute_et', 'expiry', 'strike', 'is_call', 'bid', 'ask', 'spot'];
const folder = process.argv[2];
const failures = [];

function fail(name, text) {
  failures.push(`${name}: ${text}`);
}

const RECORD = 48;

// The source rows, column by column: record i at 48 × i holds minute (u32), expiry (i32), the
// strike's bits (u64), bid, ask and spot (f64) and is_call (u8), little-endian.
function readDump(name) {
  const bytes = readFileSync(join(folder, `${name}.dump`));
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const n = bytes.byteLength / RECORD;
  const rows = {
    n,
    minute: new Int32Array(n),
    expiry: new Int32Array(n),
    strikeHigh: new Uint32Array(n),
    strikeLow: new Uint32Array(n),
    strike: new Float64Array(n),
    bid: new Float64Array(n),
    ask: new Float64Array(n),
    spot: new Float64Array(n),
    isCall: new Uint8Array(n),
  };
  for (let i = 0; i < n; ++i) {
    const at = i * RECORD;
    rows.minute[i] = view.getUint32(at, true);
    rows.expiry[i] = view.getInt32(at + 4, true);
    rows.strikeLow[i] = view.getUint32(at + 8, true);
    rows.strikeHigh[i] = view.getUint32(at + 12, true);
    rows.strike[i] = view.getFloat64(at + 8, true);
    rows.bid[i] = view.getFloat64(at + 16, true);
    rows.ask[i] = view.getFloat64(at + 24, true);
    rows.spot[i] = view.getFloat64(at + 32, true);
    rows.isCall[i] = view.getUint8(at + 40);
  }
  return rows;
}

// The row indices in file order: expiry, strike bits as unsigned, puts first, minute; rows equal
// in all four keys keep their arrival order.
function fileOrder(rows) {
  const order = new Uint32Array(rows.n);
  for (let i = 0; i < rows.n; ++i) order[i] = i;
  return order.sort(
    (a, b) =>
      rows.expiry[a] - rows.expiry[b] ||
      rows.strikeHigh[a] - rows.strikeHigh[b] ||
      rows.strikeLow[a] - rows.strikeLow[b] ||
      rows.isCall[a] - rows.isCall[b] ||
      rows.minute[a] - rows.minute[b] ||
      a - b,
  );
}

// round(p × s) with halves away from zero, as the writer rounds.
function scaled(price, scale) {
  const x = price * scale;
  return Math.sign(x) * Math.round(Math.abs(x));
}

function sameValue(a, b) {
  return a === b || (Number.isNaN(a) && Number.isNaN(b));
}

// Each column in file order: what the file stores, and what DuckDB reads back from it.
function fileColumns(rows, order, scale) {
  const n = rows.n;
  const pick = (from, Kind) => {
    const out = new Kind(n);
    for (let i = 0; i < n; ++i) out[i] = from[order[i]];
    return out;
  };
  const bid = pick(rows.bid, Float64Array);
  const ask = pick(rows.ask, Float64Array);
  let storedBid = bid;
  let storedAsk = ask;
  if (scale !== null) {
    storedBid = new Float64Array(n);
    storedAsk = new Float64Array(n);
    for (let i = 0; i < n; ++i) {
      storedBid[i] = scaled(bid[i], scale);
      storedAsk[i] = (scaled(ask[i], scale) - scaled(bid[i], scale)) | 0;
    }
  }
  const isCall = pick(rows.isCall, Uint8Array);
  return {
    read: [
      pick(rows.minute, Int32Array),
      pick(rows.expiry, Int32Array),
      pick(rows.strike, Float64Array),
      Array.from(isCall, (v) => v === 1),
      bid,
      ask,
      pick(rows.spot, Float64Array),
    ],
    stored: (c, read) => (c === 4 ? storedBid : c === 5 ? storedAsk : read[c]),
  };
}

function parseStat(text, kind) {
  if (text === null) return null;
  if (kind === 'BOOLEAN') return text === 'true';
  if (/^-?inf/i.test(text)) return text.startsWith('-') ? -Infinity : Infinity;
  return Number(text);
}

// Minimum and maximum as Parquet keeps them: NaN skipped, a zero minimum -0.0, a zero maximum
// +0.0, nothing when every value is NaN.
function expectedStats(values, first, end, kind) {
  let min = null;
  let max = null;
  for (let i = first; i < end; ++i) {
    const v = values[i];
    if (typeof v === 'number' && Number.isNaN(v)) continue;
    if (min === null || v < min) min = v;
    if (max === null || v > max) max = v;
  }
  if (kind === 'DOUBLE') {
    if (min === 0) min = -0;
    if (max === 0) max = 0;
    // DuckDB shows infinite statistics as null (they are written as such).
    if (min === -Infinity || min === Infinity) min = null;
    if (max === -Infinity || max === Infinity) max = null;
  }
  return [min, max];
}

// Thrift compact, as far as page headers need: the i32 fields of the top struct by id, nested
// structs and everything else skipped.
function pageHeader(bytes, start) {
  let at = start;
  const varint = () => {
    let value = 0n;
    for (let shift = 0n; ; shift += 7n) {
      const b = bytes[at++];
      value |= BigInt(b & 0x7f) << shift;
      if ((b & 0x80) === 0) return value;
    }
  };
  const zigzag = () => {
    const v = varint();
    return Number((v >> 1n) ^ -(v & 1n));
  };
  const skip = (type) => {
    if (type === 1 || type === 2) return;
    if (type === 3) at += 1;
    else if (type === 4 || type === 5 || type === 6) varint();
    else if (type === 7) at += 8;
    else if (type === 8) at += Number(varint());
    else if (type === 9 || type === 10) {
      const head = bytes[at++];
      const count = head >> 4 === 15 ? Number(varint()) : head >> 4;
      for (let i = 0; i < count; ++i) skip(head & 15);
    } else if (type === 12) fields(() => false);
    else throw new Error(`thrift type ${type}`);
  };
  const fields = (take) => {
    let id = 0;
    for (;;) {
      const head = bytes[at++];
      if (head === 0) return;
      id = head >> 4 === 0 ? zigzag() : id + (head >> 4);
      if (!take(id, head & 15)) skip(head & 15);
    }
  };
  const header = {};
  fields((id, type) => {
    if (type !== 5) return false;
    header[id] = zigzag();
    return true;
  });
  return { compressedSize: header[3], crc: header[4], length: at - start };
}

// Every page of a chunk carries the CRC-32 of its bytes after the header, as a signed i32.
function checkPageChecksums(bytes, chunk, where) {
  const start = Number(chunk.data_page_offset);
  const end = start + Number(chunk.total_compressed_size);
  let pages = 0;
  for (let at = start; at < end; ++pages) {
    const header = pageHeader(bytes, at);
    const body = bytes.subarray(at + header.length, at + header.length + header.compressedSize);
    if (header.crc === undefined) return `${where} page ${pages + 1} has no checksum`;
    if ((crc32(body) | 0) !== header.crc) return `${where} page ${pages + 1} checksum differs`;
    at += header.length + header.compressedSize;
  }
  return pages > 0 ? null : `${where} has no page`;
}

async function rows(connection, sql) {
  const reader = await connection.runAndReadAll(sql);
  return reader.getRowObjectsJS();
}

async function checkFile(connection, entry) {
  const { name, price_scale: scale, meta } = entry;
  const file = join(folder, `${name}.parquet`).replaceAll("'", "''");
  const source = readDump(name);
  const n = source.n;
  if (n !== Number(entry.rows)) fail(name, `dump holds ${n} rows`);
  const expected = fileColumns(source, fileOrder(source), scale);
  const priceType = scale === null ? 'DOUBLE' : 'INT32';
  const types = ['INT32', 'INT32', 'DOUBLE', 'BOOLEAN', priceType, priceType, 'DOUBLE'];
  const priceEncoding = scale === null ? 'BYTE_STREAM_SPLIT' : 'DELTA_BINARY_PACKED';
  const encodings = ['PLAIN', 'PLAIN', 'PLAIN', 'PLAIN', priceEncoding, priceEncoding, 'PLAIN'];

  const kv = await rows(
    connection,
    `SELECT decode(key) AS key, decode(value) AS value FROM parquet_kv_metadata('${file}')`,
  );
  if (kv.length !== 1 || kv[0].key !== 'kestrune.day' || kv[0].value !== meta) {
    fail(name, `key-value metadata ${JSON.stringify(kv)}`);
  }

  const [fileMeta] = await rows(connection, `SELECT * FROM parquet_file_metadata('${file}')`);
  const groups = Math.ceil(n / GROUP_ROWS);
  if (fileMeta.created_by !== 'kestrune version 1.0.6') fail(name, `created_by ${fileMeta.created_by}`);
  if (Number(fileMeta.num_rows) !== n) fail(name, `num_rows ${fileMeta.num_rows}`);
  if (Number(fileMeta.num_row_groups) !== groups) fail(name, `row groups ${fileMeta.num_row_groups}`);

  const schema = await rows(connection, `SELECT * FROM parquet_schema('${file}')`);
  if (schema.length !== 8 || schema[0].name !== 'schema' || Number(schema[0].num_children) !== 7) {
    fail(name, `schema root ${JSON.stringify(schema[0])}`);
  }
  schema.slice(1).forEach((leaf, i) => {
    const annotated = i === 0;
    const logical = annotated ? `IntType(bitWidth=${String.fromCharCode(16)}, isSigned=0)` : null;
    if (
      leaf.name !== COLUMNS[i] ||
      leaf.type !== types[i] ||
      leaf.repetition_type !== 'REQUIRED' ||
      leaf.converted_type !== (annotated ? 'UINT_16' : null) ||
      leaf.logical_type !== logical
    ) {
      fail(name, `schema leaf ${i} ${JSON.stringify(leaf)}`);
    }
  });

  const chunks = await rows(
    connection,
    `SELECT * FROM parquet_metadata('${file}') ORDER BY row_group_id, column_id`,
  );
  if (chunks.length !== groups * 7) fail(name, `${chunks.length} column chunks`);
  const bytes = readFileSync(join(folder, `${name}.parquet`));
  for (const chunk of chunks) {
    const g = Number(chunk.row_group_id);
    const c = Number(chunk.column_id);
    const first = g * GROUP_ROWS;
    const end = Math.min(n, first + GROUP_ROWS);
    const where = `group ${g} column ${COLUMNS[c]}`;
    if (Number(chunk.row_group_num_rows) !== end - first) fail(name, `${where} rows`);
    if (chunk.path_in_schema !== COLUMNS[c]) fail(name, `${where} path ${chunk.path_in_schema}`);
    if (chunk.encodings !== encodings[c]) fail(name, `${where} encodings ${chunk.encodings}`);
    if (chunk.compression !== 'ZSTD') fail(name, `${where} compression ${chunk.compression}`);
    if (chunk.dictionary_page_offset !== null) fail(name, `${where} has a dictionary page`);
    if (Number(chunk.stats_null_count) !== 0) fail(name, `${where} null count`);
    const checksums = checkPageChecksums(bytes, chunk, where);
    if (checksums !== null) fail(name, checksums);
    const values = expected.stored(c, expected.read);
    const [min, max] = expectedStats(values, first, end, types[c]);
    const gotMin = parseStat(chunk.stats_min_value, types[c]);
    const gotMax = parseStat(chunk.stats_max_value, types[c]);
    if (!Object.is(gotMin, min) || !Object.is(gotMax, max)) {
      fail(name, `${where} statistics ${chunk.stats_min_value}..${chunk.stats_max_value}, not ${min}..${max}`);
    }
  }

  // Prices back from the stored integers in 64 bits: ask = wrap32(ask + bid).
  const wrapped = '((ask::BIGINT + bid::BIGINT) & 4294967295)';
  const bid = scale === null ? 'bid' : `bid::BIGINT / ${scale}`;
  const ask =
    scale === null
      ? 'ask'
      : `(CASE WHEN ${wrapped} >= 2147483648 THEN ${wrapped} - 4294967296 ELSE ${wrapped} END) / ${scale}`;
  const reader = await connection.runAndReadAll(
    `SELECT minute_et, expiry, strike, is_call, ${bid} AS bid, ${ask} AS ask, spot
     FROM read_parquet('${file}', file_row_number = true) ORDER BY file_row_number`,
  );
  const read = reader.getColumnsJS();
  const readRows = read.length === 0 ? 0 : read[0].length;
  if (readRows !== n || (readRows > 0 && read.length !== 7)) {
    fail(name, `DuckDB read ${readRows} rows`);
    return;
  }
  // Scaled prices compare by value (a stored -0.0 reads back as 0); the rest bit for bit.
  for (let c = 0; c < 7; ++c) {
    const same = scale !== null && (c === 4 || c === 5) ? sameValue : Object.is;
    const wrote = expected.read[c];
    for (let i = 0; i < n; ++i) {
      if (!same(read[c][i], wrote[i])) {
        fail(name, `row ${i} ${COLUMNS[c]}: read ${read[c][i]}, wrote ${wrote[i]}`);
        break;
      }
    }
  }
}

const manifest = JSON.parse(readFileSync(join(folder, 'manifest.json'), 'utf8'));
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
for (const entry of manifest) await checkFile(connection, entry);
connection.closeSync();
instance.closeSync();

for (const text of failures.slice(0, 50)) console.error(text);
if (failures.length > 0) {
  console.error(`${failures.length} differences`);
  process.exit(1);
}
console.log(`DuckDB read ${manifest.length} day files as written`);
