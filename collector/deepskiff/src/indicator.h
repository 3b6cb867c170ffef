// The busy indicator's bitmap: frames side by side in one picture, the user's Windows bitmap or
// the built-in one, reduced to the 216-colour cube for drawing by the HTML control's own error
// diffusion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace deepskiff {

constexpr int kMaxFrameSide = 320;

class CIndicatorBitmap {
 public:
  // A Windows bitmap file (BITMAPINFOHEADER, uncompressed, 1 to 32 bits); false with the
  // message to show in *error.
  bool LoadBytes(std::string_view file, std::string* error);
  bool LoadFile(const std::string& path, std::string* error);
  // The built-in animation: 32 frames of 24 by 24 pixels (frame 0 the idle picture).
  void LoadBuiltIn();
  // A picture of 8 bits a pixel or more (stored bottom-up, as the control takes them) to the
  // 216-colour cube, through the HTML control's dithering; fewer bits stay as they are.
  void ReduceToColorCube();

  int Width() const { return width_; }
  int Height() const { return height_; }
  // 0x00RRGGBB, rows top down.
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
  // The picture as a packed device-independent bitmap (header, colour table, rows), kept for
  // the reduction; empty when the picture is not one the reduction takes.
  std::vector<uint32_t> packed_;
};

// The frame layout of a bitmap with `frames` frames: width / frames and height, each capped.
inline int FrameSide(int side, int frames) {
  int v = frames > 0 ? side / frames : 0;
  return v > kMaxFrameSide ? kMaxFrameSide : v;
}

}  // namespace deepskiff
