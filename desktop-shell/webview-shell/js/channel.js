// The channel script: the shell's first script in every top-frame document, run before any
// script of the page. The shell calls this function with the run's invoke key and the bounds
// of one call's arguments; the key stays inside it, and the page gets only the function that
// sends with it (window.__VK_IPC__, which the page API takes off the window).
//
// What goes to the message handler is a copy made here of plain data only: no page object,
// getter or proxy reaches the engine's own conversion, so every call is either posted or
// refused at once. The copy reads each value once and no further than the bounds; typed arrays
// and ArrayBuffers travel as strings of code points 0-255 (an object whose one member is named
// by the key), and every string is well formed (each lone surrogate becomes U+FFFD), since the
// shell's conversion would end the string there.
(function (key, bounds) {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[bounds.handler];
  if (!channel) return;

  // Taken now, before a page script can replace them.
  const apply = Reflect.apply;
  const post = apply(Function.prototype.bind, channel.postMessage, [channel]);
  const keysOf = Object.keys;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const makeObject = Object.create;
  const fromCharCode = String.fromCharCode;
  const isWellFormed = String.prototype.isWellFormed;
  const toWellFormed = String.prototype.toWellFormed;
  const stringOf = String;
  const objectTag = Object.prototype.toString;
  const promiseReject = Promise.reject;
  const promiseThen = Promise.prototype.then;
  const PromiseType = Promise;
  const reject = (text) => apply(promiseReject, PromiseType, [text]);
  const Bytes = Uint8Array;
  const getter = (object, name) => Reflect.getOwnPropertyDescriptor(object, name).get;
  const typedArray = Reflect.getPrototypeOf(Uint8Array.prototype);  // %TypedArray%.prototype
  const typedArrayTag = getter(typedArray, Symbol.toStringTag);
  const typedArrayBuffer = getter(typedArray, 'buffer');
  const typedArrayOffset = getter(typedArray, 'byteOffset');
  const typedArrayLength = getter(typedArray, 'byteLength');
  const subarray = typedArray.subarray;
  const dataViewBuffer = getter(DataView.prototype, 'buffer');
  const dataViewOffset = getter(DataView.prototype, 'byteOffset');
  const dataViewLength = getter(DataView.prototype, 'byteLength');
  const bufferLengths = makeObject(null);
  bufferLengths['[object ArrayBuffer]'] = getter(ArrayBuffer.prototype, 'byteLength');
  if (typeof SharedArrayBuffer === 'function')
    bufferLengths['[object SharedArrayBuffer]'] = getter(SharedArrayBuffer.prototype, 'byteLength');

  // This document's own token, sent with each of its calls: a call that arrives after another
  // document has taken the top frame is told apart from that document's calls.
  const token = (() => {
    const bytes = crypto.getRandomValues(new Uint8Array(16));
    let out = '';
    for (const b of bytes) out += (b < 16 ? '0' : '') + b.toString(16);
    return out;
  })();
  // Noted now, before any page script runs: the document's address and origin ("null" for a
  // sandboxed document).
  const announcement = {call: key, document: token, href: stringOf(location.href),
                        origin: stringOf(self.origin)};
  function announce() {
    try {
      post(announcement);
    } catch {
      // A document that cannot post can make no calls either.
    }
  }
  announce();
  // A document shown again from the back-forward cache follows a new commit: it says again
  // that it is the one in the frame.
  addEventListener('pageshow', (event) => { if (event.isTrusted) announce(); }, true);

  // Checking first is cheaper for the common case (one-byte strings cost nothing either way).
  function text(value) {
    return apply(isWellFormed, value, []) ? value : apply(toWellFormed, value, []);
  }

  function reason(error) {
    try {
      return error instanceof Error ? stringOf(error.message) : stringOf(error);
    } catch {
      return 'an exception';
    }
  }

  // Why a call is refused.
  class Refusal {
    constructor(cause) {
      this.cause = cause;
    }
  }

  function lengthOf(bytes) {
    return apply(typedArrayLength, bytes, []);
  }

  function latin1(bytes) {
    let out = '';
    const length = lengthOf(bytes);
    for (let i = 0; i < length; i += 0x8000)
      out += apply(fromCharCode, null, apply(subarray, bytes, [i, i + 0x8000]));
    return out;
  }

  // The bytes of a typed array, a DataView or an ArrayBuffer, as a view; nothing for any
  // other value.
  function bytesOf(value) {
    if (isView(value)) {
      if (apply(typedArrayTag, value, []) !== undefined) {
        return new Bytes(apply(typedArrayBuffer, value, []), apply(typedArrayOffset, value, []),
                         apply(typedArrayLength, value, []));
      }
      return new Bytes(apply(dataViewBuffer, value, []), apply(dataViewOffset, value, []),
                       apply(dataViewLength, value, []));
    }
    // The tag only picks the check: the length getter throws for anything but a buffer.
    const length = bufferLengths[apply(objectTag, value, [])];
    if (length === undefined) return undefined;
    try {
      apply(length, value, []);
    } catch {
      return undefined;
    }
    return new Bytes(value);
  }

  // One call's copy of its arguments, within the bounds.
  class Copy {
    constructor() {
      this.values = bounds.values;
      this.bytes = bounds.bytes;
      // The member of the arguments being copied, which a refusal names.
      this.member = 'payload';
    }

    takeBytes(count) {
      if (count > this.bytes) throw new Refusal(bounds.tooManyBytes);
      this.bytes -= count;
    }

    takeValue() {
      if (this.values === 0) throw new Refusal(bounds.tooManyValues);
      this.values -= 1;
    }

    bytesText(bytes) {
      this.takeBytes(lengthOf(bytes));
      return latin1(bytes);
    }

    // The copy of `value`; undefined for what JSON leaves out (undefined, functions, symbols).
    value(value, depth) {
      this.takeValue();
      switch (typeof value) {
        case 'string':
          this.takeBytes(value.length);
          return text(value);
        case 'number':
        case 'boolean':
          return value;
        case 'bigint':
          throw new Refusal('a BigInt has no JSON form');
        case 'object':
          if (value === null) return null;
          break;
        default:
          return undefined;
      }
      if (depth >= bounds.depth) throw new Refusal(bounds.tooDeep);
      const view = bytesOf(value);
      if (view !== undefined) {
        const marked = makeObject(null);
        marked[key] = this.bytesText(view);
        return marked;
      }
      if (isArray(value)) {
        // The stated length is checked before anything is visited.
        const length = value.length;
        if (!(length <= this.values)) throw new Refusal(bounds.tooManyValues);
        const items = [];
        for (let i = 0; i < length; i++) {
          const item = this.value(value[i], depth + 1);
          items[i] = item === undefined ? null : item;
        }
        return items;
      }
      const names = keysOf(value);
      if (names.length > this.values) throw new Refusal(bounds.tooManyValues);
      const members = makeObject(null);
      for (let i = 0; i < names.length; i++) {
        const name = names[i];
        this.takeBytes(name.length);
        const wellFormedName = text(name);
        if (depth === 0) this.member = wellFormedName;
        const member = this.value(value[name], depth + 1);
        if (member !== undefined) members[wellFormedName] = member;
      }
      return members;
    }
  }

  // The message for the handler, or the refusal's text.
  function message(cmd, args) {
    const call = key + cmd;
    const copy = new Copy();
    try {
      const view = bytesOf(args);
      if (view !== undefined) return {call, document: token, bytes: copy.bytesText(view)};
      return {call, document: token, payload: copy.value(args, 0)};
    } catch (error) {
      const cause = error instanceof Refusal ? error.cause : bounds.threw + reason(error);
      return 'invalid args `' + copy.member + '` for command `' + cmd + '`: ' + cause;
    }
  }

  function send(cmd, args) {
    let made;
    try {
      made = message(text(stringOf(cmd)), args);
    } catch (error) {
      return reject(bounds.notPosted + reason(error));
    }
    if (typeof made === 'string') return reject(made);
    let sent;
    try {
      sent = post(made);
    } catch (error) {
      return reject(bounds.notPosted + reason(error));
    }
    return apply(promiseThen, sent, [undefined, (error) => { throw reason(error); }]);
  }
  Reflect.defineProperty(window, '__VK_IPC__', {value: send, configurable: true});
})
