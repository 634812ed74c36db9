// The poshost console in a real browser (Debian's Chromium, headless, driven
// by playwright-core): a sale appears in the feed with its card masked
// within a second, its detail shows the fields the host read, and the
// silence fault switched on from the page makes the next sale end with 121.
// Run by scripts/test.sh (preset "console") after the native build:
//   POSHOST=build/native/tools/poshost/poshost POSCTL=build/native/tools/posctl/posctl \
//     node --test tests/console/browser/console.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, launchBrowser } from './browser_host.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../../..');
const poshost = process.env.POSHOST || join(root, 'build/native/tools/poshost/poshost');
const posctl = process.env.POSCTL || join(root, 'build/native/tools/posctl/posctl');
const screenshot = process.env.CONSOLE_SCREENSHOT || join(root, 'docs/console.png');

// Made-up keys for this run; poshost and posctl read the same ones.
const keys = {
  POSCOMM_CIPHER_PHRASE_24: 'BROWSERTEST-24-CHARACTER',
  POSCOMM_CIPHER_PHRASE_12: 'BROWSERTEST1',
  POSCOMM_ENVELOPE_DEFAULT_KEY: '13,24,35,46,57,68,79,80',
};
// A short answer limit, so that a silent host costs 1.5 s instead of 60 s.
const terminalEnv = Object.assign({}, process.env, keys, { POSCOMM_ANSWER_TIMEOUT_MS: '1500' });
const card = '4938410000000018';
// A request field is whatever a terminal sends: markup in it must show as text.
const hostile = '<img src=x onerror="document.title=1">';
const masked = '4938********0018';

let host, hostPort, consoleUrl, browser, page, profile;

