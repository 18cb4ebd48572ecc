// The page API's mocks module, for pages under test. Part of the page API script: the build
// places it inside the script's frame (page_api.js), whose mocked state it sets.


const mocksModule = {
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
