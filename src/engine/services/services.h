// The outside services a phone game talks to: the in-app store, the three
// advertising networks, Game Center, Facebook and push notifications. The
// game sees each through its interface; this build puts sandboxes behind
// them that behave like the real services on a phone: every answer comes
// later, at the start of a frame, never inside the request. In a window the
// sandboxes ask the player through alerts (buy, cancel or fail; close an
// advertisement); in scripts and tests commands answer them (the script
// verbs "purchase", "video", "gamecenter", "facebook", "push"). Every request
// a sandbox receives, and every answer, is written to the trace as type
// "service", without identifiers or signatures.
// Depends on: the service interfaces, the trace, alerts, display, timers, the device.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/ad_networks.h"
#include "engine/services/facebook.h"
#include "engine/services/game_center.h"
#include "engine/services/push_notifications.h"
#include "engine/services/store.h"

namespace engine {

class Alerts;
class Device;
class Display;
struct Folders;
class Sandboxes;
class Timers;
class Trace;

class Services final {
 public:
  /// The sandboxes, on the engine's trace, alerts, display, timers, device
  /// and folders; `askPlayer` as setAskPlayer has it.
  Services(Trace& trace, Alerts& alerts, Display& display, Timers& timers, Device& device, const Folders& folders,
           bool askPlayer);
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  Store& store();
  Vungle& vungle();
  Chartboost& chartboost();
  RevMob& revmob();
  GameCenter& gameCenter();
  Facebook& facebook();
  PushNotifications& push();

  /// Delivers the answers that came in since the last frame (the start of a frame).
  void deliver();
  /// Keeps the banner above the scenes (alerts go above it).
  void keepOnTop();

  /// Whether the sandboxes ask the player through alerts; otherwise they
  /// wait for commands. A window without a script asks.
  void setAskPlayer(bool ask);
  bool asksPlayer() const;
  /// Answers a sandbox as the script verb of the same name does, e.g.
  /// command("purchase", {"cancelled"}); false, with a diagnostic, when the
  /// command makes no sense now.
  bool command(const std::string& verb, const std::vector<std::string>& args);
  /// The script verbs that answer a sandbox through `command`, each with
  /// its number of words (-1: the rest of the line, as JSON may hold spaces).
  static std::vector<std::pair<std::string, int>> verbs();

 private:
  std::unique_ptr<Sandboxes> sandboxes_;
};

}  // namespace engine
