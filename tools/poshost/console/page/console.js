// The poshost console: the feed, the detail of a transaction, the books, the
// fault switches and the test cards. Everything shown is set as text (never
// as markup): request fields are whatever a terminal sent.
'use strict';

const token = new URLSearchParams(location.search).get('token') || '';
const rows = new Map();   // id -> row element
const records = new Map();  // id -> the feed's record
const held = [];            // events that arrived while paused
let paused = false;
let selected = 0;
let version = 0;

const $ = (id) => document.getElementById(id);

function api(path, options = {}) {
  const headers = Object.assign({}, options.headers || {});
  if (token) headers['X-Console-Token'] = token;
  return fetch(path, Object.assign({}, options, { headers })).then(async (res) => {
    const body = res.status === 204 ? {} : await res.json().catch(() => ({}));
    if (!res.ok) throw new Error(body.error || res.statusText);
    return body;
  });
}

function send(method, path, body) {
  return api(path, { method, headers: { 'Content-Type': 'application/json' },
                     body: body === undefined ? undefined : JSON.stringify(body) });
}

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined && text !== null) node.textContent = String(text);
  if (className) node.className = className;
  return node;
}

function cells(tr, values) {
  for (const value of values) {
    if (value instanceof Node) { const td = element('td'); td.append(value); tr.append(td); }
    else tr.append(element('td', value));
  }
}

// ---- tabs
for (const button of document.querySelectorAll('.tab')) {
  button.addEventListener('click', () => {
    for (const other of document.querySelectorAll('.tab')) other.classList.remove('active');
    for (const panel of document.querySelectorAll('.panel')) panel.classList.remove('active');
    button.classList.add('active');
    $(button.dataset.tab).classList.add('active');
    if (button.dataset.tab === 'books') loadBooks();
    if (button.dataset.tab === 'faults') loadFaults();
  });
}

// ---- feed
function answerText(r) {
  const text = [r.code, r.text].filter((part) => part).join(' ');
  // What the host chose but never sent.
  if (r.fault === 'silence' || r.fault === 'close') return 'not sent: ' + text;
  return text;
}

function resultText(r) {
  if (!r.finished && r.fault) return 'fault ' + r.fault + ' …';
  if (r.fault) return 'fault → ' + r.expected;
  return r.result + (r.expected && r.expected !== '100' ? ' → ' + r.expected : '');
}

// An amount as the request carries it, in minor units (4250), read as the
// till shows it (42.50 TL); a point transaction's amount is points. Text
// that is not digits stays as it came.
function amountText(r) {
  if (!r.amount) return '';
  const digits = String(r.amount);
  if (!/^\d+$/.test(digits)) return digits + ' ' + r.currency;
  const value = digits.replace(/^0+(?=\d)/, '');
  if (r.kind.startsWith('point-')) return value + ' points';
  const padded = value.padStart(3, '0');
  return padded.slice(0, -2) + '.' + padded.slice(-2) + ' ' + r.currency;
}

function passes(r) {
  const kind = $('filter-kind').value;
  const card = $('filter-card').value.trim();
  const result = $('filter-result').value;
  return (!kind || r.kind === kind) && (!card || (r.card || '').includes(card)) &&
         (!result || r.result === result);
}

function renderRow(r) {
  const tr = element('tr');
  tr.dataset.id = r.id;
  tr.className = r.finished ? '' : 'pending';
  if (r.id === selected) tr.classList.add('selected');
  // What tells one transaction from another comes first; the long texts
  // are cut to their cell, whole in the detail and the cell's title.
  const answer = answerText(r);
  cells(tr, [r.id, r.time.slice(11, 23), r.kind, element('span', r.card, 'mono'), amountText(r),
             element('span', resultText(r), 'result-' + r.result), answer,
             r.finished ? r.elapsed_ms.toFixed(1) : '…', r.fault, r.rule, r.mode, r.mid, r.tid]);
  tr.cells[3].className = 'card';
  tr.cells[4].className = 'amount';
  tr.cells[5].className = 'result';
  tr.cells[6].className = 'text';
  tr.cells[6].title = answer;
  tr.cells[9].className = 'text';
  tr.cells[9].title = r.rule;
  tr.addEventListener('click', () => showDetail(r.id));
  tr.hidden = !passes(r);
  return tr;
}

function addKindOption(kind) {
  const select = $('filter-kind');
  if ([...select.options].some((o) => o.value === kind)) return;
  select.append(element('option', kind));
}

