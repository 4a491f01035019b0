/*
 * Creates autoreleased object groups and looks up properties and objects by name, answering a miss
 * with a null or empty value.
 */
#include "engine/tiled/TMXObjectGroup.h"

namespace engine {

// A caller that keeps the group must hold its own reference, as readObjectGroup does.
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

ValueMap TMXObjectGroup::getObject(const std::string& name) const {
    for (const auto& obj : _objects) {
        const auto& map = obj.asValueMap();
        auto it = map.find("name");
        if (it != map.end() && it->second.asString() == name) return map;
    }
    return ValueMap();
}

}  // namespace engine
