// The program's save dialog, answered through the X server as a user at the keyboard would.
import { execFileSync } from 'node:child_process';
import { sleep } from './harness.mjs';

const dialogTitle = 'Save menu export';

// The X window id of the save dialog (or another file dialog, by its title), once it is shown.
export async function waitForDialog(limitMs = 15000, title = dialogTitle) {
  const until = Date.now() + limitMs;
  while (Date.now() < until) {
    try {
      return execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { encoding: 'utf8' })
        .trim()
        .split('\n')[0];
    } catch {
      await sleep(100);
    }
  }
  throw new Error(`the dialog "${title}" never appeared`);
}

// Focuses the dialog and presses keys in it, as a user at the keyboard.
export async function keys(windowId, ...steps) {
  execFileSync('xdotool', ['windowfocus', '--sync', windowId]);
  await sleep(400); // the chooser settles its folder and name field first
  for (const step of steps) {
    const args = step.type !== undefined ? ['type', '--delay', '5', step.type] : ['key', step.key];
    execFileSync('xdotool', args);
    await sleep(100);
  }
}

