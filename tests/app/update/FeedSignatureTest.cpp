/*
 * Checks that a signature is accepted for exactly the bytes and key it was made with, and that
 * inputs of the wrong length are refused.
 */
#include "app/update/FeedSignature.h"

#include "tests/app/update/UpdateTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(FeedSignature, accepts_only_the_signed_bytes_under_the_signing_key)
{
    const TestSigner signer;
    const TestSigner stranger;
    const QByteArray feed = feedJson("1.2.0");
    const QByteArray signature = signer.sign(feed);
    QByteArray flipped = signature;
    // Toggles one bit and keeps the length, so the refusal can't come from a size check.
    flipped[10] = char(flipped[10] ^ 0x01);

    EXPECT_TRUE(FeedSignature::verify(feed, signature, signer.publicKey()));
    // A trailing space means nothing to a JSON reader, but the signature covers the raw bytes.
    EXPECT_FALSE(FeedSignature::verify(feed + ' ', signature, signer.publicKey()));
    EXPECT_FALSE(FeedSignature::verify(feedJson("9.0.0"), signature, signer.publicKey()));
    EXPECT_FALSE(FeedSignature::verify(feed, flipped, signer.publicKey()));
    EXPECT_FALSE(FeedSignature::verify(feed, signature, stranger.publicKey()));
}

TEST(FeedSignature, refuses_keys_and_signatures_of_the_wrong_size)
{
    const TestSigner signer;
    const QByteArray feed = feedJson("1.2.0");
    const QByteArray signature = signer.sign(feed);

    // One byte short and one byte long around the 64-byte signature, then one byte short of the
    // 32-byte key and no key.
    EXPECT_FALSE(FeedSignature::verify(feed, signature.left(63), signer.publicKey()));
    EXPECT_FALSE(FeedSignature::verify(feed, signature + '\0', signer.publicKey()));
    EXPECT_FALSE(FeedSignature::verify(feed, signature, signer.publicKey().left(31)));
    EXPECT_FALSE(FeedSignature::verify(feed, signature, QByteArray()));
    EXPECT_FALSE(FeedSignature::verify(feed, signature, QByteArray(32, '\0')));
}

} // namespace
