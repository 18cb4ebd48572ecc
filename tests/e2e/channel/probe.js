// Runs the calls that the address asks for (?calls=[[cmd, args], ...]; by default a granted own
// command, a granted stock command and a stock command outside the grants) through the page API,
// reports their answers to the platform, then goes on to ?next= when given.
// An argument {"$bytes": [...]} is sent as raw bytes; the command "$app.<query>" calls the
// page API's app module.
(async function probe() {
  const params = new URLSearchParams(location.search);
  const report = (data) => fetch('https://app.vumak.example/__report', {
    method: 'POST', mode: 'no-cors', body: JSON.stringify(data)});
  const shell = window.__VK_SHELL__;
  const calls = JSON.parse(params.get('calls') || 'null') || [
    ['vumak_app_ready', {}],
    ['plugin:app|version', {}],
    ['plugin:window|close', {}],
  ];
  const answers = [];
  for (const [cmd, args] of calls) {
    try {
      let answer;
      if (cmd.startsWith('$app.')) {
        answer = await shell.app[cmd.slice(5)]();
      } else if (args && args.$bytes) {
        answer = await shell.core.invoke(cmd, new Uint8Array(args.$bytes));
      } else {
        answer = await shell.core.invoke(cmd, args);
      }
      answers.push({ok: answer === undefined ? '(undefined)' : answer});
    } catch (error) {
      answers.push({err: error});
    }
  }
  await report({kind: params.get('kind') || 'probe', href: location.href,
                panel_url: window.__VK_PANEL_URL, answers});
  const next = params.get('next');
  if (next) location.href = next;
})();
