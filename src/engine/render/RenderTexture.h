// An off-screen picture that node trees are drawn into, for pictures made at
// run time (the share picture) and saved as PNG files.
//
//   rt->beginWithClear(0, 0, 0, 0);
//   rt->visit(node);          // as many trees as needed, in drawing order
//   rt->end();                // the picture is now shown by getSprite()
//   rt->saveToFile("share.png");
//
// Inside the picture one unit is one pixel with the origin at the bottom-left
// corner, like the world on the screen. The node itself shows the picture
// (through its sprite child) when it is part of a drawn tree.
//
// Where the platform has a graphics context it installs an OffscreenDrawer,
// and the trees are drawn on the GPU (the result read back into the picture);
// without one, or when it cannot, the software renderer draws them.
#pragma once

#include <string>

#include "engine/nodes/Sprite.h"
#include "engine/render/Canvas.h"
#include "engine/scene/Node.h"

namespace engine {

// Draws a node tree over what a picture holds, on the graphics processor.
class OffscreenDrawer {
public:
    virtual ~OffscreenDrawer() = default;
    // False when it cannot (the picture is then left as it was).
    virtual bool drawOffscreen(Canvas& canvas, Node* node) = 0;
};

class RenderTexture : public Node {
public:
    // The drawer every render texture uses from now on; null for the software renderer.
    static void setOffscreenDrawer(OffscreenDrawer* drawer);
    static OffscreenDrawer* getOffscreenDrawer();

    static RenderTexture* create(int width, int height);
    bool initWithSize(int width, int height);

    // Starts a picture, keeping what it holds.
    void begin();
    // Starts a picture cleared to a straight colour (channels from 0 to 1).
    void beginWithClear(float r, float g, float b, float a);
    void clear(float r, float g, float b, float a);
    // Draws the tree under `node` (its own transform included) into the picture.
    void visit(Node* node);
    // Ends the picture: getSprite() shows it from now on.
    void end();

    // Writes the picture as a PNG file; a relative name lands in the writable
    // folder. False when the file cannot be written.
    bool saveToFile(const std::string& file) const;
    // The full path a file name given to saveToFile is written to.
    static std::string outputPath(const std::string& file);

    Canvas& getCanvas() { return _canvas; }
    const Canvas& getCanvas() const { return _canvas; }
    Sprite* getSprite() const { return _sprite.get(); }

private:
    Canvas _canvas;
    RefPtr<Sprite> _sprite;
};

}  // namespace engine
