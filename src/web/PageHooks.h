// What the page's tests may ask the running game (exported to JavaScript as
// Module._pebblix_*): the scene on screen and, in a level, where its cells lie
// on the page; stopping and restarting the frame loop; and the software
// renderer's picture of the screen as it stands, to set beside the browser's.
#pragma once

namespace web {

// Called once the game has started (its store loaded); until then the hooks report only that.
void installPageHooks();

}  // namespace web
