// Keys and signatures as minisign writes them, made and checked through libsodium.
#include "net/signing.h"

#include <gtest/gtest.h>

#include "core/build_slots.h"
#include "core/minisign.h"
#include "net/manifest_trust.h"

namespace larkspire {
namespace {

TEST(Signing, ASignatureHoldsForItsBytesAndCommentAndNothingElse) {
    const KeyPair pair = generate_key_pair();
    const KeyPair other = generate_key_pair();
    const std::string list = "{\"format\": 2}\n";
    const Signature signature = sign_bytes(list, pair.secret_key, "serial:1");
    const auto read = parse_signature(signature_text(signature, "from a test"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(verify_signature(list, *read, pair.public_key));

    Signature comment_changed = *read;
    comment_changed.trusted_comment = "serial:2";
    Signature flipped = *read;
    flipped.signature[10] ^= 1;
    Signature other_id = *read;
    other_id.id = other.public_key.id;
    const struct {
        const char* what;
        std::string bytes;
        Signature signature;
        PublicKey key;
    } refused[] = {
        {"one byte more", list + " ", *read, pair.public_key},
        {"another key", list, *read, other.public_key},
        {"the key's id named on another key", list, other_id, other.public_key},
        {"the trusted comment changed", list, comment_changed, pair.public_key},
        {"a bit of the signature flipped", list, flipped, pair.public_key},
    };
    for (const auto& c : refused) EXPECT_FALSE(verify_signature(c.bytes, c.signature, c.key)) << c.what;
}

TEST(Signing, ASecretKeyOpensWithItsPassphraseOnlyAndReadsBackAsWritten) {
    const KeyPair pair = generate_key_pair();
    const auto sealed = parse_secret_key(secret_key_text(seal_secret_key(pair.secret_key, "horse", KdfCost::Interactive)));
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_TRUE(sealed->encrypted);
    const auto opened = open_secret_key(*sealed, "horse");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->key, pair.secret_key.key);
    EXPECT_EQ(public_key_of(*opened), pair.public_key);
    EXPECT_EQ(open_secret_key(*sealed, "battery").error(), "The passphrase is not this key's.");

    const auto plain = parse_secret_key(secret_key_text(seal_secret_key(pair.secret_key, std::nullopt)));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->encrypted);
    ASSERT_TRUE(open_secret_key(*plain, ""));
    const auto key = parse_public_key(public_key_text(pair.public_key));
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, pair.public_key);
}

TEST(Signing, DamagedKeyAndSignatureTextsAreRefusedWithAReason) {
    const KeyPair pair = generate_key_pair();
    const std::string good = signature_text(sign_bytes("x", pair.secret_key, "c"), "u");
    const struct {
        const char* what;
        std::string text;
    } signatures[] = {
        {"empty", ""},
        {"three lines", good.substr(0, good.rfind('\n', good.size() - 2) + 1)},
        {"no untrusted comment", "x" + good},
        {"base64 with a bad letter", [&] {
             std::string t = good;
             t[t.find('\n') + 3] = '!';
             return t;
         }()},
        {"a signature of another algorithm", [&] {
             std::string t = good;
             t.replace(t.find('\n') + 1, 2, "AA");
             return t;
         }()},
        {"past the size of any key file", std::string(9000, 'A')},
    };
    for (const auto& c : signatures) EXPECT_FALSE(parse_signature(c.text)) << c.what;
    EXPECT_FALSE(parse_public_key("untrusted comment: x\nRWQ=\n"));
    EXPECT_FALSE(parse_public_key("untrusted comment: x\n"));
    EXPECT_FALSE(parse_secret_key(public_key_text(pair.public_key)));
}

TEST(Signing, TheKeySlotHoldsUpToTwoKeysAndZerosAreNone) {
    const KeyPair first = generate_key_pair(), second = generate_key_pair();
    std::array<unsigned char, KEY_FIELD_SIZE> field{};
    EXPECT_TRUE(parse_key_field(field.data(), field.size()).empty());
    const auto bytes = public_key_bytes(second.public_key);
    std::copy(bytes.begin(), bytes.end(), field.begin() + PUBLIC_KEY_BYTES);
    EXPECT_EQ(parse_key_field(field.data(), field.size()), std::vector<PublicKey>{second.public_key});
    const auto one = public_key_bytes(first.public_key);
    std::copy(one.begin(), one.end(), field.begin());
    EXPECT_EQ(parse_key_field(field.data(), field.size()), (std::vector<PublicKey>{first.public_key, second.public_key}));
    EXPECT_TRUE(stamped_keys().empty()) << "a test build carries no keys";
}

TEST(SerialRecord, KeepsOneLinePerKeyAndSkipsWhatDoesNotRead) {
    const KeyId a{1, 2, 3, 4, 5, 6, 7, 8}, b{9, 9, 9, 9, 9, 9, 9, 9};
    const std::string hash(64, 'a'), other(64, 'b');
    std::string record = record_serial("", a, {4, hash});
    record = record_serial(record, b, {9, other});
    record = record_serial(record, a, {5, other});
    EXPECT_EQ(seen_serial(record, a)->serial, 5u);
    EXPECT_EQ(seen_serial(record, a)->sha256, other);
    EXPECT_EQ(seen_serial(record, b)->serial, 9u);
    EXPECT_FALSE(seen_serial("garbage\n" + key_id_text(a) + " x " + hash + "\n", a));
}

}  // namespace
}  // namespace larkspire
