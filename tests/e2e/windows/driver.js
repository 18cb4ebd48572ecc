// Runs the steps that the test hands over: polls /__driver/<name> (the name from ?driver=)
// for {seq, calls} and reports each new step's answers. A call is [command, args] through the
// page API, or ["$eval", body]: the body of an async function run in the page, whose result
// is the answer.
(async function drive() {
  const name = new URLSearchParams(location.search).get('driver') || 'main';
  const report = (data) => fetch('/__report', {
    method: 'POST', body: JSON.stringify(Object.assign({name, href: location.href}, data))});
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const current = async () => {
    try {
      const r = await fetch('/__driver/' + encodeURIComponent(name), {cache: 'no-store'});
      return r.ok ? await r.json() : {seq: 0};
    } catch (e) {
      return null;
    }
  };
  const run = async ([cmd, args]) => {
    try {
      const answer = cmd === '$eval'
          ? await (new Function('return (async () => {' + args + '})()'))()
          : await window.__VK_SHELL__.core.invoke(cmd, args);
      return {ok: answer === undefined ? null : answer};
    } catch (error) {
      return {err: String(error)};
    }
  };

  // A step from before this document is not for it.
  let seen = ((await current()) || {seq: 0}).seq;
  await report({
    kind: 'ready', seq: seen,
    has_panel_url: '__VK_PANEL_URL' in window, panel_url: window.__VK_PANEL_URL,
    has_boot_lang: '__VK_BOOT_LANG' in window, boot_lang: window.__VK_BOOT_LANG,
    bridge: window.__VUMAK_DESKTOP_BRIDGE_INSTALLED__ === true,
    cookie: document.cookie,
    webrtc: typeof RTCPeerConnection !== 'undefined',
    media_stream: !!(navigator.mediaDevices && navigator.mediaDevices.getUserMedia),
  });
  for (;;) {
    const step = await current();
    if (step && step.seq > seen) {
      seen = step.seq;
      const answers = [];
      for (const call of step.calls) answers.push(await run(call));
      await report({kind: 'answer', seq: seen, answers});
    }
    await sleep(50);
  }
})();