function apply(r) {
  records.set(r.id, r);
  version = Math.max(version, r.version || 0);
  addKindOption(r.kind);
  const tr = renderRow(r);
  const old = rows.get(r.id);
  const body = document.querySelector('#transactions tbody');
  if (old) old.replaceWith(tr);
  else body.prepend(tr);
  rows.set(r.id, tr);
  while (rows.size > 1000) {
    const oldest = Math.min(...rows.keys());
    rows.get(oldest).remove();
    rows.delete(oldest);
    records.delete(oldest);
  }
  if (r.id === selected) showDetail(r.id);
  // Gone with the first transaction (it names a published test card whole).
  $('feed-empty')?.remove();
  updateTotals();
}

function updateTotals() {
  const shown = [...rows.values()].filter((tr) => !tr.hidden).length;
  $('totals').textContent = shown + ' shown of ' + rows.size;
}

function refilter() {
  for (const [id, tr] of rows) tr.hidden = !passes(records.get(id));
  updateTotals();
}

for (const id of ['filter-kind', 'filter-result']) $(id).addEventListener('change', refilter);
$('filter-card').addEventListener('input', refilter);

$('pause').addEventListener('click', () => {
  paused = !paused;
  $('pause').textContent = paused ? 'Resume' : 'Pause';
  $('paused-note').hidden = !paused;
  if (!paused) { while (held.length) apply(held.shift()); }
  $('held').textContent = held.length;
});

function connect() {
  const query = '?since=' + version + (token ? '&token=' + encodeURIComponent(token) : '');
  const events = new EventSource('/api/events' + query);
  events.addEventListener('open', () => {
    $('connection').textContent = 'live';
    $('connection').className = 'state live';
  });
  events.addEventListener('transaction', (event) => {
    const r = JSON.parse(event.data);
    if (paused) { held.push(r); $('held').textContent = held.length; return; }
    apply(r);
  });
  events.addEventListener('error', () => {
    $('connection').textContent = 'reconnecting…';
    $('connection').className = 'state lost';
  });
}

function fieldRows(table, fields) {
  const body = table.querySelector('tbody');
  body.replaceChildren();
  for (const f of fields) {
    const tr = element('tr');
    cells(tr, [f.name, f.offset, f.width, f.value]);
    body.append(tr);
  }
}

function showDetail(id) {
  selected = id;
  for (const [rowId, tr] of rows) tr.classList.toggle('selected', rowId === id);
  api('/api/transactions/' + id).then((d) => {
    if (selected !== id) return;
    $('detail').hidden = false;
    $('detail-title').textContent = '#' + d.id + ' ' + d.kind + ' ' + (d.card || '');
    const facts = $('detail-facts');
    facts.replaceChildren();
    const shown = [['time', d.time], ['mode', d.mode], ['peer', d.peer], ['merchant', d.mid],
                   ['terminal', d.tid], ['card', d.card],
                   ['amount', d.amount ? amountText(d) + ' (' + d.amount +
                     (d.kind.startsWith('point-') ? ' as sent)' : ' in minor units)') : ''],
                   ['rule', d.rule],
                   ['answer', answerText(d)], ['result', d.result], ['fault', d.fault],
                   ['library reports', d.expected], ['delivery', d.delivery],
                   ['time taken', d.finished ? d.elapsed_ms.toFixed(1) + ' ms' : 'in progress']];
    for (const [name, value] of shown) {
      if (value === '' || value === undefined) continue;
      facts.append(element('dt', name), element('dd', value));
    }
    fieldRows($('detail-request'), d.request);
    fieldRows($('detail-answer'), d.answer);
  }).catch((e) => { $('detail-title').textContent = e.message; });
}
$('detail-close').addEventListener('click', () => {
  selected = 0;
  $('detail').hidden = true;
  for (const tr of rows.values()) tr.classList.remove('selected');
});

