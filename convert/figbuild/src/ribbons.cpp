// The four ribbons: one group of five closed cubic outlines (the left end, the centre band, the
// two folds behind it, filled two shades darker, and the right end). Each outline starts from a
// template of proportions of the box; the straight ribbons then move their anchors by adjust
// values 1 and 2 between two extreme outlines, the curved up ribbon by its own adjusters and the
// edge functions of its arched band. The curved down ribbon keeps its template.
#include <climits>
#include <cmath>

#include "figbuild/figbuilder.h"
#include "outlinetable.h"

namespace figbuild {

namespace {

using outline::Bx;
using outline::Ce;
using outline::Co;
using outline::Diff;
using outline::K;
using outline::T;

// One anchor of an outline with the segment that reaches it: straight (the controls are the
// two anchors, swapped) or a cubic whose controls lie at the weights w of the way from the
// start anchor toward the end anchor (first control x, y; second control x, y).
enum class Kind : uint8_t { Start, Straight, Curve };
struct Step {
  Kind kind;
  double w[4];
  Co x, y;
};
constexpr Step Start(Co x, Co y) { return {Kind::Start, {}, x, y}; }
constexpr Step Sx(Co x, Co y) { return {Kind::Straight, {}, x, y}; }
// Quarter arcs leaving their start vertically or horizontally: controls 0.56 toward the corner.
constexpr Step Qv(Co x, Co y) { return {Kind::Curve, {0, .56, .44, 1}, x, y}; }
// From (0, 0) to (100, 100) these weights put the controls at about (56, 0) and (100, 44):
// horizontal departure, vertical arrival. Qv gives about (0, 56) and (44, 100).
constexpr Step Qh(Co x, Co y) { return {Kind::Curve, {.56, 0, 1, .44}, x, y}; }
constexpr Step Cv(double a, double b, double d, double e, Co x, Co y) { return {Kind::Curve, {a, b, d, e}, x, y}; }

// An outline takes 3 * anchors - 2 points, since each segment adds two controls and an anchor to
// the starting one; ten anchors take 28.
struct Outline {
  const Step* steps;
  int32_t anchors;  // the last one repeats the first
};
template <size_t N>
constexpr Outline Of(const Step (&steps)[N]) {
  // Takes the count from the array type, so a row added to a table is counted at once.
  // kRibbonPoints does not follow by itself, and the Move masks address rows by position.
  return {steps, static_cast<int32_t>(N)};
}

// Templates: the outlines at the default adjust values.
constexpr Step kUp1[] = {Start(Bx(0), Bx(.125)), Sx(Bx(.25), Bx(.125)), Sx(Bx(.25), Bx(.906)), Qv(Bx(.279), Bx(.935)), Sx(Bx(.343), Bx(.935)), Qh(Bx(.375), Bx(.966)), Qv(Bx(.343), Bx(1)), Sx(Bx(0), Bx(1)), Sx(Bx(.125), Bx(.561)), Sx(Bx(0), Bx(.125))};
// The pieces share edges: the x of .25 at anchors 6 and 7 is also that of anchors 1 and 2 of kUp1,
// and the .748 at anchors 2 and 3 that of anchors 0, 8 and 9 of kUp5. A proportion changed in one
// table opens a gap unless its neighbours and the Move tables follow.
constexpr Step kUp2[] = {Start(Bx(.277), Bx(0)), Sx(Bx(.72), Bx(0)), Qh(Bx(.748), Bx(.025)), Sx(Bx(.748), Bx(.906)), Qv(Bx(.718), Bx(.874)), Sx(Bx(.279), Bx(.874)), Qh(Bx(.25), Bx(.906)), Sx(Bx(.25), Bx(.027)), Qv(Bx(.277), Bx(0))};
constexpr Step kUp3[] = {Start(Bx(.279), Bx(.874)), Sx(Bx(.375), Bx(.874)), Sx(Bx(.375), Bx(.966)), Qv(Bx(.343), Bx(.935)), Sx(Bx(.279), Bx(.935)), Qh(Bx(.25), Bx(.906)), Qv(Bx(.279), Bx(.874))};
constexpr Step kUp4[] = {Start(Bx(.623), Bx(.874)), Sx(Bx(.718), Bx(.874)), Qh(Bx(.748), Bx(.906)), Qv(Bx(.718), Bx(.935)), Sx(Bx(.654), Bx(.935)), Qh(Bx(.623), Bx(.966)), Sx(Bx(.623), Bx(.874))};
constexpr Step kUp5[] = {Start(Bx(.748), Bx(.125)), Sx(Bx(1), Bx(.125)), Sx(Bx(.874), Bx(.561)), Sx(Bx(1), Bx(1)), Sx(Bx(.654), Bx(1)), Qh(Bx(.623), Bx(.966)), Qv(Bx(.654), Bx(.935)), Sx(Bx(.718), Bx(.935)), Qh(Bx(.748), Bx(.906)), Sx(Bx(.748), Bx(.125))};
constexpr Step kDown1[] = {Start(Bx(0), Bx(0)), Sx(Bx(.344), Bx(0)), Qh(Bx(.375), Bx(.031)), Qv(Bx(.344), Bx(.062)), Sx(Bx(.281), Bx(.062)), Qh(Bx(.25), Bx(.093)), Sx(Bx(.25), Bx(.876)), Sx(Bx(0), Bx(.876)), Sx(Bx(.123), Bx(.436)), Sx(Bx(0), Bx(0))};
constexpr Step kDown2[] = {Start(Bx(.281), Bx(.125)), Sx(Bx(.718), Bx(.125)), Qh(Bx(.749), Bx(.093)), Sx(Bx(.749), Bx(.972)), Qv(Bx(.72), Bx(1)), Sx(Bx(.277), Bx(1)), Qh(Bx(.25), Bx(.97)), Sx(Bx(.25), Bx(.093)), Qv(Bx(.281), Bx(.125))};
constexpr Step kDown3[] = {Start(Bx(.281), Bx(.062)), Sx(Bx(.344), Bx(.062)), Qh(Bx(.375), Bx(.031)), Sx(Bx(.375), Bx(.125)), Sx(Bx(.281), Bx(.125)), Qh(Bx(.25), Bx(.093)), Qv(Bx(.281), Bx(.062))};
constexpr Step kDown4[] = {Start(Bx(.655), Bx(.062)), Sx(Bx(.718), Bx(.062)), Qh(Bx(.749), Bx(.093)), Qv(Bx(.718), Bx(.125)), Sx(Bx(.624), Bx(.125)), Sx(Bx(.624), Bx(.031)), Qv(Bx(.655), Bx(.062))};
constexpr Step kDown5[] = {Start(Bx(.655), Bx(0)), Sx(Bx(1), Bx(0)), Sx(Bx(.874), Bx(.436)), Sx(Bx(1), Bx(.876)), Sx(Bx(.749), Bx(.876)), Sx(Bx(.749), Bx(.093)), Qv(Bx(.718), Bx(.062)), Sx(Bx(.655), Bx(.062)), Qh(Bx(.624), Bx(.031)), Qv(Bx(.655), Bx(0))};
constexpr Step kCurvedUp1[] = {Start(Bx(0), Bx(.25)), Cv(.45, .56, .44, .55, Bx(.25), Bx(.154)), Sx(Bx(.25), Bx(.779)), Sx(Bx(.374), Bx(.881)), Cv(.56, .3, .64, .44, Bx(0), Bx(1)), Sx(Bx(.125), Bx(.566)), Sx(Bx(0), Bx(.25))};
constexpr Step kCurvedUp2[] = {Start(Bx(.25), Bx(.029)), Cv(.32, .56, .44, .86, Bx(.5), Bx(0)), Cv(.56, .14, .68, .44, Bx(.749), Bx(.029)), Sx(Bx(.749), Bx(.779)), Cv(.32, .56, .44, .86, Bx(.5), Bx(.749)), Cv(.56, .14, .68, .44, Bx(.25), Bx(.779)), Sx(Bx(.25), Bx(.029))};
// The last row has the weights LeftFoldCurve reproduces while its w is .32; changing one means
// changing the other.
constexpr Step kCurvedUp3[] = {Start(Bx(.374), Bx(.756)), Sx(Bx(.374), Bx(.881)), Sx(Bx(.25), Bx(.779)), Cv(.32, .4, .6, .68, Bx(.374), Bx(.756))};
constexpr Step kCurvedUp4[] = {Start(Bx(.749), Bx(.779)), Sx(Bx(.624), Bx(.881)), Sx(Bx(.624), Bx(.756)), Cv(.4, .32, .68, .6, Bx(.749), Bx(.779))};
constexpr Step kCurvedUp5[] = {Start(Bx(.749), Bx(.154)), Cv(.56, .45, .55, .44, Bx(1), Bx(.25)), Sx(Bx(.874), Bx(.568)), Sx(Bx(1), Bx(1)), Cv(.36, .56, .44, .7, Bx(.624), Bx(.881)), Sx(Bx(.749), Bx(.779)), Sx(Bx(.749), Bx(.154))};
constexpr Step kCurvedDown1[] = {Start(Bx(0), Bx(0)), Cv(.36, .56, .44, .7, Bx(.375), Bx(.117)), Sx(Bx(.249), Bx(.22)), Sx(Bx(.249), Bx(.845)), Cv(.56, .42, .58, .44, Bx(0), Bx(.749)), Sx(Bx(.124), Bx(.431)), Sx(Bx(0), Bx(0))};
constexpr Step kCurvedDown2[] = {Start(Bx(.249), Bx(.22)), Cv(.32, .56, .44, .9, Bx(.5), Bx(.249)), Cv(.56, .1, .68, .44, Bx(.749), Bx(.22)), Sx(Bx(.749), Bx(.97)), Cv(.32, .56, .44, .86, Bx(.5), Bx(1)), Cv(.56, .14, .68, .44, Bx(.249), Bx(.97)), Sx(Bx(.249), Bx(.22))};
constexpr Step kCurvedDown3[] = {Start(Bx(.249), Bx(.22)), Sx(Bx(.375), Bx(.117)), Sx(Bx(.375), Bx(.242)), Cv(.4, .3, .6, .44, Bx(.249), Bx(.22))};
constexpr Step kCurvedDown4[] = {Start(Bx(.624), Bx(.242)), Sx(Bx(.624), Bx(.117)), Sx(Bx(.749), Bx(.22)), Cv(.4, .56, .6, .7, Bx(.624), Bx(.242))};
constexpr Step kCurvedDown5[] = {Start(Bx(.624), Bx(.117)), Cv(.56, .3, .64, .44, Bx(1), Bx(0)), Sx(Bx(.874), Bx(.431)), Sx(Bx(1), Bx(.749)), Cv(.42, .56, .44, .58, Bx(.749), Bx(.845)), Sx(Bx(.749), Bx(.22)), Sx(Bx(.624), Bx(.117))};

// The straight ribbons' extreme outlines: the anchors (a bit mask) whose x (adjust value 1) or
// y (adjust value 2) the extreme sets to the centre plus or minus a fraction of the half size.
struct Move {
  // Bit i stands for anchor i, that is point 3 * i. A row with no bits ends the table, so each
  // Move table needs its closing {}.
  uint16_t anchors;
  double f;
};
template <int... i>
constexpr uint16_t At = static_cast<uint16_t>(((1u << i) | ...));

// Together with the 8100 table this spans the default: at 5400 the blend of -.749 and -.25 is
// about -.5, which is a quarter of the width from the left, the template's .25.
constexpr Move kUp1_2700[] = {{At<1, 2>, -.749}, {At<3>, -.69}, {At<4, 6>, -.56}, {At<5>, -.498}, {}};
constexpr Move kUp1_8100[] = {{At<1, 2>, -.25}, {At<3>, -.192}, {At<4, 6>, -.062}, {At<5>, 0}, {}};
// Adjust value 2 at 18900 lies .625 of the way from 14400 to 21600, so anchor 0 comes to -.333 -
// .625 * .667 = -.75, the template's y of .125.
constexpr Move kUp1_14400[] = {{At<0, 1, 9>, -.333}, {At<2>, .498}, {At<3, 4>, .666}, {At<5>, .835}, {At<8>, .333}, {}};
constexpr Move kUp1_21600[] = {{At<0, 1, 9>, -1}, {At<2, 3, 4, 5>, 1}, {At<8>, 0}, {}};
// Where the first anchor of an outline moves, the last moves in the same row, here 0 and 8. Moving
// only one of them would open the outline.
constexpr Move kUp2_2700[] = {{At<0, 8>, -.694}, {At<1>, .694}, {At<2, 3>, .749}, {At<4>, .69}, {At<5>, -.69}, {At<6, 7>, -.749}, {}};
constexpr Move kUp2_8100[] = {{At<0, 8>, -.196}, {At<1>, .196}, {At<2, 3>, .25}, {At<4>, .192}, {At<5>, -.192}, {At<6, 7>, -.25}, {}};
constexpr Move kUp2_14400[] = {{At<2, 7>, -.862}, {At<3, 6>, .498}, {At<4, 5>, .333}, {}};
constexpr Move kUp2_21600[] = {{At<2, 7>, -1}, {At<3, 4, 5, 6>, 1}, {}};
constexpr Move kUp3_2700[] = {{At<0, 4, 6>, -.69}, {At<1, 2>, -.498}, {At<3>, -.56}, {At<5>, -.749}, {}};
constexpr Move kUp3_8100[] = {{At<0, 4, 6>, -.192}, {At<1, 2>, 0}, {At<3>, -.062}, {At<5>, -.25}, {}};
constexpr Move kUp3_14400[] = {{At<0, 1, 6>, .333}, {At<2>, .835}, {At<3, 4>, .666}, {At<5>, .498}, {}};
// At 21600 the band is as tall as the box and nothing of the fold remains: its seven anchors drop
// to the bottom edge.
constexpr Move kUp3_21600[] = {{At<0, 1, 2, 3, 4, 5, 6>, 1}, {}};
constexpr Move kUp4_2700[] = {{At<0, 5, 6>, .501}, {At<1, 3>, .69}, {At<2>, .749}, {At<4>, .564}, {}};
constexpr Move kUp4_8100[] = {{At<0, 5, 6>, 0}, {At<1, 3>, .192}, {At<2>, .25}, {At<4>, .062}, {}};
constexpr Move kUp4_14400[] = {{At<0, 1, 6>, .333}, {At<2>, .498}, {At<3, 4>, .666}, {At<5>, .835}, {}};
constexpr Move kUp4_21600[] = {{At<0, 1, 2, 3, 4, 5, 6>, 1}, {}};
constexpr Move kUp5_2700[] = {{At<0, 8, 9>, .749}, {At<4, 6>, .564}, {At<5>, .501}, {At<7>, .69}, {}};
constexpr Move kUp5_8100[] = {{At<0, 8, 9>, .25}, {At<4, 6>, .062}, {At<5>, 0}, {At<7>, .192}, {}};
constexpr Move kUp5_14400[] = {{At<0, 1, 9>, -.333}, {At<2>, .333}, {At<5>, .835}, {At<6, 7>, .666}, {At<8>, .498}, {}};
constexpr Move kUp5_21600[] = {{At<0, 1, 9>, -1}, {At<2>, 0}, {At<5, 6, 7, 8>, 1}, {}};
constexpr Move kDown1_2700[] = {{At<1, 3>, -.564}, {At<2>, -.501}, {At<4>, -.69}, {At<5, 6>, -.752}, {}};
constexpr Move kDown1_8100[] = {{At<1, 3>, -.062}, {At<2>, 0}, {At<4>, -.188}, {At<5, 6>, -.25}, {}};
constexpr Move kDown1_0[] = {{At<0, 1, 2, 3, 4, 5, 9>, -1}, {At<6, 7>, 1}, {At<8>, 0}, {}};
// Anchors 0, 1 and 9 are absent because they stay on the top edge at both extremes; AdjustStraight
// carries their value over from the low one.
constexpr Move kDown1_7200[] = {{At<2>, -.835}, {At<3, 4>, -.666}, {At<5>, -.501}, {At<6, 7>, .333}, {At<8>, -.333}, {}};
constexpr Move kDown2_2700[] = {{At<0, 8>, -.69}, {At<1>, .686}, {At<2, 3>, .749}, {At<4>, .698}, {At<5>, -.701}, {At<6, 7>, -.752}, {}};
constexpr Move kDown2_8100[] = {{At<0, 8>, -.188}, {At<1>, .184}, {At<2, 3>, .247}, {At<4>, .2}, {At<5>, -.2}, {At<6, 7>, -.25}, {}};
// The down ribbon runs the other way: its low extreme, 0, is the one where the band fills the
// height and the folds collapse, there onto the top edge.
constexpr Move kDown2_0[] = {{At<0, 1, 2, 7, 8>, -1}, {At<3, 4, 5, 6>, 1}, {}};
constexpr Move kDown2_7200[] = {{At<0, 1, 8>, -.333}, {At<2, 7>, -.501}, {At<3, 6>, .862}, {}};
constexpr Move kDown3_2700[] = {{At<0, 4, 6>, -.69}, {At<1>, -.564}, {At<2, 3>, -.501}, {At<5>, -.752}, {}};
constexpr Move kDown3_8100[] = {{At<0, 4, 6>, -.188}, {At<1>, -.062}, {At<2, 3>, 0}, {At<5>, -.25}, {}};
constexpr Move kDown3_0[] = {{At<0, 1, 2, 3, 4, 5, 6>, -1}, {}};
constexpr Move kDown3_7200[] = {{At<0, 1, 6>, -.666}, {At<2>, -.835}, {At<3, 4>, -.333}, {At<5>, -.501}, {}};
constexpr Move kDown4_2700[] = {{At<0, 6>, .56}, {At<1, 3>, .686}, {At<2>, .749}, {At<4, 5>, .498}, {}};
constexpr Move kDown4_8100[] = {{At<0, 6>, .062}, {At<1, 3>, .184}, {At<2>, .247}, {At<4, 5>, 0}, {}};
constexpr Move kDown4_0[] = {{At<0, 1, 2, 3, 4, 5, 6>, -1}, {}};
constexpr Move kDown4_7200[] = {{At<0, 1, 6>, -.666}, {At<2>, -.501}, {At<3, 4>, -.333}, {At<5>, -.835}, {}};
constexpr Move kDown5_2700[] = {{At<0, 7, 9>, .56}, {At<4, 5>, .749}, {At<6>, .686}, {At<8>, .498}, {}};
constexpr Move kDown5_8100[] = {{At<0, 7, 9>, .062}, {At<4, 5>, .247}, {At<6>, .184}, {At<8>, 0}, {}};
constexpr Move kDown5_0[] = {{At<0, 1, 5, 6, 7, 8, 9>, -1}, {At<2>, 0}, {At<3, 4>, 1}, {}};
constexpr Move kDown5_7200[] = {{At<2>, -.333}, {At<3, 4>, .333}, {At<5>, -.501}, {At<6, 7>, -.666}, {At<8>, -.835}, {}};

// The curved up ribbon's outlines at adjust value 1 = 2700 and 8096 and adjust value 2 = 0 and
// 20925, with the control weights each of them uses.
constexpr Step kC2700_1[] = {Start(K, K), Cv(.45, .56, .44, .55, Ce(-.75), Ce(-.613)), Sx(Ce(-.75), Ce(.633)), Sx(Ce(-.499), Ce(.805)), Cv(.56, .45, .55, .44, K, K), Sx(K, K), Sx(K, K)};
constexpr Step kC2700_2[] = {Start(Ce(-.75), Ce(-.863)), Cv(.32, .56, .44, .86, K, K), Cv(.56, .14, .68, .44, Ce(.749), Ce(-.863)), Sx(Ce(.749), Ce(.632)), Cv(.32, .56, .44, .86, K, K), Cv(.56, .14, .68, .44, Ce(-.75), Ce(.632)), Sx(Ce(-.75), Ce(-.863))};
constexpr Step kC2700_3[] = {Start(Ce(-.499), Ce(.556)), Sx(Ce(-.499), Ce(.804)), Sx(Ce(-.749), Ce(.632)), Cv(.32, .4, .6, .68, Ce(-.499), Ce(.556))};
constexpr Step kC2700_4[] = {Start(Ce(.749), Ce(.632)), Sx(Ce(.501), Ce(.804)), Sx(Ce(.501), Ce(.556)), Cv(.4, .32, .68, .6, Ce(.749), Ce(.632))};
constexpr Step kC2700_5[] = {Start(Ce(.749), Ce(-.613)), Cv(.56, .45, .55, .44, K, K), Sx(K, K), Sx(K, K), Cv(.45, .52, .44, .55, Ce(.501), Ce(.804)), Sx(Ce(.749), Ce(.632)), Sx(Ce(.749), Ce(-.613))};
// The end pieces have other curve weights at 8096 than at 2700 (.26 against .45 for the first), so
// BlendCurved has to interpolate their control points too. The band's weights are equal in both
// sets.
constexpr Step kC8096_1[] = {Start(K, K), Cv(.26, .4, .44, .78, Ce(-.25), Ce(-.734)), Sx(Ce(-.25), Ce(.511)), Sx(Ce(0), Ce(.748)), Cv(.56, .1, .7, .44, K, K), Sx(K, K), Sx(K, K)};
constexpr Step kC8096_2[] = {Start(Ce(-.25), Ce(-.984)), Cv(.32, .56, .44, .86, K, K), Cv(.56, .14, .68, .44, Ce(.25), Ce(-.984)), Sx(Ce(.25), Ce(.511)), Cv(.32, .56, .44, .86, K, K), Cv(.56, .14, .68, .44, Ce(-.25), Ce(.511)), Sx(Ce(-.25), Ce(-.984))};
constexpr Step kC8096_3[] = {Start(Ce(0), Ce(.496)), Sx(Ce(0), Ce(.746)), Sx(Ce(-.25), Ce(.511)), Cv(.32, .4, .6, .68, Ce(0), Ce(.496))};
constexpr Step kC8096_4[] = {Start(Ce(.25), Ce(.511)), Sx(Ce(0), Ce(.746)), Sx(Ce(0), Ce(.496)), Cv(.4, .32, .68, .6, Ce(.25), Ce(.511))};
constexpr Step kC8096_5[] = {Start(Ce(.25), Ce(-.734)), Cv(.56, .22, .74, .6, K, K), Sx(K, K), Sx(K, K), Cv(.3, .56, .44, .9, Ce(0), Ce(.748)), Sx(Ce(.25), Ce(.511)), Sx(Ce(.25), Ce(-.734))};
constexpr Step kC0_1[] = {Start(Ce(-1), Ce(1)), Cv(.3, .4, .48, .66, Ce(-.498), Ce(-.527)), Sx(Ce(-.498), Ce(-.527)), Sx(Ce(-.25), Ce(-.878)), Cv(.4, .16, .66, .44, K, K), Sx(Ce(-.749), Ce(.085)), Sx(Ce(-1), Ce(1))};
constexpr Step kC0_2[] = {Start(Ce(-.498), Ce(-.527)), Cv(.28, .56, .6, 1, K, K), Cv(.4, 0, .72, .44, Ce(.501), Ce(-.527)), Sx(Ce(.501), Ce(-.527)), Cv(.28, .56, .6, 1, Ce(0), Ce(-1)), Cv(.4, 0, .72, .44, Ce(-.498), Ce(-.527)), Sx(Ce(-.498), Ce(-.527))};
// Anchors 0 and 1 coincide: the fold's upright edge has shrunk to nothing, and a zero-length
// segment is kept so that the outline still has four anchors.
constexpr Step kC0_3[] = {Start(Ce(-.254), Ce(-.878)), Sx(Ce(-.254), Ce(-.878)), Sx(Ce(-.498), Ce(-.527)), Cv(.32, .44, .56, .68, Ce(-.254), Ce(-.878))};
constexpr Step kC0_4[] = {Start(Ce(.501), Ce(-.527)), Sx(Ce(.254), Ce(-.878)), Sx(Ce(.254), Ce(-.878)), Cv(.44, .32, .68, .56, Ce(.501), Ce(-.527))};
constexpr Step kC0_5[] = {Start(Ce(.501), Ce(-.527)), Cv(.52, .34, .7, .6, Ce(1), Ce(1)), Sx(Ce(.749), Ce(.085)), Sx(K, K), Cv(.34, .56, .6, .84, Ce(.25), Ce(-.878)), Sx(Ce(.501), Ce(-.527)), Sx(Ce(.501), Ce(-.527))};
constexpr Step kC20925_1[] = {Start(Ce(-1), Ce(-.94)), Cv(.45, .56, .44, .55, Ce(-.5), Ce(-.986)), Sx(Ce(-.5), Ce(.951)), Sx(Ce(-.251), Ce(.94)), Cv(.56, .38, .62, .44, K, K), Sx(Ce(-.751), Ce(.006)), Sx(Ce(-1), Ce(-.94))};
constexpr Step kC20925_2[] = {Start(Ce(-.5), Ce(-.986)), Cv(.32, .56, .44, .86, K, K), Cv(.56, .14, .68, .44, Ce(.5), Ce(-.986)), Sx(Ce(.5), Ce(.951)), Cv(.32, .56, .44, .86, Ce(0), Ce(.937)), Cv(.56, .14, .68, .44, Ce(-.5), Ce(.951)), Sx(Ce(-.5), Ce(-.986))};
constexpr Step kC20925_3[] = {Start(Ce(-.251), Ce(.94)), Sx(Ce(-.251), Ce(.94)), Sx(Ce(-.5), Ce(.951)), Cv(.32, .4, .6, .68, Ce(-.251), Ce(.94))};
constexpr Step kC20925_4[] = {Start(Ce(.5), Ce(.951)), Sx(Ce(.248), Ce(.94)), Sx(Ce(.248), Ce(.94)), Cv(.4, .32, .68, .6, Ce(.5), Ce(.951))};
constexpr Step kC20925_5[] = {Start(Ce(.5), Ce(-.986)), Cv(.56, .45, .55, .44, Ce(1), Ce(-.94)), Sx(Ce(.751), Ce(.006)), Sx(K, K), Cv(.38, .52, .44, .62, Ce(.248), Ce(.94)), Sx(Ce(.5), Ce(.951)), Sx(Ce(.5), Ce(-.986))};

// The arrays are parallel, indexed by outline and then by low or high, so they must list the
// outlines in one order. yLow and yHigh must differ, because AdjustStraight divides by their
// distance.
struct StraightRibbon {
  Outline outlines[5];
  const Move* x[5][2];  // adjust value 1 at 2700 and 8100
  const Move* y[5][2];  // adjust value 2 at its low and high value
  int32_t yLow, yHigh;
};
constexpr StraightRibbon kUpRibbon{{Of(kUp1), Of(kUp2), Of(kUp3), Of(kUp4), Of(kUp5)},
                                   {{kUp1_2700, kUp1_8100}, {kUp2_2700, kUp2_8100}, {kUp3_2700, kUp3_8100},
                                    {kUp4_2700, kUp4_8100}, {kUp5_2700, kUp5_8100}},
                                   {{kUp1_14400, kUp1_21600}, {kUp2_14400, kUp2_21600}, {kUp3_14400, kUp3_21600},
                                    {kUp4_14400, kUp4_21600}, {kUp5_14400, kUp5_21600}},
                                   14400, 21600};
constexpr StraightRibbon kDownRibbon{{Of(kDown1), Of(kDown2), Of(kDown3), Of(kDown4), Of(kDown5)},
                                     {{kDown1_2700, kDown1_8100}, {kDown2_2700, kDown2_8100},
                                      {kDown3_2700, kDown3_8100}, {kDown4_2700, kDown4_8100},
                                      {kDown5_2700, kDown5_8100}},
                                     {{kDown1_0, kDown1_7200}, {kDown2_0, kDown2_7200}, {kDown3_0, kDown3_7200},
                                      {kDown4_0, kDown4_7200}, {kDown5_0, kDown5_7200}},
                                     0, 7200};
// The order is fixed: EmitRibbonShape takes indices 2 and 3 for the folds when it picks the fill,
// and the adjusters switch on the index.
constexpr Outline kCurvedUp[5] = {Of(kCurvedUp1), Of(kCurvedUp2), Of(kCurvedUp3), Of(kCurvedUp4), Of(kCurvedUp5)};
constexpr Outline kCurvedDown[5] = {Of(kCurvedDown1), Of(kCurvedDown2), Of(kCurvedDown3), Of(kCurvedDown4),
                                    Of(kCurvedDown5)};
constexpr Outline kCurved2700[5] = {Of(kC2700_1), Of(kC2700_2), Of(kC2700_3), Of(kC2700_4), Of(kC2700_5)};
constexpr Outline kCurved8096[5] = {Of(kC8096_1), Of(kC8096_2), Of(kC8096_3), Of(kC8096_4), Of(kC8096_5)};
constexpr Outline kCurved0[5] = {Of(kC0_1), Of(kC0_2), Of(kC0_3), Of(kC0_4), Of(kC0_5)};
constexpr Outline kCurved20925[5] = {Of(kC20925_1), Of(kC20925_2), Of(kC20925_3), Of(kC20925_4), Of(kC20925_5)};

// The largest outlines, such as kUp1, have ten anchors: 3 * 10 - 2 = 28. A longer table would
// overrun the arrays in EmitRibbonShape.
constexpr int32_t kRibbonPoints = 28;

// The same truncation of an extended-precision value.
int32_t TL(long double v) {
  // Converting a floating value outside the int32_t range is undefined, so it is clamped first.
  // The negated test also catches a NaN, which comes out as INT32_MIN because v > 0 is false for
  // it.
  if (!(v > -2147483648.0L && v < 2147483648.0L)) return v > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}
// The point at weights (wx, wy) of the way from a toward b.
FigPoint Toward(FigPoint a, FigPoint b, double wx, double wy) {
  // A weight of 0 gives a's coordinate and 1 gives b's; from 100 to 200, .56 gives about 156. The
  // axes have separate weights, which is how a control can lie straight above or beside an anchor.
  return {T(a.x + wx * Diff(b.x, a.x)), T(a.y + wy * Diff(b.y, a.y))};
}

// The box quantities of one ribbon and the point arithmetic of its outlines.
class Ribbon {
 public:
  explicit Ribbon(const CFigureBuilder& b) : b_(b) {}

