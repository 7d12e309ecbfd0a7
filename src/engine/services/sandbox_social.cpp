// The sandbox Game Center (only on an iOS profile), Facebook and the push
// service. The sign-ins wait for the player (an alert) or a command; a
// notification comes only from a command.
#include <algorithm>
#include <cctype>

#include "engine/device/device.h"
#include "engine/display/display.h"
#include "engine/services/sandbox.h"
#include "engine/trace/trace.h"

namespace engine {
namespace {

// Puts single spaces back between the words, for the diagnostics and to rebuild a JSON text that
// arrived as several words.
std::string joined(const Words& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? " " : "") + words[i];
  return out;
}

// JSON that opens with a brace, a bracket, a quote, a minus or a digit fails on its first
// character, which is how SandboxPush::command() tells the two forms apart.
bool isKeyWord(const std::string& word) {
  return !word.empty() && std::isalpha(static_cast<unsigned char>(word[0])) &&
         std::all_of(word.begin(), word.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

}  // namespace

// Game Center

void SandboxGameCenter::init(GameCenterListener listener) {
  hub_.request("gamecenter", "init");
  if (!hub_.device.isApple()) {
    hub_.note("Game Center is only on Apple devices; it will not answer");
    return;
  }
  // Kept only past the Apple check, so an empty listener tells command() that Game Center was not
  // started.
  listener_ = std::move(listener);
  if (hub_.askPlayer) {
    // Buttons count from 1 in the order listed; any value other than 1 is taken as not signed in.
    hub_.alerts.show("Sandbox Game Center", "Sign in to Game Center?", {"Sign In", "Not Now"},
                     [this](int button) { answerLogin(button == 1); });
  }
}

void SandboxGameCenter::unlockAchievement(const std::string& identifier, double percentComplete,
                                          bool showsCompletionBanner) {
  hub_.request("gamecenter", "unlockAchievement",
               {{"identifier", identifier},
                {"percentComplete", percentComplete},
                {"showsCompletionBanner", showsCompletionBanner}});
}

bool SandboxGameCenter::command(const Words& args) {
  if (args.at(0) != "login" || (args.at(1) != "ok" && args.at(1) != "refused")) {
    return hub_.refuse("gamecenter " + joined(args) +
                       ": Game Center answers \"login ok\" or \"login refused\"");
  }
  if (!listener_) {
    // The command itself was well formed, so this is a note and true, not a refusal.
    hub_.note("gamecenter login: Game Center was not started on this device");
    return true;
  }
  answerLogin(args[1] == "ok");
  return true;
}

void SandboxGameCenter::answerLogin(bool signedIn) {
  // The player can sign in or out at any time; every answer reaches the listener.
  hub_.answer("gamecenter", "init", {{"data", signedIn}}, [this, signedIn] {
    // The listener is looked up at delivery, so an init() made while the answer is queued receives
    // it.
    if (listener_) listener_({{"type", "init"}, {"data", signedIn}});
  });
}

// Facebook

void SandboxFacebook::login(const std::string& appId, FacebookListener listener,
                            const std::vector<std::string>& permissions) {
  hub_.request("facebook", "login", {{"permissions", permissions}});
  if (appId.empty()) {
    hub_.note("Facebook: no application identifier; the login does not start");
    return;
  }
  listener_ = std::move(listener);
  // Opens the way for one answer: answerLogin() clears this, and a second command is then refused.
  loginWaiting_ = true;
  // A repeated login withdraws the earlier question, so that one login is not answered by two
  // alerts.
  if (loginAlert_ != kNoAlert) hub_.alerts.cancel(loginAlert_);
  loginAlert_ = kNoAlert;
  if (hub_.askPlayer) {
    loginAlert_ = hub_.alerts.show("Sandbox Facebook", "Log in to Facebook?", {"Log In", "Cancel"},
                                   [this](int button) {
                                     // Forgotten before answering, so that a later login does not
                                     // cancel an alert that has already closed.
                                     loginAlert_ = kNoAlert;
                                     answerLogin(button == 1 ? "login" : "loginCancelled");
                                   });
  }
}

void SandboxFacebook::showDialog(const std::string& action, const nlohmann::json& fields) {
  // The texts go to the trace; the links are settings and stay out of it.
  nlohmann::json traced = {{"dialog", action}};
  if (fields.is_object()) {
    for (const auto& [key, value] : fields.items()) {
      if (key != "link" && key != "picture") traced[key] = value;
    }
  }
  hub_.request("facebook", "showDialog", std::move(traced));
  // Without a player to ask, the dialog stays unanswered: command() answers logins only.
  if (!hub_.askPlayer) return;
  const std::string message =
      fields.is_object() && fields.contains("message") && fields["message"].is_string()
          ? fields["message"].get<std::string>()
          : std::string();
  hub_.alerts.show("Sandbox Facebook " + action, message, {"Post", "Cancel"}, [this](int button) {
    send({{"type", "dialog"}, {"didComplete", button == 1}});
  });
}

bool SandboxFacebook::command(const Words& args) {
  static const std::map<std::string, std::string> kPhases = {
      {"ok", "login"}, {"cancelled", "loginCancelled"}, {"failed", "loginFailed"}};
  auto phase = kPhases.find(args.at(1));
  if (args.at(0) != "login" || phase == kPhases.end()) {
    return hub_.refuse("facebook " + joined(args) +
                       ": Facebook answers \"login ok\", \"login cancelled\" or \"login failed\"");
  }
  // Checked after the wording, so a malformed command is reported as such even when no login is
  // waiting.
  if (!loginWaiting_)
    return hub_.refuse("facebook " + joined(args) + ": no Facebook login is waiting for an answer");
  // The command answers in the player's place; an alert left open could send a second answer.
  if (loginAlert_ != kNoAlert) hub_.alerts.cancel(loginAlert_);
  loginAlert_ = kNoAlert;
  answerLogin(phase->second);
  return true;
}

void SandboxFacebook::answerLogin(const std::string& phase) {
  loginWaiting_ = false;
  send({{"type", "session"}, {"phase", phase}});
}

// The listener gets the event whole, while the trace gets it without "type", which answer()
// records as "reply": {"type": "session", "phase": "login"} is traced with reply "session" and
// phase "login".
void SandboxFacebook::send(nlohmann::json event) {
  nlohmann::json fields = event;
  const std::string type = event.value("type", "");
  fields.erase("type");
  hub_.answer("facebook", type, std::move(fields), [this, event = std::move(event)] {
    if (listener_) listener_(event);
  });
}

// Push notifications

void SandboxPush::init(const std::string& appId, const std::string& /*googleProjectNumber*/,
                       NotificationHandler handler) {
  hub_.request("push", "init");
  if (appId.empty()) {
    hub_.note("push: no application identifier; the device is not registered");
    return;
  }
  // Like the other listeners, an unset handler stands for a service that was not started.
  handler_ = std::move(handler);
}

bool SandboxPush::command(const Words& args) {
  nlohmann::json data;
  // The first word decides the form: "coins vip" becomes {"coins": true, "vip": true}. The three
  // JSON literals look like key words but go to the parser, so "null" gives null data, that is,
  // none.
  if (isKeyWord(args.at(0)) && args[0] != "null" && args[0] != "true" && args[0] != "false") {
    data = nlohmann::json::object();
    for (const auto& key : args) {
      // Once the first word is a key word the rest must be too: "coins 5" is refused whole.
      if (!isKeyWord(key))
        return hub_.refuse("push " + joined(args) + ": \"" + key + "\" is no key word");
      data[key] = true;
    }
  } else {
    // Whatever the sender wrote: the game checks it.
    std::string problem;
    auto parsed = json_text::parse(joined(args), kAnswerLimits, &problem);
    if (!parsed) return hub_.refuse("push: the extra data " + problem);
    data = std::move(*parsed);
  }
  // Comes after the data is read, so broken data is refused whether or not the service was
  // started.
  if (!handler_) {
    hub_.note("push: the push service was not started; the notification goes nowhere");
    return true;
  }
  // The data is copied twice, for the trace and for the handler, which is told that the game was
  // in front.
  hub_.answer("push", "notification", {{"additionalData", data}}, [this, data] {
    // The phone shows a notification under the game's name.
    if (handler_) handler_(hub_.display.theme().title, data, true);
  });
  return true;
}

}  // namespace engine