// ---- chart: transactions per second (bars) and mean answer time (line)
function drawChart(stats) {
  const canvas = $('chart');
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth || 960;
  const height = canvas.clientHeight || 150;
  canvas.width = width * ratio;
  canvas.height = height * ratio;
  const g = canvas.getContext('2d');
  g.scale(ratio, ratio);
  g.clearRect(0, 0, width, height);
  const window_ = stats.window;
  const now = Math.floor(Date.now() / 1000);
  const left = 44, right = 44, top = 18, bottom = 18;
  const plotW = width - left - right, plotH = height - top - bottom;
  const bySecond = new Map(stats.seconds.map((s) => [s.second, s]));
  let maxCount = 1, maxMs = 1;
  for (const s of stats.seconds) { maxCount = Math.max(maxCount, s.count); maxMs = Math.max(maxMs, s.mean_ms); }
  maxMs = Math.ceil(maxMs);
  g.strokeStyle = '#d9dee8';
  g.strokeRect(left, top, plotW, plotH);
  g.fillStyle = '#667085';
  g.font = '11px system-ui, sans-serif';
  g.fillText(maxCount + ' tps', 4, top + 8);
  g.fillText('0', 4, top + plotH);
  g.fillText(maxMs + ' ms', width - right + 4, top + 8);
  g.fillText('last ' + Math.round(window_ / 60) + ' minutes', left, height - 4);
  g.fillText('now', width - right - 20, height - 4);
  const step = plotW / window_;
  g.fillStyle = '#2457c5';
  for (let i = 0; i < window_; ++i) {
    const s = bySecond.get(now - window_ + 1 + i);
    if (!s) continue;
    const h = (s.count / maxCount) * plotH;
    g.fillRect(left + i * step, top + plotH - h, Math.max(step - 0.5, 1), h);
  }
  g.strokeStyle = '#b54708';
  g.lineWidth = 1.5;
  g.beginPath();
  let started = false;
  for (let i = 0; i < window_; ++i) {
    const s = bySecond.get(now - window_ + 1 + i);
    if (!s) continue;
    const x = left + i * step + step / 2, y = top + plotH - (s.mean_ms / maxMs) * plotH;
    if (started) g.lineTo(x, y); else { g.moveTo(x, y); started = true; }
  }
  g.stroke();
  g.fillStyle = '#2457c5';
  g.fillText('■ transactions per second', left + 4, 12);
  g.fillStyle = '#b54708';
  g.fillText('— mean answer time', left + 160, 12);
}

function pollStats() {
  api('/api/stats?seconds=300').then(drawChart).catch(() => {}).finally(() => setTimeout(pollStats, 2000));
}

// ---- books
function bookingTable(title, list, columns) {
  const section = element('div');
  section.append(element('h2', title + ' (' + list.length + ')'));
  if (!list.length) return section;
  const table = element('table');
  const head = element('tr');
  for (const c of columns) head.append(element('th', c));
  const thead = element('thead');
  thead.append(head);
  const body = element('tbody');
  for (const item of list) {
    const tr = element('tr');
    cells(tr, columns.map((c) => item[c] === undefined ? '' : item[c]));
    body.append(tr);
  }
  table.append(thead, body);
  section.append(table);
  return section;
}

// The books come a page at a time: `after` is the seq the shown page starts
// after, and the pages before it are kept to step back.
const booksPages = { after: 0, earlier: [], next: null };

function bookingState(b) {
  if (b.reversed) return 'reversed';
  if (b.captured) return 'captured';
  return b.consumed ? 'consumed ' + b.consumed : '';
}

function loadBooks() {
  api('/api/books?limit=200&after=' + booksPages.after).then((b) => {
    const content = $('books-content');
    content.replaceChildren();
    const rows = b.bookings.map((item) => Object.assign({ state: bookingState(item) }, item));
    const first = rows.length ? rows[0].seq : '-', last = rows.length ? rows[rows.length - 1].seq : '-';
    content.append(bookingTable('Bookings ' + first + ' to ' + last + ' of ' + b.stored.bookings, rows,
      ['seq', 'family', 'type', 'hostlogkey', 'authcode', 'orderid', 'mid', 'tid', 'card', 'amount',
        'state', 'parent', 'vftcode', 'instalments', 'rate', 'days']));
    content.append(bookingTable('Point balances', b.points, ['card', 'balance']));
    booksPages.next = b.next;
    $('books-next').disabled = b.next === null;
    $('books-previous').disabled = booksPages.earlier.length === 0;
    const kinds = Object.entries(b.counts.by_kind).map(([k, n]) => k + ' ' + n).join(', ');
    const results = Object.entries(b.counts.by_result).map(([k, n]) => k + ' ' + n).join(', ');
    $('books-counts').textContent = 'since start: ' + b.counts.total + ' transactions' +
      (kinds ? ' (' + kinds + '; ' + results + ')' : '') + ', ' + b.stored.bookings + ' bookings stored';
  }).catch((e) => { $('books-counts').textContent = e.message; });
}
$('books-refresh').addEventListener('click', loadBooks);
$('books-next').addEventListener('click', () => {
  if (booksPages.next === null) return;
  booksPages.earlier.push(booksPages.after);
  booksPages.after = booksPages.next;
  loadBooks();
});
$('books-previous').addEventListener('click', () => {
  if (!booksPages.earlier.length) return;
  booksPages.after = booksPages.earlier.pop();
  loadBooks();
});

