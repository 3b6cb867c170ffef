// Drawing helpers of the colour and gradation controls, over their paint contexts.
#pragma once

#include <initializer_list>

#include "paintkit/paintkit.h"
#include "user/user.h"

namespace qvcolor {

// A context for a control: coordinate mode 1, options 1,1,1,1,1,0,0,0.
PKCTX MakeContext();

// One such context for every control of a kind: made with the first, destroyed with the last.
class SharedContext {
 public:
  void Acquire() {
    if (users_++ == 0) ctx_ = MakeContext();
  }
  void Release() {
    if (--users_ == 0 && ctx_) {
      PK_DestroyContext(ctx_);
      ctx_ = nullptr;
    }
  }
  PKCTX get() const { return ctx_; }

 private:
  PKCTX ctx_ = nullptr;
  int users_ = 0;
};
// A context on a new 24-bit offscreen image of the size, filled with `initial`; the image
// comes back in *image (the caller frees it after destroying the context).
PKCTX MakeImage(int width, int height, COLORREF initial, PKIMAGE* image);
// A polyline in the colour; the context's line colour is kept.
void Lines(PKCTX ctx, COLORREF color, std::initializer_list<POINT> points);
// Fills the rectangle (right and bottom excluded) with a solid colour, without outline; the
// fill attributes are kept.
void Fill(PKCTX ctx, const RECT& r, COLORREF color);
// Four arms round (x, y), each from `outer` to `inner` pixels off the point, in the line colour.
void Cross(PKCTX ctx, int x, int y, int outer, int inner);
// A triangle filled and, when `edge` is not -1, outlined in it.
void Triangle(PKCTX ctx, POINT a, POINT b, POINT c, COLORREF fill, COLORREF edge);
// The window's client rectangle.
RECT Client(HWND hwnd);
// Grows the window so that its client area is at least w x h (SetWindowPos with `flags`);
// true when it had to.
bool EnsureClientSize(HWND hwnd, int w, int h, UINT flags);
// Keeps the cursor inside the client-coordinate rectangle of the window.
void Confine(HWND hwnd, const RECT& r);

}  // namespace qvcolor
