// The DuckDB peer of bench_where: reads a report into a table of 27 text columns as
// bench/load/duckdb_load.mjs does (untimed), then times the same questions over it and prints
// their milliseconds, one per line: the numeric count, the text count, the order by Z.
// Usage: node duckdb_where.mjs REPORT
import { DuckDBInstance } from '@duckdb/node-api';

const file = process.argv[2].replace(/'/g, "''");
const instance = await DuckDBInstance.create(':memory:', { threads: '2' });
const connection = await instance.connect();
const columns = Array.from({ length: 27 }, (_, i) => `'c${i}': 'VARCHAR'`).join(', ');
await connection.run(`CREATE TABLE t AS SELECT * FROM read_csv('${file}', header = false, delim = ',',
    quote = '', escape = '', auto_detect = false, strict_mode = false, null_padding = true,
    columns = {${columns}})`);
const timed = async (sql) => {
  const start = performance.now();
  await connection.run(sql);
  return (performance.now() - start).toFixed(1);
};
// c0 TYPE, c1 FEATNAME, c4 Z
console.log(await timed('SELECT count(*) FROM t WHERE abs(TRY_CAST(c4 AS DOUBLE)) > 0.01'));
console.log(await timed("SELECT count(*) FROM t WHERE c1 LIKE 'B%'"));
console.log(await timed('CREATE TEMP TABLE o AS SELECT rowid FROM t ORDER BY TRY_CAST(c4 AS DOUBLE) NULLS LAST, rowid'));