// ---- faults and scenario
const messageNames = ['auth', 'sale', 'capture', 'return', 'reversal', 'point-usage', 'point-inquiry',
  'point-return', 'point-void', 'point-reversal', 'koi', 'vft-inquiry', 'vft-sale', 'vft-reversal', 'vft-66'];
for (const name of messageNames) $('fault-message').append(element('option', name));

function ruleRows(table, list, removable) {
  const body = table.querySelector('tbody');
  body.replaceChildren();
  for (const rule of list) {
    const tr = element('tr');
    const values = [rule.name, rule.match, rule.outcome, rule.remaining < 0 ? 'every time' : rule.remaining];
    if (removable) {
      const remove = element('button', 'Remove');
      remove.type = 'button';
      remove.addEventListener('click', () => send('DELETE', '/api/faults/' + rule.id).then(loadFaults)
        .catch((e) => { $('fault-error').textContent = e.message; }));
      cells(tr, [rule.id].concat(values, [remove]));
    } else {
      cells(tr, values);
    }
    body.append(tr);
  }
}

function loadFaults() {
  api('/api/faults').then((f) => {
    const select = $('fault-kind');
    if (!select.options.length) for (const kind of f.kinds) select.append(element('option', kind));
    ruleRows($('fault-rules'), f.faults, true);
  }).catch((e) => { $('fault-error').textContent = e.message; });
  api('/api/scenario').then((s) => ruleRows($('scenario-rules'), s.rules, false))
    .catch((e) => { $('scenario-error').textContent = e.message; });
}

$('fault-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const body = { fault: $('fault-kind').value };
  if (!$('fault-always').checked) body.times = Number($('fault-times').value || 1);
  if ($('fault-message').value) body.message = $('fault-message').value;
  const card = $('fault-card').value.replace(/\s+/g, '');
  if (card) body.card = card;
  if ($('fault-delay').value !== '') body.delay_ms = Number($('fault-delay').value);
  $('fault-error').textContent = '';
  send('POST', '/api/faults', body).then(() => { $('fault-card').value = ''; loadFaults(); })
    .catch((e) => { $('fault-error').textContent = e.message; });
});
$('faults-clear').addEventListener('click', () => send('DELETE', '/api/faults').then(loadFaults));

$('scenario-file').addEventListener('change', () => {
  const file = $('scenario-file').files[0];
  if (!file) return;
  $('scenario-error').textContent = '';
  file.text().then((text) => api('/api/scenario', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: text }))
    .then(loadFaults).catch((e) => { $('scenario-error').textContent = e.message; })
    .finally(() => { $('scenario-file').value = ''; });
});
$('scenario-clear').addEventListener('click', () => send('DELETE', '/api/scenario').then(loadFaults));

// ---- test cards
function copyButton(text) {
  const button = element('button', 'Copy', 'copy');
  button.type = 'button';
  button.addEventListener('click', () => {
    const done = () => { button.textContent = 'Copied'; setTimeout(() => { button.textContent = 'Copy'; }, 1200); };
    if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(text).then(done);
    else { const area = element('textarea', text); document.body.append(area); area.select(); document.execCommand('copy'); area.remove(); done(); }
  });
  return button;
}

function commandCell(line) {
  const span = element('span');
  span.append(element('code', line, 'line'), copyButton(line));
  return span;
}

function loadCards() {
  api('/api/test-cards').then((t) => {
    // Before the first transaction: where terminals connect, and a first sale.
    if ($('feed-empty')) {
      $('feed-terminals').textContent = t.terminals;
      $('feed-first').replaceChildren(commandCell(t.first));
    }
    const cards = $('test-cards').querySelector('tbody');
    for (const c of t.cards) { const tr = element('tr'); cells(tr, [element('code', c.number), c.outcome, c.points, commandCell(c.posctl)]); cards.append(tr); }
    const amounts = $('test-amounts').querySelector('tbody');
    for (const a of t.amounts) { const tr = element('tr'); cells(tr, [a.amount, a.outcome, commandCell(a.posctl)]); amounts.append(tr); }
  }).catch(() => {});
}

// ---- start
api('/api/transactions?limit=500').then((list) => {
  for (const r of list.transactions) apply(r);
  version = list.version;
}).catch((e) => { $('connection').textContent = e.message; $('connection').className = 'state lost'; })
  .finally(connect);
pollStats();
loadCards();
loadFaults();
