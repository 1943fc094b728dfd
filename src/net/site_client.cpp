#include "net/site_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <system_error>
#include <utility>
#include <fmt/format.h>

#include "core/version.h"
#include "core/names.h"
#include "core/text.h"
#include "core/utc_time.h"
#include "net/ca_bundle.h"
#include "net/sha256.h"
#include "platform/files.h"

namespace larkspire {

std::string download_stopped_text(std::string_view why) {
    return fmt::format("The download stopped ({}). The next check goes on from where it stopped.", why);
}

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensure_curl_global() { static CurlGlobal once; }

}  // namespace

// One easy handle (the agent's settings) and one multi handle (which keeps the connections between requests).
struct SiteClient::Agent {
    std::string site;
    SiteTimeouts timeouts;
    ManifestTrust trust;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    bool busy = false;
    std::stop_token stop;
    std::uint64_t receive_limit = 0;  // bytes a second; 0: none
    // The limit across transfers: curl's holds within one, and a short one ends before it throttles, so a job of
    // many small files would run far over it. Bytes taken since `paced_from`, kept to the limit's pace.
    std::chrono::steady_clock::time_point paced_from{};
    std::uint64_t paced_bytes = 0;

    // Waits, when the bytes taken so far are ahead of the limit's pace; gives false when asked to stop meanwhile.
    bool pace(std::uint64_t bytes) {
        if (receive_limit == 0) return true;
        using namespace std::chrono;
        const auto now = steady_clock::now();
        const double rate = static_cast<double>(receive_limit);
        // Time not used (between files, a slow site) is credit for at most a tenth of a second's bytes.
        const double elapsed = duration<double>(now - paced_from).count();
        if (paced_from == steady_clock::time_point{}) {
            paced_from = now;
            paced_bytes = 0;
        } else if (elapsed > static_cast<double>(paced_bytes) / rate + 0.1) {
            paced_from = now - duration_cast<steady_clock::duration>(duration<double>(0.1));
            paced_bytes = 0;
        }
        paced_bytes += bytes;
        const auto due = paced_from + duration_cast<steady_clock::duration>(duration<double>(static_cast<double>(paced_bytes) / rate));
        while (steady_clock::now() < due) {
            if (stop.stop_requested()) return false;
            std::this_thread::sleep_for(std::min<steady_clock::duration>(due - steady_clock::now(), milliseconds(50)));
        }
        return true;
    }
    RangeSupport ranges = RangeSupport::Several;

    Agent(std::string_view address, SiteTimeouts limits, ManifestTrust signing)
        : site(address), timeouts(limits), trust(std::move(signing)) {
        while (!site.empty() && site.back() == '/') site.pop_back();
        ensure_curl_global();
        easy = curl_easy_init();
        multi = curl_multi_init();
        configure();
    }
    ~Agent() {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }

    // The settings every request starts from; a request changes only its URL, Range and time-out.
    void configure() {
        curl_easy_reset(easy);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, USER_AGENT.data());
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeouts.connect_seconds);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, timeouts.body_seconds);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A site reached over https is never followed to plain http.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, site.starts_with("https://") ? "https" : "http,https");
        // Only the roots built into the launcher are trusted, never the system's store or a file beside it.
        curl_blob roots{const_cast<char*>(ca_bundle().data()), ca_bundle().size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &roots);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(DOWNLOAD_BUFFER_SIZE));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, nullptr);
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(receive_limit));
        // A stop asked for ends the transfer inside curl too, not only between its waits; a client nothing can
        // stop is spared curl's progress accounting.
        if (stop.stop_possible()) {
            curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Agent::on_progress);
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        }
    }

    static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Agent*>(user)->stop.stop_requested() ? 1 : 0;
    }
};

SiteClient::SiteClient(std::string_view site, SiteTimeouts timeouts, ManifestTrust trust)
    : agent_(std::make_unique<Agent>(site, timeouts, std::move(trust))) {}
SiteClient::~SiteClient() = default;
SiteClient::SiteClient(SiteClient&&) noexcept = default;
SiteClient& SiteClient::operator=(SiteClient&&) noexcept = default;
const std::string& SiteClient::site() const { return agent_->site; }
const ManifestTrust& SiteClient::trust() const { return agent_->trust; }
void SiteClient::stop_when(std::stop_token stop) { agent_->stop = std::move(stop); }
void SiteClient::limit_receive(std::uint64_t bytes_per_second) {
    if (agent_->receive_limit != bytes_per_second) agent_->paced_from = {};
    agent_->receive_limit = bytes_per_second;
}
RangeSupport SiteClient::ranges() const { return agent_->ranges; }
void SiteClient::set_ranges(RangeSupport support) { agent_->ranges = support; }

