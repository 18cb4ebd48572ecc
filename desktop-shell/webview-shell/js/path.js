// The page API's path module. Part of the page API script: the build places it inside the
// script's frame (page_api.js), whose invoke it uses.


const directory = (name) => () => invoke('plugin:path|resolve_directory', {directory: name});
const pathModule = {
  sep: '/',
  delimiter: ':',
  resolveDirectory: (name, path) =>
    invoke('plugin:path|resolve_directory', {directory: name, path}),
  appConfigDir: directory('app_config'),
  appDataDir: directory('app_data'),
  appLocalDataDir: directory('app_local_data'),
  appCacheDir: directory('app_cache'),
  appLogDir: directory('app_log'),
  audioDir: directory('audio'),
  cacheDir: directory('cache'),
  configDir: directory('config'),
  dataDir: directory('data'),
  desktopDir: directory('desktop'),
  documentDir: directory('document'),
  downloadDir: directory('download'),
  executableDir: directory('executable'),
  fontDir: directory('font'),
  homeDir: directory('home'),
  localDataDir: directory('local_data'),
  pictureDir: directory('picture'),
  publicDir: directory('public'),
  runtimeDir: directory('runtime'),
  templateDir: directory('template'),
  videoDir: directory('video'),
  resolve: (...paths) => invoke('plugin:path|resolve', {paths}),
  normalize: (path) => invoke('plugin:path|normalize', {path}),
  join: (...paths) => invoke('plugin:path|join', {paths}),
  dirname: (path) => invoke('plugin:path|dirname', {path}),
  extname: (path) => invoke('plugin:path|extname', {path}),
  basename: (path, ext) => invoke('plugin:path|basename', {path, ext}),
  isAbsolute: (path) => invoke('plugin:path|is_absolute', {path}),
};
