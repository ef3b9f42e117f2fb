// A double-byte code page of the shape of the system's Shift-JIS, for the native tests and the
// fuzz targets: lead bytes 0x81-0x9F and 0xE0-0xFC take any second byte but NUL (which leaves the
// lead byte alone), pairs with no character of their own and a lead byte at the end decode to a
// default character that encodes as two bytes, some pairs share a character with others, the
// pairs of lead byte 0x87 decode to characters that encode as '?' (as every character with no
// byte sequence does), and 0x80, 0xA0 and 0xFD-0xFF are private-use single bytes. The functions
// follow the contract of the system's converters (platform.h).
#ifndef LINTORAK_TESTS_MODEL_MODEL_CODE_PAGE_H_
#define LINTORAK_TESTS_MODEL_MODEL_CODE_PAGE_H_

#include <bitset>
#include <cstddef>

namespace lintorak::model {

size_t ModelAnsiToWide(const char* ansi, size_t length, char16_t* wide, size_t capacity);
size_t ModelWideToAnsi(const char16_t* wide, size_t length, char* ansi, size_t capacity);

// The model's lead bytes, as the system reports them.
std::bitset<256> ModelLeadBytes();

}  // namespace lintorak::model

#endif  // LINTORAK_TESTS_MODEL_MODEL_CODE_PAGE_H_
