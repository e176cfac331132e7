/*
 * Gathers dirty areas until Update either paints them into the kept picture or, once the owner's
 * scaled size differs, takes a fresh snapshot; both ways empty the list, so a further call with
 * nothing new returns false.
 */
#include "widgets/ACachedComponentImage.h"

#include "DeclarativeUI/SmartComponent.h"

namespace Norvane::JuceNorvaneLib {

ACachedComponentImage::ACachedComponentImage(DeclarativeUI::SmartComponent* owner) : mOwner(owner) {}

ACachedComponentImage::~ACachedComponentImage() = default;

bool ACachedComponentImage::invalidateAll()
{
    mInvalidAreas.clear();
    if (mOwner && !mOwner->getLocalBounds().isEmpty())
        mInvalidAreas.add(mOwner->getLocalBounds());
    // True lets JUCE pass the repaint on to the parent as well.
    return true;
}

bool ACachedComponentImage::invalidate(const juce::Rectangle<int>& area)
{
    mInvalidAreas.add(area);
    return true;
}

bool ACachedComponentImage::Update()
{
    if (!mOwner)
        return false;
    // The size a snapshot of the owner has now (as JUCE rounds it).
    const float scale = mOwner->GetSnapshotScale();
    // An owner 100 wide at scale 1.25 needs a picture 125 wide. Rounding unlike the snapshot's
    // could make the sizes differ each time and force full redraws.
    const int width = juce::roundToInt(scale * static_cast<float>(mOwner->getWidth()));
    const int height = juce::roundToInt(scale * static_cast<float>(mOwner->getHeight()));
    if (mImage.getWidth() == width && mImage.getHeight() == height) {
        if (mInvalidAreas.isEmpty())
            return false;
        const juce::Rectangle<int> bounds = mOwner->getLocalBounds();
        // Clipped, since a collected area may reach past the owner's edges.
        for (const juce::Rectangle<int>& area : mInvalidAreas)
            mOwner->PaintIntoImage(mImage, area.getIntersection(bounds));
        mInvalidAreas.clear();
        return true;
    }
    mImage = mOwner->CreateSnapshot();
    mInvalidAreas.clear();
    return true;
}

} // namespace Norvane::JuceNorvaneLib
