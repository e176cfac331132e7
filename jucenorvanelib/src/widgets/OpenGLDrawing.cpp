/*
 * Builds point lists in plain memory and draws with immediate-mode OpenGL. The arc routine feeds
 * the capsule, the disc and both edges of the arc band, so its rules on steps and angles hold for
 * all three. Turning a point set works in double precision through a small matrix kit and narrows
 * to float at the end. The texture copy prepares a target, viewport and matrix, then leaves the
 * drawing to the quad routine. Nothing is remembered between calls except what stays set in the
 * OpenGL context.
 */
#include "widgets/OpenGLDrawing.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace juce::gl;

namespace {

void SetColour(juce::Colour colour)
{
    constexpr float kByte = 1.0f / 255.0f;
    glColor4f(colour.getRed() * kByte, colour.getGreen() * kByte, colour.getBlue() * kByte, colour.getAlpha() * kByte);
}

// Rows of a 3 x 3 matrix, in double precision.
using Matrix3 = std::array<std::array<double, 3>, 3>;

Matrix3 Identity()
{
    return {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
}

Matrix3 Product(const Matrix3& a, const Matrix3& b)
{
    // Starts at zero because the loop below adds into each element.
    Matrix3 result{};
    for (size_t row = 0; row < 3; ++row)
        for (size_t column = 0; column < 3; ++column)
            for (size_t i = 0; i < 3; ++i)
                result[row][column] += a[row][i] * b[i][column];
    return result;
}

struct Vector {
    double x, y, z;

    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    Vector Scaled(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const Vector& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector Cross(const Vector& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};

// Directions closer than this (in sine of their angle) count as parallel.
constexpr double kParallelSine = 1.0e-7;

// The rotation taking unit vector a onto unit vector b.
Matrix3 RotationBetween(const Vector& a, const Vector& b)
{
    // For unit vectors the length of the cross product is the sine of the angle and the dot
    // product its cosine. The sine is near 0 for equal and for opposite directions alike, so the
    // sign of k separates the two cases.
    const Vector v = a.Cross(b);
    const double s = v.Length();
    const double k = a.Dot(b);
    if (s < kParallelSine && k > 0.0)
        return Identity();
    if (s < kParallelSine) {
        // Half a turn about an axis u perpendicular to a: R = 2 u u^T - I. u
        // is taken against the axis least aligned with a.
        const double ax = std::abs(a.x), ay = std::abs(a.y), az = std::abs(a.z);
        // The least aligned axis keeps c well away from zero length before the division. For a =
        // (0, 0, 1) the x axis is taken, u becomes (0, 1, 0) and r is diag(-1, 1, -1), which takes
        // a to (0, 0, -1).
        const Vector axis =
            ax <= ay && ax <= az ? Vector{1.0, 0.0, 0.0} : (ay <= az ? Vector{0.0, 1.0, 0.0} : Vector{0.0, 0.0, 1.0});
        const Vector c = a.Cross(axis);
        const Vector u = c.Scaled(1.0 / c.Length());
        const double e[3] = {u.x, u.y, u.z};
        Matrix3 r{};
        for (size_t row = 0; row < 3; ++row)
            for (size_t column = 0; column < 3; ++column)
                r[row][column] = 2.0 * e[row] * e[column] - (row == column ? 1.0 : 0.0);
        return r;
    }
    // Rodrigues: R = I + [v]x + [v]x^2 (1 - k) / s^2.
    const Matrix3 cross = {{{0.0, -v.z, v.y}, {v.z, 0.0, -v.x}, {-v.y, v.x, 0.0}}};
    const Matrix3 square = Product(cross, cross);
    // Near-zero s was handled above, so this division is well defined. Turning x onto y gives k =
    // 0, s = 1 and a factor of 1; the sum then has the rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    const double factor = (1.0 - k) / (s * s);
    Matrix3 r = Identity();
    for (size_t row = 0; row < 3; ++row)
        for (size_t column = 0; column < 3; ++column)
            r[row][column] += cross[row][column] + square[row][column] * factor;
    return r;
}

} // namespace

// The range test is written as a negated "less than" so that a NaN angle is refused too. A refused
// call leaves the list as it was.
void AppendArcPoints(std::vector<GLPoint2>& points, GLPoint2 centre, float radius, unsigned steps, float startAngle,
                     float endAngle)
{
    // 0 steps would divide the range by zero.
    if (steps == 0 || !(startAngle < endAngle))
        return;
    points.reserve(points.size() + steps + 1);
    const float step = (endAngle - startAngle) / static_cast<float>(steps);
    // The bound is inclusive: 12 steps append 13 points. Each angle is computed from i rather than
    // by repeated addition, so rounding does not build up along the arc.
    for (unsigned i = 0; i <= steps; ++i) {
        const float a = static_cast<float>(i) * step + startAngle;
        points.emplace_back(centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius);
    }
}

std::vector<GLPoint2> MakeCapsulePoints(GLPoint2 centre, float length, float width, float angle)
{
    // h is the distance from the centre to each half circle's centre. Length 10 and width 4 give h
    // = 3 and r = 2, so the ends lie 5 from the centre. A width above the length would make h
    // negative and swap the two ends.
    const float h = (length - width) * 0.5f;
    const float r = width * 0.5f;
    std::vector<GLPoint2> points;
    // The right half runs from 3/2 pi to 5/2 pi, the left from 1/2 pi to 3/2 pi, 16 points each.
    // Each half starts on the side of the bar where the other ends, so joining the points in order
    // gives the straight sides.
    AppendArcPoints(points, {centre.x + h, centre.y}, r, 15, 4.712389f, 7.853981f);
    AppendArcPoints(points, {centre.x - h, centre.y}, r, 15, 1.5707964f, 4.712389f);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (GLPoint2& p : points) {
        // Both offsets are read before p is overwritten, since each new coordinate needs both old
        // ones.
        const float dx = p.x - centre.x;
        const float dy = p.y - centre.y;
        p = {dx * c - dy * s + centre.x, dy * c + dx * s + centre.y};
    }
    return points;
}

void DrawGLArcBand(unsigned steps, GLPoint2 centre, float radius1, juce::Colour colour1, float radius2,
                   juce::Colour colour2, float startAngle, float endAngle)
{
    glBegin(GL_QUADS);
    std::vector<GLPoint2> arc1;
    std::vector<GLPoint2> arc2;
    // Equal steps and angles give both lists the same size, which lets the loop index arc2 by the
    // size of arc1. A refused range leaves both empty and the glBegin/glEnd pair without vertices.
    AppendArcPoints(arc1, centre, radius1, steps, startAngle, endAngle);
    AppendArcPoints(arc2, centre, radius2, steps, startAngle, endAngle);
    if (arc1.size() >= 2)
        for (size_t i = 0; i + 1 < arc1.size(); ++i) {
            // The corners go round the quad: out along the first arc, back along the second.
            // Swapping the last two would cross its sides.
            SetColour(colour1);
            glVertex2f(arc1[i].x, arc1[i].y);
            glVertex2f(arc1[i + 1].x, arc1[i + 1].y);
            SetColour(colour2);
            glVertex2f(arc2[i + 1].x, arc2[i + 1].y);
            glVertex2f(arc2[i].x, arc2[i].y);
        }
    glEnd();
}

GLMaterial::GLMaterial(juce::Colour colour)
{
    const float r = colour.getRed() / 255.0f;
    const float g = colour.getGreen() / 255.0f;
    const float b = colour.getBlue() / 255.0f;
    mAmbient = {0.8f * r, 0.8f * g, 0.8f * b, 1.0f};
    mDiffuse = {0.6038f * r, 0.6038f * g, 0.6038f * b, 1.0f};
    // The floor of 0.25 keeps a highlight on dark colours: black has no ambient or diffuse part
    // but still a grey specular one.
    mSpecular = {std::max(0.5f * r, 0.25f), std::max(0.5f * g, 0.25f), std::max(0.5f * b, 0.25f), 1.0f};
    mShininess = 12.8f;
}

// The values stay current in the context until replaced, so this comes before the mesh's vertices.
void GLMaterial::Apply() const
{
    glMaterialfv(GL_FRONT, GL_AMBIENT, mAmbient.data());
    glMaterialfv(GL_FRONT, GL_DIFFUSE, mDiffuse.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, mSpecular.data());
    glMaterialf(GL_FRONT, GL_SHININESS, mShininess);
}

void AppendGLDisc(std::vector<GLPoint3>& points, GLPoint3 centre)
{
    points.reserve(points.size() + 13);
    std::vector<GLPoint2> circle;
    // The end angle is 2 pi, so the 13th point closes the circle, up to float rounding.
    AppendArcPoints(circle, {centre.x, centre.y}, 0.003f, 12, 0.0f, 6.2831855f);
    for (const GLPoint2& p : circle)
        points.emplace_back(p.x, p.y, centre.z);
}

std::vector<GLPoint3> AlignPointsToDirection(const std::vector<GLPoint3>& points, GLPoint3 from, GLPoint3 to,
                                             GLPoint3 offset)
{
    const Vector f{from.x, from.y, from.z};
    const Vector t{to.x, to.y, to.z};
    const double fromLength = f.Length();
    const double toLength = t.Length();
    // A zero or infinite length cannot be scaled to a unit vector and would fill the matrix with
    // NaN, so such input gets the identity.
    const bool turns = fromLength > 0.0 && toLength > 0.0 && std::isfinite(fromLength) && std::isfinite(toLength);
    const Matrix3 r = turns ? RotationBetween(f.Scaled(1.0 / fromLength), t.Scaled(1.0 / toLength)) : Identity();
    std::vector<GLPoint3> result;
    result.reserve(points.size());
    for (const GLPoint3& p : points) {
        const double in[3] = {p.x, p.y, p.z};
        double out[3];
        for (size_t row = 0; row < 3; ++row)
            out[row] = r[row][0] * in[0] + r[row][1] * in[1] + r[row][2] * in[2];
        // The offset is added after the turn and so is not rotated itself.
        result.emplace_back(static_cast<float>(out[0]) + offset.x, static_cast<float>(out[1]) + offset.y,
                            static_cast<float>(out[2]) + offset.z);
    }
    return result;
}

void DrawGLTextureQuad(GLuint texture, juce::Rectangle<int> area, bool flip, bool clear)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;
    const auto w = static_cast<float>(area.getWidth());
    const auto h = static_cast<float>(area.getHeight());
    // This multiplies onto the current matrix and is not undone here, so a caller drawing more
    // than once has to reset or restore the matrix between calls. An empty area returned above, as
    // glOrtho rejects a zero range.
    glOrtho(0.0, w, h, 0.0, -1.0, 1.0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (clear)
        glClear(GL_COLOR_BUFFER_BIT);
    // Texture row 0 is drawn at y0. With h = 100 and no flip that is y = 100, the bottom edge.
    const float y0 = flip ? 0.0f : h;
    const float y1 = flip ? h : 0.0f;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, y0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(w, y0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(w, y1);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void RenderTextureToTexture(GLuint source, GLuint target, GLuint framebuffer, juce::Rectangle<int> area)
{
    juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
    if (!context || area.getWidth() <= 0 || area.getHeight() <= 0)
        return;
    const juce::OpenGLExtensionFunctions& extensions = context->extensions;
    // The frame buffer bound before (JUCE's own while it paints components,
    // else the window's) is bound again afterwards.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // Inside a render pass the viewport and the scissor are a component's
    // area of the window; the target is filled from its own origin.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // An enabled scissor would also limit the clear, leaving parts of the new storage undefined.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, area.getWidth(), area.getHeight());
    extensions.glActiveTexture(GL_TEXTURE0);
    // Saves the matrix that the quad's projection is multiplied onto; the pop at the end matches
    // it because the matrix mode is not changed in between.
    glPushMatrix();
    glLoadIdentity();
    extensions.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindTexture(GL_TEXTURE_2D, target);
    // The default minifying filter expects mipmaps. Only level 0 is supplied here, so without this
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Samples past an edge (a blur's) take the edge, not the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A null pointer allocates storage without contents and discards the earlier picture, so
    // source and target must be different textures.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, area.getWidth(), area.getHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    extensions.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    DrawGLTextureQuad(source, area, true, true);
    extensions.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glPopMatrix();
}

} // namespace Norvane::JuceNorvaneLib
