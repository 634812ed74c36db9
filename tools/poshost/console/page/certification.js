// The console's Certification view: shown when the host runs a certification.
// It reads /api/certification twice a second and steers the run with
// Start, Skip and Abort. Text goes in as text, never as markup.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  // The page's token, if it came with one (as console.js passes it on).
  const token = new URLSearchParams(location.search).get('token');
  const headers = token ? { 'X-Console-Token': token } : {};
  let view = null;
  let shownAt = 0;

  function cell(tr, text, className) {
    const td = document.createElement('td');
    td.textContent = text;
    if (className) td.className = className;
    tr.append(td);
  }

  function render() {
    $('cert-plan').textContent = 'Plan ' + view.plan + (view.title ? ': ' + view.title : '');
    $('cert-state').textContent = view.state;
    $('cert-start').disabled = view.state !== 'waiting';
    $('cert-skip').disabled = view.state !== 'running' || !view.current;
    $('cert-abort').disabled = view.state === 'finished' || view.state === 'aborted';
    const current = view.current;
    $('cert-current').hidden = !current;
    if (current) {
      $('cert-case').textContent = 'Case ' + (current.index + 1) + ' of ' + view.cases.length + ': ' +
        current.case + ', step ' + current.step + ' of ' + current.steps + ' (' + current.action + ')';
      $('cert-instruction').textContent = current.instruction;
      const body = $('cert-inputs').tBodies[0];
      body.replaceChildren();
      for (const [name, value] of Object.entries(current.inputs)) {
        const tr = document.createElement('tr');
        cell(tr, name);
        cell(tr, value);
        body.append(tr);
      }
    }
    const cases = $('cert-cases').tBodies[0];
    cases.replaceChildren();
    view.cases.forEach((c, i) => {
      const tr = document.createElement('tr');
      if (current && current.index === i) tr.className = 'current';
      tr.dataset.case = c.id;
      cell(tr, String(i + 1));
      cell(tr, c.id);
      cell(tr, c.title);
      cell(tr, c.verdict, 'verdict verdict-' + c.verdict);
      cell(tr, c.reasons.join('\n'));
      cases.append(tr);
    });
    tick();
  }

  // The countdown runs between two reads from what the last one said.
  function tick() {
    if (!view || !view.current) return;
    const left = Math.max(0, view.current.remaining_ms - (Date.now() - shownAt));
    $('cert-countdown').textContent = (left / 1000).toFixed(1) + ' s left';
  }

  async function load() {
    try {
      const response = await fetch('api/certification', { headers });
      if (response.status === 404) return false;
      view = await response.json();
      shownAt = Date.now();
      $('certification-tab').hidden = false;
      render();
    } catch { /* the host may be gone: the next read tells */ }
    return true;
  }

  async function control(name) {
    $('cert-error').textContent = '';
    const response = await fetch('api/certification/' + name, {
      method: 'POST', headers: Object.assign({ 'Content-Type': 'application/json' }, headers),
      body: '{}' });
    const answer = await response.json();
    if (!response.ok) $('cert-error').textContent = answer.error;
    view = response.ok ? answer : answer.certification || view;
    shownAt = Date.now();
    render();
  }

  for (const name of ['start', 'skip', 'abort'])
    $('cert-' + name).addEventListener('click', () => control(name));

  load().then((present) => {
    if (!present) return;
    setInterval(load, 500);
    setInterval(tick, 100);
  });
})();
