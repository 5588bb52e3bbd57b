// Stand-in until the DVR player is linked: the view-mode items of a menu
// keep the state the menu gives them. Apart from the player's other
// stand-ins, which tests of the recording list replace with doubles.
#include "core/view/view_calls.h"

void EnableLensMenuItems(HMENU, const CameraRecord*) {}
