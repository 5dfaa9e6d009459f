// The DuckDB peer of export: reads a report into a table of 27 text columns as duckdb_load.mjs
// does (untimed), then writes it with COPY ... TO a CSV file and prints that step's milliseconds.
// Usage: node duckdb_copy.mjs REPORT OUT
import { DuckDBInstance } from '@duckdb/node-api';

const file = process.argv[2].replace(/'/g, "''");
const out = process.argv[3].replace(/'/g, "''");
const instance = await DuckDBInstance.create(':memory:', { threads: '2' });
const connection = await instance.connect();
const columns = Array.from({ length: 27 }, (_, i) => `'c${i}': 'VARCHAR'`).join(', ');
await connection.run(`CREATE TABLE t AS SELECT * FROM read_csv('${file}', header = false, delim = ',',
    quote = '', escape = '', auto_detect = false, strict_mode = false, null_padding = true,
    columns = {${columns}})`);
const start = performance.now();
await connection.run(`COPY t TO '${out}' (HEADER, DELIMITER ',')`);
console.log((performance.now() - start).toFixed(1));
