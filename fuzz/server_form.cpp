// The server's form-body reader: any body parses or is refused, and what
// parses comes back the same after encoding it again. The other checks of
// values from outside go along.
#include <cstdlib>
#include <string>

#include "Form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto form = gameserver::parseForm(body)) {
        std::string again;
        for (const auto& [name, value] : *form)
            again += gameserver::percentEncode(name) + "=" + gameserver::percentEncode(value) + "&";
        const auto reread = gameserver::parseForm(again);
        if (!reread || *reread != *form) std::abort();
    }
    if (const auto decoded = gameserver::percentDecode(body)) {
        if (gameserver::percentDecode(gameserver::percentEncode(*decoded)) != *decoded) std::abort();
    }
    if (const auto cents = gameserver::parseCents(body)) {
        if (gameserver::parseCents(gameserver::formatCents(*cents)) != *cents) std::abort();
    }
    if (const auto code = gameserver::parseUserCode(body)) {
        if (std::to_string(*code) != body) std::abort();
    }
    gameserver::isCleanText(body);
    gameserver::htmlEscape(body);
    return 0;
}
