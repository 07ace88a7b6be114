// DuckDB's side of bench/cache_bench, timing its own queries (start-up excluded):
//   node cache_bench.mjs read DIR THREADS   the seven columns of DIR/*.parquet summed, median of
//                                           5 after a warm-up
//   node cache_bench.mjs copy DIR OUT       each day file loaded into a table in memory, then
//                                           only its COPY to OUT (ZSTD level 3) timed; one thread
// Prints one JSON line.
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { DuckDBInstance } from '@duckdb/node-api';

const [mode, folder, third] = process.argv.slice(2);

function seconds(start) {
  return Number(process.hrtime.bigint() - start) / 1e9;
}

function quoted(path) {
  return `'${path.replaceAll("'", "''")}'`;
}

async function connect(threads) {
  const instance = await DuckDBInstance.create(':memory:', { threads: String(threads) });
  return instance.connect();
}

async function read(threads) {
  const connection = await connect(threads);
  const query =
    'SELECT count(*), sum(minute_et), sum(expiry), sum(strike), sum(is_call::INTEGER), ' +
    `sum(bid), sum(ask), sum(spot) FROM read_parquet(${quoted(join(folder, '*.parquet'))})`;
  let row = null;
  const once = async () => {
    const start = process.hrtime.bigint();
    row = (await connection.runAndReadAll(query)).getRows()[0];
    return seconds(start);
  };
  await once();
  const times = [];
  for (let i = 0; i < 5; ++i) times.push(await once());
  times.sort((a, b) => a - b);
  const [rows, minute, expiry, strike, calls, bid, ask, spot] = row.map(String);
  return { threads, seconds: times[2], rows, minute, expiry, strike, calls, bid, ask, spot };
}

async function copy(out) {
  const connection = await connect(1);
  const names = readdirSync(folder).filter((name) => name.endsWith('.parquet')).sort();
  let total = 0;
  let bytes = 0;
  for (const name of names) {
    await connection.run(
      `CREATE OR REPLACE TABLE d AS SELECT * FROM read_parquet(${quoted(join(folder, name))})`);
    const target = join(out, name);
    const start = process.hrtime.bigint();
    await connection.run(
      `COPY d TO ${quoted(target)} (FORMAT parquet, COMPRESSION zstd, COMPRESSION_LEVEL 3)`);
    total += seconds(start);
    bytes += statSync(target).size;
  }
  return { files: names.length, seconds: total, bytes };
}

const result = mode === 'read' ? await read(Number(third)) : await copy(third);
console.log(JSON.stringify(result));
