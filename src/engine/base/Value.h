// A small dynamically typed value: null, bool, int, float, double, string,
// vector or string-keyed map. Property lists, tiled-map properties and the
// stored player state are all handed around as Values.
//
// The as* conversions never fail: they convert between kinds the way a loose
// scripting value does ("12" asInt is 12, a double prints without needless
// trailing zeros, "0", "false" and "" are false) and give 0 / "" / false when
// nothing sensible can be made of the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;

class Value {
public:
    enum class Type { NONE, BOOLEAN, INTEGER, FLOAT, DOUBLE, STRING, VECTOR, MAP };

    // What a STRING value came from in a property list. Plain text is TEXT;
    // DATA holds raw bytes (written back as Base64 <data>), DATE holds an
    // ISO 8601 text (written back as <date>). All three compare and convert
    // as the string they hold.
    enum class StringKind { TEXT, DATA, DATE };

    static const Value Null;

    // Implicit, so that `map["k"] = 3` and `f(Value) ... f("text")` read naturally.
    Value() = default;
    Value(bool v) : _type(Type::BOOLEAN) { _num.b = v; }
    Value(int v) : _type(Type::INTEGER) { _num.i = v; }
    Value(float v) : _type(Type::FLOAT) { _num.f = v; }
    Value(double v) : _type(Type::DOUBLE) { _num.d = v; }
    Value(const char* v) : _type(Type::STRING), _str(v ? v : "") {}
    Value(std::string v) : _type(Type::STRING), _str(std::move(v)) {}
    Value(const ValueVector& v);
    Value(ValueVector&& v);
    Value(const ValueMap& v);
    Value(ValueMap&& v);
    // Any other pointer would silently become a bool.
    template <class T>
    Value(const T*) = delete;
    Value(std::nullptr_t) = delete;

    // Bytes of a property-list <data> element / text of a <date> element.
    static Value fromData(std::string bytes);
    static Value fromData(const std::vector<uint8_t>& bytes);
    static Value fromDate(std::string iso8601);

    Value(const Value& o);
    Value(Value&& o) noexcept;
    Value& operator=(const Value& o);
    Value& operator=(Value&& o) noexcept;
    ~Value();

    Type getType() const { return _type; }
    StringKind getStringKind() const { return _kind; }
    bool isNull() const { return _type == Type::NONE; }

    bool asBool() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    std::string asString() const;

    // The contained vector or map. The const forms give an empty container for
    // any other kind; the non-const forms first turn any other kind into an
    // empty container of the asked kind, so `v.asValueMap()["k"] = ...` works.
    const ValueVector& asValueVector() const;
    ValueVector& asValueVector();
    const ValueMap& asValueMap() const;
    ValueMap& asValueMap();

    // Same kind and same content. Numbers of different kinds are different
    // values (Value(1) != Value(1.0)); a DATA string differs from a TEXT one.
    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    void clear();

private:
    void copyFrom(const Value& o);
    void moveFrom(Value& o) noexcept;

    Type _type = Type::NONE;
    StringKind _kind = StringKind::TEXT;
    union {
        bool b;
        int i;
        float f;
        double d;
    } _num{};
    std::string _str;
    std::unique_ptr<ValueVector> _vec;
    std::unique_ptr<ValueMap> _map;
};

}  // namespace engine
