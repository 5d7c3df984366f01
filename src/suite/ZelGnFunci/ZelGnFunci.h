#pragma once

// The suite's general functions for protected texts (a stored mailbox password, for one).
// A protected text is "`" followed by the Base64 of nonce (12 bytes), cipher text and tag
// (16 bytes) of AES-256-GCM; the key is the SHA-256 of the setting ZEL_GNFUNCI_KEY, which the
// installation sets (there is no built-in key: without the setting nothing is decrypted).
//
// Every function takes a NUL-terminated 8-bit text and writes its result with a NUL into
// `result` (of `size` bytes); it answers the result's length without the NUL, which may exceed
// size - 1 (nothing written then: call again with a larger buffer), or -1 when the text cannot
// be processed.
// The bytes between the two steps travel as hexadecimal text (a cipher text may hold NUL):
//   Desempacar:   "`" + Base64            -> "`" + the bytes in hexadecimal
//   Desencriptar: the bytes in hexadecimal -> the clear text
//   Encriptar:    the clear text          -> the bytes in hexadecimal
//   Empacar:      "`" + hexadecimal       -> "`" + Base64
extern "C" {
__attribute__((visibility("default"))) int Desempacar(const char* text, char* result, int size);
__attribute__((visibility("default"))) int Desencriptar(const char* text, char* result, int size);
__attribute__((visibility("default"))) int Encriptar(const char* text, char* result, int size);
__attribute__((visibility("default"))) int Empacar(const char* text, char* result, int size);
}
