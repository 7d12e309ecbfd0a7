#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/device/device.h"
#include "engine/services/sandbox.h"
#include "engine/trace/trace.h"

namespace engine {

SandboxHub::SandboxHub(Trace& theTrace, Alerts& theAlerts, Display& theDisplay, Timers& theTimers,
                       const Device& theDevice, const Folders& theFolders)
    : trace(theTrace),
      alerts(theAlerts),
      display(theDisplay),
      timers(theTimers),
      device(theDevice),
      folders(theFolders) {}

void SandboxHub::request(std::string_view service, std::string_view name, nlohmann::json fields) {
  fields["service"] = service;
  fields["request"] = name;
  trace.write("service", std::move(fields));
}

void SandboxHub::answer(std::string_view service, std::string_view reply, nlohmann::json fields,
                        std::function<void()> deliver) {
  fields["service"] = service;
  fields["reply"] = reply;
  queue_.push_back([this, fields = std::move(fields), deliver = std::move(deliver)] {
    trace.write("service", fields);
    deliver();
  });
}

void SandboxHub::deliverQueued() {
  // A listener may ask again while it is called; what it asks for is
  // answered a frame later, as a real service's answer would be.
  const std::size_t due = std::min(queue_.size(), kMostAnswersAFrame);
  std::vector<std::function<void()>> now(std::make_move_iterator(queue_.begin()),
                                         std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(due)));
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(due));
  for (auto& deliver : now) deliver();
  if (afterAnswers) afterAnswers();
}

void SandboxHub::note(const std::string& message) {
  trace.write("note", {{"message", "sandbox: " + message}});
  // On the desktop the services are absent by design, so their notes are no
  // news for the terminal; on a phone's profile they tell what is missing.
  if (!device.isSimulator()) trace.info("sandbox: " + message);
}

bool SandboxHub::refuse(const std::string& message) {
  trace.error(message);
  return false;
}

}  // namespace engine