SiteClient make_site_client(std::string_view site, SiteTimeouts timeouts, ManifestTrust trust) {
    return SiteClient(site, timeouts, std::move(trust));
}

// One request in flight. The body arrives through curl's callback into a pending buffer that never holds more
// than one buffer's worth: when it is full the transfer pauses until the reader has taken it.
struct ResponseBody::Transfer {
    SiteClient::Agent* agent = nullptr;
    curl_slist* headers = nullptr;
    std::string pending;
    std::size_t taken = 0;
    std::uint64_t received = 0;
    std::uint64_t limit = 0;
    bool headers_done = false;
    bool paused = false;
    bool done = false;
    bool over_limit = false;
    CURLcode result = CURLE_OK;
    std::string error_text;
    // A POST is limited by stalls while its body goes out (nothing sent for the body time-out); the answer then has
    // the body time-out from the moment the last byte left.
    std::optional<std::uint64_t> upload_size;
    long answer_seconds = 0;
    std::uint64_t sent_so_far = 0;
    std::chrono::steady_clock::time_point last_sent = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> answer_deadline;
    std::vector<std::pair<std::string, std::string>> headers_seen;  // the last header block's, names lowered
    // Wakes curl's wait when the client's stop is asked, so the transfer ends at once rather than at the next poll.
    struct Wake {
        CURLM* multi;
        void operator()() const { curl_multi_wakeup(multi); }
    };
    std::optional<std::stop_callback<Wake>> wake;

    ~Transfer() {
        wake.reset();
        if (agent) {
            curl_multi_remove_handle(agent->multi, agent->easy);
            agent->busy = false;
        }
        if (headers) curl_slist_free_all(headers);
    }

    std::size_t unread() const { return pending.size() - taken; }

    long status() const {
        long code = 0;
        curl_easy_getinfo(agent->easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    static std::size_t on_header(char* data, std::size_t, std::size_t n, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            self->headers_seen.clear();  // a new response (after a redirect or an interim one)
        } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            self->headers_seen.emplace_back(ascii_lower(trim(line.substr(0, colon))),
                                            std::string(trim(line.substr(colon + 1))));
        }
        if (n <= 2 && (data[0] == '\r' || data[0] == '\n')) {
            const long code = self->status();
            // The end of a final header block: not an interim 1xx, not a redirect curl goes on to follow.
            if (code >= 200 && !(code >= 300 && code < 400)) self->headers_done = true;
        }
        return n;
    }

