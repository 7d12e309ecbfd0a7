// The browser's lasting storage: in a web page the data folder is a file
// system in memory, copied to the browser's IndexedDB after each write so
// that it survives a reload. Elsewhere the files are on disk and this does nothing.
#pragma once

namespace engine {

/// Copies the data folder's files to the browser's storage (soon, once for
/// several writes in a row); nothing outside a web page.
void keepWritesInBrowser();

}  // namespace engine
