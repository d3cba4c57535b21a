#pragma once

// The console's field encoder: every stored entry value goes through encode on its way into a database
// and through decode on its way out.
//
// A code is XChaCha20-Poly1305 under the console key: a fresh random nonce followed by the sealed UTF-8
// text, written in base32 (RFC 4648 alphabet A-Z and 2-7, no padding). It holds upper-case letters and
// digits only, so it may stand between apostrophes in SQL and survives upper-casing and trimming. Two
// codes of the same text differ; a code that was altered, cut short or made under another key does not
// decode.

#include "ConsoleKey.h"

#include <QString>
#include <QStringEncoder>
#include <QStringView>
#include <memory>
#include <vector>

namespace zuvo {

class FieldCodec {
public:
    explicit FieldCodec(std::shared_ptr<const ConsoleKey> key);
    ~FieldCodec();
    FieldCodec(const FieldCodec&) = delete;
    FieldCodec& operator=(const FieldCodec&) = delete;

    QString encode(QStringView text);
    // Throws vk::Failure: NotACode for a text outside the code alphabet or of an impossible length,
    // WrongKey for a code that does not open with this key.
    QString decode(QStringView code);

    // Length of the code of a text of so many UTF-8 bytes.
    static qsizetype codeLength(qsizetype textBytes);

private:
    std::shared_ptr<const ConsoleKey> m_key;
    QStringEncoder m_toUtf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    // Scratch space reused from call to call: a list fill decodes hundreds of thousands of values.
    std::vector<unsigned char> m_plain;
    std::vector<unsigned char> m_sealed;
};

} // namespace zuvo
