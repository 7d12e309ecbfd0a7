// The page's service worker: keeps the files of one build, so the game opens
// offline and from the home screen. Each build has its own cache; a new build
// (a new version below, so a new worker) fills its cache and then removes the
// older ones. The build writes the version and the file list.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'vimbrel-' + VERSION;

self.addEventListener('install', (event) => {
  // Asked again of the server (which answers "not modified" for what the
  // browser already holds), never taken blindly from the browser's cache.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('vimbrel-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The build's files from its cache (the page whatever its query); anything
// else from the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let file = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  if (file === '') file = 'vimbrel.html';
  if (file === null || !FILES.includes(file)) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(file))
    .then((kept) => kept || fetch(event.request)));
});
