// Cold start to the revealed window: the real program (dist/) at the template size and at 10,000
// foods with 1,000 menus, against a bare WebKitGTK window (build/bench/bare_webview) that loads a
// blank page from a loopback server and shows itself, timed in the same run, rounds interleaved.
// Run by hand under a display:
//   xvfb-run -a node bench/cold_start.mjs [rounds]
// The program is timed from its spawn to the "revealUI done" line of its start-up log (polled
// every 2 ms), and to its "lists loaded" line where it has one (the whole lists, after the reveal);
// the bare window from its spawn to its "shown" line. Figures are medians, in ms. The program's
// start-up log milestones follow, as ms after the log's first line.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeDataFolder } from './data_folder.mjs';
import { programName } from '../tests/e2e/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const bare = process.env.CORVANE_BARE_WEBVIEW || path.join(root, 'build', 'bench', 'bare_webview');
const ROUNDS = Number(process.argv[2] || 7);
const LIMIT_MS = 120000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Starts `command` and resolves with the milliseconds until `ready()` is true, then ends it.
async function timeUntil(command, args, options, ready) {
  const started = process.hrtime.bigint();
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'ignore'], ...options });
  let out = '';
  child.stdout.on('data', (chunk) => (out += chunk));
  try {
    for (;;) {
      const ms = Number(process.hrtime.bigint() - started) / 1e6;
      if (ready(out)) return ms;
      if (ms > LIMIT_MS || child.exitCode !== null) throw new Error(`${command} never became ready`);
      await sleep(2);
    }
  } finally {
    child.kill('SIGTERM');
    await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on('exit', resolve)));
  }
}

// The program is ready when its window is revealed and, for a program that starts with the home
// view's summary, its whole lists have arrived too; the time of each is kept in `marks`.
function revealed(dir, marks) {
  const log = path.join(dir, `${programName}.startup.log`);
  const started = process.hrtime.bigint();
  return () => {
    if (!fs.existsSync(log)) return false;
    const text = fs.readFileSync(log, 'utf8');
    const now = Number(process.hrtime.bigint() - started) / 1e6;
    if (marks.reveal === undefined && text.includes(' revealUI done')) marks.reveal = now;
    if (marks.lists === undefined && text.includes(' lists loaded')) marks.lists = now;
    return marks.reveal !== undefined && (marks.lists !== undefined || !text.includes(' home summary'));
  };
}

// The start-up log's milestones, each as milliseconds after the log's first line.
const MILESTONES = ['bridge ready', 'splash shown', 'webview created', 'navigated, entering Run()', 'home summary',
  'AppReady', 'revealUI done', 'lists loaded'];
function milestones(dir) {
  const at = (line) => {
    const m = / (\d\d):(\d\d):(\d\d\.\d+) /.exec(line);
    return m ? (Number(m[1]) * 60 + Number(m[2])) * 60000 + Number(m[3]) * 1000 : NaN;
  };
  const lines = fs.readFileSync(path.join(dir, `${programName}.startup.log`), 'utf8').split('\n');
  const start = at(lines[0]);
  const out = {};
  for (const line of lines) {
    const name = MILESTONES.find((m) => line.endsWith(` ${m}`));
    if (name && out[name] === undefined) out[name] = at(line) - start;
  }
  return out;
}

const server = http.createServer((req, res) => {
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  res.end('<!doctype html><title>blank</title>');
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const blankUrl = `http://127.0.0.1:${server.address().port}/`;

const folders = [
  ['templates', makeDataFolder(177, 5)],
  ['10k', makeDataFolder(10000, 1000)],
];
const times = { bare: [], templates: [], '10k': [] };
const lists = { templates: [], '10k': [] };
const marksOf = { templates: [], '10k': [] };
try {
  for (let round = 0; round < ROUNDS; round++) {
    times.bare.push(await timeUntil(bare, [blankUrl], {}, (out) => out.includes('shown')));
    for (const [name, dir] of folders) {
      const program = path.join(dir, programName);
      fs.rmSync(path.join(dir, `${programName}.startup.log`), { force: true });
      const marks = {};
      await timeUntil(program, [], { cwd: dir }, revealed(dir, marks));
      times[name].push(marks.reveal);
      if (marks.lists !== undefined) lists[name].push(marks.lists);
      marksOf[name].push(milestones(dir));
    }
  }
} finally {
  server.close();
  for (const [, dir] of folders) fs.rmSync(dir, { recursive: true, force: true });
}
const b = median(times.bare);
console.log(`cold start to reveal, median of ${ROUNDS} rounds (ms)`);
console.log(`  bare WebKitGTK window   ${b.toFixed(0).padStart(7)}`);
for (const [name] of folders) {
  const t = median(times[name]);
  const l = lists[name].length ? `   whole lists loaded at ${median(lists[name]).toFixed(0)}` : '';
  console.log(`  program, ${name.padEnd(13)} ${t.toFixed(0).padStart(7)}   ${(t / b).toFixed(2)}x bare${l}`);
}
console.log(`  10k / templates         ${(median(times['10k']) / median(times.templates)).toFixed(2)}x`);
console.log('start-up log milestones, median ms after its first line');
for (const [name] of folders) {
  const shown = MILESTONES.map((m) => {
    const xs = marksOf[name].map((r) => r[m]).filter((x) => x !== undefined);
    return xs.length ? `${m} ${median(xs).toFixed(0)}` : null;
  });
  console.log(`  ${name.padEnd(10)} ${shown.filter(Boolean).join(' | ')}`);
}
