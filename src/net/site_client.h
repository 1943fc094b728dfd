// The one place that talks to the realm's site over HTTP(S). Callers never see the HTTP library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/manifest.h"
#include "core/state.h"
#include "net/manifest_trust.h"
#include "platform/file_system.h"

namespace larkspire {

inline constexpr std::string_view MANIFEST_PATH = "/api/launcher/v2/manifest";
inline constexpr std::string_view FILE_PATH = "/api/launcher/file/";
inline constexpr std::uint64_t MANIFEST_LIMIT = 8ull << 20;
inline constexpr std::size_t DOWNLOAD_BUFFER_SIZE = 256u << 10;

using Bytes = std::vector<std::uint8_t>;

// What a download says when what came is not the realm's file, and when it stopped part way (its .part kept).
inline constexpr std::string_view DOWNLOAD_MISMATCH = "A file did not match the realm's record of it, so it was not used.";
std::string download_stopped_text(std::string_view why);

// The agent's time-outs. The defaults are the launcher's; tests shorten them to see a time-out happen.
struct SiteTimeouts {
    long connect_seconds = 15;
    long body_seconds = 60;  // a whole response, but for listed files
    // A listed file has no time limit of its own, however large: it is given up (and resumed next time) only when
    // it comes slower than this many bytes a second for this many seconds.
    long stall_seconds = 60;
    long stall_bytes_per_second = 1024;
};

// A site address and one configured HTTP agent that keeps its connections for reuse. One per thread.
enum class RangeSupport { Several, One, None };

class SiteClient {
public:
    explicit SiteClient(std::string_view site, SiteTimeouts timeouts = {}, ManifestTrust trust = {});
    ~SiteClient();
    SiteClient(SiteClient&&) noexcept;
    SiteClient& operator=(SiteClient&&) noexcept;

    const std::string& site() const;
    // How the realm's file list must be signed to be taken.
    const ManifestTrust& trust() const;
    // From now on a transfer ends (as failed) as soon as this is asked to stop, and none starts once it has been.
    void stop_when(std::stop_token stop);
    // What a response may come in at most, in bytes a second (curl's own limit); 0: no limit.
    void limit_receive(std::uint64_t bytes_per_second);
    // What this client learnt of the site's answers to Range: several ranges in one request, one at a time, or
    // none to be asked again (a file then comes from its start). A check starts by trusting it again.
    RangeSupport ranges() const;
    void set_ranges(RangeSupport support);

    struct Agent;
    Agent& agent() { return *agent_; }

private:
    std::unique_ptr<Agent> agent_;
};

SiteClient make_site_client(std::string_view site, SiteTimeouts timeouts = {}, ManifestTrust trust = {});

// A response whose status has arrived and whose body is read as it comes, a bounded piece at a time.
class ResponseBody {
public:
    struct Transfer;
    explicit ResponseBody(std::unique_ptr<Transfer> transfer);
    ~ResponseBody();
    ResponseBody(ResponseBody&&) noexcept;
    ResponseBody& operator=(ResponseBody&&) noexcept;

    long status() const;
    std::optional<std::string> header(std::string_view lowercase_name) const;  // the first of that name
    // Up to size bytes; 0 at the end of the body; the HTTP client's error text when reading fails.
    std::expected<std::size_t, std::string> read(void* buffer, std::size_t size);
    // The body may hold no more than this many bytes in all; one byte more ends the transfer.
    void limit_to(std::uint64_t bytes);
    // The body went on past its limit, and reading stopped there.
    bool over_limit() const;
    // Body bytes that came so far.
    std::uint64_t received() const;

private:
    std::unique_ptr<Transfer> transfer_;
};

struct OpenedDownload {
    ResponseBody body;
    bool resumed = false;  // the site honoured the start offset
};

std::expected<std::string, std::string> get_manifest_text(SiteClient& client);

// The manifest the site gives, read and validated, with the text it came as. A client whose trust holds keys takes
// only a list signed by one of them that also passes the list's own claims (see manifest_trust.h).
struct HeardManifest {
    Manifest manifest;
    std::string text;
    std::string etag;        // the site's, when it gave one a launcher can send back
    bool unchanged = false;  // the site said the list is the one known (304)
};
// The list this launcher last verified and the site's ETag for it: asked for with If-None-Match, and a 304 is that
// list again, verified again as if it had come (a signature's time runs out).
struct KnownList {
    std::string etag;
    SharedText text;
};
// `record`: a signed list's serial is written down as seen (a plan writes nothing).
std::expected<HeardManifest, Failure> get_manifest(SiteClient& client, const KnownList* known = nullptr,
                                                   bool record = true);
// An ETag as it may go into a header: printable ASCII, of a sensible length; none otherwise.
bool is_sendable_etag(std::string_view etag);

// A listed file from the offset on; its body is held to what the listed size leaves.
std::expected<OpenedDownload, std::string> open_download(SiteClient& client, std::string_view sha256,
                                                         std::uint64_t offset, std::uint64_t size);

// A GET of a listed file with these headers ("Name: value"); its body is held to the file's size. Whatever status
// came is the caller's to judge.
std::expected<ResponseBody, std::string> open_listed_file(SiteClient& client, std::string_view sha256,
                                                          std::uint64_t size, std::vector<std::string> headers);

// A listed file whole, read into memory; more bytes than listed is a mismatch.
std::expected<Bytes, std::string> fetch_file_bytes(SiteClient& client, std::string_view sha256, std::uint64_t size);

// A GET of any path of the site, its body read whole up to a limit.
struct SiteAnswer {
    long status = 0;
    std::optional<std::string> cache_control;  // the first such header, if any
    std::string body;
    bool body_complete = false;  // false: reading failed or the body was longer than the limit
};
// A failure before any status gives the transport sentence.
std::expected<SiteAnswer, std::string> get_site_path(SiteClient& client, std::string_view path, std::uint64_t limit);
// A POST of the body with the headers ("Name: value") to a path of the site, its answer read up to a limit.
std::expected<SiteAnswer, std::string> post_site_path(SiteClient& client, std::string_view path,
                                                      std::vector<std::string> headers, const std::string& body,
                                                      std::uint64_t limit);

// Called with the number of bytes now in the .part file, after every piece written.
using DownloadProgress = std::function<void(std::uint64_t bytes_in_part)>;

// Brings the file into its .part companion, resuming what an earlier attempt left there. On success the .part
// file holds exactly the listed content; the caller moves it into place.
std::expected<void, std::string> download_verified(SiteClient& client, std::string_view sha256, std::uint64_t size,
                                                   const std::filesystem::path& part, const DownloadProgress& progress,
                                                   platform::FileSystem& fs);

// The sentence for a request that failed before a status arrived; code is the HTTP client's own error code.
std::string describe_transport_error(int code, std::string_view detail);

std::filesystem::path part_path(const std::filesystem::path& target);

}  // namespace larkspire
