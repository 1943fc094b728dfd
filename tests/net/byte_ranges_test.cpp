#include "net/byte_ranges.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <thread>

namespace larkspire {
namespace {

// A site that answers every request for a listed file with one crafted answer, as a hostile or broken server might.
class CraftedSite {
public:
    struct Answer {
        int status = 206;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    CraftedSite() {
        server_.Get(R"(/api/launcher/file/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            const_cast<httplib::Request&>(request).ranges.clear();  // else the library cuts the answer to them
            response.status = answer_.status;
            std::string type = "application/octet-stream";
            for (const auto& [name, value] : answer_.headers) {
                if (name == "Content-Type") type = value;
                else response.set_header(name, value);
            }
            response.set_content(answer_.body, type);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CraftedSite() {
        server_.stop();
        thread_.join();
    }
    void answer(Answer a) { answer_ = std::move(a); }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    Answer answer_;
};

const std::string HASH(64, 'a');
constexpr std::uint64_t SIZE = 1000;

std::string part(std::string_view boundary, std::string_view range, std::string_view bytes) {
    return "\r\n--" + std::string(boundary) + "\r\nContent-Type: application/octet-stream\r\nContent-Range: " +
           std::string(range) + "\r\n\r\n" + std::string(bytes);
}
std::string closing(std::string_view boundary) { return "\r\n--" + std::string(boundary) + "--\r\n"; }

// Everything the answer gave, or its error.
std::expected<std::string, RangeError> read_all(const std::string& site, std::vector<ByteRange> ranges) {
    SiteClient client = make_site_client(site, {.connect_seconds = 5, .body_seconds = 5, .stall_seconds = 5});
    auto answer = RangeAnswer::open(client, HASH, std::move(ranges), SIZE);
    if (!answer) return std::unexpected(answer.error());
    std::string bytes;
    char buffer[7];  // small, so pieces end anywhere in the framing
    while (true) {
        auto got = answer->read(buffer, sizeof buffer);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) return bytes;
        bytes.append(buffer, *got);
    }
}

// Any answer that is not exactly the ranges asked, in order, is the site's fault and says so; the ranges asked,
// however the server frames them within the standard, read back as their bytes.
TEST(RangeAnswer, TakesOnlyTheRangesAskedAndRefusesEveryOtherAnswer) {
    CraftedSite site;
    const std::vector<ByteRange> two{{10, 14}, {100, 102}};
    const std::string b = "b0undary";
    const std::string multipart = "multipart/byteranges; boundary=" + b;
    const std::string good = part(b, "bytes 10-14/1000", "hello") + part(b, "bytes 100-102/1000", "abc") + closing(b);
    struct Case {
        const char* name;
        CraftedSite::Answer answer;
        std::vector<ByteRange> ranges;
        std::optional<std::string> gives;  // none: refused as the site's fault
    };
    const Case cases[] = {
        {"two parts as asked", {206, {{"Content-Type", multipart}}, good}, two, "helloabc"},
        {"a quoted boundary and a preamble",
         {206, {{"Content-Type", "multipart/byteranges; boundary=\"" + b + "\""}}, "text first\r\n" + good}, two, "helloabc"},
        {"an epilogue after the close", {206, {{"Content-Type", multipart}}, good + "bye\r\n"}, two, "helloabc"},
        {"one range as asked", {206, {{"Content-Range", "bytes 10-14/1000"}}, "hello"}, {{10, 14}}, "hello"},
        {"200 to ranges", {200, {{"Content-Type", multipart}}, good}, two, std::nullopt},
        {"416", {416, {}, ""}, two, std::nullopt},
        {"one range for two", {206, {{"Content-Range", "bytes 10-14/1000"}}, "hello"}, two, std::nullopt},
        {"no boundary", {206, {{"Content-Type", "multipart/byteranges"}}, good}, two, std::nullopt},
        {"another type", {206, {{"Content-Type", "multipart/mixed; boundary=" + b}}, good}, two, std::nullopt},
        {"parts out of order",
         {206, {{"Content-Type", multipart}}, part(b, "bytes 100-102/1000", "abc") + part(b, "bytes 10-14/1000", "hello") + closing(b)},
         two, std::nullopt},
        {"another range in a part",
         {206, {{"Content-Type", multipart}}, part(b, "bytes 11-15/1000", "hello") + part(b, "bytes 100-102/1000", "abc") + closing(b)},
         two, std::nullopt},
        {"another file's size",
         {206, {{"Content-Type", multipart}}, part(b, "bytes 10-14/999", "hello") + part(b, "bytes 100-102/1000", "abc") + closing(b)},
         two, std::nullopt},
        {"a part shorter than its range",
         {206, {{"Content-Type", multipart}}, part(b, "bytes 10-14/1000", "hell") + part(b, "bytes 100-102/1000", "abc") + closing(b)},
         two, std::nullopt},
        {"a part longer than its range",
         {206, {{"Content-Type", multipart}}, part(b, "bytes 10-14/1000", "hello!") + part(b, "bytes 100-102/1000", "abc") + closing(b)},
         two, std::nullopt},
        {"fewer parts than asked", {206, {{"Content-Type", multipart}}, part(b, "bytes 10-14/1000", "hello") + closing(b)}, two,
         std::nullopt},
        {"more parts than asked", {206, {{"Content-Type", multipart}}, part(b, "bytes 10-14/1000", "hello") +
                                       part(b, "bytes 100-102/1000", "abc") + part(b, "bytes 200-201/1000", "zz") + closing(b)},
         two, std::nullopt},
        {"no close", {206, {{"Content-Type", multipart}}, part(b, "bytes 10-14/1000", "hello") + part(b, "bytes 100-102/1000", "abc")},
         two, std::nullopt},
        {"a part with no Content-Range",
         {206, {{"Content-Type", multipart}}, "\r\n--" + b + "\r\n\r\nhello" + part(b, "bytes 100-102/1000", "abc") + closing(b)},
         two, std::nullopt},
        {"a header line without end",
         {206, {{"Content-Type", multipart}}, "\r\n--" + b + "\r\nX: " + std::string(5000, 'x') + "\r\n" + good}, two, std::nullopt},
        {"endless text before the first part",
         {206, {{"Content-Type", multipart}}, std::string(200, '\n') + [] {
              std::string lines;
              for (int i = 0; i < 50; ++i) lines += "noise\r\n";
              return lines;
          }() + good},
         two, std::nullopt},
        {"an endless epilogue", {206, {{"Content-Type", multipart}}, good + std::string(1u << 20, 'e')}, two, std::nullopt},
        {"a single range with bytes after it", {206, {{"Content-Range", "bytes 10-14/1000"}}, "hello, and more"}, {{10, 14}},
         std::nullopt},
        {"a single range cut short", {206, {{"Content-Range", "bytes 10-14/1000"}}, "hel"}, {{10, 14}}, std::nullopt},
    };
    for (const Case& c : cases) {
        site.answer(c.answer);
        const auto got = read_all(site.address(), c.ranges);
        if (c.gives) {
            EXPECT_EQ(got.value_or("(refused: " + (got ? "" : got.error().text) + ")"), *c.gives) << c.name;
        } else {
            EXPECT_FALSE(got) << c.name;
            if (!got) {
                EXPECT_TRUE(got.error().site_wrong) << c.name << ": " << got.error().text;
            }
        }
    }
}

TEST(RangeAnswer, ReadsTheBoundaryOfAByterangesTypeOnly) {
    EXPECT_EQ(byteranges_boundary("multipart/byteranges; boundary=abc"), "abc");
    EXPECT_EQ(byteranges_boundary("Multipart/ByteRanges;charset=x; Boundary=\"a b\""), "a b");
    for (const char* bad : {"multipart/byteranges", "multipart/byteranges; boundary=", "multipart/mixed; boundary=a",
                            "text/plain", "multipart/byteranges; boundary=\"\"", "multipart/byteranges; boundary=a\x01"})
        EXPECT_FALSE(byteranges_boundary(bad)) << bad;
    EXPECT_FALSE(byteranges_boundary("multipart/byteranges; boundary=" + std::string(71, 'x')));
}

}  // namespace
}  // namespace larkspire
