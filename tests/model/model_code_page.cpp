#include "model_code_page.h"

#include <cstdint>
#include <string>

namespace lintorak::model {
namespace {

constexpr char16_t kDefaultCharacter = 0x30FB;  // encodes as 0x81 0x45
constexpr char16_t kFirstPairCharacter = 0x4E00;
constexpr unsigned kTrailBytes = 188;  // 0x40-0x7E and 0x80-0xFC

bool IsLead(unsigned byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
unsigned LeadIndex(unsigned lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }
unsigned LeadOfIndex(unsigned index) { return index < 31 ? 0x81 + index : 0xE0 + index - 31; }

// The index of a second byte that can make a character, or -1.
int TrailIndex(unsigned byte) {
  if (byte >= 0x40 && byte <= 0x7E) return static_cast<int>(byte - 0x40);
  if (byte >= 0x80 && byte <= 0xFC) return static_cast<int>(byte - 0x80 + 63);
  return -1;
}
unsigned TrailOfIndex(unsigned index) { return index < 63 ? 0x40 + index : 0x80 + index - 63; }

char16_t SingleCharacter(unsigned byte) {
  if (byte < 0x80) return static_cast<char16_t>(byte);
  if (byte == 0x80) return 0x0080;
  if (byte == 0xA0) return 0xF8F0;
  if (byte >= 0xA1 && byte <= 0xDF) return static_cast<char16_t>(0xFF61 + byte - 0xA1);
  return static_cast<char16_t>(0xF8F1 + byte - 0xFD);  // 0xFD-0xFF
}

char16_t PairCharacter(unsigned lead, unsigned second) {
  if (lead == 0x81 && second == 0x45) return kDefaultCharacter;
  // Characters that no byte sequence encodes: they come back as '?'.
  if (lead == 0x87) return static_cast<char16_t>(0xE000 + second);
  const int trail = TrailIndex(second);
  // Two rows without characters, and scattered holes elsewhere.
  if (trail < 0 || lead == 0x85 || lead == 0x86 || trail % 17 == 5) return kDefaultCharacter;
  // Lead 0xFA shares its first sixteen characters with lead 0xED, which the encoder prefers.
  if (lead == 0xFA && trail < 16) lead = 0xED;
  return static_cast<char16_t>(kFirstPairCharacter + LeadIndex(lead) * kTrailBytes +
                               static_cast<unsigned>(trail));
}

// The bytes a character encodes to.
std::string Encode(char16_t unit) {
  if (unit < 0x80) return std::string(1, static_cast<char>(unit));
  if (unit == 0x0080) return "\x80";
  if (unit == 0xF8F0) return "\xA0";
  if (unit >= 0xFF61 && unit <= 0xFF9F)
    return std::string(1, static_cast<char>(0xA1 + unit - 0xFF61));
  if (unit >= 0xF8F1 && unit <= 0xF8F3)
    return std::string(1, static_cast<char>(0xFD + unit - 0xF8F1));
  if (unit == kDefaultCharacter) return "\x81\x45";
  const unsigned index = static_cast<unsigned>(unit) - kFirstPairCharacter;
  if (unit >= kFirstPairCharacter && index < 60 * kTrailBytes) {
    const unsigned lead = LeadOfIndex(index / kTrailBytes);
    const unsigned second = TrailOfIndex(index % kTrailBytes);
    // Only a pair that decodes to this very character encodes so.
    if (PairCharacter(lead, second) == unit) {
      return std::string{static_cast<char>(lead), static_cast<char>(second)};
    }
  }
  return "?";
}

// Writes the result if there is room: the converters' contract.
template <typename CharT>
size_t Answer(const std::basic_string<CharT>& result, CharT* out, size_t capacity) {
  if (out == nullptr) return result.size();
  if (capacity < result.size()) return 0;
  result.copy(out, result.size());
  return result.size();
}

}  // namespace

size_t ModelAnsiToWide(const char* ansi, size_t length, char16_t* wide, size_t capacity) {
  if (length == 0) return 0;
  std::u16string units;
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(ansi[i]);
    if (!IsLead(byte)) {
      units += SingleCharacter(byte);
    } else if (i + 1 == length || ansi[i + 1] == '\0') {
      units += kDefaultCharacter;  // a lead byte alone
    } else {
      units += PairCharacter(byte, static_cast<unsigned char>(ansi[++i]));
    }
  }
  return Answer(units, wide, capacity);
}

size_t ModelWideToAnsi(const char16_t* wide, size_t length, char* ansi, size_t capacity) {
  if (length == 0) return 0;
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes += Encode(wide[i]);
  return Answer(bytes, ansi, capacity);
}

std::bitset<256> ModelLeadBytes() {
  std::bitset<256> leads;
  for (unsigned byte = 0; byte < 256; ++byte) leads[byte] = IsLead(byte);
  return leads;
}

}  // namespace lintorak::model
