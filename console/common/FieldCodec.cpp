/*
 * Turns a text into an authenticated, encrypted base32 code under the console key, and back.
 * encode puts the UTF-8 text into m_plain, seals it behind a fresh random nonce into m_sealed and
 * writes that buffer out five bits per character. decode reverses the steps and rejects an
 * impossible length, a foreign character, non-zero padding bits or a failed authentication. Both
 * scratch buffers grow and are never shrunk, and plaintext is wiped after each use. Calls on one
 * object share those buffers, so they must not overlap.
 */
#include "FieldCodec.h"

#include "platform/Failure.h"

#include <algorithm>
#include <array>
#include <sodium.h>

namespace zuvo {

namespace {

constexpr std::size_t NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The 24-byte nonce and the 16-byte tag: 40 bytes that every code carries beyond its text.
constexpr std::size_t Overhead = NonceBytes + TagBytes;

// Binds every code to this format, so a sealed box of another use of the same key does not pass.
constexpr unsigned char Context[] = {'z', 'u', 'v', 'o', '-', 'f', 'i', 'e', 'l', 'd', '-', '1'};

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Maps each ASCII code point to its value 0..31, and everything else to -1. Lower-case letters are
// not in the alphabet, so decoding is case-sensitive.
constexpr std::array<signed char, 128> decodeTable() {
    std::array<signed char, 128> t{};
    for (auto& v : t)
        v = -1;
    for (int i = 0; i < 32; ++i)
        t[static_cast<unsigned char>(Alphabet[i])] = static_cast<signed char>(i);
    return t;
}
constexpr auto DecodeTable = decodeTable();

vk::Failure notACode(const QString& why) {
    return vk::Failure(FailureSource, NotACode, QStringLiteral("Not a valid code: %1").arg(why));
}

// Grows to at least double the old size, so that a run of slightly longer values does not
// reallocate on every call.
void ensureSize(std::vector<unsigned char>& buffer, std::size_t size) {
    if (buffer.size() < size)
        buffer.resize(std::max<std::size_t>(size, 2 * buffer.size()));
}

// A code is byte data of 5-bit groups; lengths that leave 5 or more bits over are impossible.
bool validLength(qsizetype chars) {
    // Eight characters carry five bytes. A remainder of 2, 4, 5 or 7 characters carries 1, 2, 3 or
    // 4 bytes with fewer than five spare bits. A remainder of 1, 3 or 6 would leave 5, 7 or 6
    // spare bits.
    const qsizetype rest = chars % 8;
    return rest != 1 && rest != 3 && rest != 6;
}

} // namespace

FieldCodec::FieldCodec(std::shared_ptr<const ConsoleKey> key) : m_key(std::move(key)) {
    if (sodium_init() < 0)
        throw vk::Failure(FailureSource, KeyUnavailable,
                          QStringLiteral("The cryptographic library could not be initialised"));
}

FieldCodec::~FieldCodec() {
    // Each call already wipes the part it used. This also covers the whole buffer when the object
    // goes away.
    if (!m_plain.empty())
        sodium_memzero(m_plain.data(), m_plain.size());
}

qsizetype FieldCodec::codeLength(qsizetype textBytes) {
    // Rounds the bit count of nonce, text and tag up to whole characters. An empty text gives
    // (0+40)*8 = 320 bits, which is 64 characters. One byte gives 328 bits, and (328+4)/5 = 66.
    return ((textBytes + static_cast<qsizetype>(Overhead)) * 8 + 4) / 5;
}

QString FieldCodec::encode(QStringView text) {
    // UTF-8 of the text into the scratch buffer, without a temporary array.
    const auto room = static_cast<std::size_t>(m_toUtf8.requiredSpace(text.size()));
    // One byte more than requiredSpace keeps the buffer non-empty even for an empty text.
    ensureSize(m_plain, room + 1);
    char* const begin = reinterpret_cast<char*>(m_plain.data());
    // appendToBuffer returns the end of what it wrote, so the difference is the exact UTF-8 byte
    // count.
    const auto plainBytes = static_cast<std::size_t>(m_toUtf8.appendToBuffer(begin, text) - begin);

    const std::size_t sealedBytes = NonceBytes + plainBytes + TagBytes;
    ensureSize(m_sealed, sealedBytes);
    unsigned char* nonce = m_sealed.data();
    randombytes_buf(nonce, NonceBytes);
    unsigned long long cipherBytes = 0;
    // The ciphertext and tag land right after the nonce, so m_sealed is nonce, cipher, tag.
    // Context is bound in as additional data and is not stored in the code.
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + NonceBytes, &cipherBytes, m_plain.data(), plainBytes,
                                               Context, sizeof Context, nullptr, nonce, m_key->data());
    // The plaintext is wiped as soon as it is sealed, before the slower base32 step.
    sodium_memzero(m_plain.data(), plainBytes);

