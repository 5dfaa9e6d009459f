// The DuckDB peer: reads a report into a table of 27 text columns on two threads, quotes and
// escapes off, and prints the row count. Usage: node duckdb_load.mjs REPORT
import { DuckDBInstance } from '@duckdb/node-api';

const file = process.argv[2].replace(/'/g, "''");
const instance = await DuckDBInstance.create(':memory:', { threads: '2' });
const connection = await instance.connect();
const columns = Array.from({ length: 27 }, (_, i) => `'c${i}': 'VARCHAR'`).join(', ');
await connection.run(`CREATE TABLE t AS SELECT * FROM read_csv('${file}', header = false, delim = ',',
    quote = '', escape = '', auto_detect = false, strict_mode = false, null_padding = true,
    columns = {${columns}})`);
const count = await connection.runAndReadAll('SELECT count(*) FROM t');
console.log(String(count.getRows()[0][0]));
