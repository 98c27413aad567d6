#pragma once

#include "ui/picture.h"

// The five pictures of the line tree, drawn at any size: the root, a device, a destination, a
// line that can be chosen, and the chosen line.
enum TreeImage {
  ImageRoot = 0,
  ImageDevice = 1,
  ImageDestination = 2,
  ImageLine = 3,
  ImageMarked = 4
};

ui::Picture DrawTreePicture(TreeImage image, int size);
