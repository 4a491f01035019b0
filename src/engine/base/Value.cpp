/*
 * Implements a tagged value: the type tag tells whether the content is in the number union, the
 * string or one of two heap containers. Copies clone nested containers, moves take them over and
 * leave the source null, and both assignments pass through a temporary. Conversions switch on the
 * tag, and text is read as a number only as far as it looks like one. Asking for a container of
 * another kind yields a shared empty one on a const value but replaces the content of a non-const
 * one.
 */
#include "engine/base/CharConv.h"
#include "engine/base/Value.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace engine {

const Value Value::Null;

namespace {

// The const accessors return references, so they need an object that outlives the call when the
// kind does not match.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;

// Leading number of a text, as far as it reads as one; 0 when it does not.
double parseLeadingDouble(const std::string& s) {
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    // fromChars accepts neither leading white space nor '+', so both are skipped here.
    if (p < end && *p == '+') ++p;
    double out = 0.0;
    auto res = engine::fromChars(p, end, out);
    // "12px" gives 12, since unread characters after the number are ignored. A number out of range
    // gives 0, unlike the integer reader, which clamps.
    return res.ec == std::errc() ? out : 0.0;
}

int parseLeadingInt(const std::string& s) {
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    if (p < end && *p == '+') ++p;
    // Wider than int, so that "3000000000" is read in full and then clamped to INT_MAX. Reading
    // stops at the first character that is no digit: "12.7" gives 12 and "1e3" gives 1.
    long long out = 0;
    auto res = engine::fromChars(p, end, out);
    // Too large even for long long. `out` is untouched in this case, so the sign has to come from
    // the text.
    if (res.ec == std::errc::result_out_of_range) return (p < end && *p == '-') ? INT_MIN : INT_MAX;
    if (res.ec != std::errc()) return 0;
    if (out > INT_MAX) return INT_MAX;
    if (out < INT_MIN) return INT_MIN;
    return static_cast<int>(out);
}

int clampToInt(double d) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it as for
    // values outside int's range. Values in range are cut toward zero: -2.9 gives -2.
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(d);
}

