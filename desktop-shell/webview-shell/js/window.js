// The page API's window module. Part of the page API script: the build places it inside the
// script's frame (page_api.js), whose invoke, labels and mocked state it uses.


// A command of the window or webview `label`; without one, of the calling window.
function labelled(label, extra) {
  return Object.assign(label === undefined ? {} : {label}, extra);
}

// The shell's monitor in the page API's shape; null stays null.
const monitor = (m) => m === null ? null : {
  name: m.name,
  position: physicalPosition(m.position),
  size: physicalSize(m.size),
  workArea: {
    position: physicalPosition(m.work_area.position),
    size: physicalSize(m.work_area.size),
  },
  scaleFactor: m.scale_factor,
};

class Window {
  constructor(label) { this.label = label; }
  query(command, then) {
    const answer = invoke('plugin:window|' + command, labelled(this.label));
    return then ? answer.then(then) : answer;
  }
  innerSize() { return this.query('inner_size', physicalSize); }
  outerSize() { return this.query('outer_size', physicalSize); }
  innerPosition() { return this.query('inner_position', physicalPosition); }
  outerPosition() { return this.query('outer_position', physicalPosition); }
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
  cursorPosition: () => invoke('plugin:window|cursor_position').then(physicalPosition),
};
