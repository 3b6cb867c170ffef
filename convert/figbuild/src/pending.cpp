// Generators of the shape types whose outlines are not drawn yet: they draw nothing and fail,
// so the handler reports the shape as not converted.
#include "figbuild/figbuilder.h"

namespace figbuild {

int CFigureBuilder::BuildBlockArrow() { return 0; }
int CFigureBuilder::BuildStraightConnector() { return 0; }
int CFigureBuilder::BuildBentConnector() { return 0; }
int CFigureBuilder::BuildCurvedConnector() { return 0; }
int CFigureBuilder::BuildCube() { return 0; }
int CFigureBuilder::BuildPlaque() { return 0; }
int CFigureBuilder::BuildCan() { return 0; }
int CFigureBuilder::BuildDonut() { return 0; }
int CFigureBuilder::BuildPentagon() { return 0; }
int CFigureBuilder::BuildNoSmoking() { return 0; }
int CFigureBuilder::BuildFoldedCorner() { return 0; }
int CFigureBuilder::BuildLightningBolt() { return 0; }
int CFigureBuilder::BuildHeart() { return 0; }
int CFigureBuilder::BuildBevel() { return 0; }
int CFigureBuilder::BuildLeftBracket() { return 0; }
int CFigureBuilder::BuildRightBracket() { return 0; }
int CFigureBuilder::BuildLeftBrace() { return 0; }
int CFigureBuilder::BuildRightBrace() { return 0; }
int CFigureBuilder::BuildSmileyFace() { return 0; }
int CFigureBuilder::BuildSun() { return 0; }
int CFigureBuilder::BuildMoon() { return 0; }
int CFigureBuilder::BuildBracketPair() { return 0; }
int CFigureBuilder::BuildBracePair() { return 0; }

}  // namespace figbuild
