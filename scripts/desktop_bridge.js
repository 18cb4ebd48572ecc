// Runs at the start of every document of a window's top frame, after the prefix lines that
// define __VK_PANEL_URL (and, in the main window, __VK_BOOT_LANG), before the page's scripts.
// Two independent parts, each run at most once per document.

// Speech bridge: answers the panel's speech messages, which the platform's mobile shell
// answers elsewhere, with the shell's tts_* commands.
(function () {
  "use strict";
  if (window.__VUMAK_DESKTOP_BRIDGE_INSTALLED__) return;
  window.__VUMAK_DESKTOP_BRIDGE_INSTALLED__ = true;
  window.__VUMAK_DESKTOP__ = true;

  var PLATFORM_DOMAIN = "@VUMAK_PLATFORM_DOMAIN@";
  var MAX_TEXT = 400;
  var PREFIX = "vumak.tts.";

  // Taken now, before page scripts can replace them.
  var PromiseCtor = window.Promise;
  var URLCtor = window.URL;
  var slice = String.prototype.slice;
  var trim = String.prototype.trim;
  var charCodeAt = String.prototype.charCodeAt;

  var nativeTtsProbed = false;
  var nativeTtsAvailable = false;

  // The page API is looked up anew at every call; null when it is missing or throws.
  function invoke(cmd, args) {
    try {
      var api = window.__VK_SHELL__;
      var core = api && api.core;
      if (!core || typeof core.invoke !== "function") return null;
      return core.invoke(cmd, args);
    } catch (e) {
      return null;
    }
  }

  // A command whose answer the bridge does not use; its failure ("no tts backend", say) is
  // the bridge's own and must not reach the page as an unhandled rejection.
  function invokeQuietly(cmd, args) {
    var pending = invoke(cmd, args);
    try {
      if (pending && typeof pending.then === "function") pending.then(null, function () {});
    } catch (e) {
      // Nothing to observe either way.
    }
  }

  // The first MAX_TEXT UTF-16 units, one fewer when the cut would split a surrogate pair.
  function cutText(text) {
    var end = MAX_TEXT;
    if (text.length > end) {
      var last = charCodeAt.call(text, end - 1);
      var next = charCodeAt.call(text, end);
      if (last >= 0xd800 && last <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) end -= 1;
    }
    return slice.call(text, 0, end);
  }

  // At most one tts_available per document; a probe still unanswered counts as false.
  function probeNativeTts() {
    if (nativeTtsProbed) return PromiseCtor.resolve(nativeTtsAvailable);
    nativeTtsProbed = true;
    var pending = invoke("tts_available", {});
    return new PromiseCtor(function (resolve) {
      function settle(available) {
        nativeTtsAvailable = available;
        resolve(available);
      }
      try {
        if (!pending || typeof pending.then !== "function") return settle(false);
        pending.then(function (answer) { settle(!!answer); }, function () { settle(false); });
      } catch (e) {
        settle(false);
      }
    });
  }

  function isTrustedOrigin(origin) {
    if (origin === location.origin) return true;
    var host;
    try {
      host = new URLCtor(origin).hostname;
    } catch (e) {
      return false;
    }
    var suffix = "." + PLATFORM_DOMAIN;
    return host === PLATFORM_DOMAIN ||
        (host.length >= suffix.length && slice.call(host, host.length - suffix.length) === suffix) ||
        host === "localhost" || host === "127.0.0.1";
  }

  function speak(data) {
    var text = typeof data.text === "string" ? trim.call(cutText(data.text)) : "";
    if (!text) return;
    var lang = typeof data.lang === "string" ? data.lang : "fa-IR";
    var rate = typeof data.rate === "number" && data.rate > 0 && data.rate <= 2 ? data.rate : 1.0;
    probeNativeTts().then(function (available) {
      if (available) invokeQuietly("tts_speak", { text: text, lang: lang, rate: rate });
    });
  }

  function ping(event) {
    var source = event.source || window;
    var targetOrigin = event.origin === "null" ? "*" : event.origin;
    probeNativeTts().then(function (available) {
      if (!available) return;
      try {
        source.postMessage({ type: "vumak.tts.pong" }, targetOrigin);
      } catch (e) {
        // The sender went away or cannot be posted to; a pong is only a courtesy.
      }
    });
  }

  window.addEventListener("message", function (event) {
    try {
      var data = event.data;
      if (!data || typeof data.type !== "string" || data.type.indexOf(PREFIX) !== 0) return;
      if (!isTrustedOrigin(event.origin)) return;
      switch (data.type) {
        case "vumak.tts.speak":
          speak(data);
          break;
        case "vumak.tts.stop":
          if (nativeTtsAvailable) invokeQuietly("tts_stop", {});
          break;
        case "vumak.tts.ping":
          ping(event);
          break;
      }
    } catch (e) {
      // A malformed message is dropped without a word.
    }
  });
})();

