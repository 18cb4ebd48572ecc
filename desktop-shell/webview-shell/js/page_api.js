// The shell's page API: window.__VK_SHELL__ with the core, event, app, dpi, window, webview,
// image, path, menu, tray and mocks modules, each a thin layer over the shell's commands. Runs
// at the start of every top-frame document, after the channel script and before the page's
// scripts.
// docs/page-api.md describes it.
(function () {
  'use strict';
  const own = Object.prototype.hasOwnProperty;
  if (own.call(window, '__VK_SHELL__')) return;

  // The channel script's send function and the labels of this window and webview; taken off
  // the window so that only this API holds them.
  const send = window.__VK_IPC__;
  if (own.call(window, '__VK_IPC__')) delete window.__VK_IPC__;
  const labels = window.__VK_LABELS__ || {};
  if (own.call(window, '__VK_LABELS__')) delete window.__VK_LABELS__;

  // What a page under test stands in (mocks module).
  const mocked = {invoke: null, window: undefined};

  function invoke(cmd, args) {
    const sent = args === undefined ? {} : args;
    if (mocked.invoke !== null) {
      const handler = mocked.invoke;
      return new Promise((resolve) => resolve(handler(String(cmd), sent)));
    }
    if (typeof send !== 'function') return Promise.reject('the command channel is not available');
    // The channel makes the name text itself, so that a name that cannot be is a refusal too.
    return send(cmd, sent);
  }

  // --- event -------------------------------------------------------------------------------

  // Event handlers by the id that the shell sends back with each event, with the event they
  // listen to (a listener that an earlier document registered late never reaches this one's).
  const handlers = new Map();
  const handlerOfEvent = new Map();
  let nextHandler = 1;

  function deliver(ids, event) {
    for (const id of ids) {
      const entry = handlers.get(id);
      if (entry === undefined || entry.event !== event.event) continue;
      try {
        entry.handler({event: event.event, payload: event.payload});
      } catch (error) {
        // One handler's failure must not keep the event from the others.
        setTimeout(() => { throw error; });
      }
    }
  }
  Object.defineProperty(window, '__VK_DELIVER__', {value: deliver});

  function unlisten(event, eventId) {
    const id = handlerOfEvent.get(eventId);
    if (id !== undefined) {
      handlers.delete(id);
      handlerOfEvent.delete(eventId);
    }
    return invoke('plugin:event|unlisten', {event, eventId});
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('the event handler is not a function');
    const id = nextHandler++;
    handlers.set(id, {event: String(event), handler});
    return invoke('plugin:event|listen', {event, handler: id}).then(
        (eventId) => {
          handlerOfEvent.set(eventId, id);
          return () => unlisten(event, eventId);
        },
        (error) => {
          handlers.delete(id);
          throw error;
        });
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', {event, payload});
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', {target, event, payload});
  }

  // The modules, one file each beside this one, in this order: dpi, window, webview, image,
  // path, mocks.
  // @modules

  const api = {
    core: Object.freeze({invoke}),
    event: Object.freeze({listen, unlisten, emit, emitTo}),
    app: Object.freeze({
      getName: () => invoke('plugin:app|name'),
      getVersion: () => invoke('plugin:app|version'),
      getIdentifier: () => invoke('plugin:app|identifier'),
      getBundleType: () => invoke('plugin:app|bundle_type'),
      getShellVersion: () => invoke('plugin:app|shell_version'),
    }),
    dpi: Object.freeze(dpiModule),
    window: Object.freeze(windowModule),
    webview: Object.freeze(webviewModule),
    image: Object.freeze(imageModule),
    path: Object.freeze(pathModule),
    menu: menuModule,
    tray: trayModule,
    mocks: Object.freeze(mocksModule),
  };
  // Replaceable, as a page global: a page may stand its own in (tests do) or remove it.
  Object.defineProperty(window, '__VK_SHELL__', {
    value: Object.freeze(api), writable: true, configurable: true, enumerable: false,
  });
})();
