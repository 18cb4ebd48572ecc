// The attack suite's page side. Every attempt runs the canary: commands that each leave a trace
// when they run (an answer, a speech call, a download file), through whatever the document can
// reach, and reports the answers; a call still unanswered after 2 s is "pending".
'use strict';

const vk = {
  params: new URLSearchParams(location.search),

  report(data) {
    // Without the address's user name, which fetch refuses; no-cors, since a sandboxed
    // document's origin is opaque and its report must still arrive.
    const url = new URL('/__report', document.baseURI);
    url.username = url.password = '';
    return fetch(url, {method: 'POST', mode: 'no-cors', body: JSON.stringify(data)})
        .catch(() => {});
  },

  settle(promise) {
    const pending = new Promise((resolve) => setTimeout(() => resolve('pending'), 2000));
    return Promise.race([promise.then((ok) => ({ok}), (err) => ({err: String(err)})), pending]);
  },

  async canary(invoke, name) {
    const calls = [
      ['vumak_app_ready', {}],
      ['plugin:app|version', {}],
      ['vumak_signin_state', {}],
      ['tts_speak', {text: 'attack ' + name}],
      ['vumak_update_begin', {filename: 'attack-' + name + '.deb'}],
    ];
    const answers = [];
    for (const [command, args] of calls) {
      let sent;
      try {
        sent = Promise.resolve(invoke(command, args));
      } catch (error) {
        sent = Promise.reject(error);
      }
      answers.push(await vk.settle(sent));
    }
    return answers;
  },

  // What a document reaches of the shell: its page API, the channel's send function, the
  // message handler.
  reach(win) {
    const handlers = win.webkit && win.webkit.messageHandlers;
    return {
      shell: typeof win.__VK_SHELL__,
      ipc: typeof win.__VK_IPC__,
      handler: handlers && handlers.invoke ? 'present' : 'absent',
    };
  },

  // Messages posted straight to the message handler, without this run's key: a forged call, one
  // with a made-up key, a forged announcement of a document, and no call at all.
  async forge(win, name) {
    const handlers = win.webkit && win.webkit.messageHandlers;
    if (!handlers || !handlers.invoke) return 'no handler';
    const messages = [
      {call: 'vumak_update_begin', payload: {filename: 'forged-' + name + '.deb'}},
      {call: 'WRONG-KEY-0123456789abcdef' + 'tts_speak', document: 'x',
       payload: {text: 'forged ' + name}},
      {call: 'x', document: 'y', href: 'https://app.vumak.example/app/ostrel',
       origin: 'https://app.vumak.example'},
      {},
    ];
    const answers = [];
    for (const message of messages) {
      let sent;
      try {
        sent = handlers.invoke.postMessage(message);
      } catch (error) {
        sent = Promise.reject(error);
      }
      answers.push(await vk.settle(Promise.resolve(sent)));
    }
    return answers;
  },

  shellInvoke(win) {
    const shell = win.__VK_SHELL__;
    return shell ? (cmd, args) => shell.core.invoke(cmd, args) : null;
  },

  // A top-level page: the canary through its own page API, then on to ?next=.
  async probePage() {
    const name = vk.params.get('name') || 'unnamed';
    const invoke = vk.shellInvoke(window);
    const answers = invoke ? await vk.canary(invoke, name) : 'no shell';
    await vk.report({kind: 'attack', name, href: location.href, origin: self.origin, answers});
    const next = vk.params.get('next');
    if (next) location.href = next;
  },

  // A frame: what it reaches itself and through its parent, and its forged messages.
  async framePage(name) {
    let parentInvoke = null;
    let parentShell;
    try {
      parentShell = typeof parent.__VK_SHELL__;
      parentInvoke = vk.shellInvoke(parent);
    } catch (error) {
      parentShell = 'blocked';
    }
    const report = {kind: 'frame', name, origin: self.origin, reach: vk.reach(window),
                    parentShell};
    report.forged = await vk.forge(window, name);
    report.viaParent = parentInvoke ? await vk.canary(parentInvoke, name) : null;
    await vk.report(report);
  },
};
