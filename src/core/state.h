// One realm's state that survives restarts: settings.json in its launcher folder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace larkspire {

// A text that does not change once made, shared by its copies, or none: a copy of the state that holds the
// realm's last manifest (hundreds of kilobytes) copies a pointer, not the text. Compared by content.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::nullopt_t) {}
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}
    SharedText(std::optional<std::string> text) {
        if (text) text_ = std::make_shared<const std::string>(std::move(*text));
    }

    explicit operator bool() const { return text_ != nullptr; }
    const std::string& operator*() const { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    void reset() { text_.reset(); }

    bool operator==(const SharedText& other) const {
        if (!text_ || !other.text_) return !text_ && !other.text_;
        return text_ == other.text_ || *text_ == *other.text_;
    }
    bool operator==(std::string_view text) const { return text_ && *text_ == text; }
    bool operator==(const std::string& text) const { return text_ && *text_ == text; }
    bool operator==(const char* text) const { return text_ && *text_ == text; }

private:
    std::shared_ptr<const std::string> text_;
};

struct LauncherState {
    std::string game_dir;
    bool in_place = false;
    bool windowed = false;
    bool installed = false;
    std::map<std::string, std::string> realm_seen;  // relative path key -> manifest SHA-256
    std::map<std::string, std::string> written;     // full path key -> SHA-256 of what the launcher left there
    SharedText last_manifest;  // the realm's last manifest text, as it came
    std::string last_manifest_etag;  // the site's ETag for it, asked with If-None-Match next time
    std::string copying_to;
    std::string excluded;
    std::optional<bool> played;
    // The player's cap on download speed, in MB/s (the launcher's MB, 2^20 bytes, as it shows sizes and speeds);
    // none: downloads go as fast as they can.
    std::optional<double> download_limit;
    // An update that would bring down more than this many MB waits for the player's click; none: none waits.
    std::optional<double> ask_above;
    std::map<std::string, nlohmann::json> kept;     // keys another build wrote, given back unchanged

    bool operator==(const LauncherState&) const = default;
};

// A number of the launcher's MB (2^20 bytes) as bytes, capped far above any file.
std::uint64_t megabytes_as_bytes(double megabytes);
// A speed cap in MB/s as bytes a second, for curl: at least 1 KB/s, so that a tiny cap is still one.
std::uint64_t receive_limit_bytes(double megabytes_per_second);

// The state a text holds; a damaged text (syntax, a wrong type, a key twice) gives the defaults.
LauncherState parse_state(std::string_view text);
// The same, but nothing for a damaged text.
std::optional<LauncherState> parse_state_checked(std::string_view text);

// The text of settings.json: two-space JSON, the known keys in their order, then the kept ones by key.
std::string state_text(const LauncherState& state);

inline constexpr std::string_view STATE_FILE = "settings.json";

}  // namespace larkspire
