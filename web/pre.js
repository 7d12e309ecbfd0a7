// Runs in the page before the game starts: the player's data folder lives in
// the browser's IndexedDB, read back before the game starts and written
// through after every save. (Sound starts on the first touch: SDL's web
// audio resumes itself then, as browsers ask.)
var Module = typeof Module !== 'undefined' ? Module : {};
Module.arguments = Module.arguments || ['--data-dir', '/data'];
// "vimbrel.html?trace" keeps the game's trace in the page's /trace.jsonl (for tests).
if (typeof location !== 'undefined' && /(^|[?&])trace(&|$)/.test(location.search.slice(1))) {
  Module.arguments.push('--trace', '/trace.jsonl');
}
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('vimbrel-data');
  FS.syncfs(true, function (error) {
    if (error) console.error('vimbrel: the saved data could not be read back: ' + error);
    removeRunDependency('vimbrel-data');
  });
});

// Several writes in a row (the record, then the design file) go out as one copy.
Module.vimbrelPersist = (function () {
  var pending = false, again = false;
  function sync() {
    pending = true;
    again = false;
    FS.syncfs(false, function (error) {
      if (error) console.error('vimbrel: the data could not be saved in the browser: ' + error);
      pending = false;
      Module.vimbrelSaved = (Module.vimbrelSaved || 0) + 1;
      if (again) sync();
    });
  }
  return function () {
    if (pending) { again = true; return; }
    setTimeout(sync, 0);
    pending = true;
  };
})();
