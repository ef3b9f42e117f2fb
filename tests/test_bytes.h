// Byte strings written as the tables of cases write them: tokens apart by blanks, where TAB,
// CR, LF, NUL and SP name those bytes, 0xNN is one byte in hexadecimal, and any other token
// stands for its own characters. Bytes("A CR LF B") is "A\r\nB".
#ifndef LINTORAK_TESTS_TEST_BYTES_H_
#define LINTORAK_TESTS_TEST_BYTES_H_

#include <cstdlib>
#include <sstream>
#include <string>

namespace lintorak::testing {

inline std::string Bytes(const std::string& tokens) {
  std::istringstream in(tokens);
  std::string out;
  for (std::string token; in >> token;) {
    if (token == "TAB") {
      out += '\t';
    } else if (token == "CR") {
      out += '\r';
    } else if (token == "LF") {
      out += '\n';
    } else if (token == "NUL") {
      out += '\0';
    } else if (token == "SP") {
      out += ' ';
    } else if (token.size() == 4 && token.rfind("0x", 0) == 0) {
      out += static_cast<char>(std::strtol(token.c_str() + 2, nullptr, 16));
    } else {
      out += token;
    }
  }
  return out;
}

// Lines with blanks that matter write each blank as a tilde.
inline std::string Blanks(std::string text) {
  for (char& c : text) {
    if (c == '~') c = ' ';
  }
  return text;
}

}  // namespace lintorak::testing

#endif  // LINTORAK_TESTS_TEST_BYTES_H_
