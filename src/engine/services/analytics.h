// The analytics reporter: initialised with its tracking identifier, it sends
// plain event names without waiting for any answer. This build's reporter is
// the trace; a phone build would hand the same calls to the vendor's SDK.
#pragma once

#include <string>

namespace engine {

class Trace;

class Analytics final {
 public:
  explicit Analytics(Trace& trace) : trace_(trace) {}
  void init(const std::string& trackingId);
  bool initialised() const { return initialised_; }
  void logEvent(const std::string& event);

 private:
  Trace& trace_;
  bool initialised_ = false;
};

}  // namespace engine
