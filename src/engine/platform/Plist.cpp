/*
 * Turns XML property lists into Value trees and back. parse first rewrites blank texts that the
 * reader would drop, lets tinyxml2 build the document, and has parseElement walk it recursively.
 * serialize goes the other way through writeValue, which appends the XML text directly without
 * tinyxml2. Both directions share one depth limit and report errors through fail. The caller's
 * result is filled only at the end: after a failure parse leaves it null, while serialize leaves
 * it as it was.
 */
#include "engine/base/CharConv.h"
#include "engine/platform/Plist.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "engine/platform/Base64.h"

namespace engine::plist {

namespace {

// The root has depth 0, so depths 0 to 90 pass. Reader and writer use the same limit, so the
// writer produces no nesting that parseElement would refuse.
constexpr int kMaxDepth = 90;  // below tinyxml2's own nesting limit

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Used for numbers and dates, where space around the text means nothing; strings and keys keep
// theirs.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// GetText gives null for an element without text, such as <string/>, which reads as empty here.
// The view points into the document's memory, so it must be copied before the document goes away.
std::string_view textOf(const tinyxml2::XMLElement* e) {
    const char* t = e->GetText();
    return t ? std::string_view(t) : std::string_view();
}

// Returns false in every case, so that callers can report and leave in one statement. The error
// pointer may be null.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Converts one element and, through recursion, what lies below it. The result is assigned only
// once the element has been read completely; an error anywhere below ends the whole parse.
bool parseElement(const tinyxml2::XMLElement* e, Value& out, int depth, std::string* error) {
    if (depth > kMaxDepth) return fail(error, "property list nested too deeply");
    const char* name = e->Name();
    if (std::strcmp(name, "dict") == 0) {
        ValueMap map;
        // A dict holds keys and values as alternating siblings, so each round uses up two
        // elements.
        for (const auto* k = e->FirstChildElement(); k; k = k->NextSiblingElement()) {
            if (std::strcmp(k->Name(), "key") != 0)
                return fail(error, std::string("expected <key> in <dict>, found <") + k->Name() + ">");
            const auto* v = k->NextSiblingElement();
            if (!v) return fail(error, "<key> without a value");
            Value item;
            if (!parseElement(v, item, depth + 1, error)) return false;
            // If a key appears twice, the later value replaces the earlier one.
            map[std::string(textOf(k))] = std::move(item);
            // Steps onto the value, so that the loop's own step reaches the next key.
            k = v;
        }
        out = Value(std::move(map));
    } else if (std::strcmp(name, "array") == 0) {
        ValueVector vec;
        for (const auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            Value item;
            if (!parseElement(c, item, depth + 1, error)) return false;
            vec.push_back(std::move(item));
        }
        out = Value(std::move(vec));
    } else if (std::strcmp(name, "string") == 0) {
        out = Value(std::string(textOf(e)));
    } else if (std::strcmp(name, "integer") == 0) {
        std::string_view t = trim(textOf(e));
        // std::from_chars accepts no leading '+', so one is taken off: "+5" reads as 5.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        long long n = 0;
        auto res = engine::fromChars(t.data(), t.data() + t.size(), n);
        // The number must reach the end of the text; "12a" stops at the 'a' and is refused.
        if (res.ec == std::errc() && res.ptr == t.data() + t.size()) {
            // Whole numbers outside the range of int become doubles: 2147483647 stays an int,
            // 2147483648 does not.
            out = (n >= INT_MIN && n <= INT_MAX) ? Value(static_cast<int>(n)) : Value(static_cast<double>(n));
        } else {
            double d = 0.0;
            // Reached by numbers too long for 64 bits, such as 99999999999999999999, and by
            // malformed ones. The fixed format stops at an exponent, so "1e5" is refused, and the
            // search for '.' refuses "1.5".
            auto rd = engine::fromChars(t.data(), t.data() + t.size(), d, std::chars_format::fixed);
            if (t.empty() || rd.ec != std::errc() || rd.ptr != t.data() + t.size() ||
                t.find('.') != std::string_view::npos)
                return fail(error, "bad <integer> '" + std::string(t) + "'");
            out = Value(d);  // a whole number beyond 64 bits
        }
    } else if (std::strcmp(name, "real") == 0) {
        std::string_view t = trim(textOf(e));
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        double d = 0.0;
        auto res = engine::fromChars(t.data(), t.data() + t.size(), d);
        if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
            return fail(error, "bad <real> '" + std::string(t) + "'");
        out = Value(d);
    } else if (std::strcmp(name, "true") == 0) {
        out = Value(true);
    } else if (std::strcmp(name, "false") == 0) {
        out = Value(false);
    } else if (std::strcmp(name, "data") == 0) {
        std::string bytes;
        if (!base64::decode(textOf(e), bytes)) return fail(error, "bad Base64 in <data>");
        out = Value::fromData(std::move(bytes));
    } else if (std::strcmp(name, "date") == 0) {
        // The date is passed on as trimmed text; its form is not checked here.
        out = Value::fromDate(std::string(trim(textOf(e))));
    } else {
        return fail(error, std::string("unknown element <") + name + ">");
    }
    return true;
}

// XML 1.0 allows no characters below 0x20 except tab, LF and CR, not even as references. The loop
// uses unsigned char because the bytes of non-ASCII UTF-8 text could otherwise count as negative
// and be refused.
bool writable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// Quotes can stay as they are, since the text goes between tags and not into attributes.
void appendEscaped(std::string& out, const std::string& s) {
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;  // a raw CR would be folded into LF on reading
            default: out += c;
        }
    }
}

