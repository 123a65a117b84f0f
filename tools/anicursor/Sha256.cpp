#include "tools/anicursor/Sha256.h"

#include <nettle/sha2.h>

namespace anicursor {

// Nettle picks its SHA-256 compression when the library loads: the processor's SHA
// instructions where it has them, plain code elsewhere.
std::string Sha256Hex(const uint8_t* data, size_t size)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, data);
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * sizeof digest);
    for (uint8_t byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

} // namespace anicursor
