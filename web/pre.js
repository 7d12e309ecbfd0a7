// Runs in the page before the game starts. The player's data folder lives in
// the browser's IndexedDB: read back before the game starts and written
// through after every save. One tab at a time owns it: a second tab says the
// game is open in another one and writes nothing, until the first is closed
// or hands it over ("Play here"); then it reads what the first saved and
// starts. (Sound starts on the first touch: SDL's web audio resumes itself
// then, as browsers ask.)
var Module = typeof Module !== 'undefined' ? Module : {};
Module.arguments = Module.arguments || ['--data-dir', '/data', '--platform', 'web'];
// "vimbrel.html?trace" keeps the game's trace in the page's /trace.jsonl (for tests).
if (typeof location !== 'undefined' && /(^|[?&])trace(&|$)/.test(location.search.slice(1))) {
  Module.arguments.push('--trace', '/trace.jsonl');
}

// The owner of the player's data among the tabs of this page.
Module.vimbrelOwner = (function () {
  var name = 'vimbrel-player-data';
  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(name) : null;
  var state = 'asking';          // asking, waiting (another tab owns), owner, released
  var release = null;            // lets go of the lock
  var onGranted = null;
  var notice = function (text, button, action) {
    if (Module.showNotice) Module.showNotice(text, button, action);
  };
  var takeFlag = 'vimbrel-take-over';
  var askedToTake = false;
  try { askedToTake = sessionStorage.getItem(takeFlag) === '1'; sessionStorage.removeItem(takeFlag); } catch (e) { /* private mode */ }

  function granted() {
    if (state === 'owner') return;
    state = 'owner';
    if (Module.hideNotice) Module.hideNotice();
    var then = onGranted;
    onGranted = null;
    if (then) then();
  }
  // The page's notices in the player's language (vimbrel.html's pageTexts), else English.
  function pageText(key, english) {
    var texts = typeof pageTexts !== 'undefined' && typeof pageLanguage !== 'undefined' ? pageTexts[pageLanguage] : null;
    return (texts && texts[key]) || english;
  }
  function askHandOver() {
    notice(pageText('asking', 'Asking the other tab to hand the game over..'), null, null);
    if (channel) channel.postMessage({ type: 'hand-over' });
  }
  function waiting() {
    state = 'waiting';
    notice(pageText('elsewhere', 'Vimbrel is open in another tab. It goes on here once that tab is closed, or at once:'),
           pageText('playHere', 'Play here'), askHandOver);
    if (askedToTake) askHandOver();
  }
  // The owner hands over: what it saved is written out first, then it stops
  // and writes nothing more. Its game stays paused; to play here again the
  // page is loaded afresh, with what the other tab saved.
  function handOver() {
    if (state !== 'owner') return;
    state = 'released';
    if (Module.pauseMainLoop) Module.pauseMainLoop();
    Module.vimbrelPersist.flush(function () {
      notice(pageText('played', 'Vimbrel is now played in another tab.'), pageText('playHere', 'Play here'), function () {
        try { sessionStorage.setItem(takeFlag, '1'); } catch (e) { /* private mode */ }
        location.reload();
      });
      if (release) release();
      if (!navigator.locks && channel) channel.postMessage({ type: 'released' });
    });
  }
  if (channel) {
    channel.onmessage = function (event) {
      var message = event.data || {};
      if (message.type === 'hand-over') handOver();
      // Without locks: an owner answers who asks, and a waiting tab takes
      // over once the owner let go.
      if (!navigator.locks) {
        if (message.type === 'who' && state === 'owner') channel.postMessage({ type: 'owner' });
        if (message.type === 'owner' && state === 'asking') waiting();
        if (message.type === 'released' && state === 'waiting') granted();
      }
    };
  }

  function claim(then) {
    onGranted = then;
    if (navigator.locks) {
      var hold = function () {
        granted();
        return new Promise(function (done) { release = done; });
      };
      navigator.locks.request(name, { ifAvailable: true }, function (lock) {
        if (lock) return hold();
        waiting();
        navigator.locks.request(name, hold);  // next in line, once the owner lets go
        return undefined;
      });
    } else if (channel) {
      // No locks (a page served without https): the tabs ask each other.
      channel.postMessage({ type: 'who' });
      setTimeout(function () { if (state === 'asking') granted(); }, 300);
      addEventListener('pagehide', function () {
        if (state === 'owner') channel.postMessage({ type: 'released' });
      });
    } else {
      granted();
    }
  }
  return { claim: claim, state: function () { return state; } };
})();

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('vimbrel-data');
  // Read only once this tab owns the data, so it starts with what the tab
  // before it saved.
  Module.vimbrelOwner.claim(function () {
    FS.syncfs(true, function (error) {
      if (error) console.error('vimbrel: the saved data could not be read back: ' + error);
      removeRunDependency('vimbrel-data');
    });
  });
});

// Several writes in a row (the record, then the design file) go out as one
// copy; nothing is written once this tab has handed the data over.
Module.vimbrelPersist = (function () {
  var pending = false, again = false, waiters = [];
  function settled() {
    var list = waiters;
    waiters = [];
    list.forEach(function (f) { f(); });
  }
  function sync() {
    pending = true;
    again = false;
    FS.syncfs(false, function (error) {
      if (error) console.error('vimbrel: the data could not be saved in the browser: ' + error);
      pending = false;
      Module.vimbrelSaved = (Module.vimbrelSaved || 0) + 1;
      if (again) sync(); else settled();
    });
  }
  function persist() {
    if (Module.vimbrelOwner.state() !== 'owner') return;
    if (pending) { again = true; return; }
    setTimeout(sync, 0);
    pending = true;
  }
  // Calls `done` once everything asked for is written.
  persist.flush = function (done) {
    if (pending) waiters.push(done); else done();
  };
  return persist;
})();
