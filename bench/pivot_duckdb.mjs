// DuckDB side of the pivot comparison: loads the benchmark CSV with ENUM dimensions and times
// GROUP BY region, product, month with both sums, the result kept in DuckDB.
// Usage: node pivot_duckdb.mjs <csv> <threads> ; prints the median of runs 2-4 in milliseconds.
import { DuckDBInstance } from '@duckdb/node-api';

const [csv, threads] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
await con.run(`SET threads = ${Number(threads)}`);
await con.run(`CREATE TABLE raw AS SELECT * FROM read_csv('${csv.replace(/'/g, "''")}', header = true)`);
for (const col of ['region', 'product', 'month']) {
  await con.run(`CREATE TYPE ${col}_t AS ENUM (SELECT DISTINCT ${col} FROM raw ORDER BY 1)`);
}
await con.run(`CREATE TABLE facts AS SELECT region::region_t AS region, product::product_t AS product,
               month::month_t AS month, quantity::INTEGER AS quantity, amount::DOUBLE AS amount FROM raw`);
await con.run('DROP TABLE raw');
const times = [];
for (let run = 1; run <= 4; run++) {
  const t0 = process.hrtime.bigint();
  await con.run(`CREATE OR REPLACE TEMP TABLE result AS SELECT region, product, month, SUM(quantity) AS q,
                 SUM(amount) AS a FROM facts GROUP BY region, product, month`);
  times.push(Number(process.hrtime.bigint() - t0) / 1e6);
}
const last = times.slice(1).sort((a, b) => a - b);
console.log(last[1].toFixed(1));
