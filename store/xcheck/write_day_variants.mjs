// Writes the day files of a folder again with DuckDB, in the shapes other writers give them:
// node write_day_variants.mjs DIR. DIR holds manifest.json (name and price_scale of each file)
// and NAME.parquet; for every file this writes NAME.VARIANT.parquet with the same rows in the
// same order and the same "kestrune.day" entry: format v1 and v2 under ZSTD, DuckDB's default
// codec, no compression, 10,000-row groups, and the columns reordered with a text column
// among them. For the first file with rows it also writes NAME.null.parquet (one spot NULL) and
// NAME.gzip.parquet, which the reader must refuse.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { DuckDBInstance } from '@duckdb/node-api';

const folder = process.argv[2];
const manifest = JSON.parse(readFileSync(join(folder, 'manifest.json'), 'utf8'));
const instance = await DuckDBInstance.create(':memory:');
const db = await instance.connect();

const quoted = (text) => `'${text.replaceAll("'", "''")}'`;

async function dayEntry(file) {
  const reader = await db.runAndReadAll(
    `SELECT decode(value) AS value FROM parquet_kv_metadata(${quoted(file)})
     WHERE decode(key) = 'kestrune.day'`,
  );
  return reader.getRowObjects()[0].value;
}

function columns(priceScale, spot = 'spot') {
  const price = priceScale === null ? 'DOUBLE' : 'INTEGER';
  return {
    minute_et: 'minute_et::USMALLINT',
    expiry: 'expiry::INTEGER',
    strike: 'strike::DOUBLE',
    is_call: 'is_call::BOOLEAN',
    bid: `bid::${price}`,
    ask: `ask::${price}`,
    spot: `${spot}::DOUBLE`,
  };
}

const select = (list) => list.map(([name, expression]) => `${expression} AS ${name}`).join(', ');

async function write(file, target, list, options) {
  const entry = await dayEntry(file);
  await db.run(
    `COPY (SELECT ${select(list)} FROM read_parquet(${quoted(file)}, file_row_number=true)
           ORDER BY file_row_number)
     TO ${quoted(target)}
     (FORMAT parquet, ${options}KV_METADATA {'kestrune.day': ${quoted(entry)}})`,
  );
}

// What each variant's files use, so that the reader is shown to meet every shape it claims.
const seen = {};
async function note(variant, file) {
  const reader = await db.runAndReadAll(
    `SELECT DISTINCT encodings, compression FROM parquet_metadata(${quoted(file)})`,
  );
  seen[variant] ??= new Set();
  for (const row of reader.getRowObjects()) {
    for (const encoding of row.encodings.split(', ')) seen[variant].add(encoding);
    seen[variant].add(row.compression);
  }
}

let refusalsWritten = false;
for (const day of manifest) {
  const file = join(folder, `${day.name}.parquet`);
  const inOrder = Object.entries(columns(day.price_scale));
  const reordered = [...inOrder].reverse();
  reordered.splice(3, 0, ['note', "'extra'"]);
  const variants = {
    v1_zstd: [inOrder, 'COMPRESSION zstd, PARQUET_VERSION v1, '],
    v2_zstd: [inOrder, 'COMPRESSION zstd, PARQUET_VERSION v2, '],
    default_codec: [inOrder, ''],
    uncompressed: [inOrder, 'COMPRESSION uncompressed, '],
    groups_10000: [inOrder, 'ROW_GROUP_SIZE 10000, '],
    reordered: [reordered, 'COMPRESSION zstd, '],
  };
  for (const [variant, [list, options]] of Object.entries(variants)) {
    const target = join(folder, `${day.name}.${variant}.parquet`);
    await write(file, target, list, options);
    await note(variant, target);
  }
  if (!refusalsWritten && day.rows > 0) {
    const withNull = Object.entries(
      columns(day.price_scale, 'CASE WHEN file_row_number = 0 THEN NULL ELSE spot END'),
    );
    await write(file, join(folder, `${day.name}.null.parquet`), withNull, '');
    await write(file, join(folder, `${day.name}.gzip.parquet`), inOrder, 'COMPRESSION gzip, ');
    refusalsWritten = true;
  }
}

const expected = {
  v1_zstd: ['PLAIN_DICTIONARY', 'PLAIN', 'ZSTD'],
  v2_zstd: ['RLE_DICTIONARY', 'DELTA_BINARY_PACKED', 'BYTE_STREAM_SPLIT', 'ZSTD'],
  default_codec: ['SNAPPY'],
  uncompressed: ['UNCOMPRESSED'],
};
let missing = false;
for (const [variant, wanted] of Object.entries(expected)) {
  for (const what of wanted) {
    if (!seen[variant]?.has(what)) {
      console.error(`${variant}: no file uses ${what}`);
      missing = true;
    }
  }
}
process.exit(missing ? 1 : 0);