function sale(extra = []) {
  const out = execFileSync(posctl, ['sale', '--port', String(hostPort), '--mid', '1234567890',
    '--tid', '12345678', '--ccno', card, '--expdate', '3012', '--cvc', '123', '--amount', '4250',
    '--json', ...extra], { env: terminalEnv, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  return JSON.parse(out);
}

function saleResult() {
  try {
    return sale().result;
  } catch (failed) {
    // posctl exits non-zero when the transaction did not complete; its JSON
    // still says why.
    return JSON.parse(failed.stdout).result;
  }
}

before(async () => {
  ({ host, hostPort, consoleUrl } = await startHost(poshost, ['--listen', '127.0.0.1:0',
    '--console', '127.0.0.1:0', '--quiet', '--silence-ms', '20000'],
  Object.assign({}, process.env, keys)));
  profile = mkdtempSync(join(tmpdir(), 'console-browser-'));
  ({ browser, page } = await launchBrowser(profile, { width: 1720, height: 940 }));
});

after(async () => {
  await browser?.close();
  host?.kill('SIGTERM');
  if (profile) rmSync(profile, { recursive: true, force: true });
});

test('a sale shows in the feed, masked, within a second; its detail reads field by field', async () => {
  await page.goto(consoleUrl);
  await page.locator('#connection', { hasText: 'live' }).waitFor({ timeout: 5000 });
  // Before the first transaction the page says where terminals connect and
  // gives a first sale to copy, against this host.
  const empty = page.locator('#feed-empty');
  await empty.locator('code.line').waitFor({ timeout: 2000 });
  assert.equal(await page.locator('#feed-terminals').innerText(), '127.0.0.1:' + hostPort);
  assert.match(await empty.locator('code.line').innerText(),
    new RegExp('^posctl sale --host 127\\.0\\.0\\.1 --port ' + hostPort + ' .*--expdate 3012 '));
  assert.equal(sale(['--extfield', hostile]).result, 100);
  const row = page.locator('#transactions tbody tr', { hasText: masked }).first();
  await row.waitFor({ timeout: 1000 });
  assert.match(await row.locator('td.result').innerText(), /approved/);
  assert.ok(await empty.isHidden(), 'the empty page text stays with a transaction shown');
  // The amount as the till shows it; its minor units in the detail.
  assert.equal(await row.locator('td.amount').innerText(), '42.50 TL');
  await row.click();
  const detail = page.locator('#detail');
  await detail.locator('#detail-request td', { hasText: 'ccno' }).waitFor({ timeout: 2000 });
  const text = await detail.innerText();
  assert.match(text, /4938\*{8}0018/);
  assert.match(text, /expdate\s+\d+\s+\d+\s+\(not shown\)/);
  assert.match(text, /cvc\s+\d+\s+\d+\s+\(not shown\)/);
  assert.match(text, /answerCode\s+\d+\s+\d+\s+00/);
  assert.ok(text.includes(hostile), 'the extension field is not shown as it came');
  assert.equal(await page.locator('#detail img').count(), 0, 'request markup became an element');
  assert.notEqual(await page.title(), '1');
  // Nowhere in the feed or the detail the card number, the expiry or the
  // CVV2 of the sale (only the test card table shows the published numbers).
  const shown = await page.locator('#feed').innerHTML();
  assert.ok(!shown.includes(card), 'the full card number is shown');
  assert.ok(!/>(3012|123)</.test(shown), 'the expiry or the CVV2 is shown');
  assert.match(await page.locator('#detail-facts').innerText(), /amount\s+42\.50 TL \(4250 in minor units\)/);

  // A laptop's width with the detail open: the row's result and time taken
  // are on the screen, not beyond its right edge.
  await page.setViewportSize({ width: 1280, height: 800 });
  for (const cell of ['td.result', 'td:nth-child(8)']) {
    const box = await row.locator(cell).boundingBox();
    assert.ok(box && box.x + box.width <= 1280, cell + ' ends at ' + (box && box.x + box.width));
  }
  if (process.env.CONSOLE_NARROW_SCREENSHOT)
    await page.screenshot({ path: process.env.CONSOLE_NARROW_SCREENSHOT });
  await page.setViewportSize({ width: 1720, height: 940 });
});

test('silence switched on from the page answers the next sale with 121 only', async () => {
  await page.click('button[data-tab=faults]');
  await page.locator('#fault-kind option', { hasText: 'silence' }).waitFor({ state: 'attached' });
  await page.selectOption('#fault-kind', 'silence');
  await page.fill('#fault-times', '1');
  await page.click('#fault-switch');
  await page.locator('#fault-rules tbody tr', { hasText: 'fault silence' }).waitFor({ timeout: 2000 });

  const started = Date.now();
  assert.equal(saleResult(), 121);
  assert.ok(Date.now() - started < 10000, 'the short answer limit was not used');
  await page.click('button[data-tab=feed]');
  const silent = page.locator('#transactions tbody tr', { hasText: 'silence' }).first();
  await silent.locator('td.result', { hasText: '121' }).waitFor({ timeout: 3000 });

  // The fault was for one transaction: the next sale is answered again.
  assert.equal(sale().result, 100);
  await page.locator('#transactions tbody tr').nth(0).locator('td.result', { hasText: 'approved' })
    .waitFor({ timeout: 1000 });
  await page.locator('#transactions tbody tr').nth(1).click();
  await page.locator('#detail-facts', { hasText: 'silence' }).waitFor({ timeout: 2000 });
  // Let the chart take in the last sales before the picture for the docs.
  await page.waitForTimeout(2500);
  mkdirSync(dirname(screenshot), { recursive: true });
  await page.screenshot({ path: screenshot });
});

test('the books tab shows the bookings a page at a time', async () => {
  await page.click('button[data-tab=books]');
  const row = page.locator('#books-content tbody tr', { hasText: masked }).first();
  await row.waitFor({ timeout: 2000 });
  assert.match(await row.innerText(), /card\s+sale\s+\d{18}/);
  assert.match(await page.locator('#books-content h2').first().innerText(), /^Bookings 1 to \d+ of \d+/);
  // Fewer bookings than a page: there is no next page, nor one before.
  assert.ok(await page.locator('#books-next').isDisabled());
  assert.ok(await page.locator('#books-previous').isDisabled());
});
