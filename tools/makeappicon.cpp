// Draws the program's own icon (the built-in level picture of a well-filled bar) into an .ico
// file with the sizes Windows asks for at the common scales.
#include <cstdio>
#include <fstream>
#include <vector>

#include "skins/defaultskin.h"
#include "skins/iconfile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeappicon <file.ico>\n");
    return 2;
  }
  std::vector<ui::Picture> pictures;
  for (int size : {16, 20, 24, 32, 40, 48, 64})
    pictures.push_back(DrawLevelPicture(10, false, size));
  const std::vector<std::uint8_t> bytes = skins::EncodeIconFile(pictures);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (bytes.empty() || !out) {
    std::fprintf(stderr, "makeappicon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
