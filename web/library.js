// JavaScript the page's game links with: SDL's web audio calls these
// helpers of the runtime by name, so a function of ours that needs them
// keeps them in the page.
mergeInto(LibraryManager.library, {
  vimbrel_keep_audio_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  vimbrel_keep_audio_helpers: function () {},
});