  int32_t X(Co c, int32_t now) const { return outline::X(b_, c, now); }
  int32_t Y(Co c, int32_t now) const { return outline::Y(b_, c, now); }

  // Sets the anchors an outline table gives, then every control point by its weights.
  void Apply(const Outline& o, FigPoint* p) const {
    // Anchor i sits at point 3 * i with its two controls before it. The present coordinate goes
    // into the calculation, so an overlay such as kCurved2700 has to come after the template,
    // never before.
    for (int32_t i = 0; i < o.anchors; ++i) p[3 * i] = {X(o.steps[i].x, p[3 * i].x), Y(o.steps[i].y, p[3 * i].y)};
    Controls(o, p);
  }
  // Works from the anchors alone, so it can be run again after anchors have moved, and must be for
  // the curves to follow them.
  static void Controls(const Outline& o, FigPoint* p) {
    for (int32_t k = 1; k < o.anchors; ++k) Control(o.steps[k], p, k);
  }
  static void Control(const Step& s, FigPoint* p, int32_t k) {
    FigPoint a = p[3 * k - 3], e = p[3 * k];
    if (s.kind != Kind::Curve) {
      // With the controls swapped the curve still stays on the straight line and does not turn
      // back: its speed along it is proportional to (1 - 2t) squared, which is never negative.
      p[3 * k - 2] = e, p[3 * k - 1] = a;
      return;
    }
    p[3 * k - 2] = Toward(a, e, s.w[0], s.w[1]);
    p[3 * k - 1] = Toward(a, e, s.w[2], s.w[3]);
  }
  static void Straight(FigPoint* p, int32_t k) { Control(Sx(K, K), p, k); }

