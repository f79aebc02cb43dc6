// DuckDB side of the pivot comparison. Loads a benchmark CSV (text dimensions as ENUMs), then times the same
// levels the pivot computes (the finest cells and every subtotal: GROUPING SETS of each row level with and
// without the column field), the result kept in DuckDB, at each thread count; or times a zstd Parquet write and
// read of the same rows.
// Usage: node pivot_duckdb.mjs <csv> <shape> <threads,...> <runs> [query|hidden=<product>|parquet=<file>]
// Prints one JSON object: {"<threads>": {"query": [ms...]}} or {"<threads>": {"write": [...], "read": [...]}}.
import { DuckDBInstance } from '@duckdb/node-api';

const [csv, shape, threadList, runsText, mode = 'query'] = process.argv.slice(2);
const runs = Number(runsText);
const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
const quote = (s) => `'${s.replace(/'/g, "''")}'`;

const dims = shape === 'high_cardinality' ? ['customer', 'category'] : ['region', 'product', 'month'];
const textDims = shape === 'high_cardinality' ? ['category'] : dims;
const measures = shape === 'ten_measures' ? [...Array(10).keys()].map((i) => `m${i}`) : ['quantity', 'amount'];
const isInteger = (m, i) => (shape === 'ten_measures' ? i % 2 === 0 : m === 'quantity');

await con.run(`CREATE TABLE raw AS SELECT * FROM read_csv(${quote(csv)}, header = true)`);
for (const col of textDims) {
  await con.run(`CREATE TYPE ${col}_t AS ENUM (SELECT DISTINCT ${col} FROM raw ORDER BY 1)`);
}
const columns = [
  ...dims.map((d) => (textDims.includes(d) ? `${d}::${d}_t AS ${d}` : `${d}::INTEGER AS ${d}`)),
  ...measures.map((m, i) => `${m}::${isInteger(m, i) ? 'INTEGER' : 'DOUBLE'} AS ${m}`),
];
await con.run(`CREATE TABLE facts AS SELECT ${columns.join(', ')} FROM raw`);
await con.run('DROP TABLE raw');

// Row levels (every prefix of the row fields) crossed with the column level and the column total.
const rowDims = dims.slice(0, -1);
const colDim = dims[dims.length - 1];
const sets = [];
for (let k = rowDims.length; k >= 0; k--) {
  for (const withCol of [true, false]) {
    const set = rowDims.slice(0, k).concat(withCol ? [colDim] : []);
    sets.push(`(${set.join(', ')})`);
  }
}
const where = mode.startsWith('hidden=') ? `WHERE product <> ${quote(mode.slice(7))}` : '';
const query = `CREATE OR REPLACE TEMP TABLE result AS SELECT ${dims.join(', ')}, ${measures
  .map((m) => `SUM(${m}) AS ${m}`)
  .join(', ')} FROM facts ${where} GROUP BY GROUPING SETS (${sets.join(', ')})`;

async function timed(sql) {
  const times = [];
  for (let run = 0; run <= runs; run++) {
    const t0 = process.hrtime.bigint();
    await con.run(sql);
    if (run > 0) times.push(Number(process.hrtime.bigint() - t0) / 1e6);   // run 0 warms up
  }
  return times;
}

const out = {};
for (const threads of threadList.split(',').map(Number)) {
  await con.run(`SET threads = ${threads}`);
  if (mode.startsWith('parquet=')) {
    const file = quote(mode.slice(8));
    out[threads] = {
      write: await timed(`COPY facts TO ${file} (FORMAT parquet, COMPRESSION zstd)`),
      read: await timed(`CREATE OR REPLACE TEMP TABLE back AS SELECT * FROM read_parquet(${file})`),
    };
  } else {
    out[threads] = { query: await timed(query) };
  }
}
console.log(JSON.stringify(out));
