// Looks: named lists of drawing steps with variables, as written in the art
// manifest, and the painter that turns one into a picture.
//
// A step is one line: a primitive name, its numbers and colours, then options.
// Positions are percent of the picture (x from the left, y from the top);
// radii, line widths and corner radii are percent of the shorter side; the
// width and height of `rect` are percent of the picture's width and height.
//
//   fill C                       the whole picture
//   vgrad C1 C2                  vertical gradient, top to bottom
//   circle X Y R C
//   ellipse X Y RX RY C          (option rot=DEG turns it)
//   rect X Y W H R C             centred rounded rectangle
//   poly X1 Y1 X2 Y2 X3 Y3 ... C
//   line X1 Y1 X2 Y2 W C         a stroke with round ends
//   ring X Y R W C
//   star X Y R1 R2 N C           N points, outer radius R1, inner R2 (rot=DEG)
//   glow X Y R C                 soft radial light
//   text X Y SIZE C "TEXT"       centred text, SIZE percent of the height
//   use LOOK [VAR=VALUE ...]     draws another look here, with these variables; with
//                                at=X,Y,W,H it is drawn into that box (centre X, Y) instead
//
// Options: `shade` (lighter top, darker bottom), `outline=W:C`, `rot=DEG`, `hollow=W` (only the
// shape's edge, W wide).
// Numbers may be small expressions (+ - * / and parentheses). `$name` is
// replaced by a variable before a step is read: the look's defaults, then
// the values given where the look is used; numbered frames also get $i (the
// frame number, from 1) and $t (the frame number over the frame count).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Text.h"

namespace art {

struct Look {
    std::string name;
    std::map<std::string, std::string> defaults;
    std::vector<std::string> steps;
};

using Vars = std::map<std::string, std::string>;

// Splits on blanks; blanks between double quotes stay in the word, the quotes go.
std::vector<std::string> splitWords(const std::string& line);
std::string substitute(const std::string& text, const Vars& vars);
// Evaluates a numeric expression; false when it is not one.
bool evaluate(const std::string& text, double& out);

// Draws the look into the canvas; on a bad step returns false with a message.
// `library` holds the looks that `use` may name.
bool paint(const Look& look, const Vars& given, Canvas& canvas, const Typeface& type,
           const std::map<std::string, Look>& library, std::string& error);

}  // namespace art