  // The x (or y) of the anchors an extreme moves.
  void MoveAnchors(const Move* moves, bool x, FigPoint* p) const {
    // Only one axis is written, so the passes for adjust values 1 and 2 do not disturb each other.
    // The control points are stale afterwards until Controls runs.
    for (; moves->anchors != 0; ++moves)
      for (int32_t i = 0; i < 16; ++i)
        if (moves->anchors & (1u << i)) {
          if (x)
            p[3 * i].x = X(Ce(moves->f), 0);
          else
            p[3 * i].y = Y(Ce(moves->f), 0);
        }
  }

  // Between the low outline (p) and the high one: v = hi - trunc((hi - lo) * t).
  static int32_t BlendAnchor(int32_t lo, int32_t hi, double t) { return Less(hi, T(Diff(hi, lo) * t)); }
  // Truncates the finished sum where BlendAnchor truncates the offset, so the two can differ by
  // one: from 0 to 10 at t = .25 this gives 7 and BlendAnchor 8.
  static int32_t BlendControl(int32_t lo, int32_t hi, double t) { return T(hi + Diff(lo, hi) * t); }

 private:
  const CFigureBuilder& b_;
};

// The straight ribbons: adjust value 1 moves x between 2700 and 8100, adjust value 2 moves y
// between the ribbon's two extremes; a value between (or beyond) them blends the two.
void AdjustStraight(const CFigureBuilder& b, const StraightRibbon& r, int o, FigPoint* p, FigPoint* copy) {
  Ribbon geo(b);
  const Outline& outline = r.outlines[o];
  const int32_t n = 3 * outline.anchors - 2;
  struct Axis {
    int32_t value, low, high;
    const Move* const* extremes;
    bool x;
  } axes[2] = {{b.adjust[0], 2700, 8100, r.x[o], true}, {b.adjust[1], r.yLow, r.yHigh, r.y[o], false}};
  for (const Axis& a : axes) {
    // INT_MAX marks an absent value; the template's coordinates on that axis then stand.
    if (a.value == INT_MAX) continue;
    if (a.value == a.low || a.value == a.high) {
      geo.MoveAnchors(a.extremes[a.value == a.low ? 0 : 1], a.x, p);
      continue;
    }
    // p takes the low extreme before it is copied, then only the copy takes the high one. An
    // anchor missing from the high table therefore has equal values in both and comes out of the
    // blend unchanged.
    geo.MoveAnchors(a.extremes[0], a.x, p);
    for (int32_t i = 0; i < n; ++i) copy[i] = p[i];
    geo.MoveAnchors(a.extremes[1], a.x, copy);
    // t is 1 at the low value and 0 at the high one. For 5400 between 2700 and 8100 it is .5; a
    // value of 0 gives 1.5 and extrapolates. The subtraction is done in 64 bits so that extreme
    // adjust values cannot overflow it.
    double t = static_cast<double>(int64_t{a.value} - a.low) * (-1.0 / (a.high - a.low)) + 1;
    for (int32_t i = 0; i < outline.anchors; ++i) {
      int32_t& lo = a.x ? p[3 * i].x : p[3 * i].y;
      lo = Ribbon::BlendAnchor(lo, a.x ? copy[3 * i].x : copy[3 * i].y, t);
    }
  }
  // Only anchors were moved or blended; the curves are rebuilt from them once, after both axes,
  // with the template's weights.
  Ribbon::Controls(outline, p);
}

// The curved folds' last curve, whose one weight w follows adjust value 1.
void LeftFoldCurve(FigPoint* p, double w) {
  FigPoint a = p[6], e = p[9];
  p[7] = Toward(a, e, .32, .4);
  // w is measured from the end anchor: .32 from there equals the .68 from the start in kCurvedUp3.
  p[8] = {T(a.x + .6 * Diff(e.x, a.x)), T(e.y + w * Diff(a.y, e.y))};
}
void RightFoldCurve(FigPoint* p, double w) {
  FigPoint a = p[6], e = p[9];
  // The mirrored curve runs the opposite way, so w belongs to the first control here and is
  // measured from the start anchor.
  p[7] = {T(a.x + .4 * Diff(e.x, a.x)), T(a.y + w * Diff(e.y, a.y))};
  p[8] = Toward(a, e, .68, .6);
}
// Constant up to 5400, then falling: 7000 gives .32 - .000118 * 1600 = .131, and 8096 almost 0.
double FoldWeight(int32_t a1) { return a1 <= 5400 ? .32 : .32 + .000118 * (5400 - static_cast<double>(a1)); }

// Adjust value 1 between 2700 (p) and 8096 (high), outline by outline.
void BlendCurved(const CFigureBuilder& b, int o, FigPoint* p, const FigPoint* high) {
  // 5396 is 8096 - 2700, so t runs from 1 to 0 between the two tables; 5400 gives 1 - 2700 / 5396,
  // just under .5.
  const double t = 1 - static_cast<double>(int64_t{b.adjust[0]} - 2700) * (1.0 / 5396);
  auto anchors = [&](std::initializer_list<int> which) {
    for (int i : which)
      p[3 * i] = {Ribbon::BlendAnchor(p[3 * i].x, high[3 * i].x, t), Ribbon::BlendAnchor(p[3 * i].y, high[3 * i].y, t)};
  };
  // Blends finished control points instead of weights, which is needed for the curves whose
  // weights differ between the two tables.
  auto controls = [&](std::initializer_list<int> segments) {
    for (int k : segments)
      for (int j : {3 * k - 2, 3 * k - 1})
        p[j] = {Ribbon::BlendControl(p[j].x, high[j].x, t), Ribbon::BlendControl(p[j].y, high[j].y, t)};
  };
  switch (o) {
    case 0:
      anchors({1, 2, 3}), controls({1, 2, 3, 4});
      Ribbon::Straight(p, 5), Ribbon::Straight(p, 6);
      break;
    case 1:
      // The band's weights are the same at both values, so its controls are rebuilt from the
      // template's weights once the anchors are blended.
      anchors({0, 2, 3, 5, 6});
      Ribbon::Controls(kCurvedUp[1], p);
      break;
    case 2:
    case 3:
      anchors({0, 1, 2, 3});
      Ribbon::Straight(p, 1), Ribbon::Straight(p, 2);
      (o == 2 ? LeftFoldCurve : RightFoldCurve)(p, FoldWeight(b.adjust[0]));
      break;
    default:
      // Curves 1 and 4 need blended controls; the other four segments are straight and are rebuilt
      // from their anchors, which must be final by then.
      anchors({0, 4, 5, 6}), controls({1, 4});
      for (int k : {2, 3, 5, 6}) Ribbon::Straight(p, k);
      break;
  }
}

}  // namespace

// ---- The curved ribbon's band edges (figure space, after the box is sized). Products with a
// constant are formed in extended precision in the order written; the thresholds and the fixed
// steps of 10 are the band's geometry.
static long double Ld(double v) { return static_cast<long double>(v); }

// Gives the offset R that AdjustCurvedUpRibbon adds to the band's top edge for the inner tops of
// the ends and takes off the lower edge for the folds. It is 711 at adjust values 16200 and 2700
// and changes by a 21600th of the height per unit of either, falling as they grow.
int CFigureBuilder::CurvedRibbonRise() {
  const int32_t a2 = adjust[1], a3 = adjust[2];
  const long double h = shapeHeight, k = Ld(1.0 / 21600);
  int32_t r = a2 > 16200 ? Less(711, TL((int64_t{a2} - 16200) * h * k)) : Sum32(TL((16200 - int64_t{a2}) * h * k), 711);
  if (a3 != INT_MAX) {
    if (a3 > 2700)
      r = TL(r + (int64_t{a3} - 2700) * h * Ld(-1.0 / 21600));
    else
      r = TL(r + (2700 - int64_t{a3}) * h * k);
  }
  // A sum of 21600 overrides the calculation: 16200 and 5400 give 0, not 711 less an eighth of the
  // height.
  return Sum32(a2, a3) == 21600 ? 0 : r;
}

// Writes only the y of points[0] and returns the same array, so the caller can read the result in
// one expression. Adjust value 1 sets a base fraction of the height; adjust value 3 then replaces
// or shifts the edge.
FigPoint* CFigureBuilder::CurvedRibbonTopEdge(FigPoint* points) {
  const int32_t a1 = adjust[0], a3 = adjust[2], top = bounds.top;
  const long double h = shapeHeight;
  int32_t y;
  // The exact values agree with the line used in between: 0.000185322 is 1 / 5396, so 2700 gives
  // .068, 8096 gives .068 - .061 = .007 and 5400 about .0375.
  if (a1 == INT_MAX || a1 == 2700 || a1 == 8096)
    y = Sum32(top, TL(h * Ld(a1 == INT_MAX ? .029 : a1 == 2700 ? .068 : .007)));
  else
    y = Sum32(top, TL(((int64_t{a1} - 2700) * Ld(0.00018532246108228317) * Ld(-0.061) + Ld(0.068)) * h));
  if (a3 != INT_MAX) {
    if (a1 == 2700 || a1 == 8096) {
      long double k = Ld(a1 == 2700 ? 0.000025156511350059736 : 0.000002690561529271207);
      // Replaces y instead of shifting it. With adjust value 3 at 2700 the factors give about .068
      // and .007 of the height, the same as without it. Height and adjust value are multiplied in
      // 64 bits before widening.
      y = Sum32(top, TL(static_cast<long double>(int64_t{shapeHeight} * a3) * k));
    } else {
      int32_t f = TL((2700 - int64_t{a1}) * h * Ld(0.0000871) + Ld(2996));
      int64_t g = int64_t{a3} - 2700;
      int32_t e = TL(static_cast<long double>(f) * static_cast<long double>(g) * Ld(0.00004778972520908005));
      if (a1 < 3000) {
        if (a3 > 2700) {
          e = Less(e, 10);
          // The - 1 makes a step begin just past a multiple of 2700: g = 5400 takes off 10 here
          // and 5401 takes off 20, on top of the 10 above.
          if (g > 2700) e = Less(e, static_cast<int32_t>(static_cast<uint32_t>(g - 1) / 2700u * 10u));
        }
      } else if (a3 <= 4000) {
        if (a1 < 7000) e = Less(e, 40);
      } else {
        if (a1 < 7400) {
          e = Less(e, 30);
        } else {
          // The rows run from the highest threshold down and the loop stops at the first one
          // passed: 15500 passes 15000 and adds 40. At 12000 or less nothing is added.
          static const struct {
            int32_t above, add;
          } kSteps[] = {{20000, 80}, {18000, 70}, {17000, 60}, {16000, 50}, {15000, 40},
                        {14000, 30}, {13000, 20}, {12000, 10}};
          for (const auto& s : kSteps)
            if (a3 > s.above) {
              e = Sum32(e, s.add);
              break;
            }
        }
        // Past 5000, another 10 comes off per full thousand above 4000: 6500 gives 2499 / 1000 = 2
        // and so 20.
        if (int64_t{a3} - 4000 > 1000) e = Less(e, static_cast<int32_t>(static_cast<uint32_t>(a3 - 4001) / 1000u * 10u));
      }
      y = Sum32(y, e);
    }
  }
  points[0].y = y;
  return points;
}

void CFigureBuilder::CurvedRibbonLowerEdge(FigPoint* points) {
  const int32_t a1 = adjust[0], a3 = adjust[2], top = bounds.top;
  const long double h = shapeHeight;
  // The fraction is .903 at 2700 and .873 at 8096, the ends of the line used in between; 5400
  // gives about .888.
  long double k = a1 == INT_MAX ? Ld(.881)
                  : a1 == 2700  ? Ld(.903)
                  : a1 == 8096  ? Ld(.873)
                                : (int64_t{a1} - 2700) * Ld(0.00018532246108228317) * Ld(-0.03) + Ld(0.903);
  int32_t y = Sum32(top, TL(h * k));
  if (a3 != INT_MAX) {
    if (a1 == 2700 || a1 == 8096) {
      // These are .735 / 20925 and .966 / 20925, the values m * K reaches at 2700 and 8096, so the
      // exact cases join the general slope below.
      long double c = Ld(a1 == 2700 ? 0.00003512544802867384 : 0.00004616487455197133);
      y = Less(y, TL((int64_t{a3} - 2700) * h * c));
    } else {
      const double m = static_cast<double>(int64_t{a1} - 2700) * 0.00004280948851000741 + 0.735;
      const long double K = Ld(0.00004778972520908005);
      if (a3 <= 2700) {
        y = Sum32(y, TL((2700 - int64_t{a3}) * h * Ld(m) * K));
      } else {
        int32_t e = TL((int64_t{a3} - 2700) * h * Ld(m) * K);
        // Meant for adjust value 3 above 3000, as the unsigned division needs; its callers test
        // for more than 4000. 5500 gives 2499 / 1000 * 10 = 20.
        auto thousands = [&] { return static_cast<int32_t>(static_cast<uint32_t>(a3 - 3001) / 1000u * 10u); };
        if (a1 > 5400) {
          if (a3 >= 3000) {
            e = Sum32(e, 40);
            if (a1 >= 7400)
              e = Sum32(e, a3 > 20000 ? 70 : a3 > 19000 ? 60 : a3 > 18000 ? 50 : a3 > 11000 ? 20 : 0);
            else if (int64_t{a3} - 3000 > 1000)
              e = Sum32(e, thousands());
          }
        } else if (a1 >= 3000 && a3 >= 3000) {
          e = Sum32(e, 40);
          if (int64_t{a3} - 3000 > 1000) e = Sum32(e, thousands());
        }
        y = Less(y, e);
      }
    }
  }
  points[2].y = y;
}

// ---- The curved up ribbon's adjuster for any adjust value 2 but its two extremes: the band's
// height, the ends' reach and the notch from the edge functions; every x stays.
void CFigureBuilder::AdjustCurvedUpRibbon(int outline, FigPoint* p) {
  const int32_t a1 = adjust[0], a2 = adjust[1], a3 = adjust[2], H = shapeHeight;
  // One array serves both edge functions, because the first writes only element 0 and the second
  // only element 2.
  FigPoint edge[3] = {};
  const int32_t R = CurvedRibbonRise();
  const int32_t E = CurvedRibbonTopEdge(edge)[0].y;
  CurvedRibbonLowerEdge(edge);
  const int32_t F = edge[2].y;
  // D is the band's depth, adjust value 2 taken as a share of 21600 of the height; 16200 gives
  // three quarters.
  const int32_t D = T(H * (a2 * (1.0 / 21600)));
  const int32_t B = bounds.bottom;
  const int32_t M = a3 > 4000 ? (a3 - 4000) / 100 : 0;
  // Shift of the notch, at half the rate of D since 43200 is twice 21600, and 0 at 16200 and 2700.
  // For a height of 21600, adjust value 2 = 18900 alone gives -1350, upward. The products are
  // 64-bit, and each division truncates toward zero on its own.
  const auto N = static_cast<int32_t>((16200 - int64_t{a2}) * H / 43200 + (2700 - int64_t{a3}) * H / 43200 + M);
  const double d1 = 2700 - static_cast<double>(a1);
  // The weights follow adjust value 1 between the two tables: at 2700 they are .45 and .56 as in
  // kC2700_1, and at 8096 k1 is .26, k2 .4 and k4 .1, as in kC8096_1.
  const double k1 = .45 + .0000352 * d1, k2 = .56 + .0000296 * d1, k3 = .45 + .0000426 * d1;
  const double k4 = .45 + .0000648 * d1, k5 = .45 + .0000277 * d1;
  auto y = [&](int i) -> int32_t& { return p[3 * i].y; };
  switch (outline) {
    case 0: {
      y(0) = y(6) = Less(B, D);
      y(1) = Sum32(E, R);
      // Comes to E + D, the band's lower corner, apart from truncation, since R cancels.
      y(2) = Sum32(y(1), T(H * (a2 / 21600.0) - R));
      y(3) = F;
      // This shifts the y already there instead of setting it, so a second call on the same points
      // would move the notch twice.
      y(5) = Sum32(y(5), N);
      const FigPoint a0 = p[0], a1p = p[3], a3p = p[9], a4 = p[12];
      p[1] = {T(a0.x + k1 * Diff(a1p.x, a0.x)), T(a0.y - k2 * Diff(a0.y, a1p.y))};
      p[2] = {T(a1p.x - .56 * Diff(a1p.x, a0.x)), T(a1p.y + k3 * Diff(a0.y, a1p.y))};
      p[10] = {T(a3p.x + .56 * Diff(a4.x, a3p.x)), T(a3p.y + k4 * Diff(a4.y, a3p.y))};
      p[11] = {T(a4.x + k5 * Diff(a3p.x, a4.x)), T(a4.y - .56 * Diff(a4.y, a3p.y))};
      for (int k : {2, 3, 5, 6}) Ribbon::Straight(p, k);
      break;
    }
    case 1:
      y(0) = y(2) = y(6) = E;
      y(3) = y(5) = Sum32(E, D);
      // The lower arch's middle lies D below the box top just as its corners lie D below E, which
      // keeps the band equally deep across.
      y(4) = Sum32(bounds.top, D);
      Ribbon::Controls(kCurvedUp[1], p);
      break;
    case 2:
      // The fold's inner edge spans R, from F - R to F, and its outer corner meets the band at E +
      // D.
      y(0) = y(3) = Less(F, R);
      y(1) = F;
      y(2) = Sum32(E, D);
      Ribbon::Straight(p, 1), Ribbon::Straight(p, 2);
      LeftFoldCurve(p, FoldWeight(a1));
      break;
    case 3:
      y(0) = y(3) = Sum32(E, D);
      y(1) = F;
      y(2) = Less(F, R);
      Ribbon::Straight(p, 1), Ribbon::Straight(p, 2);
      RightFoldCurve(p, FoldWeight(a1));
      break;
    default: {
      y(0) = y(6) = Sum32(E, R);
      y(1) = Less(B, D);
      y(2) = Sum32(y(2), N);
      y(4) = F;
      y(5) = Sum32(E, D);
      const FigPoint a0 = p[0], a1p = p[3], a3p = p[9], a4 = p[12];
      // The right end is traversed the other way, so the left end's weights change places: k3
      // belongs to the first control here, k1 and k2 to the second.
      p[1] = {T(a0.x + .56 * Diff(a1p.x, a0.x)), T(a0.y + k3 * Diff(a1p.y, a0.y))};
      p[2] = {T(a1p.x - k1 * Diff(a1p.x, a0.x)), T(a1p.y - k2 * Diff(a1p.y, a0.y))};
      p[10] = {T(a3p.x - k5 * Diff(a3p.x, a4.x)), T(a3p.y + .56 * Diff(a4.y, a3p.y))};
      p[11] = {T(a3p.x + .44 * Diff(a4.x, a3p.x)), T(a4.y + k4 * Diff(a3p.y, a4.y))};
      for (int k : {2, 3, 5, 6}) Ribbon::Straight(p, k);
      break;
    }
  }
}

// ---- The driver all four ribbons share.
int CFigureBuilder::EmitRibbonShape(uint32_t shapeType) {
  PrepareEmit();
  writer->pointCount = 0;
  ComputeShapeSize();
  // The curved up ribbon stores its defaults for absent values; which ones were given decides
  // its adjusters. An explicit 16200 with adjust value 3 runs the general adjuster once, as
  // the absent one does.
  bool given[3] = {adjust[0] != INT_MAX, adjust[1] != INT_MAX, adjust[2] != INT_MAX};
  if (shapeType == 108) {
    // Filled in only after given was recorded. The straight ribbons keep INT_MAX, which
    // AdjustStraight tests for itself.
    static const int32_t kDefaults[3] = {5400, 16200, 2700};
    for (int i = 0; i < 3; ++i)
      if (!given[i]) adjust[i] = kDefaults[i];
  }
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  const Outline* templates = shapeType == 108 ? kCurvedUp : kCurvedDown;
  const StraightRibbon* straight = shapeType == 54 ? &kUpRibbon : shapeType == 53 ? &kDownRibbon : nullptr;
  Ribbon geo(*this);
  FigPoint points[kRibbonPoints] = {}, copy[kRibbonPoints] = {};
  for (int o = 0; o < 5; ++o) {
    writer->color = lineColour;
    const Outline& outline = straight ? straight->outlines[o] : templates[o];
    const int32_t n = 3 * outline.anchors - 2;
    geo.Apply(outline, points);
    writer->points = points;
    writer->pointCount = static_cast<uint32_t>(n);
    if (straight) {
      AdjustStraight(*this, *straight, o, points, copy);
    } else if (shapeType == 108) {
      const int32_t a1 = adjust[0], a2 = adjust[1];
      // An exact value needs one table. Otherwise points takes the 2700 anchors and copy, made
      // from it, the 8096 ones, so that both start from the same template. Without a given value
      // the template already shows the default.
      if (a1 == 2700 || a1 == 8096) {
        geo.Apply((a1 == 2700 ? kCurved2700 : kCurved8096)[o], points);
      } else if (given[0]) {
        geo.Apply(kCurved2700[o], points);
        for (int32_t i = 0; i < n; ++i) copy[i] = points[i];
        geo.Apply(kCurved8096[o], copy);
        BlendCurved(*this, o, points, copy);
      }
      // This comes after adjust value 1 because the general adjuster keeps the x positions found
      // there. A given value 3 alone is enough to call it; it then works with the default 16200.
      if (given[1] && (a2 == 0 || a2 == 20925))
        geo.Apply((a2 == 0 ? kCurved0 : kCurved20925)[o], points);
      else if (given[1] || given[2])
        AdjustCurvedUpRibbon(o, points);
    }
    FinishGeneratorPoints(*this, points, n, true, false);
    if (writer->recordMark == 0) SetInvisibleLine();
    writer->points = points;
    writer->pointCount = static_cast<uint32_t>(n);
    // The last anchor already repeats the first, so no closing is asked for.
    writer->closure = 0;
    const bool fold = o == 2 || o == 3;
    if (!EmitFilledOutline(&CFigureWriter::EmitBezier, filled && fold ? ShadeColor(fillColour, -2) : fillColour, false))
      return 0;
  }
  // The group carries the shape's box, not whatever outline the writer last held.
  return EndOuterGroup(false);
}

int CFigureBuilder::EmitUpRibbon() { return EmitRibbonShape(54); }
int CFigureBuilder::EmitDownRibbon() { return EmitRibbonShape(53); }
int CFigureBuilder::EmitCurvedUpRibbon() { return EmitRibbonShape(108); }
int CFigureBuilder::EmitCurvedDownRibbon() { return EmitRibbonShape(107); }

int CFigureBuilder::BuildRibbon(uint32_t shapeType) {
  switch (shapeType) {
    case 53: return EmitDownRibbon();
    case 54: return EmitUpRibbon();
    case 107: return EmitCurvedDownRibbon();
    case 108: return EmitCurvedUpRibbon();
    // An unknown type gives 0, the same result as a failed emit.
    default: return 0;
  }
}

}  // namespace figbuild