// Appends as it goes, so a failure leaves partial text in out; serialize therefore passes a buffer
// of its own.
bool writeValue(std::string& out, const Value& v, int depth, std::string* error) {
    if (depth > kMaxDepth) return fail(error, "value nested too deeply for a property list");
    const std::string indent(static_cast<size_t>(depth), '\t');
    switch (v.getType()) {
        // A null writes nothing. The MAP case leaves out its key as well; in an array the later
        // items move up, so 1, null, 2 is written as two items.
        case Value::Type::NONE: return true;
        case Value::Type::BOOLEAN: out += indent + (v.asBool() ? "<true/>\n" : "<false/>\n"); return true;
        case Value::Type::INTEGER: out += indent + "<integer>" + v.asString() + "</integer>\n"; return true;
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE: out += indent + "<real>" + v.asString() + "</real>\n"; return true;
        case Value::Type::STRING: {
            const std::string s = v.asString();
            // Data is handled before the check for control characters, because its bytes may have
            // any value and Base64 turns them into plain text.
            if (v.getStringKind() == Value::StringKind::DATA) {
                out += indent + "<data>" + base64::encode(s) + "</data>\n";
                return true;
            }
            if (!writable(s)) return fail(error, "text holds control characters");
            const char* tag = v.getStringKind() == Value::StringKind::DATE ? "date" : "string";
            out += indent + "<" + tag + ">";
            appendEscaped(out, s);
            out += std::string("</") + tag + ">\n";
            return true;
        }
        case Value::Type::VECTOR: {
            const auto& vec = v.asValueVector();
            if (vec.empty()) { out += indent + "<array/>\n"; return true; }
            out += indent + "<array>\n";
            for (const auto& item : vec)
                if (!writeValue(out, item, depth + 1, error)) return false;
            out += indent + "</array>\n";
            return true;
        }
        case Value::Type::MAP: {
            const auto& map = v.asValueMap();
            // Sorting makes the text independent of the map's own order, so equal maps give equal
            // files. Pointers avoid copying the keys and stay valid because the map is not changed
            // here.
            std::vector<const std::string*> keys;
            for (const auto& [k, item] : map)
                if (!item.isNull()) keys.push_back(&k);
            // Also the result for a map whose values are all null.
            if (keys.empty()) { out += indent + "<dict/>\n"; return true; }
            std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return *a < *b; });
            out += indent + "<dict>\n";
            for (const std::string* k : keys) {
                if (!writable(*k)) return fail(error, "key holds control characters");
                out += indent + "\t<key>";
                appendEscaped(out, *k);
                out += "</key>\n";
                if (!writeValue(out, map.at(*k), depth + 1, error)) return false;
            }
            out += indent + "</dict>\n";
            return true;
        }
    }
    return true;
}

