// The page API's tray module: tray icons as the shell's tray commands hold them.
// Part of the page API script: the build places it inside the script's frame (page_api.js),
// whose invoke and listen it uses; its own names stay inside it.
const trayModule = (() => {
  const optional = (value) => resourceId(orNull(value));
  const call = (command, args) => invoke('plugin:tray|' + command, args);

  // The actions of this document's icons by icon id; the shell sends "vumak://tray" for each
  // click on an icon and each activation of an item of its menu.
  const actions = new Map();
  let listening = null;
  function keepAction(id, action) {
    if (typeof action !== 'function') return;
    actions.set(id, action);
    if (listening === null) {
      listening = listen('vumak://tray', (event) => {
        const run = actions.get(event.payload && event.payload.id);
        if (run) run(event.payload);
      });
    }
  }

  class TrayIcon {
    constructor(rid, id) {
      this.rid = rid;
      this.id = id;
    }
    // Fails with "no tray host" where nothing on the session bus shows tray icons.
    static new(options) {
      const o = options || {};
      const args = {};
      for (const key of ['id', 'tooltip', 'title', 'showMenuOnLeftClick', 'menuOnLeftClick',
                         'iconAsTemplate', 'tempDirPath']) {
        if (o[key] !== undefined) args[key] = o[key];
      }
      if (o.icon !== undefined) args.icon = resourceId(o.icon);
      if (o.menu !== undefined) args.menu = resourceId(o.menu);
      return call('new', args).then((made) => {
        keepAction(made.id, o.action);
        return new TrayIcon(made.rid, made.id);
      });
    }
    static getById(id) {
      return call('get_by_id', {id})
          .then((made) => (made === null ? null : new TrayIcon(made.rid, made.id)));
    }
    static removeById(id) {
      actions.delete(id);
      return call('remove_by_id', {id});
    }
    setIcon(icon) { return this.set('set_icon', {icon: optional(icon)}); }
    setIconAsTemplate(asTemplate) { return this.set('set_icon_as_template', {asTemplate}); }
    setMenu(menu) { return this.set('set_menu', {menu: optional(menu)}); }
    setShowMenuOnLeftClick(onLeft) { return this.set('set_show_menu_on_left_click', {onLeft}); }
    setMenuOnLeftClick(onLeft) { return this.set('set_menu_on_left_click', {onLeft}); }
    setTooltip(tooltip) { return this.set('set_tooltip', {tooltip: orNull(tooltip)}); }
    setTitle(title) { return this.set('set_title', {title: orNull(title)}); }
    setVisible(visible) { return this.set('set_visible', {visible}); }
    setTempDirPath(path) { return this.set('set_temp_dir_path', {path: orNull(path)}); }
    set(command, args) { return call(command, Object.assign({rid: this.rid}, args)); }
    close() { return invoke('plugin:resources|close', {rid: this.rid}); }
  }

  return Object.freeze({TrayIcon});
})();
