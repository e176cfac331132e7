/*
 * Scales logical rectangles to physical pixels for the OpenGL pass, selects shader programs and
 * copies framebuffer areas into an off-screen image. Pushes and pops move two stacks in step and
 * apply the new top to OpenGL at once, so they need a current context and must balance. Programs
 * are compiled on first use and cached until ReleaseShaderPrograms. The read-back fills only an
 * image that UpdateOffscreenImage has made beforehand.
 */
#include "DeclarativeUI/OpenGLViewContext.h"

#include "DeclarativeUI/ViewComp.h"

#include "CLog.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

using namespace juce::gl;

namespace {

// Built on the fixed pipeline's matrices and texture coordinates, so the same immediate-mode
// drawing works with a program or without one.
constexpr const char* kVertexSource =
    "void main(){\tgl_TexCoord[0] = gl_MultiTexCoord0;\tgl_Position =  gl_ProjectionMatrix * gl_ModelViewMatrix * "
    "gl_Vertex;}";

// Blur along one axis: radius = max(blurSize, 0); steps = floor(min(0.7 r,
// sqrt(r) pi)); each of the 2 steps + 1 taps weighs bloom / (2 steps + 1),
// the side taps i steps of r / steps texels away also (cos(i / (steps + 1) /
// pi) + 1) / 2.
#define PV_BLUR_FRAGMENT(SIZE, OFFSET)                                                                                 \
    "uniform sampler2D texture0;uniform float " SIZE ";uniform float blurSize;uniform float bloom;void main(){"        \
    "\tfloat radius = max(blurSize, 0.0);\tfloat step = 1.0 / " SIZE ";"                                               \
    "\tint steps = int(min(radius * 0.7, sqrt(radius) * 3.141592653589793));"                                          \
    "\tfloat r = steps > 0 ? radius / float(steps) : 0.0;\tfloat t = bloom / (2.0 * float(steps) + 1.0);"              \
    "\tvec2 p = gl_TexCoord[0].xy;\tvec4 sum = texture2D(texture0, p) * t;"                                            \
    "\tfor (int i = 1; i <= steps; ++i) {"                                                                             \
    "\t\tfloat v = (cos(float(i) / float(steps + 1) / 3.141592653589793) + 1.0) * 0.5;"                                \
    "\t\tvec2 d = " OFFSET ";\t\tsum += texture2D(texture0, p + d) * v * t;"                                           \
    "\t\tsum += texture2D(texture0, p - d) * v * t;\t}\tgl_FragColor = sum;}"

// The position in the table is the program index; entry 0 is never compiled, as UseShaderProgram
// returns before reaching it. In the blur, a blurSize of 4 gives min(2.8, 6.28), hence 2 steps
// with taps 2 and 4 texels to each side, and the base weight is bloom / 5. A blurSize of 0 leaves
// the centre tap alone with the full bloom.
const std::array<ShaderProgramSource, kShaderProgramCount> kPrograms = {{
    {"Default Useless Shader", "nothing", "nothing"},
    {"Blur Shader X", kVertexSource, PV_BLUR_FRAGMENT("width", "vec2(float(i) * step * r, 0.0)")},
    {"Blur Shader Y", kVertexSource, PV_BLUR_FRAGMENT("height", "vec2(0.0, float(i) * step * r)")},
    {"Texture Shader", kVertexSource,
     "uniform sampler2D texture0;void main(){\tgl_FragColor = texture2D(texture0, vec2(gl_TexCoord[0].x, "
     "gl_TexCoord[0].y));}"},
}};

#undef PV_BLUR_FRAGMENT

} // namespace

const std::array<ShaderProgramSource, kShaderProgramCount>& GetShaderProgramSources()
{
    return kPrograms;
}

OpenGLViewContext::~OpenGLViewContext()
{
    // The pixel access points into the image, so it ends first.
    mOffscreenPixels.reset();
}

juce::Rectangle<int> OpenGLViewContext::Scaled(juce::Rectangle<int> rectangle) const
{
    // Rounds outward so that no partly covered pixel is lost: at scale 1.5, (1, 1, 3, 3) becomes
    // 1.5 to 6 on both axes and ends as (1, 1, 5, 5).
    return (rectangle.toFloat() * mDisplayScale.load()).getSmallestIntegerContainer();
}

bool OpenGLViewContext::NeedsNewOffscreenImage() const
{
    // UpdateOffscreenImage relies on this test before it dereferences the root.
    if (!mRootView || mRootView->getWidth() < 1 || mRootView->getHeight() < 1)
        return false;
    if (!mOffscreenImage.isValid())
        return true;
    const juce::Rectangle<int> needed = Scaled(mRootView->getBounds());
    return mOffscreenImage.getWidth() < needed.getWidth() || mOffscreenImage.getHeight() < needed.getHeight();
}

void OpenGLViewContext::UpdateOffscreenImage()
{
    if (!mUsesOpenGL) {
        mOffscreenPixels.reset();
        mOffscreenImage = juce::Image();
        return;
    }
    if (!NeedsNewOffscreenImage())
        return;
    const juce::Rectangle<int> needed = Scaled(mRootView->getBounds());
    // Each side keeps the larger of the needed and the held size: 800 x 600 held and 1000 x 500
    // needed give 1000 x 600.
    const int width = std::max(needed.getWidth(), mOffscreenImage.isValid() ? mOffscreenImage.getWidth() : 0);
    const int height = std::max(needed.getHeight(), mOffscreenImage.isValid() ? mOffscreenImage.getHeight() : 0);
    // The access to the old image must end before that image is replaced; the new access then
    // stays open until the next replacement, ready for read-backs.
    mOffscreenPixels.reset();
    mOffscreenImage = juce::Image(juce::Image::ARGB, width, height, true, juce::NativeImageType());
    mOffscreenPixels = std::make_unique<juce::Image::BitmapData>(mOffscreenImage, 0, 0, width, height,
                                                                 juce::Image::BitmapData::readWrite);
}

