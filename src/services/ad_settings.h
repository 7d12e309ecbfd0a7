// The advertising networks' settings that more than one place reads.
#pragma once

#include <map>
#include <string>

namespace engine {
class Config;
}

namespace vimbrel {

/// RevMob's application identifiers by platform name, from the setting
/// "revmobIds"; only "iPhone OS" has one.
std::map<std::string, std::string> revMobAppIds(const engine::Config& config);

}  // namespace vimbrel
