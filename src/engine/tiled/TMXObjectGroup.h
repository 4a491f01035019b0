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

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Value.h"

namespace engine {

// One object as read, without a map of its fields: what a loader that reads
// many objects looks at.
struct TMXObject {
    int id = 0;
    std::string name;
    std::string type;
    float x = 0.f;
    float y = 0.f;  // from the bottom of the map, as above
    float width = 0.f;
    float height = 0.f;
    float rotation = 0.f;
    bool visible = true;
    bool hasGid = false;
    uint32_t gid = 0;  // flip bits kept
    ValueMap properties;  // the custom ones

    // The object as a map, laid out as described above.
    ValueMap toValueMap() const;
};

class TMXObjectGroup : public Ref {
public:
    static TMXObjectGroup* create(std::string name);

    const std::string& getGroupName() const { return _name; }
    const ValueMap& getProperties() const { return _properties; }
    Value getProperty(const std::string& name) const;
    // The objects as maps, made when first asked for.
    const ValueVector& getObjects() const;
    // The same objects as read.
    const std::vector<TMXObject>& getObjectRecords() const { return _records; }
    // The first object with that name; an empty map when there is none.
    ValueMap getObject(const std::string& name) const;

    ValueMap& properties() { return _properties; }
    void addObject(TMXObject object);

private:
    TMXObjectGroup() = default;
    std::string _name;
    ValueMap _properties;
    std::vector<TMXObject> _records;
    mutable ValueVector _objects;  // of _records, once asked for
    mutable bool _objectsMade = false;
};

}  // namespace engine