// Launcher guard: a window that lands on the platform's launcher on its panel's own origin
// goes back to its start address, at most three times in quick succession.
(function () {
  "use strict";
  if (window.__VK_SCOPE_GUARD__) return;
  window.__VK_SCOPE_GUARD__ = true;

  var KEEP_PARAMS = ["auth", "next", "redirect", "share", "vumak_sso", "signin", "login", "ticket"];
  var BROWSER_PANEL = "/app/browser";
  var BOUNCE_KEY = "vumak.scope.bounce";
  var BOUNCE_LIMIT = 3;
  var BOUNCE_WINDOW_MS = 15000;
  var FALLBACK_LIMIT = 2;

  var URLCtor = window.URL;

  function parse(text) {
    try {
      return new URLCtor(text);
    } catch (e) {
      return null;
    }
  }

  function sameOrigin(a, b) {
    return a.protocol === b.protocol && a.hostname === b.hostname && a.port === b.port;
  }

  function isLauncherEntry(path) {
    return path === "" || path === "/" || path === "/index.html" || path === "/index.htm" ||
        path === "/home";
  }

  function hasKeepParam(url) {
    for (var i = 0; i < KEEP_PARAMS.length; i++) {
      if (url.searchParams.has(KEEP_PARAMS[i])) return true;
    }
    return false;
  }

  // Where to send a window whose start is `start` and which is now at `here`, having come
  // from `ref`; "" to leave it alone. No side effects.
  function scopeTarget(start, here, ref) {
    var s = parse(start);
    var h = parse(here);
    if (!s || !h) return "";
    if (!sameOrigin(h, s)) return "";
    var panel = /^\/app\/([^\/]+)/.exec(s.pathname);
    if (!panel) return "";
    var own = "/app/" + panel[1];
    if (own === BROWSER_PANEL) return "";
    var p = h.pathname;
    if (p === own || p.indexOf(own + "/") === 0) return "";
    // Sign-in and hand-off routes find their way back to the panel themselves.
    if (hasKeepParam(h)) return "";
    if (isLauncherEntry(p)) return s.href;
    if (ref) {
      // A page that the launcher's entry page led to is the launcher's doing.
      var r = parse(ref);
      if (r && sameOrigin(r, s) && isLauncherEntry(r.pathname)) return s.href;
    }
    return "";
  }

  window.__vkScopeTarget = scopeTarget;

  // Without session storage the bounces are counted in the address instead.
  function bounceCountedInAddress(here, target) {
    var found = /[?&]vkb=(\d+)/.exec(here);
    var seen = found ? Number(found[1]) | 0 : 0;
    if (seen >= FALLBACK_LIMIT) return;
    try {
      var url = new URLCtor(target);
      url.searchParams.set("vkb", String(seen + 1));
      location.replace(url.href);
    } catch (e) {
      // Staying put is the safe failure.
    }
  }

  try {
    if (window.top !== window.self) return;
    var start = window.__VK_PANEL_URL;
    if (typeof start !== "string" || !start) return;
    var here = location.href;
    var ref = "";
    try {
      ref = document.referrer ? String(document.referrer) : "";
    } catch (e) {
      ref = "";
    }
    var target = scopeTarget(start, here, ref);
    if (!target) return;

    var now = Date.now();
    try {
      var n = 0;
      var stored = window.sessionStorage.getItem(BOUNCE_KEY);
      if (typeof stored === "string" && stored !== "") {
        var record = JSON.parse(stored);
        if (record && typeof record === "object" && typeof record.t === "number" &&
            now - record.t < BOUNCE_WINDOW_MS && typeof record.n === "number") {
          n = record.n | 0;
        }
      }
      // A start address that itself ends on the launcher must not bounce for ever.
      if (n >= BOUNCE_LIMIT) return;
      window.sessionStorage.setItem(BOUNCE_KEY, JSON.stringify({ n: n + 1, t: now }));
    } catch (e) {
      bounceCountedInAddress(here, target);
      return;
    }
    location.replace(target);
  } catch (e) {
    // The guard never breaks a page.
  }
})();
