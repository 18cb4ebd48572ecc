// The page API's dpi module: sizes and positions, logical or physical, and their conversion by
// a scale factor; and the shell's answers in these shapes. Part of the page API script: the
// build places it inside the script's frame (page_api.js).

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

// The shell's {width, height} and {x, y} answers.
const physicalSize = (s) => new PhysicalSize(s.width, s.height);
const physicalPosition = (p) => new PhysicalPosition(p.x, p.y);

const dpiModule = {LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition};
