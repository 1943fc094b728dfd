#include "app/jobs/art_job.h"

#include <chrono>
#include <system_error>

#include "app/files/fsops.h"
#include "core/art.h"
#include "net/sha256.h"

namespace larkspire {

namespace {

void raise_generation(JobContext& context, std::uint64_t StatusData::*counter, std::uint64_t by) {
    if (by == 0) return;
    context.status->update([&](StatusData& data) { data.*counter += by; });
    context.repaint_now();
}

// What is there, as the context's file system sees it; a look that fails counts as nothing there.
bool there(JobContext& context, const std::filesystem::path& path) { return context.files().exists(path).value_or(false); }

// An entry the list names by hash: content that never changes under its name, fetched as a listed file is and
// kept while the list names the same hash. Gives the number of files written (0 or 1).
std::uint64_t refresh_listed_entry(JobContext& context, const ArtEntry& entry, const PictureRef& listed,
                                   ArtIndex& index, std::uint64_t now) {
    const auto target = art_path(context.launcher_folder, entry.file);
    const auto found = index.find(std::string(entry.id));
    if (found != index.end() && found->second.sha256 == listed.sha256 && there(context, target)) return 0;
    const auto bytes = fetch_file_bytes(context.client(), listed.sha256, listed.size);
    if (!bytes || sha256_bytes(std::span<const std::uint8_t>(*bytes)) != listed.sha256) return 0;
    const std::string_view body(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!content_looks_right(body, entry.font)) return 0;
    (void)context.files().create_directories(target.parent_path());
    if (!write_replacing(target, body, context.files())) return 0;
    index[std::string(entry.id)] = ArtRecord{now, cache_lifetime(std::nullopt), listed.sha256};
    return 1;
}

// One art entry; gives the number of files written or deleted (0 or 1).
std::uint64_t refresh_entry(JobContext& context, const ArtEntry& entry, ArtIndex& index, std::uint64_t now) {
    const auto target = art_path(context.launcher_folder, entry.file);
    const bool exists = there(context, target);
    const auto found = index.find(std::string(entry.id));
    if (is_art_fresh(found == index.end() ? nullptr : &found->second, exists, now)) return 0;

    const auto answer = get_site_path(context.client(), entry.site_path, entry.font ? ART_FONT_LIMIT : ART_PICTURE_LIMIT);
    if (!answer) return 0;  // no status: leave it for the next job
    const std::uint64_t lifetime = cache_lifetime(answer->cache_control);
    if (answer->status == 404) {
        std::uint64_t changed = 0;
        if (exists && context.files().remove(target)) changed = 1;
        index[std::string(entry.id)] = ArtRecord{now, lifetime, std::nullopt};
        return changed;
    }
    if (answer->status != 200 || !answer->body_complete || !content_looks_right(answer->body, entry.font)) return 0;
    const std::string hash = sha256_bytes(answer->body);
    if (found != index.end() && found->second.sha256 == hash && exists) {
        found->second.fetched = now;
        found->second.max_age = lifetime;
        return 0;
    }
    (void)context.files().create_directories(target.parent_path());
    if (!write_replacing(target, answer->body, context.files())) return 0;  // stays stale and is asked for again
    index[std::string(entry.id)] = ArtRecord{now, lifetime, hash};
    return 1;
}

std::uint64_t store_pictures(JobContext& context, const Manifest& manifest) {
    std::vector<PictureRef> wanted;
    if (manifest.home.art) wanted.push_back(*manifest.home.art);
    for (const auto& card : manifest.home.cards)
        if (card.image) wanted.push_back(*card.image);
    std::uint64_t stored = 0;
    for (const PictureRef& picture : wanted) {
        const auto target = picture_path(context.launcher_folder, picture.sha256);
        if (there(context, target)) continue;  // stored by hash: never fetched again
        const auto bytes = fetch_file_bytes(context.client(), picture.sha256, picture.size);
        if (!bytes || sha256_bytes(std::span<const std::uint8_t>(*bytes)) != picture.sha256) continue;
        (void)context.files().create_directories(target.parent_path());
        if (write_replacing(target, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                            context.files()))
            ++stored;
    }
    return stored;
}

}  // namespace

void refresh_art_at(JobContext& context, const Manifest& manifest, std::uint64_t now) {
    const auto index_file = art_path(context.launcher_folder, "index.txt");
    auto text = context.files().read(index_file);
    ArtIndex index = parse_art_index(text ? *text : std::string());
    const ArtIndex before = index;
    std::uint64_t changed = 0;
    for (const ArtEntry& entry : ART_ENTRIES) {
        const auto listed = manifest.art.find(std::string(entry.id));
        changed += listed != manifest.art.end() ? refresh_listed_entry(context, entry, listed->second, index, now)
                                                : refresh_entry(context, entry, index, now);
    }
    if (index != before) {
        (void)context.files().create_directories(index_file.parent_path());
        (void)write_replacing(index_file, art_index_text(index), context.files());
    }
    raise_generation(context, &StatusData::art_generation, changed);
    raise_generation(context, &StatusData::picture_generation, store_pictures(context, manifest));
}

void refresh_art(JobContext& context, const Manifest& manifest) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
    refresh_art_at(context, manifest, seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds));
}

}  // namespace larkspire