    // Base32, five bits per character, the last group padded with zero bits.
    QString code(codeLength(static_cast<qsizetype>(plainBytes)), Qt::Uninitialized);
    QChar* out = code.data();
    unsigned buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < sealedBytes; ++i) {
        // Twelve bits suffice: at most four bits are left over between bytes, plus the eight new
        // ones.
        buffer = ((buffer << 8) | m_sealed[i]) & 0xFFFu;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            *out++ = QLatin1Char(Alphabet[(buffer >> bits) & 31u]);
        }
    }
    // Up to four leftover bits are shifted to the top of one more character, with zeros below. 41
    // sealed bytes are 328 bits: 65 full characters, then 3 bits padded with 2 zeros.
    if (bits > 0)
        *out++ = QLatin1Char(Alphabet[(buffer << (5 - bits)) & 31u]);
    Q_ASSERT(out == code.data() + code.size());
    return code;
}

QString FieldCodec::decode(QStringView code) {
    const qsizetype chars = code.size();
    if (!validLength(chars))
        throw notACode(QStringLiteral("impossible length"));
    // Integer division drops the padding bits. 64 characters give 320 / 8 = 40 bytes, and 66
    // characters give 41.
    const auto sealedBytes = static_cast<std::size_t>(chars * 5 / 8);
    // Fewer than 40 bytes cannot hold a nonce and a tag. A valid code of an empty text is exactly
    // 40 bytes.
    if (sealedBytes < Overhead)
        throw notACode(QStringLiteral("too short"));

    ensureSize(m_sealed, sealedBytes);
    unsigned char* out = m_sealed.data();
    unsigned buffer = 0;
    int bits = 0;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        // Characters at 128 and above are rejected before the table is indexed.
        const int value = u < 128 ? DecodeTable[u] : -1;
        if (value < 0)
            throw notACode(QStringLiteral("character outside the code alphabet"));
        // At most seven bits are held over between output bytes, so twelve bits again suffice.
        buffer = ((buffer << 5) | static_cast<unsigned>(value)) & 0xFFFu;
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            *out++ = static_cast<unsigned char>(buffer >> bits);
        }
    }
    // The padding bits of the last character are zero in every code this encoder writes; anything else
    // would let several texts stand for one code.
    if ((buffer & ((1u << bits) - 1u)) != 0)
        throw notACode(QStringLiteral("not in canonical form"));

    const std::size_t plainBytes = sealedBytes - Overhead;
    ensureSize(m_plain, plainBytes + 1);
    unsigned long long opened = 0;
    const unsigned char* nonce = m_sealed.data();
    // Decryption checks the tag over ciphertext and Context before it yields any plaintext. A code
    // that was altered, cut short or made under another key, or a box sealed with another context,
    // fails here.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(m_plain.data(), &opened, nullptr, nonce + NonceBytes,
                                                   sealedBytes - NonceBytes, Context, sizeof Context, nonce,
                                                   m_key->data()) != 0)
        throw vk::Failure(FailureSource, WrongKey,
                          QStringLiteral("The code does not open with the console key"));
    QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(m_plain.data()), static_cast<qsizetype>(opened));
    // Only the plainBytes that the decryption could have filled are wiped.
    sodium_memzero(m_plain.data(), plainBytes);
    return text;
}

} // namespace zuvo