    static std::size_t on_body(char* data, std::size_t, std::size_t n, void* user) {
        auto* self = static_cast<Transfer*>(user);
        self->headers_done = true;
        if (self->unread() > 0 && self->unread() + n > DOWNLOAD_BUFFER_SIZE) {
            self->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (self->received + n > self->limit) {
            self->over_limit = true;
            return 0;  // makes curl stop with a write error
        }
        if (self->taken == self->pending.size()) {
            self->pending.clear();
            self->taken = 0;
        }
        self->pending.append(data, n);
        self->received += n;
        return n;
    }

    // Runs curl until there is something to read, the status is known, or the transfer ended.
    void drive(bool until_status) {
        while (!done && (until_status ? !headers_done : unread() == 0)) {
            if (agent->stop.stop_requested()) {
                done = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                error_text = platform::STOPPED_BY_LAUNCHER;
                break;
            }
            if (paused) {
                paused = false;
                curl_easy_pause(agent->easy, CURLPAUSE_CONT);
                continue;
            }
            int running = 0;
            curl_multi_perform(agent->multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(agent->multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    done = true;
                    result = message->data.result;
                    error_text = result == CURLE_ABORTED_BY_CALLBACK ? std::string(platform::STOPPED_BY_LAUNCHER)
                                 : agent->error[0]                   ? std::string(agent->error)
                                                                     : std::string(curl_easy_strerror(result));
                }
            }
            if (!done && upload_size) watch_the_answer();
            if (!done && (until_status ? !headers_done : unread() == 0))
                curl_multi_poll(agent->multi, nullptr, 0, 250, nullptr);
        }
    }

    void watch_the_answer() {
        const auto now = std::chrono::steady_clock::now();
        const auto allowed = std::chrono::seconds(answer_seconds);
        bool too_long = false;
        if (!answer_deadline) {
            curl_off_t sent = 0;
            curl_easy_getinfo(agent->easy, CURLINFO_SIZE_UPLOAD_T, &sent);
            const auto bytes = static_cast<std::uint64_t>(std::max<curl_off_t>(sent, 0));
            if (bytes != sent_so_far) {
                sent_so_far = bytes;
                last_sent = now;
            }
            if (bytes >= *upload_size) answer_deadline = now + allowed;
            else too_long = now - last_sent >= allowed;
        } else {
            too_long = now >= *answer_deadline;
        }
        if (too_long) {
            done = true;
            result = CURLE_OPERATION_TIMEDOUT;
            error_text = curl_easy_strerror(result);
        }
    }

    std::optional<std::string> header(std::string_view name) const {
        for (const auto& [key, value] : headers_seen)
            if (key == name) return value;
        return std::nullopt;
    }

    std::string read_error() const {
        if (over_limit) return "the answer is longer than the launcher accepts";
        return error_text;
    }
};

ResponseBody::ResponseBody(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
ResponseBody::~ResponseBody() = default;
ResponseBody::ResponseBody(ResponseBody&&) noexcept = default;
ResponseBody& ResponseBody::operator=(ResponseBody&&) noexcept = default;

long ResponseBody::status() const { return transfer_->status(); }
void ResponseBody::limit_to(std::uint64_t bytes) {
    transfer_->limit = bytes;
    if (transfer_->received > bytes) transfer_->over_limit = true;
}
bool ResponseBody::over_limit() const { return transfer_->over_limit; }
std::uint64_t ResponseBody::received() const { return transfer_->received; }

std::optional<std::string> ResponseBody::header(std::string_view name) const { return transfer_->header(name); }

std::expected<std::size_t, std::string> ResponseBody::read(void* buffer, std::size_t size) {
    Transfer& t = *transfer_;
    t.drive(false);
    if (t.unread() > 0) {
        const std::size_t n = std::min(size, t.unread());
        std::memcpy(buffer, t.pending.data() + t.taken, n);
        t.taken += n;
        if (!t.agent->pace(n)) return std::unexpected(std::string(platform::STOPPED_BY_LAUNCHER));
        return n;
    }
    if (t.result != CURLE_OK || t.over_limit) return std::unexpected(t.read_error());
    return 0;
}

namespace {

struct Request {
    std::string_view path;
    std::uint64_t offset = 0;
    bool listed_file = false;  // no time limit, but a floor on the speed (SiteTimeouts)
    std::uint64_t limit = 0;
    const std::string* post = nullptr;  // a POST of these bytes, which outlive the transfer
    std::vector<std::string> headers{};  // "Name: value"
};

// Starts a GET (or a POST) and waits for its status. A failure before any status gives the transport sentence.
std::expected<ResponseBody, std::string> start_get(SiteClient& client, const Request& request) {
    SiteClient::Agent& agent = client.agent();
    if (agent.busy) return std::unexpected(std::string("The site could not be reached (a request is still open)."));
    if (!agent.easy || !agent.multi) return std::unexpected(std::string("The site could not be reached (no HTTP agent)."));
    if (agent.stop.stop_requested()) return std::unexpected(describe_transport_error(CURLE_ABORTED_BY_CALLBACK, platform::STOPPED_BY_LAUNCHER));

    auto transfer = std::make_unique<ResponseBody::Transfer>();
    transfer->limit = request.limit;
    agent.configure();
    agent.error[0] = '\0';
    const std::string url = agent.site + std::string(request.path);
    curl_easy_setopt(agent.easy, CURLOPT_URL, url.c_str());
    if (request.listed_file) {
        curl_easy_setopt(agent.easy, CURLOPT_TIMEOUT, 0L);
        curl_easy_setopt(agent.easy, CURLOPT_LOW_SPEED_LIMIT, agent.timeouts.stall_bytes_per_second);
        curl_easy_setopt(agent.easy, CURLOPT_LOW_SPEED_TIME, agent.timeouts.stall_seconds);
    }
    curl_easy_setopt(agent.easy, CURLOPT_HEADERFUNCTION, &ResponseBody::Transfer::on_header);
    curl_easy_setopt(agent.easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(agent.easy, CURLOPT_WRITEFUNCTION, &ResponseBody::Transfer::on_body);
    curl_easy_setopt(agent.easy, CURLOPT_WRITEDATA, transfer.get());
    std::vector<std::string> headers = request.headers;
    if (request.offset > 0)
        headers.push_back("Range: bytes=" + std::to_string(request.offset) + "-");
    if (request.post) {
        // A large package on a slow uplink takes longer than any fixed limit: the transfer watches for stalls and
        // for a late answer itself (watch_the_answer).
        curl_easy_setopt(agent.easy, CURLOPT_TIMEOUT, 0L);
        transfer->upload_size = request.post->size();
        transfer->answer_seconds = agent.timeouts.body_seconds;
        curl_easy_setopt(agent.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.post->size()));
        curl_easy_setopt(agent.easy, CURLOPT_POSTFIELDS, request.post->data());
        headers.emplace_back("Expect:");  // send the body at once rather than ask first
    }
    for (const auto& header : headers) transfer->headers = curl_slist_append(transfer->headers, header.c_str());
    if (transfer->headers) curl_easy_setopt(agent.easy, CURLOPT_HTTPHEADER, transfer->headers);
    if (curl_multi_add_handle(agent.multi, agent.easy) != CURLM_OK)
        return std::unexpected(std::string("The site could not be reached (the HTTP agent refused the request)."));
    agent.busy = true;
    transfer->agent = &agent;
    if (agent.stop.stop_possible()) transfer->wake.emplace(agent.stop, ResponseBody::Transfer::Wake{agent.multi});

    transfer->drive(true);
    if (transfer->status() == 0)
        return std::unexpected(describe_transport_error(transfer->result, transfer->error_text));
    return ResponseBody(std::move(transfer));
}

}  // namespace

namespace {

// A question that broke off is the network's, unless the launcher itself stopped it.
Failure transport_failure(SiteClient& client, std::string text) {
    return {client.agent().stop.stop_requested() ? FailureKind::Stopped : FailureKind::Network, std::move(text)};
}

struct ManifestAnswer {
    std::string text;
    std::string etag;
    bool unchanged = false;
};

std::expected<ManifestAnswer, Failure> manifest_text(SiteClient& client, const KnownList* known = nullptr) {
    std::vector<std::string> headers;
    if (known && known->text && is_sendable_etag(known->etag)) headers.push_back("If-None-Match: " + known->etag);
    auto response = start_get(client, {.path = MANIFEST_PATH, .limit = MANIFEST_LIMIT, .headers = headers});
    if (!response) return std::unexpected(transport_failure(client, response.error()));
    if (response->status() == 304 && !headers.empty()) return ManifestAnswer{*known->text, known->etag, true};
    if (response->status() != 200)
        return std::unexpected(Failure{FailureKind::SiteRefused,
                                       fmt::format("The site answered {} to {}.", response->status(), MANIFEST_PATH)});
    ManifestAnswer answer;
    if (const auto etag = response->header("etag"); etag && is_sendable_etag(*etag)) answer.etag = *etag;
    std::string& text = answer.text;
    char buffer[64 << 10];
    while (true) {
        auto got = response->read(buffer, sizeof buffer);
        if (!got)
            return std::unexpected(
                transport_failure(client, fmt::format("The site's answer could not be read ({}).", got.error())));
        if (*got == 0) break;
        text.append(buffer, *got);
    }
    if (!is_valid_utf8(text))
        return std::unexpected(Failure{FailureKind::SiteRefused,
                                       "The site's answer could not be read (the answer is not UTF-8 text)."});
    return answer;
}

}  // namespace

bool is_sendable_etag(std::string_view etag) {
    if (etag.empty() || etag.size() > 256) return false;
    for (const char c : etag)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

std::expected<std::string, std::string> get_manifest_text(SiteClient& client) {
    auto answer = manifest_text(client);
    if (!answer) return std::unexpected(answer.error().text);
    return std::move(answer->text);
}

namespace {

// A list's text, read and checked: its signature first where the realm signs, then its own claims.
std::expected<HeardManifest, Failure> verified_manifest(SiteClient& client, std::string text, std::string etag,
                                                        bool record) {
    const ManifestTrust& trust = client.trust();
    std::optional<PublicKey> signer;
    std::string text_sha256;
    // The signature comes first: nothing of a list whose bytes are not the realm's is read.
    if (trust.signed_only()) {
        text_sha256 = sha256_bytes(text);
        auto key = check_list_signature(client, text, text_sha256);
        if (!key) return std::unexpected(Failure{FailureKind::Signature, key.error()});
        signer = *key;
    }
    auto manifest = parse_manifest(text);
    if (!manifest) return std::unexpected(Failure{FailureKind::SiteRefused, manifest.error()});
    if (signer)
        if (auto claims = check_list_claims(trust, client.site(), *signer, *manifest, text_sha256, utc_now(), record);
            !claims)
            return std::unexpected(Failure{FailureKind::Signature, claims.error()});
    return HeardManifest{std::move(*manifest), std::move(text), std::move(etag), false};
}

}  // namespace

std::expected<HeardManifest, Failure> get_manifest(SiteClient& client, const KnownList* known, bool record) {
    auto answer = manifest_text(client, known);
    if (!answer) return std::unexpected(answer.error());
    if (!answer->unchanged) return verified_manifest(client, std::move(answer->text), std::move(answer->etag), record);
    // The list kept here is checked again as if it had come; one that no longer passes (damaged, or its time ran
    // out) is asked for again whole, and the site's answer to that is the word.
    if (auto again = verified_manifest(client, std::move(answer->text), std::move(answer->etag), record)) {
        again->unchanged = true;
        return again;
    }
    return get_manifest(client, nullptr, record);
}

std::expected<ResponseBody, std::string> open_listed_file(SiteClient& client, std::string_view sha256,
                                                          std::uint64_t size, std::vector<std::string> headers) {
    const std::string path = std::string(FILE_PATH) + std::string(sha256);
    return start_get(client, {.path = path, .listed_file = true, .limit = size, .headers = std::move(headers)});
}

std::expected<OpenedDownload, std::string> open_download(SiteClient& client, std::string_view sha256,
                                                         std::uint64_t offset, std::uint64_t size) {
    // A site seen to get ranges wrong in this run is not asked for one again: the file comes from its start.
    if (client.ranges() == RangeSupport::None) offset = 0;
    const std::string path = std::string(FILE_PATH) + std::string(sha256);
    // The whole file at most, until the status says whether the site went on from the offset.
    auto response = start_get(client, {.path = path, .offset = offset, .listed_file = true, .limit = size});
    if (!response) return std::unexpected(response.error());
    const long status = response->status();
    if (status == 200) return OpenedDownload{std::move(*response), false};
    if (offset > 0) {
        // Only the rest from the offset asked will do: another range appended to the .part would spoil it. A
        // site that refuses to go on from it (416, 5xx) may still serve the file whole: it is asked for whole,
        // and not for a range again in this run.
        const auto range = response->header("content-range");
        if (status != 206 || !range || !trim(*range).starts_with(fmt::format("bytes {}-", offset)) ||
            !trim(*range).ends_with(fmt::format("/{}", size))) {
            response = std::unexpected(std::string());  // the client takes one request at a time
            client.set_ranges(RangeSupport::None);
            return open_download(client, sha256, 0, size);
        }
        response->limit_to(size - std::min(offset, size));
        return OpenedDownload{std::move(*response), true};
    }
    return std::unexpected(fmt::format("The site answered {} for a file it listed.", status));
}

std::expected<Bytes, std::string> fetch_file_bytes(SiteClient& client, std::string_view sha256, std::uint64_t size) {
    auto opened = open_download(client, sha256, 0, size);
    if (!opened) return std::unexpected(opened.error());
    Bytes bytes;
    // A listed size is the site's word: past a bound, room is made as bytes come, not at once for a size no memory
    // holds. Every caller asks only for what it bounds itself (pictures, settings files, chunk indexes).
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, 16u << 20)));
    std::uint8_t buffer[64 << 10];
    while (true) {
        auto got = opened->body.read(buffer, sizeof buffer);
        if (!got && opened->body.over_limit()) return std::unexpected(std::string(DOWNLOAD_MISMATCH));
        if (!got) return std::unexpected(fmt::format("The download stopped ({}).", got.error()));
        if (*got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + *got);
    }
    return bytes;
}

