/*
 * Builds all the sandboxed services on one shared hub and hands each out through its interface.
 * Requests go straight to a sandbox; their answers queue in the hub until deliver() releases them.
 * Script commands enter through command(), which checks the number of words and passes them to the
 * sandbox the verb belongs to. Whether the player is asked is a single flag on the hub, so it
 * holds for all of them.
 */
#include "engine/services/services.h"

#include "engine/services/sandbox.h"

namespace engine {

// Every sandbox, on one hub.
class Sandboxes final {
 public:
  Sandboxes(Trace& trace, Alerts& alerts, Display& display, Timers& timers, Device& device, const Folders& folders)
      : hub(trace, alerts, display, timers, device, folders),
        store(hub),
        vungle(hub),
        chartboost(hub),
        revmob(hub),
        gameCenter(hub),
        facebook(hub),
        push(hub) {
    // The store's account is written once a frame, after the frame's answers.
    hub.afterAnswers = [this] { store.flushAccount(); };
  }

  // Must stay the first member: the sandboxes below are constructed with it, and members are built
  // in this order and destroyed in reverse, so the hub outlives them.
  SandboxHub hub;
  SandboxStore store;
  SandboxVungle vungle;
  SandboxChartboost chartboost;
  SandboxRevMob revmob;
  SandboxGameCenter gameCenter;
  SandboxFacebook facebook;
  SandboxPush push;
};

Services::Services(Trace& trace, Alerts& alerts, Display& display, Timers& timers, Device& device,
                   const Folders& folders, bool askPlayer)
    : sandboxes_(std::make_unique<Sandboxes>(trace, alerts, display, timers, device, folders)) {
  sandboxes_->hub.askPlayer = askPlayer;
}

// Defined here because unique_ptr needs the complete Sandboxes type to delete it, and the header
// only declares it.
Services::~Services() = default;

Store& Services::store() { return sandboxes_->store; }
Vungle& Services::vungle() { return sandboxes_->vungle; }
Chartboost& Services::chartboost() { return sandboxes_->chartboost; }
RevMob& Services::revmob() { return sandboxes_->revmob; }
GameCenter& Services::gameCenter() { return sandboxes_->gameCenter; }
Facebook& Services::facebook() { return sandboxes_->facebook; }
PushNotifications& Services::push() { return sandboxes_->push; }

void Services::deliver() { sandboxes_->hub.deliverQueued(); }
void Services::keepOnTop() { sandboxes_->revmob.keepOnTop(); }

void Services::setAskPlayer(bool ask) { sandboxes_->hub.askPlayer = ask; }
bool Services::asksPlayer() const { return sandboxes_->hub.askPlayer; }

bool Services::command(const std::string& verb, const std::vector<std::string>& args) {
  Sandboxes& s = *sandboxes_;
  // Zero means any number of words from one up, as for "purchase" and "push". Keep this in step
  // with verbs() below.
  const std::size_t want = verb == "gamecenter" || verb == "facebook" ? 2 : verb == "video" ? 1 : 0;
  // Turns away an empty list for every verb, which the store's command relies on when it reads its
  // first word.
  if (args.empty() || (want && args.size() != want)) {
    return s.hub.refuse(verb + ": wrong number of words");
  }
  if (verb == "purchase") return s.store.command(args);
  if (verb == "video") return s.vungle.command(args);
  if (verb == "gamecenter") return s.gameCenter.command(args);
  if (verb == "facebook") return s.facebook.command(args);
  if (verb == "push") return s.push.command(args);
  return s.hub.refuse("no sandbox answers \"" + verb + "\"");
}

std::vector<std::pair<std::string, int>> Services::verbs() {
  return {{"purchase", -1}, {"video", 1}, {"gamecenter", 2}, {"facebook", 2}, {"push", -1}};
}

}  // namespace engine
