/*
 * Converts protected texts between their stored Base64 form and clear text, in two steps each way.
 * Reading runs Desempacar, then Desencriptar; writing runs Encriptar, then Empacar. The caller
 * takes off or adds the leading backtick between the steps. Results leave through Answer, and Key
 * derives the key from the environment on each encryption or decryption, so nothing is kept
 * between calls.
 */
#include "suite/ZelGnFunci/ZelGnFunci.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kNonce = 12, kTag = 16;

// Copies only when the text and its NUL both fit: 5 bytes need a size of 6, while size 5 writes
// nothing and still answers 5. A null result asks for the length alone.
int Answer(const QByteArray& out, char* result, int size) {
    if (result && size > out.size()) {
        std::memcpy(result, out.constData(), size_t(out.size()));
        result[out.size()] = '\0';
    }
    return int(out.size());
}

// SHA-256 yields the 32 bytes AES-256 takes, whatever the setting's length. An empty answer means
// no key, and the callers then return -1.
QByteArray Key() {
    const QByteArray setting = qgetenv("ZEL_GNFUNCI_KEY");
    if (setting.isEmpty())
        return {};
    return QCryptographicHash::hash(setting, QCryptographicHash::Sha256);
}

using TCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

extern "C" int Desempacar(const char* text, char* result, int size) {
    if (!text || text[0] != '`')
        return -1;
    // Decoding is strict: a stray character answers -1 rather than partial data. "`AQI=" gives
    // "`0102".
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray(text + 1), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return -1;
    return Answer("`" + decoded.decoded.toHex(), result, size);
}

extern "C" int Empacar(const char* text, char* result, int size) {
    if (!text || text[0] != '`')
        return -1;
    const QByteArray bytes = QByteArray::fromHex(QByteArray(text + 1));
    return Answer("`" + bytes.toBase64(), result, size);
}

extern "C" int Desencriptar(const char* text, char* result, int size) {
    const QByteArray key = Key();
    const QByteArray bytes = QByteArray::fromHex(QByteArray(text ? text : ""));
    // Nonce and tag alone take 28 bytes, so fewer than 56 hexadecimal digits cannot be a protected
    // text.
    if (key.isEmpty() || bytes.size() < kNonce + kTag)
        return -1;
    const QByteArray nonce = bytes.left(kNonce), tag = bytes.right(kTag);
    const QByteArray cipher = bytes.mid(kNonce, bytes.size() - kNonce - kTag);
    TCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size() + 16, '\0');
    int len = 0, fin = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    // The tag must be set before the final step, which checks it: a wrong key or an altered byte
    // fails there, and no text reaches the caller.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, iv) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                          reinterpret_cast<const unsigned char*>(cipher.constData()),
                          int(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, const_cast<char*>(tag.constData())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) != 1)
        return -1;
    plain.resize(len + fin);
    const int n = Answer(plain, result, size);
    // Overwrites the local clear text, after Answer has copied it out.
    plain.fill('\0');
    return n;
}

extern "C" int Encriptar(const char* text, char* result, int size) {
    const QByteArray key = Key();
    if (key.isEmpty() || !text)
        return -1;
    const QByteArray plain(text);
    // GCM must not reuse a nonce under one key, so each call draws a new one. Calling again with a
    // larger buffer therefore gives a different text of the same length.
    QByteArray nonce(kNonce, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonce) != 1)
        return -1;
    TCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray cipher(plain.size() + 16, '\0'), tag(kTag, '\0');
    int len = 0, fin = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    // The tag exists only after the final step, so it is fetched last.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag.data()) != 1)
        return -1;
    cipher.resize(len + fin);
    // Each byte becomes two digits: 5 ASCII letters give 2 * (12 + 5 + 16) = 66.
    return Answer((nonce + cipher + tag).toHex(), result, size);
}
