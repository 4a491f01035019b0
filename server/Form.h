// Form bodies and query texts as HTML forms send them, read strictly: a '%'
// must be followed by two hexadecimal digits, '+' stands for a space, a name
// may appear once. Also the checks every value taken from outside goes through.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

// Decodes one percent-encoded component ('+' is a space in a form, itself in
// a path); nothing when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace = true);

// Encodes every byte outside A-Z a-z 0-9 - . _ ~ as %XX.
std::string percentEncode(std::string_view text);

// Parses "a=1&b=2&" into a map. Empty segments are skipped, a segment without
// '=' is a name with an empty value. Nothing when an escape is malformed or a
// name appears twice.
std::optional<std::map<std::string, std::string>> parseForm(std::string_view body);

// The number when `text` is the canonical decimal form of a positive 64-bit
// integer (no sign, no leading zero, no spaces).
std::optional<int64_t> parseUserCode(std::string_view text);

// True for well-formed UTF-8 without NUL or other C0 control characters
// except tab.
bool isCleanText(std::string_view text);

// Text for a payee field: well-formed UTF-8 of at most `maxCharacters` code
// points, not only spaces, without control or format characters
// (bidirectional overrides, zero-width characters) or line separators.
bool isPayeeText(std::string_view text, size_t maxCharacters);
// A phone number: digits, spaces, "+" and "-" only, with 3 to 20 digits.
bool isPhoneNumber(std::string_view text);

// Money in hundredths, written with two decimals ("12.50").
std::string formatCents(int64_t cents);
// "12.5", "100", "0.07" into hundredths; nothing for anything else (signs,
// more than two decimals, more than a billion).
std::optional<int64_t> parseCents(std::string_view text);

// Escapes & < > " ' for HTML text and attribute values.
std::string htmlEscape(std::string_view text);

}  // namespace gameserver
