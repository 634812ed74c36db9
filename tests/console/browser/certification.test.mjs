// The console's Certification view in a real browser (Debian's Chromium,
// headless, driven by playwright-core): a guided run waits for Start, shows
// the instruction with the inputs to type and a countdown; the sale typed in
// from those inputs gives the case its verdict in the case list, and Skip
// skips the next case.
// Run by scripts/test.sh (preset "console") after the native build:
//   POSHOST=build/native/tools/poshost/poshost POSCTL=build/native/tools/posctl/posctl \
//     node --test tests/console/browser/certification.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, launchBrowser } from './browser_host.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../../..');
const poshost = process.env.POSHOST || join(root, 'build/native/tools/poshost/poshost');
const posctl = process.env.POSCTL || join(root, 'build/native/tools/posctl/posctl');
const screenshot = process.env.CERTIFICATION_SCREENSHOT || join(root, 'docs/certification-console.png');

const keys = {
  POSCOMM_CIPHER_PHRASE_24: 'BROWSERTEST-24-CHARACTER',
  POSCOMM_CIPHER_PHRASE_12: 'BROWSERTEST1',
};
const env = Object.assign({}, process.env, keys);
const plan = `plan: by-hand
title: A till certified by hand
settings:
  settle_ms: 300
cases:
  - id: sale-approved
    title: An approved sale
    instruction: Sell 12.00 on the test card.
    steps: [{do: sale, amount: 1200}]
  - id: sale-declined
    title: A declined sale (51) is not retried
    instruction: Sell 51.00 on the test card; the host declines it. Do not try again.
    steps: [{do: sale, amount: 5100, forbid: [retry-refused]}]
  - id: lost-answer-closed
    title: The host closes without an answer; the till reverses by order id
    instruction: Sell 30.00 on the test card; the host closes the connection. Reverse the sale by its order id.
    host: [{match: {message: sale}, fault: close, times: 1}]
    steps:
      - do: sale
        amount: 3000
        expect: [{message: sale}, {message: reversal, reference: order-id, after: lost-answer}]
`;

let host, hostPort, consoleUrl, browser, page, folder;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'certification-browser-'));
  writeFileSync(join(folder, 'plan.yaml'), plan);
  ({ host, hostPort, consoleUrl } = await startHost(poshost, ['--listen', '127.0.0.1:0',
    '--console', '127.0.0.1:0', '--quiet', '--certify', join(folder, 'plan.yaml'),
    '--report', join(folder, 'out')], env));
  ({ browser, page } = await launchBrowser(join(folder, 'profile'), { width: 1400, height: 820 }));
});

after(async () => {
  await browser?.close();
  host?.kill('SIGTERM');
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test('a case started from the page and done at the till gets its verdict; Skip skips the next', async () => {
  await page.goto(consoleUrl);
  const tab = page.locator('#certification-tab');
  await tab.waitFor({ state: 'visible', timeout: 5000 });
  await tab.click();
  await page.locator('#cert-state', { hasText: 'waiting' }).waitFor({ timeout: 2000 });
  assert.equal(await page.locator('#cert-cases tbody tr').count(), 3);
  await page.click('#cert-start');

  // The instruction, the inputs to type and the countdown.
  await page.locator('#cert-instruction', { hasText: 'Sell 12.00' }).waitFor({ timeout: 3000 });
  const inputs = {};
  for (const row of await page.locator('#cert-inputs tbody tr').all()) {
    const [name, value] = await row.locator('td').allInnerTexts();
    inputs[name] = value;
  }
  assert.equal(inputs.CERT_AMOUNT, '1200');
  assert.match(await page.locator('#cert-countdown').innerText(), /^\d+\.\d s left$/);

  // The person at the till types them in.
  const sale = JSON.parse(execFileSync(posctl, ['sale', '--port', String(hostPort),
    '--mid', '1234567890', '--tid', '12345678', '--ccno', inputs.CERT_CARD,
    '--expdate', inputs.CERT_EXPIRY, '--cvc', inputs.CERT_CVC, '--amount', inputs.CERT_AMOUNT,
    '--orderid', inputs.CERT_ORDERID, '--json'], { env, encoding: 'utf8' }));
  assert.equal(sale.result, 100);
  const first = page.locator('#cert-cases tbody tr[data-case="sale-approved"] td.verdict');
  await first.filter({ hasText: 'passed' }).waitFor({ timeout: 5000 });

  // The next case waits for the till; Skip ends it.
  await page.locator('#cert-instruction', { hasText: 'Sell 51.00' }).waitFor({ timeout: 3000 });
  await page.click('#cert-skip');
  await page.locator('#cert-cases tbody tr[data-case="sale-declined"] td.verdict',
    { hasText: 'skipped' }).waitFor({ timeout: 3000 });
  await page.locator('#cert-instruction', { hasText: 'Sell 30.00' }).waitFor({ timeout: 3000 });
  mkdirSync(dirname(screenshot), { recursive: true });
  await page.screenshot({ path: screenshot });
  await page.click('#cert-abort');
  await page.locator('#cert-state', { hasText: 'aborted' }).waitFor({ timeout: 3000 });
});
