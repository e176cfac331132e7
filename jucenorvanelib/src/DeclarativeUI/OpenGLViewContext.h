#pragma once
// The render context a view shares with its whole tree: the display scale,
// the stacks of clip and viewport rectangles of the OpenGL render pass, an
// off-screen image for read-backs, and four built-in shader programs.
//
// Threads: the stacks, the programs and the current-program index belong to
// the view's rendering thread (or to a blocking job the message thread runs
// there). The off-screen image is made on the message thread and filled by
// such a job while the message thread waits. The scales and the OpenGL-use
// mark are atomics.
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class ViewComp;

// One built-in shader program: a name and its two sources.
struct ShaderProgramSource {
    const char* mName;
    const char* mVertex;
    const char* mFragment;
};
inline constexpr int kShaderProgramCount = 4;
// 0: no program (fixed pipeline, never compiled); 1: horizontal blur with
// bloom; 2: vertical blur with bloom; 3: plain texture copy.
const std::array<ShaderProgramSource, kShaderProgramCount>& GetShaderProgramSources();

class OpenGLViewContext {
  public:
    OpenGLViewContext() = default;
    ~OpenGLViewContext();
    OpenGLViewContext(const OpenGLViewContext&) = delete;
    OpenGLViewContext& operator=(const OpenGLViewContext&) = delete;

    // The root's bounds need a larger off-screen image than the one held.
    bool NeedsNewOffscreenImage() const;
    // Without OpenGL use, releases the image; otherwise enlarges it (never
    // shrinks) to the root's bounds times the display scale.
    void UpdateOffscreenImage();
    const juce::Image& GetOffscreenImage() const { return mOffscreenImage; }

    // Rendering thread. Selects program 0 (none) to 3, compiling it on first
    // use; false for any other index, which changes nothing.
    bool UseShaderProgram(int32_t index);
    // The compiled program of a slot, null while it was never used.
    juce::OpenGLShaderProgram* GetShaderProgram(int32_t index) const;
    int32_t GetCurrentProgram() const { return mCurrentProgram; }
    // Pushes the rectangle (OpenGL window coordinates, logical pixels): the
    // viewport becomes it, the scissor its intersection with the clip above.
    void PushClipBounds(juce::Rectangle<int> rectangle);
    // Restores the rectangles below; with nothing left, the root's. Nothing
    // on empty stacks.
    void PopClipBounds();
    bool IsClipStackEmpty() const { return mClipStack.empty(); }
    juce::Rectangle<int> GetTopClip() const { return mClipStack.empty() ? juce::Rectangle<int>() : mClipStack.back(); }
    // Rendering thread, at the start of a pass: no program, texture unit 0
    // active with no texture bound and 2-D texturing off (JUCE's painting of
    // the components leaves its own program and texturing on, which would
    // turn untextured immediate-mode drawing black).
    void ResetRenderState();
    // Rendering thread: deletes the compiled programs.
    void ReleaseShaderPrograms();

    // Rendering thread: copies the framebuffer's area (OpenGL window
    // coordinates, physical pixels) into the top-left of the off-screen
    // image, rows turned top-down; the copy never exceeds the image.
    juce::Rectangle<int> ReadBackIntoOffscreenImage(juce::Rectangle<int> physicalArea);

    // The OpenGL context is attached and its rendering thread has started.
    bool IsActive() const;

    ViewComp* mRootView = nullptr;
    juce::OpenGLContext* mGLContext = nullptr;
    std::atomic<float> mDisplayScale{1.0f};
    std::atomic<float> mUIScale{1.0f};
    std::atomic<bool> mUsesOpenGL{false};
    // Set by the view once its rendering thread reported a usable version.
    std::atomic<bool> mRenderingReady{false};
    // Height of the render target (logical pixels) while a render pass or a
    // read-back runs, 0 otherwise. Children's clip rectangles are flipped
    // against it into OpenGL's bottom-up coordinates.
    int mTargetHeight = 0;

  private:
    juce::Rectangle<int> Scaled(juce::Rectangle<int> rectangle) const;
    void ApplyTop() const;

    juce::Image mOffscreenImage;
    std::unique_ptr<juce::Image::BitmapData> mOffscreenPixels;
    std::deque<juce::Rectangle<int>> mClipStack;
    std::deque<juce::Rectangle<int>> mViewportStack;
    int32_t mCurrentProgram = kShaderProgramCount;
    std::array<std::unique_ptr<juce::OpenGLShaderProgram>, kShaderProgramCount> mPrograms;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
