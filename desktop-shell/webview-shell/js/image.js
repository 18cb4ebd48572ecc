// The page API's image module. Part of the page API script: the build places it inside the
// script's frame (page_api.js), whose invoke it uses.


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

const imageModule = {Image};