bool OpenGLViewContext::UseShaderProgram(int32_t index)
{
    if (index < 0 || index >= kShaderProgramCount) {
        NV_LOG_LOC("gui", kLogError, "No shader program ", index);
        return false;
    }
    if (index == 0) {
        glUseProgram(0);
        mCurrentProgram = 0;
        return true;
    }
    // A reference to the slot, so the program made below stays cached. Without a context the slot
    // remains empty and the next call tries again.
    std::unique_ptr<juce::OpenGLShaderProgram>& program = mPrograms[static_cast<size_t>(index)];
    if (!program) {
        const juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
        if (!context)
            context = mGLContext;
        if (!context) {
            NV_LOG_LOC("gui", kLogError, "No OpenGL context for shader program ", index);
            return false;
        }
        program = std::make_unique<juce::OpenGLShaderProgram>(*context);
        const ShaderProgramSource& source = kPrograms[static_cast<size_t>(index)];
        program->addVertexShader(source.mVertex);
        program->addFragmentShader(source.mFragment);
        program->link();
        // A program that failed is kept and used all the same.
        if (program->getLastError().isNotEmpty())
            std::cout << program->getLastError().toStdString() << std::endl;
    }
    program->use();
    mCurrentProgram = index;
    return true;
}

juce::OpenGLShaderProgram* OpenGLViewContext::GetShaderProgram(int32_t index) const
{
    // Slot 0 also gives null, since selecting program 0 never fills it.
    if (index < 0 || index >= kShaderProgramCount)
        return nullptr;
    return mPrograms[static_cast<size_t>(index)].get();
}

void OpenGLViewContext::ApplyTop() const
{
    // Both stacks must hold an entry here; the callers see to that.
    const juce::Rectangle<int>& clip = mClipStack.back();
    const juce::Rectangle<int>& viewport = mViewportStack.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip.getX(), clip.getY(), clip.getWidth(), clip.getHeight());
    glViewport(viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
}

void OpenGLViewContext::PushClipBounds(juce::Rectangle<int> rectangle)
{
    const juce::Rectangle<int> scaled = Scaled(rectangle);
    mViewportStack.push_back(scaled);
    // Only the scissor is intersected. Clipping the viewport as well would squeeze the drawing:
    // inside a clip of (0, 0, 100, 100), pushing (50, 50, 100, 100) at scale 1 keeps that viewport
    // but cuts the scissor to (50, 50, 50, 50).
    mClipStack.push_back(mClipStack.empty() ? scaled : scaled.getIntersection(mClipStack.back()));
    ApplyTop();
}

void OpenGLViewContext::PopClipBounds()
{
    if (mClipStack.empty() || mViewportStack.empty())
        return;
    mClipStack.pop_back();
    mViewportStack.pop_back();
    if (!mClipStack.empty()) {
        ApplyTop();
        return;
    }
    if (!mRootView)
        return;
    const juce::Rectangle<int> root = Scaled(mRootView->getBounds());
    glEnable(GL_SCISSOR_TEST);
    glScissor(root.getX(), root.getY(), root.getWidth(), root.getHeight());
    glViewport(root.getX(), root.getY(), root.getWidth(), root.getHeight());
}

void OpenGLViewContext::ResetRenderState()
{
    UseShaderProgram(0);
    // The unit is chosen before the two calls below because binding and 2-D texturing apply to the
    // active unit.
    if (const juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext())
        context->extensions.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void OpenGLViewContext::ReleaseShaderPrograms()
{
    for (std::unique_ptr<juce::OpenGLShaderProgram>& program : mPrograms)
        program.reset();
    // One past the last index, so it matches no program.
    mCurrentProgram = kShaderProgramCount;
}

juce::Rectangle<int> OpenGLViewContext::ReadBackIntoOffscreenImage(juce::Rectangle<int> physicalArea)
{
    if (!mOffscreenPixels)
        return {};
    // Clamped to the image. If the area starts at y 100 and is 80 high but the image holds 50
    // rows, rows 130 to 179 are read, the upper end in bottom-up coordinates.
    const int width = std::min(physicalArea.getWidth(), mOffscreenImage.getWidth());
    const int height = std::min(physicalArea.getHeight(), mOffscreenImage.getHeight());
    if (width < 1 || height < 1)
        return {};
    std::vector<juce::uint8> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows of 4-byte pixels need no padding at this alignment; at 8, a width of 3 would take 16
    // bytes a row instead of 12 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The top rows of the area when the image cannot hold all of it.
    glReadPixels(physicalArea.getX(), physicalArea.getBottom() - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE,
                 rows.data());
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // OpenGL delivers the bottom row first, so with 3 rows image row 0 takes buffer row 2.
    for (int row = 0; row < height; ++row)
        std::memcpy(mOffscreenPixels->getLinePointer(row),
                    rows.data() + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes);
    return {0, 0, width, height};
}

bool OpenGLViewContext::IsActive() const
{
    return mGLContext && mRenderingReady && mGLContext->getRawContext() != nullptr;
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
