#pragma once

#include "ui/picture.h"

// The built-in skin, drawn at any size: a loudspeaker with a level bar filling from the bottom
// (levels 0 to 14), the same with a red cross when silent, and the two adjustment signs.
ui::Picture DrawLevelPicture(int level, bool muted, int size);
// Plus at the top left and minus at the bottom right, or mirrored when swapped.
ui::Picture DrawSignPicture(bool swapped, int size);
