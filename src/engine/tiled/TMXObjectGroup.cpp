/*
 * Keeps a tiled map's object records and turns them into ValueMaps on demand. addObject fills the
 * records; the first getObjects call builds the whole list of maps and keeps it, and later
 * additions extend both lists in step. getObject scans the records by name, so it works without
 * that list.
 */
#include "engine/tiled/TMXObjectGroup.h"

namespace engine {

TMXObjectGroup* TMXObjectGroup::create(std::string name) {
    auto* group = new TMXObjectGroup();
    group->_name = std::move(name);
    group->autorelease();
    return group;
}

Value TMXObjectGroup::getProperty(const std::string& name) const {
    auto it = _properties.find(name);
    return it == _properties.end() ? Value::Null : it->second;
}

ValueMap TMXObject::toValueMap() const {
    // Copying the properties first and assigning the attributes afterwards is what lets an
    // attribute win a name clash.
    ValueMap obj = properties;
    auto set = [&obj](const char* key, Value v) { obj[key] = std::move(v); };
    set("id", Value(id));
    set("name", Value(name));
    set("type", Value(type));
    set("x", Value(x));
    set("y", Value(y));
    set("width", Value(width));
    set("height", Value(height));
    set("rotation", Value(rotation));
    set("visible", Value(visible));
    // The gid keeps its flip bits, as an int of the same bit pattern.
    if (hasGid) set("gid", Value(static_cast<int>(gid)));
    return obj;
}

void TMXObjectGroup::addObject(TMXObject object) {
    _records.push_back(std::move(object));
    // Without this the kept list would stop matching _records, since getObjects builds it only
    // once.
    if (_objectsMade) _objects.push_back(Value(_records.back().toValueMap()));
}

const ValueVector& TMXObjectGroup::getObjects() const {
    if (!_objectsMade) {
        _objects.reserve(_records.size());
        for (const TMXObject& record : _records) _objects.push_back(Value(record.toValueMap()));
        _objectsMade = true;
    }
    return _objects;
}

ValueMap TMXObjectGroup::getObject(const std::string& name) const {
    for (const TMXObject& record : _records)
        if (record.name == name) return record.toValueMap();
    return ValueMap();
}

}  // namespace engine
