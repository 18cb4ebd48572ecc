// The shell's page API: window.__VK_SHELL__ with the core, event, app, dpi, window, webview,
// image, path and mocks modules, each a thin layer over the shell's commands. Runs at the start
// of every top-frame document, after the channel script and before the page's scripts.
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
    return send(String(cmd), sent);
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

  // --- dpi ---------------------------------------------------------------------------------

  // Half away from zero, as the shell rounds logical pixels.
  function round(value) {
    return Math.sign(value) * Math.round(Math.abs(value));
  }

  function checkedScale(scaleFactor) {
    if (typeof scaleFactor !== 'number' || !(scaleFactor > 0) || !isFinite(scaleFactor))
      throw new TypeError('the scale factor must be a positive number');
    return scaleFactor;
  }

  class LogicalSize {
    constructor(width, height) {
      this.type = 'Logical';
      this.width = width;
      this.height = height;
    }
    toLogical() { return this; }
    toPhysical(scaleFactor) {
      const s = checkedScale(scaleFactor);
      return new PhysicalSize(round(this.width * s), round(this.height * s));
    }
  }

  class PhysicalSize {
    constructor(width, height) {
      this.type = 'Physical';
      this.width = width;
      this.height = height;
    }
    toLogical(scaleFactor) {
      const s = checkedScale(scaleFactor);
      return new LogicalSize(this.width / s, this.height / s);
    }
    toPhysical() { return this; }
  }

  class LogicalPosition {
    constructor(x, y) {
      this.type = 'Logical';
      this.x = x;
      this.y = y;
    }
    toLogical() { return this; }
    toPhysical(scaleFactor) {
      const s = checkedScale(scaleFactor);
      return new PhysicalPosition(round(this.x * s), round(this.y * s));
    }
  }

  class PhysicalPosition {
    constructor(x, y) {
      this.type = 'Physical';
      this.x = x;
      this.y = y;
    }
    toLogical(scaleFactor) {
      const s = checkedScale(scaleFactor);
      return new LogicalPosition(this.x / s, this.y / s);
    }
    toPhysical() { return this; }
  }

  const size = (s) => new PhysicalSize(s.width, s.height);
  const position = (p) => new PhysicalPosition(p.x, p.y);
  const monitor = (m) => m === null ? null : {
    name: m.name,
    position: position(m.position),
    size: size(m.size),
    workArea: {position: position(m.work_area.position), size: size(m.work_area.size)},
    scaleFactor: m.scale_factor,
  };

  // --- window and webview ------------------------------------------------------------------

  // A command of the window or webview `label`; without one, of the calling window.
  function labelled(label, extra) {
    return Object.assign(label === undefined ? {} : {label}, extra);
  }

  class Window {
    constructor(label) { this.label = label; }
    query(command, then) {
      const answer = invoke('plugin:window|' + command, labelled(this.label));
      return then ? answer.then(then) : answer;
    }
    innerSize() { return this.query('inner_size', size); }
    outerSize() { return this.query('outer_size', size); }
    innerPosition() { return this.query('inner_position', position); }
    outerPosition() { return this.query('outer_position', position); }
    scaleFactor() { return this.query('scale_factor'); }
    isFullscreen() { return this.query('is_fullscreen'); }
    isMinimized() { return this.query('is_minimized'); }
    isMaximized() { return this.query('is_maximized'); }
    isFocused() { return this.query('is_focused'); }
    isDecorated() { return this.query('is_decorated'); }
    isResizable() { return this.query('is_resizable'); }
    isMaximizable() { return this.query('is_maximizable'); }
    isMinimizable() { return this.query('is_minimizable'); }
    isClosable() { return this.query('is_closable'); }
    isVisible() { return this.query('is_visible'); }
    isEnabled() { return this.query('is_enabled'); }
    isAlwaysOnTop() { return this.query('is_always_on_top'); }
    title() { return this.query('title'); }
    theme() { return this.query('theme'); }
    currentMonitor() { return this.query('current_monitor', monitor); }
    primaryMonitor() { return this.query('primary_monitor', monitor); }
    activityName() { return this.query('activity_name'); }
    sceneIdentifier() { return this.query('scene_identifier'); }
    toggleMaximize() { return this.query('internal_toggle_maximize'); }
  }

  class Webview {
    constructor(label, windowLabel) {
      this.label = label;
      this.windowLabel = windowLabel;
    }
    get window() { return new Window(this.windowLabel); }
    position() {
      return invoke('plugin:webview|webview_position', labelled(this.label)).then(position);
    }
    size() { return invoke('plugin:webview|webview_size', labelled(this.label)).then(size); }
    toggleDevtools() {
      return invoke('plugin:webview|internal_toggle_devtools', labelled(this.label));
    }
  }

  const currentWindowLabel = () => mocked.window !== undefined ? mocked.window : labels.window;
  const currentWebviewLabel = () => mocked.window !== undefined ? mocked.window : labels.webview;

  const windowModule = {
    Window,
    getCurrentWindow: () => new Window(currentWindowLabel()),
    getAllWindows: () => invoke('plugin:window|get_all_windows')
        .then((all) => all.map((label) => new Window(label))),
    primaryMonitor: () => new Window(currentWindowLabel()).primaryMonitor(),
    currentMonitor: () => new Window(currentWindowLabel()).currentMonitor(),
    availableMonitors: () => invoke('plugin:window|available_monitors')
        .then((all) => all.map(monitor)),
    monitorFromPoint: (x, y) => invoke('plugin:window|monitor_from_point', {x, y}).then(monitor),
    cursorPosition: () => invoke('plugin:window|cursor_position').then(position),
  };

  const webviewModule = {
    Webview,
    getCurrentWebview: () => new Webview(currentWebviewLabel(), currentWindowLabel()),
    getAllWebviews: () => invoke('plugin:webview|get_all_webviews')
        .then((all) => all.map((w) => new Webview(w.label, w.window_label))),
  };

  // --- image -------------------------------------------------------------------------------

  // Bytes as the shell reads them: a list of numbers 0-255.
  function byteList(bytes) {
    if (bytes instanceof ArrayBuffer) return Array.from(new Uint8Array(bytes));
    if (ArrayBuffer.isView(bytes))
      return Array.from(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));
    return bytes;
  }

  class Image {
    constructor(rid) { this.rid = rid; }
    static new(rgba, width, height) {
      return invoke('plugin:image|new', {rgba: byteList(rgba), width, height})
          .then((rid) => new Image(rid));
    }
    static fromBytes(bytes) {
      return invoke('plugin:image|from_bytes', {bytes: byteList(bytes)})
          .then((rid) => new Image(rid));
    }
    static fromPath(path) {
      return invoke('plugin:image|from_path', {path}).then((rid) => new Image(rid));
    }
    rgba() { return invoke('plugin:image|rgba', {rid: this.rid}).then((b) => Uint8Array.from(b)); }
    size() { return invoke('plugin:image|size', {rid: this.rid}); }
    close() { return invoke('plugin:resources|close', {rid: this.rid}); }
  }

  // --- path --------------------------------------------------------------------------------

  const directory = (name) => () => invoke('plugin:path|resolve_directory', {directory: name});
  const pathModule = {
    sep: '/',
    delimiter: ':',
    resolveDirectory: (name, path) =>
      invoke('plugin:path|resolve_directory', {directory: name, path}),
    appConfigDir: directory('app_config'),
    appDataDir: directory('app_data'),
    appLocalDataDir: directory('app_local_data'),
    appCacheDir: directory('app_cache'),
    appLogDir: directory('app_log'),
    audioDir: directory('audio'),
    cacheDir: directory('cache'),
    configDir: directory('config'),
    dataDir: directory('data'),
    desktopDir: directory('desktop'),
    documentDir: directory('document'),
    downloadDir: directory('download'),
    executableDir: directory('executable'),
    fontDir: directory('font'),
    homeDir: directory('home'),
    localDataDir: directory('local_data'),
    pictureDir: directory('picture'),
    publicDir: directory('public'),
    runtimeDir: directory('runtime'),
    templateDir: directory('template'),
    videoDir: directory('video'),
    resolve: (...paths) => invoke('plugin:path|resolve', {paths}),
    normalize: (path) => invoke('plugin:path|normalize', {path}),
    join: (...paths) => invoke('plugin:path|join', {paths}),
    dirname: (path) => invoke('plugin:path|dirname', {path}),
    extname: (path) => invoke('plugin:path|extname', {path}),
    basename: (path, ext) => invoke('plugin:path|basename', {path, ext}),
    isAbsolute: (path) => invoke('plugin:path|is_absolute', {path}),
  };

  // --- mocks -------------------------------------------------------------------------------

  const mocks = {
    // Every invoke goes to handler(cmd, args) in place of the shell; its result (or a promise
    // of it) is the answer, what it throws the refusal.
    mockIPC(handler) {
      if (typeof handler !== 'function') throw new TypeError('the mock handler is not a function');
      mocked.invoke = handler;
    },
    // The label that getCurrentWindow() and getCurrentWebview() report.
    mockWindows(current) { mocked.window = String(current); },
    clearMocks() {
      mocked.invoke = null;
      mocked.window = undefined;
    },
  };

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
    dpi: Object.freeze({LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition}),
    window: Object.freeze(windowModule),
    webview: Object.freeze(webviewModule),
    image: Object.freeze({Image}),
    path: Object.freeze(pathModule),
    mocks: Object.freeze(mocks),
  };
  // Replaceable, as a page global: a page may stand its own in (tests do) or remove it.
  Object.defineProperty(window, '__VK_SHELL__', {
    value: Object.freeze(api), writable: true, configurable: true, enumerable: false,
  });
})();
