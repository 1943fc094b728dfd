#include "app/play/site_poll.h"

#include "app/files/launcher_files.h"
#include "app/jobs/job_context.h"

namespace larkspire {

std::optional<PollResult> poll_site(SharedStatus& status, const std::string& site, const ManifestTrust& trust,
                                   const SiteTimeouts& timeouts, std::stop_token stop) {
    try {
        SiteClient client = make_site_client(site, timeouts, trust);
        client.stop_when(stop);
        const std::optional<KnownList> known = known_list(status);
        const auto heard = get_manifest(client, known ? &*known : nullptr);
        if (!heard) {
            if (stop.stop_requested()) return std::nullopt;  // not the site's fault
            status.update([](StatusData& data) { data.site_answered = false; });
            return std::nullopt;
        }
        PollResult found{site, file_set_fingerprint(heard->manifest.files), heard->manifest.revision};
        status.update([&](StatusData& data) {
            data.polled = found;
            data.site_answered = true;
        });
        return found;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace larkspire
