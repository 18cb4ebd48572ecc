// The page API's image module. Part of the page API script: the build places it inside the
// script's frame (page_api.js), whose invoke it uses.


// Bytes go as they are: the channel carries typed arrays and ArrayBuffers as bytes, and the
// shell also takes a list of numbers 0-255.
class Image {
  constructor(rid) { this.rid = rid; }
  static new(rgba, width, height) {
    return invoke('plugin:image|new', {rgba, width, height})
        .then((rid) => new Image(rid));
  }
  static fromBytes(bytes) {
    return invoke('plugin:image|from_bytes', {bytes})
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
