// The page API's webview module. Part of the page API script: the build places it inside the
// script's frame (page_api.js), whose invoke it uses.


class Webview {
  constructor(label, windowLabel) {
    this.label = label;
    this.windowLabel = windowLabel;
  }
  get window() { return new Window(this.windowLabel); }
  position() {
    return invoke('plugin:webview|webview_position', labelled(this.label)).then(physicalPosition);
  }
  size() { return invoke('plugin:webview|webview_size', labelled(this.label)).then(physicalSize); }
  toggleDevtools() {
    return invoke('plugin:webview|internal_toggle_devtools', labelled(this.label));
  }
}

const webviewModule = {
  Webview,
  getCurrentWebview: () => new Webview(currentWebviewLabel(), currentWindowLabel()),
  getAllWebviews: () => invoke('plugin:webview|get_all_webviews')
      .then((all) => all.map((w) => new Webview(w.label, w.window_label))),
};
