// One object group of a tiled map: its name, its own properties and its
// objects in file order.
//
// Each object is a ValueMap with "id", "name", "type" (the object's class),
// "x", "y", "width", "height", "rotation", "visible", "gid" (tile objects only)
// and, under their own names, the object's custom properties; where a custom
// property has the name of one of those attributes, the attribute wins.
// Positions have their origin at the bottom-left of the map: a tile object is
// at its tile's bottom-left corner, a rectangle at its bottom-left corner.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Value.h"

namespace engine {

class TMXObjectGroup : public Ref {
public:
    static TMXObjectGroup* create(std::string name);

    const std::string& getGroupName() const { return _name; }
    const ValueMap& getProperties() const { return _properties; }
    Value getProperty(const std::string& name) const;
    const ValueVector& getObjects() const { return _objects; }
    // The first object with that name; an empty map when there is none.
    ValueMap getObject(const std::string& name) const;

    ValueMap& properties() { return _properties; }
    ValueVector& objects() { return _objects; }

private:
    TMXObjectGroup() = default;
    std::string _name;
    ValueMap _properties;
    ValueVector _objects;
};

}  // namespace engine
