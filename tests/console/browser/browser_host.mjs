// What the console's browser tests share: poshost started with its console
// on free ports, and Debian's Chromium (headless, driven by playwright-core)
// on a profile of its own.
import { spawn, execFileSync } from 'node:child_process';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

// Chromium from PATH (or CHROMIUM), as Debian installs it.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

// Starts poshost with these arguments; resolves once it has printed its two
// address lines, with the terminal port and the console's URL.
export async function startHost(poshost, args, env) {
  const host = spawn(poshost, args, { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = createInterface({ input: host.stdout });
  const first = [];
  for await (const line of lines) {
    first.push(line);
    if (first.length === 2) break;
  }
  return {
    host,
    hostPort: Number(first[0].match(/:(\d+)$/)[1]),
    consoleUrl: first[1].replace(/^console on /, ''),
  };
}

// A headless Chromium on the profile folder, with a page of this size.
export async function launchBrowser(profile, viewport) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), args, viewport });
  return { browser, page: browser.pages()[0] || await browser.newPage() };
}
