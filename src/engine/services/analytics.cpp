#include "engine/services/analytics.h"

#include "engine/trace/trace.h"

namespace engine {

void Analytics::init(const std::string& trackingId) {
  initialised_ = !trackingId.empty();
  if (!initialised_) trace_.error("analytics: no tracking identifier in the configuration");
}

void Analytics::logEvent(const std::string& event) {
  // Like the real reporter, events sent before it is initialised are lost.
  if (!initialised_) return;
  trace_.write("analytics", {{"event", event}});
}

}  // namespace engine
