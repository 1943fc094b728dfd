// Stand-ins for the system in Play's tests: a registry in memory that can refuse, a starter that records what
// it was asked to start, a game that ends when told, and a tray that records what it showed.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/tray.h"

namespace larkspire::testing {

class FakeRegistry : public platform::Registry {
public:
    std::set<std::string> refuse_keys;    // lower-case key paths whose create fails
    std::set<std::string> refuse_writes;  // value names whose write fails
    int writes = 0;

    std::expected<void, platform::SystemError> create_key(platform::Hive hive, std::string_view key) override {
        if (refuse_keys.contains(ascii_lower(key))) return std::unexpected(denied());
        keys_[id(hive, key)];
        return {};
    }
    std::expected<std::optional<platform::RegistryData>, platform::SystemError> read_value(
        platform::Hive hive, std::string_view key, std::string_view name) override {
        const auto found = keys_.find(id(hive, key));
        if (found == keys_.end()) return std::nullopt;
        const auto value = found->second.find(ascii_lower(name));
        if (value == found->second.end()) return std::nullopt;
        return value->second.second;
    }
    std::expected<void, platform::SystemError> write_value(platform::Hive hive, std::string_view key,
                                                           std::string_view name,
                                                           const platform::RegistryData& data) override {
        if (refuse_writes.contains(std::string(name))) return std::unexpected(denied());
        ++writes;
        keys_[id(hive, key)][ascii_lower(name)] = {std::string(name), data};
        return {};
    }
    std::optional<platform::NamedValues> values(platform::Hive hive, std::string_view key) override {
        const auto found = keys_.find(id(hive, key));
        if (found == keys_.end()) return std::nullopt;
        platform::NamedValues out;
        for (const auto& [lower, named] : found->second) out.push_back(named);
        return out;
    }

private:
    static platform::SystemError denied() { return {platform::ERROR_DENIED, "Access is denied."}; }
    static std::string id(platform::Hive hive, std::string_view key) {
        return (hive == platform::Hive::CurrentUser ? "hkcu\\" : "hklm\\") + ascii_lower(key);
    }
    std::map<std::string, std::map<std::string, std::pair<std::string, platform::RegistryData>>> keys_;
};

// A game that runs until `ended` is set.
class FakeGame : public platform::RunningProcess {
public:
    explicit FakeGame(std::shared_ptr<std::atomic<bool>> ended, std::optional<platform::SystemError> failure = {})
        : ended_(std::move(ended)), failure_(std::move(failure)) {}
    bool wait(std::optional<std::chrono::milliseconds> limit) override {
        const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::hours(1));
        while (!*ended_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return *ended_;
    }
    std::intptr_t native_handle() const override { return 0; }
    std::optional<platform::SystemError> start_failure() const override { return failure_; }

private:
    std::shared_ptr<std::atomic<bool>> ended_;
    std::optional<platform::SystemError> failure_;
};

// Both registries the launcher reaches (its own, and the game's), as one in memory.
class FakeRegistries : public platform::Registries {
public:
    explicit FakeRegistries(platform::Registry& registry) : registry_(registry) {}
    platform::Registry& own() override { return registry_; }
    platform::Registry& for_game(const std::filesystem::path&) override { return registry_; }

private:
    platform::Registry& registry_;
};

class RecordingStarter : public platform::ProcessStarter {
public:
    std::vector<platform::ProcessStart> started;
    std::optional<platform::StartError> fail;
    bool wine = false;  // the game runs through Wine
    std::optional<platform::SystemError> refuse;  // what stops the game before it starts
    std::shared_ptr<std::atomic<bool>> game_ended = std::make_shared<std::atomic<bool>>(false);

    std::expected<std::unique_ptr<platform::RunningProcess>, platform::StartError> start(
        const platform::ProcessStart& request) override {
        started.push_back(request);
        if (fail) return std::unexpected(*fail);
        return std::make_unique<FakeGame>(game_ended);
    }
    bool runs_through_wine(const std::filesystem::path&) const override { return wine; }
    std::optional<platform::SystemError> cannot_run(const std::filesystem::path&) const override { return refuse; }
};

// Read what it recorded once the watcher is done; while it runs, only through the counts, which lock.
class RecordingTray : public platform::TrayIcon {
public:
    std::vector<std::string> tooltips;
    std::vector<platform::Balloon> balloons;
    bool removed = false;
    int shown_window = 0;

    std::size_t tooltip_count() {
        std::lock_guard lock(mutex_);
        return tooltips.size();
    }
    std::size_t balloon_count() {
        std::lock_guard lock(mutex_);
        return balloons.size();
    }

    bool add(std::string_view tooltip) override {
        std::lock_guard lock(mutex_);
        tooltips.emplace_back(tooltip);
        return true;
    }
    void modify(std::string_view tooltip, const std::optional<platform::Balloon>& balloon) override {
        std::lock_guard lock(mutex_);
        tooltips.emplace_back(tooltip);
        if (balloon) balloons.push_back(*balloon);
    }
    void remove() override { removed = true; }
    Wake wait(platform::RunningProcess& game, std::optional<std::chrono::milliseconds> limit) override {
        return game.wait(limit) ? Wake::GameEnded : Wake::TimedOut;
    }
    void hide_window(std::uintptr_t) override {}
    void show_window(std::uintptr_t) override { ++shown_window; }

private:
    std::mutex mutex_;
};

}  // namespace larkspire::testing