template <class F>
std::string shortestText(F v) {
    // The shortest text of a double takes at most 24 characters, so the result code needs no
    // check. The text is not terminated; its length comes from `res.ptr`. Keeping F as float
    // prints 0.1f as "0.1" rather than with the digits of its double value.
    char buf[64];
    auto res = engine::toChars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace

// A VECTOR or MAP tag must go with a non-null pointer of that kind, because the accessors and the
// comparison dereference it without a check.
Value::Value(const ValueVector& v) : _type(Type::VECTOR), _vec(std::make_unique<ValueVector>(v)) {}
Value::Value(ValueVector&& v) : _type(Type::VECTOR), _vec(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(const ValueMap& v) : _type(Type::MAP), _map(std::make_unique<ValueMap>(v)) {}
Value::Value(ValueMap&& v) : _type(Type::MAP), _map(std::make_unique<ValueMap>(std::move(v))) {}

Value Value::fromData(std::string bytes) {
    // Built as ordinary text and then marked. The string carries its length, so zero bytes in the
    // data are kept.
    Value v(std::move(bytes));
    v._kind = StringKind::DATA;
    return v;
}

Value Value::fromData(const std::vector<uint8_t>& bytes) {
    return fromData(std::string(bytes.begin(), bytes.end()));
}

Value Value::fromDate(std::string iso8601) {
    Value v(std::move(iso8601));
    v._kind = StringKind::DATE;
    return v;
}

Value::Value(const Value& o) { copyFrom(o); }
Value::Value(Value&& o) noexcept { moveFrom(o); }
Value::~Value() = default;

Value& Value::operator=(const Value& o) {
    if (this != &o) {
        // In `v = v.asValueVector()[0]` clearing first would destroy the source. Copying first
        // also leaves this value unchanged if an allocation throws.
        Value tmp(o);  // o may live inside this value's own container
        clear();
        moveFrom(tmp);
    }
    return *this;
}

Value& Value::operator=(Value&& o) noexcept {
    if (this != &o) {
        // The source may be an element of this value's own container here too, so its content is
        // taken out before the container is destroyed.
        Value tmp(std::move(o));
        clear();
        moveFrom(tmp);
    }
    return *this;
}

void Value::copyFrom(const Value& o) {
    _type = o._type;
    _kind = o._kind;
    _num = o._num;
    _str = o._str;
    // Each element is copied by Value's own copy constructor, so nested containers are cloned at
    // every depth and nothing is shared.
    _vec = o._vec ? std::make_unique<ValueVector>(*o._vec) : nullptr;
    _map = o._map ? std::make_unique<ValueMap>(*o._map) : nullptr;
}

void Value::moveFrom(Value& o) noexcept {
    _type = o._type;
    _kind = o._kind;
    _num = o._num;
    _str = std::move(o._str);
    _vec = std::move(o._vec);
    _map = std::move(o._map);
    // Moving empties the pointers but not the tag. Without this, a moved-from VECTOR would still
    // claim to hold one and asValueVector would dereference null.
    o.clear();
}

void Value::clear() {
    _type = Type::NONE;
    _kind = StringKind::TEXT;
    _num.d = 0.0;
    _str.clear();
    _vec.reset();
    _map.reset();
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BOOLEAN: return _num.b;
        case Type::INTEGER: return _num.i != 0;
        case Type::FLOAT: return _num.f != 0.f;
        case Type::DOUBLE: return _num.d != 0.0;
        // The match is exact: "0.0" and "FALSE" count as true.
        case Type::STRING: return !(_str.empty() || _str == "0" || _str == "false");
        default: return false;
    }
}

int Value::asInt() const {
    switch (_type) {
        case Type::BOOLEAN: return _num.b ? 1 : 0;
        case Type::INTEGER: return _num.i;
        case Type::FLOAT: return clampToInt(_num.f);
        case Type::DOUBLE: return clampToInt(_num.d);
        case Type::STRING: return parseLeadingInt(_str);
        default: return 0;
    }
}

float Value::asFloat() const {
    return _type == Type::FLOAT ? _num.f : static_cast<float>(asDouble());
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BOOLEAN: return _num.b ? 1.0 : 0.0;
        case Type::INTEGER: return _num.i;
        case Type::FLOAT: return _num.f;
        case Type::DOUBLE: return _num.d;
        case Type::STRING: return parseLeadingDouble(_str);
        default: return 0.0;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::BOOLEAN: return _num.b ? "true" : "false";
        case Type::INTEGER: return std::to_string(_num.i);
        case Type::FLOAT: return shortestText(_num.f);
        case Type::DOUBLE: return shortestText(_num.d);
        case Type::STRING: return _str;
        // Null, vectors and maps have no text form here and give an empty string.
        default: return std::string();
    }
}

const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_vec : kEmptyVector;
}

ValueVector& Value::asValueVector() {
    if (_type != Type::VECTOR) {
        // The old content is lost, whatever it was, and references into it dangle. Call this form
        // on a value of another kind only when replacing it is intended.
        clear();
        _type = Type::VECTOR;
        _vec = std::make_unique<ValueVector>();
    }
    return *_vec;
}

const ValueMap& Value::asValueMap() const {
    return _type == Type::MAP ? *_map : kEmptyMap;
}

ValueMap& Value::asValueMap() {
    if (_type != Type::MAP) {
        clear();
        _type = Type::MAP;
        _map = std::make_unique<ValueMap>();
    }
    return *_map;
}

bool Value::operator==(const Value& o) const {
    // Equal tags are what make it valid to read the same union member, or follow the same pointer,
    // on both sides.
    if (_type != o._type) return false;
    switch (_type) {
        case Type::NONE: return true;
        case Type::BOOLEAN: return _num.b == o._num.b;
        case Type::INTEGER: return _num.i == o._num.i;
        // Ordinary floating-point comparison: 0 equals -0, and a value holding NaN differs even
        // from its own copy.
        case Type::FLOAT: return _num.f == o._num.f;
        case Type::DOUBLE: return _num.d == o._num.d;
        case Type::STRING: return _kind == o._kind && _str == o._str;
        // Containers compare element by element through this same operator, so the strict rule on
        // kinds holds at every depth.
        case Type::VECTOR: return *_vec == *o._vec;
        case Type::MAP: return *_map == *o._map;
    }
    return false;
}

}  // namespace engine