namespace {

std::expected<SiteAnswer, std::string> answer_of(std::expected<ResponseBody, std::string> response) {
    if (!response) return std::unexpected(response.error());
    SiteAnswer answer;
    answer.status = response->status();
    answer.cache_control = response->header("cache-control");
    char buffer[64 << 10];
    while (true) {
        auto got = response->read(buffer, sizeof buffer);
        if (!got) return answer;  // body_complete stays false
        if (*got == 0) break;
        answer.body.append(buffer, *got);
    }
    answer.body_complete = true;
    return answer;
}

}  // namespace

std::expected<SiteAnswer, std::string> get_site_path(SiteClient& client, std::string_view path, std::uint64_t limit) {
    return answer_of(start_get(client, {.path = path, .limit = limit}));
}

std::expected<SiteAnswer, std::string> post_site_path(SiteClient& client, std::string_view path,
                                                      std::vector<std::string> headers, const std::string& body,
                                                      std::uint64_t limit) {
    return answer_of(start_get(client, {.path = path, .limit = limit, .post = &body, .headers = std::move(headers)}));
}

std::filesystem::path part_path(const std::filesystem::path& target) {
    auto part = target;
    part += ".part";
    return part;
}

namespace {

// Feeds an existing .part prefix to the hash; false (and a fresh hash) when it cannot be read whole.
bool hash_existing_part(const std::filesystem::path& part, std::uint64_t size, Sha256& hash,
                        platform::FileSystem& fs) {
    if (const auto read = hash_file_into(fs, part, hash); read && *read == size) return true;
    hash.reset();
    return false;
}

}  // namespace

