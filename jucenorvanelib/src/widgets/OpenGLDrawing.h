#pragma once
// Drawing routines shared by the widgets drawn through OpenGL: point lists
// (circle arcs, capsule outlines, small discs, point sets turned toward a
// direction), coloured bands between two concentric arcs in immediate mode,
// a material for lit 3-D meshes, and texture copies to the screen or into
// another texture.
//
// Point lists are appended to, never cleared. Angles are radians; colours
// reach OpenGL as their ARGB bytes / 255.
//
// Threads: the point-list routines and the material's constructor anywhere;
// the drawing routines and GLMaterial::Apply on the thread whose OpenGL
// context is current, inside a render pass. Only DrawGLTextureQuad sets a
// projection.
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <vector>

namespace Norvane::JuceNorvaneLib {

using GLPoint2 = juce::Point<float>;
using GLPoint3 = juce::Vector3D<float>;

// steps + 1 points from the start angle to the end angle, both included;
// nothing when the range is empty or reversed, or steps is 0.
void AppendArcPoints(std::vector<GLPoint2>& points, GLPoint2 centre, float radius, unsigned steps, float startAngle,
                     float endAngle);

// The closed outline of a capsule (a bar with round ends) centred on centre,
// length long along its axis and width wide, turned by angle: 32 points, the
// right half circle then the left one.
std::vector<GLPoint2> MakeCapsulePoints(GLPoint2 centre, float length, float width, float angle);

// Quads between the arc of radius1 and the arc of radius2, coloured from
// colour1 on the first to colour2 on the second (equal colours: a plain band;
// a radius of 0: a sector).
void DrawGLArcBand(unsigned steps, GLPoint2 centre, float radius1, juce::Colour colour1, float radius2,
                   juce::Colour colour2, float startAngle, float endAngle);

// The front-face material of a lit mesh of one colour (its alpha unused).
struct GLMaterial {
    explicit GLMaterial(juce::Colour colour);
    void Apply() const;

    std::array<float, 4> mAmbient;
    std::array<float, 4> mDiffuse;
    std::array<float, 4> mSpecular;
    float mShininess;
};

// A small circle (radius 0.003, 13 points, the last equal to the first) in
// the plane z = centre.z.
void AppendGLDisc(std::vector<GLPoint3>& points, GLPoint3 centre);

// The points turned by the smallest rotation that takes the direction of
// from onto the direction of to, then moved by offset. Opposite directions
// turn by half a turn about an axis perpendicular to from; a zero direction
// only moves the points.
std::vector<GLPoint3> AlignPointsToDirection(const std::vector<GLPoint3>& points, GLPoint3 from, GLPoint3 to,
                                             GLPoint3 offset);

// The texture as one quad over the area's size (its position is not used),
// under an orthographic y-down projection multiplied onto the current matrix.
// Without flip the texture's first row lands at the bottom (an image loaded
// by juce::OpenGLTexture shows upright). clear first clears the colour buffer.
void DrawGLTextureQuad(GLuint texture, juce::Rectangle<int> area, bool flip, bool clear);

// Gives target fresh storage of the area's size, attaches it to the frame
// buffer and draws source into it (flipped, the frame buffer cleared first)
// with whatever shader program is current, over a viewport of the target's
// size without scissor (both restored afterwards). Nothing without a current
// context.
void RenderTextureToTexture(GLuint source, GLuint target, GLuint framebuffer, juce::Rectangle<int> area);

} // namespace Norvane::JuceNorvaneLib
