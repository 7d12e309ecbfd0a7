// A language's catalogue: any text is read or refused with a reason, never
// a crash; what is read answers only with forms its plural rule has.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto catalogue = vimbrel::Catalogue::parse(text, &error);
  if (!catalogue) {
    if (error.empty()) std::abort();
    return 0;
  }
  const int forms = catalogue->plural().count();
  for (const std::string& key : catalogue->keys()) {
    const auto sep = key.find('\x04');
    const std::string english = sep == std::string::npos ? key : key.substr(sep + 1);
    const std::string context = sep == std::string::npos ? std::string() : key.substr(0, sep);
    const bool single = catalogue->find(english, context) != nullptr;
    bool plural = false;
    for (std::uint64_t n : {0ull, 1ull, 2ull, 5ull, 11ull, 21ull, 101ull, 1000000ull, 18446744073709551615ull}) {
      const int form = catalogue->plural().form(n);
      if (form < 0 || form >= forms) std::abort();
      plural = catalogue->findPlural(english, n) != nullptr || plural;
    }
    if (!single && !plural && context.empty()) std::abort();  // an entry kept that nothing finds
  }
  return 0;
}