std::expected<void, std::string> download_verified(SiteClient& client, std::string_view sha256, std::uint64_t size,
                                                   const std::filesystem::path& part, const DownloadProgress& progress,
                                                   platform::FileSystem& fs) {
    const std::string shown = utf8_of(part);
    Sha256 hash;
    std::uint64_t offset = 0;
    if (const auto existing = fs.file_size(part)) {
        if (*existing >= size || client.ranges() == RangeSupport::None) (void)fs.remove(part);
        else if (*existing > 0 && hash_existing_part(part, *existing, hash, fs)) offset = *existing;
    }

    auto opened = open_download(client, sha256, offset, size);
    if (!opened) return std::unexpected(opened.error());

    const bool append = offset > 0 && opened->resumed;
    if (!append) {
        hash.reset();
        offset = 0;
    }
    auto file =
        fs.open_output(part, append ? platform::OutputFile::Mode::Append : platform::OutputFile::Mode::Truncate);
    if (!file) return std::unexpected(fmt::format("{} could not be written ({}).", shown, file.error().text));

    std::vector<std::uint8_t> buffer(DOWNLOAD_BUFFER_SIZE, 0);
    std::uint64_t count = offset;
    while (true) {
        auto got = opened->body.read(buffer.data(), buffer.size());
        if (!got && opened->body.over_limit()) {
            // The site went on past the listed size: what it sent is not the realm's file.
            file->close();
            (void)fs.remove(part);
            return std::unexpected(std::string(DOWNLOAD_MISMATCH));
        }
        if (!got) {
            (void)file->flush_to_disk();
            return std::unexpected(download_stopped_text(got.error()));
        }
        if (*got == 0) break;
        if (auto wrote = file->write(buffer.data(), *got); !wrote)
            return std::unexpected(fmt::format("{} could not be written ({}).", shown, wrote.error().text));
        hash.update(buffer.data(), *got);
        count += *got;
        if (progress) progress(count);
    }
    if (auto flushed = file->flush_to_disk(); !flushed)
        return std::unexpected(fmt::format("{} could not be written ({}).", shown, flushed.error().text));
    file->close();
    // What was hashed is what this run wrote; another job writing the same .part (two launchers on one folder)
    // can have added bytes this run never saw, so the file on disk must be exactly the listed size too.
    const auto on_disk = fs.file_size(part);
    if (count == size && on_disk && *on_disk == size && hash.finish() == sha256) return {};
    (void)fs.remove(part);
    return std::unexpected(std::string(DOWNLOAD_MISMATCH));
}

std::string describe_transport_error(int code, std::string_view detail) {
    switch (static_cast<CURLcode>(code)) {
        case CURLE_OPERATION_TIMEDOUT:
            return "The site took too long to answer.";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "The site's address could not be found. Check the internet connection.";
        case CURLE_COULDNT_CONNECT:
            return "The site did not answer. It may be down for a moment, or a firewall is in the way.";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return "The secure connection to the site failed. Check that the computer's date and time are right.";
        default:
            return fmt::format("The site could not be reached ({}).",
                               detail.empty() ? curl_easy_strerror(static_cast<CURLcode>(code)) : detail);
    }
}

}  // namespace larkspire
