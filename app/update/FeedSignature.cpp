/*
 * Verifies an Ed25519 signature through OpenSSL, with the key and the context held by unique_ptrs
 * so that each return path frees them.
 */
#include "app/update/FeedSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace {

struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};

struct ContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

bool FeedSignature::verify(
    const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    // Both sizes are settled before any pointer reaches OpenSSL.
    if (publicKey.size() != publicKeySize || signature.size() != signatureSize)
        return false;

    const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519,
        nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
        size_t(publicKey.size())));
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context)
        return false;
    // Ed25519 hashes internally, so no digest is named.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative number for other
    // errors, so the result is compared with 1 and not merely tested for being nonzero.
    return EVP_DigestVerify(context.get(),
               reinterpret_cast<const unsigned char *>(signature.constData()),
               size_t(signature.size()),
               reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
        == 1;
}