// The XML reader drops text that is only white space, which would turn a
// <string> of spaces or a line break into an empty one. Such contents are
// rewritten as character references first, which the reader keeps.
std::string protectBlankText(std::string_view xml) {
    std::string out;
    out.reserve(xml.size());
    size_t pos = 0;
    while (pos < xml.size()) {
        size_t open = xml.find('<', pos);
        if (open == std::string_view::npos) break;
        std::string_view tag;
        // Only the bare tags match; one with attributes, or a longer name, is copied unchanged.
        for (std::string_view t : {std::string_view("string"), std::string_view("key")})
            if (xml.compare(open + 1, t.size() + 1, std::string(t) + ">") == 0) tag = t;
        if (tag.empty()) {
            // Copies up to and including this '<' and goes on behind it, so each round moves
            // forward.
            out.append(xml.substr(pos, open + 1 - pos));
            pos = open + 1;
            continue;
        }
        // The 2 counts the angle brackets: for <key> at position 10 the text starts at 15.
        size_t textStart = open + tag.size() + 2;
        size_t textEnd = textStart;
        while (textEnd < xml.size() && isSpace(xml[textEnd])) ++textEnd;
        out.append(xml.substr(pos, textStart - pos));
        const std::string close = "</" + std::string(tag) + ">";
        // Rewrites only if the closing tag follows the blanks directly: "<string> </string>"
        // becomes "<string>&#32;</string>", while "<string> a</string>" stays as it is.
        if (textEnd > textStart && xml.compare(textEnd, close.size(), close) == 0) {
            for (size_t i = textStart; i < textEnd; ++i) {
                char c = xml[i];
                if (c == '\r') {  // line ends read as LF, as everywhere in XML
                    // In a CR LF pair the CR is skipped and the LF gives "&#10;"; a CR alone gives
                    // the same.
                    if (i + 1 < textEnd && xml[i + 1] == '\n') continue;
                    c = '\n';
                }
                out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            }
        } else {
            out.append(xml.substr(textStart, textEnd - textStart));
        }
        // Goes on at the character after the blanks, so a closing tag is copied by the next round.
        pos = textEnd;
    }
    if (pos < xml.size()) out.append(xml.substr(pos));
    return out;
}

}  // namespace

bool parse(std::string_view xml, Value& out, std::string* error) {
    // Cleared first, so a caller that ignores the return value finds a null and not an old value.
    out = Value();
    const std::string text = protectBlankText(xml);
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return fail(error, doc.ErrorStr() ? doc.ErrorStr() : "not XML");
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) return fail(error, "empty document");
    // The <plist> wrapper is optional: a document whose root is <dict> or another value element is
    // read too. Inside the wrapper only the first element counts.
    if (std::strcmp(root->Name(), "plist") == 0) {
        root = root->FirstChildElement();
        if (!root) return fail(error, "<plist> holds no value");
    }
    Value parsed;
    if (!parseElement(root, parsed, 0, error)) return false;
    out = std::move(parsed);
    return true;
}

bool serialize(const Value& root, std::string& out, std::string* error) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // An empty <plist> would be refused by parse, so a null root is written as an empty dict.
    if (root.isNull()) {
        text += "<dict/>\n";
    } else if (!writeValue(text, root, 0, error)) {
        return false;
    }
    text += "</plist>\n";
    out = std::move(text);
    return true;
}

}  // namespace engine::plist
