// The page API's menu module: menus and their items as the shell's menu commands hold them.
// Part of the page API script: the build places it inside the script's frame (page_api.js),
// whose invoke and listen it uses; its own names stay inside it.

// A made value's resource id, or the value itself (a resource id already); the tray module
// reads its arguments with it too.
function resourceId(value) {
  return value !== null && typeof value === 'object' && 'rid' in value ? value.rid : value;
}

// Null where the page left an argument out.
const orNull = (value) => (value === undefined ? null : value);

const menuModule = (() => {
  // The actions of this document's items by item id; the shell sends "vumak://menu" with the
  // id of each item activated.
  const actions = new Map();
  let listening = null;
  function keepAction(id, action) {
    if (typeof action !== 'function') return;
    actions.set(id, action);
    if (listening === null) {
      listening = listen('vumak://menu', (event) => {
        const run = actions.get(event.payload && event.payload.id);
        if (run) run(event.payload.id);
      });
    }
  }

  let nextId = 1;

  // A plain item description's kind, from its shape.
  function kindOf(options) {
    if (options.item !== undefined) return 'PredefinedMenuItem';
    if (options.items !== undefined) return 'Submenu';
    if (options.checked !== undefined) return 'CheckMenuItem';
    if (options.icon !== undefined) return 'IconMenuItem';
    return 'MenuItem';
  }

  // An item as the shell reads it: a made item by its resource id, a description with its
  // action kept here (it gets an id of the page's own when it has none).
  function itemArg(item) {
    if (item instanceof MenuItemBase) return item.rid;
    if (item === null || typeof item !== 'object') return item;
    return description(kindOf(item), item);
  }

  const itemArgs = (items) => [].concat(items).map(itemArg);

  function description(kind, options) {
    const o = Object.assign({}, options || {});
    if (typeof o.action === 'function' && o.id === undefined) o.id = 'page-item-' + nextId++;
    const d = {kind};
    for (const key of ['id', 'text', 'enabled', 'checked', 'accelerator', 'item']) {
      if (o[key] !== undefined) d[key] = o[key];
    }
    if (o.icon !== undefined) d.icon = resourceId(o.icon);
    if (o.items !== undefined) d.items = Array.from(o.items, itemArg);
    keepAction(d.id, o.action);
    return d;
  }

  const classes = {};
  const wrap = (made) => (made === null ? null : new classes[made.kind](made.rid, made.id));
  const call = (command, args) => invoke('plugin:menu|' + command, args);

  class MenuItemBase {
    constructor(rid, id) {
      this.rid = rid;
      this.id = id;
    }
    close() { return invoke('plugin:resources|close', {rid: this.rid}); }
  }

  // What items with a text share.
  class TextItem extends MenuItemBase {
    text() { return call('text', {rid: this.rid}); }
    setText(text) { return call('set_text', {rid: this.rid, text}); }
    isEnabled() { return call('is_enabled', {rid: this.rid}); }
    setEnabled(enabled) { return call('set_enabled', {rid: this.rid, enabled}); }
  }

  class MenuItem extends TextItem {
    static new(options) { return call('new', description('MenuItem', options)).then(wrap); }
    setAccelerator(accelerator) {
      return call('set_accelerator', {rid: this.rid, accelerator: orNull(accelerator)});
    }
  }

  class CheckMenuItem extends MenuItem {
    static new(options) { return call('new', description('CheckMenuItem', options)).then(wrap); }
    isChecked() { return call('is_checked', {rid: this.rid}); }
    setChecked(checked) { return call('set_checked', {rid: this.rid, checked}); }
  }

  class IconMenuItem extends MenuItem {
    static new(options) { return call('new', description('IconMenuItem', options)).then(wrap); }
    setIcon(icon) {
      return call('set_icon', {rid: this.rid, icon: resourceId(orNull(icon))});
    }
  }

  class PredefinedMenuItem extends TextItem {
    static new(options) {
      return call('new', description('PredefinedMenuItem', options)).then(wrap);
    }
  }

  // What menus and submenus share: their items, and popping up.
  const holding = (Base) => class extends Base {
    append(items) { return call('append', {rid: this.rid, items: itemArgs(items)}); }
    prepend(items) { return call('prepend', {rid: this.rid, items: itemArgs(items)}); }
    insert(items, position) {
      return call('insert', {rid: this.rid, items: itemArgs(items), position});
    }
    remove(item) { return call('remove', {rid: this.rid, item: resourceId(item)}); }
    removeAt(position) { return call('remove_at', {rid: this.rid, position}).then(wrap); }
    get(id) { return call('get', {rid: this.rid, id}).then(wrap); }
    items() { return call('items', {rid: this.rid}).then((all) => all.map(wrap)); }
    // At the pointer, or at `at` ({x, y} in the window, logical pixels unless its type says
    // "Physical"); in the calling window or the one given (a window or its label).
    popup(at, window) {
      const args = {rid: this.rid};
      if (at !== undefined && at !== null) args.at = {type: at.type, x: at.x, y: at.y};
      if (window !== undefined && window !== null)
        args.label = typeof window === 'string' ? window : window.label;
      return call('popup', args);
    }
  };

  class Submenu extends holding(TextItem) {
    static new(options) {
      return call('new', description('Submenu', Object.assign({items: []}, options))).then(wrap);
    }
    // Roles another platform gives submenus of its application menu; no effect here.
    setAsWindowsMenu() { return call('set_as_windows_menu', {rid: this.rid}); }
    setAsHelpMenu() { return call('set_as_help_menu', {rid: this.rid}); }
  }

  class Menu extends holding(MenuItemBase) {
    static new(options) {
      return call('new', description('Menu', Object.assign({items: []}, options))).then(wrap);
    }
    static default() { return call('create_default', {}).then(wrap); }
    // The menu bar of every window (that has no menu of its own); gives the one it replaced.
    setAsAppMenu() { return call('set_as_app_menu', {rid: this.rid}).then(wrap); }
    // The menu bar of the calling window, or of the one given.
    setAsWindowMenu(window) {
      const args = {rid: this.rid};
      if (window !== undefined && window !== null)
        args.label = typeof window === 'string' ? window : window.label;
      return call('set_as_window_menu', args).then(wrap);
    }
    // Takes the menu bar away from the calling window, or from the one given.
    static removeWindowMenu(window) {
      const args = {rid: null};
      if (window !== undefined && window !== null)
        args.label = typeof window === 'string' ? window : window.label;
      return call('set_as_window_menu', args).then(wrap);
    }
    static removeAppMenu() { return call('set_as_app_menu', {rid: null}).then(wrap); }
  }

  Object.assign(classes,
                {Menu, Submenu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem});
  return Object.freeze(Object.assign({}, classes));
})();
