// The common attributes of every component element: placement (absolute,
// after the previous sibling, or from the background image), images, colours,
// mouse and visibility behaviour, drop shadow, the component's own drawable
// and the drawables of its "graphics" child.
#include "DeclarativeUI/SmartComponent.h"

#include "DeclarativeUI/DrawableImage.h"
#include "DeclarativeUI/DrawableLine.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/ElementReader.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "xml_tools.h"

#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// A w or h with this text is worked out from the other side and the image's proportions, not
// evaluated as an expression.
constexpr const char* kScale = "scale";
// Marks an x or y that nothing has placed yet. The image size falls back to the same value when it
// can't be determined, which makes w and h required attributes.
constexpr double kUnset = -1.0;


} // namespace

// The order of the steps matters: expressions may use PW, PH, the previous sibling's edges and
// FILL, so each constant is set before the attribute that can refer to it is read. The component
// must already be in its parent, and the parent must have its size, for these values to exist.
// Failures throw, leaving whatever was applied before them.
void SmartComponent::GetSmartComponentAttribute(const XmlNode* node, SmartComponent* component,
                                                UIBuilderContext& context)
{
    const std::string name = component->getName().toStdString();
    const XmlNode* style =
        GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    const ElementReader read{node, style, context};
    // A reference into the context, so what is written here stays visible to the drawables parsed
    // below and after this method returns.
    NumericConstants& constants = context.mNumericConstants;

    const juce::Component* parent = component->getParentComponent();
    if (parent) {
        constants["PW"] = parent->getWidth();
        constants["PH"] = parent->getHeight();
        const auto* smartParent = dynamic_cast<const SmartComponent*>(parent);
        if (smartParent && smartParent->GetChildComponentCount() > 0) {
            const SmartComponent* previous = const_cast<SmartComponent*>(smartParent)->GetChildByStoredName();
            if (!previous)
                NV_THROW("Error when getting previous component of component " + name);
            // Edges of the previous sibling in the parent's coordinates: B is the near edge and E
            // the far one. A sibling at x=10 with width 50 gives PXB=10 and PXE=60.
            constants["PXB"] = previous->getX();
            constants["PXE"] = previous->getRight();
            constants["PYB"] = previous->getY();
            constants["PYE"] = previous->getBottom();
        }
    }

    // The size the background image gives.
    double imageWidth = component->getWidth();
    double imageHeight = component->getHeight();
    if (read.Find("bg-image")) {
        const std::string text = read.Raw("bg-image");
        const std::string image = ResolveConstant(text, context.mConstants);
        if (!component->LoadImageStripAttribute("bg-image", image, true))
            NV_THROW("Can't find background image " + text + " for component " + name);
        component->FitToImage("bg-image");
        // The normal image also serves as the hover image until a bg-image-hover attribute,
        // handled further down, replaces it.
        component->LoadImageStripAttribute("bg-image-hover", image, true);
        NorvaneImageManager& images = NorvaneImageManager::GetInstance();
        int width = -1;
        int height = -1;
        if (NorvaneImageManager::IsSvgFile(image)) {
            // An SVG is measured by its drawable bounds, cut to whole pixels, so 48.7 becomes 48.
            // If there is no drawable, both sizes stay at -1.
            if (juce::Drawable* drawable = images.GetDrawable(component->GetImageAttributeValue())) {
                const juce::Rectangle<float> bounds = drawable->getDrawableBounds();
                width = static_cast<int>(bounds.getWidth());
                height = static_cast<int>(bounds.getHeight());
            }
        } else if (!component->GetImageAttributeSize("bg-image", width, height)) {
            // The failed call may have written to either variable, so both return to the value
            // that means no size.
            width = -1;
            height = -1;
        }
        imageWidth = width;
        imageHeight = height;
    }

    double x = kUnset;
    double y = kUnset;
    double w = imageWidth;
    double h = imageHeight;
    const bool offsetX = read.Find("offset-x") != nullptr;
    const bool offsetY = read.Find("offset-y") != nullptr;
    // With only one offset given, the other axis lines up with the previous sibling. For a sibling
    // spanning x 10 to 60 with its top at 20, offset-x=5 gives x=65 and y=20.
    if (offsetX)
        x = read.Number("offset-x") + constants["PXE"];
    else if (offsetY)
        x = constants["PXB"];
    if (offsetY)
        y = read.Number("offset-y") + constants["PYE"];
    else if (offsetX)
        y = constants["PYB"];
    // A component placed by offset takes the previous sibling's size by default, even over that of
    // its own image. An explicit w or h still wins, and 'scale' keeps using the image's
    // proportions.
    if (offsetX || offsetY) {
        w = constants["PXE"] - constants["PXB"];
        h = constants["PYE"] - constants["PYB"];
    }

    if (x == kUnset)
        XmlTools::RequireAttribute(read.Find("x"), __FILE__, __LINE__, "x", name);
    // An explicit x replaces a position computed from an offset; y works the same way below.
    if (read.Find("x"))
        x = read.Number("x");
    if (y == kUnset)
        XmlTools::RequireAttribute(read.Find("y"), __FILE__, __LINE__, "y", name);
    if (read.Find("y"))
        y = read.Number("y");

    // FILL is the space left to the parent's right edge, so x must be final here. With PW=400 and
    // x=100, w="FILL" gives 300.
    constants["FILL"] = constants["PW"] - x;
    bool widthDerived = false;
    if (w == kUnset)
        XmlTools::RequireAttribute(read.Find("w"), __FILE__, __LINE__, "w", name);
    if (read.Find("w")) {
        // Only noted for now: the width depends on h, which hasn't been read yet.
        if (read.Raw("w") == kScale)
            widthDerived = true;
        else
            w = read.Number("w");
    }
    const auto noImageSize = [&] {
        NV_THROW(name + ": '" + kScale + "' is available only when using an image to deduce the size.");
    };
    // Both sides must be positive, since each serves as a divisor in one of the 'scale' formulas.
    const bool imageSized = imageWidth > 0 && imageHeight > 0;
    // FILL changes meaning between the two reads: from here on it is the height left below y.
    constants["FILL"] = constants["PH"] - y;
    if (h == kUnset)
        XmlTools::RequireAttribute(read.Find("h"), __FILE__, __LINE__, "h", name);
    if (read.Find("h")) {
        if (read.Raw("h") != kScale) {
            h = read.Number("h");
        } else if (imageSized) {
            // With both sides set to 'scale', neither would be fixed and there would be nothing to
            // derive the other from.
            if (widthDerived)
                NV_THROW(name + ": can't use '" + kScale + "' for both w and h.");
            // A 100x50 image with w=200 gives h = 50 * 200 / 100 = 100.
            h = imageHeight * w / imageWidth;
        } else {
            noImageSize();
        }
    }
    // Written as a negation so that NaN fails too. It comes before the derived width, which needs
    // a valid h.
    if (!(h > 0))
        NV_THROW("Height is negative or null for component " + name + " (h=" + FormatFixed(h) + ")");
    if (widthDerived) {
        if (!imageSized)
            noImageSize();
        // A 100x50 image with h=25 gives w = 100 * 25 / 50 = 50.
        w = imageWidth * h / imageHeight;
    }
    if (!(w > 0))
        NV_THROW("Width is negative or null for component " + name + " (w=" + FormatFixed(w) + ")");

    component->mCheckOwnBounds = read.Bool("check-bounds", true);
    component->SetShouldSaveBounds(read.Bool("should-save-bounds", true));
    if (read.Find("is-resizing"))
        component->SetResizeMode(read.Bool("is-resizing", true), read.Bool("using-scale", false));
    if (read.Find("save-buffer-to-image"))
        component->setBufferedToImage(read.Bool("save-buffer-to-image", false));
    if (read.Find("is-opaque"))
        component->setOpaque(read.Bool("is-opaque", false));

    // The check needs the context's switch, the component's own check-bounds and a parent. It
    // compares the values before they are cut to integers, so x + w = 400.5 fails in a parent 400
    // wide.
    if (context.mCheckBounds && component->mCheckOwnBounds && parent) {
        if (x < 0)
            NV_THROW("Position X is negative for component " + name + " (x=" + FormatFixed(x) + ")");
        if (y < 0)
            NV_THROW("Position Y is negative for component " + name + " (y=" + FormatFixed(y) + ")");
        const std::string parentName = parent->getName().toStdString();
        if (x + w > parent->getWidth())
            NV_THROW("Horizontal Bounds Failure: " + name + " (x:" + FormatFixed(x) + ",w:" + FormatFixed(w) + ")" +
                     " Parent : " + parentName + " (w:" + std::to_string(parent->getWidth()) + ")" + "\n");
        if (y + h > parent->getHeight())
            NV_THROW("Vertical Bounds Failure: " + name + " (y:" + FormatFixed(y) + ",h:" + FormatFixed(h) + ")" +
                     " Parent : " + parentName + " (h:" + std::to_string(parent->getHeight()) + ")" + "\n");
    }
    // Positions and sizes become pixels: an expression's infinity or a number
    // beyond any screen fails the build instead of an undefined conversion.
    constexpr double kMaxPixels = 1 << 20;
    // This also applies to components that skip the parent check. NaN passes the comparisons
    // above, but the negated test stops it here.
    for (const double value : {x, y, w, h})
        if (!(std::abs(value) <= kMaxPixels))
            NV_THROW("Bounds out of range for component " + name + " (x=" + FormatFixed(x) + ",y=" + FormatFixed(y) +
                     ",w=" + FormatFixed(w) + ",h=" + FormatFixed(h) + ")");
    // The casts cut towards zero: 10.9 becomes 10 and -10.9 becomes -10.
    component->setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));

    component->mNoAlphaHitTest = !read.Bool("alpha-hit-test", true);
    // atof returns 0 for text that doesn't start with a number, so such a value sets the threshold
    // to 0 without an error.
    if (read.Find("alpha-hit-test-threshold"))
        component->mAlphaHitTestThreshold = static_cast<float>(std::atof(read.Raw("alpha-hit-test-threshold").c_str()));
    // The first argument stops clicks on the component itself; the second decides whether its
    // children still receive them.
    if (read.Find("intercept-mouse") && !read.Bool("intercept-mouse", true))
        component->setInterceptsMouseClicks(false, read.Bool("allow-click-on-children", false));

    if (read.Find("bg-image-hover")) {
        const std::string text = read.Raw("bg-image-hover");
        if (!component->LoadImageStripAttribute("bg-image-hover", ResolveConstant(text, context.mConstants), true))
            NV_THROW("Can't find background image hover " + text + " for component " + name);
    }
    // The current colour is passed as the default, so an element without the attribute keeps it.
    // The other colours follow the same pattern.
    component->mForegroundColour = read.Colour("fg-color", component->mForegroundColour);
    if (read.Find("hover-color")) {
        component->mHoverColour = read.Colour("hover-color", component->mHoverColour);
        // Repainting when the mouse enters or leaves is only worth its cost if the hover colour is
        // at least partly visible.
        component->setRepaintsOnMouseActivity(component->mHoverColour.getAlpha() != 0);
    }
    // When recording is on, the name is noted whether or not this element has the attribute.
    if (context.mRecordUsedElements)
        context.mUsedElements.insert("bg-gradient");
    component->mBgGradient = read.Bool("bg-gradient", false);
    if (context.mRecordUsedElements)
        context.mUsedElements.insert("fg-gradient");
    component->mFgGradient = read.Bool("fg-gradient", false);

    component->mDisableColour = read.Colour("disable-color", component->mDisableColour);
    if (read.Find("disable"))
        component->setEnabled(!read.Bool("disable", false));
    component->mTextDisableColour = read.Colour("text-disable-color", component->mTextDisableColour);
    if (read.Find("url"))
        component->SetUrl(read.Raw("url"));
    if (read.Find("tooltip"))
        component->mTooltip = read.Resolved("tooltip");
    // hide is read as a number, not a boolean, and only a value above zero closes the component.
    if (read.Find("hide") && read.Number("hide") > 0)
        component->Close({});
    // Handled after the plain hide and disable attributes. These settings can only close or
    // disable further; they never undo the earlier ones.
    if (context.mIsHosted) {
        if (read.Bool("hide-if-hosted", false))
            component->Close({});
        if (read.Bool("disable-if-hosted", false))
            component->setEnabled(false);
    }
    if (read.Bool("dropshadow", false)) {
        // JUCE keeps only a raw pointer to the effect, so the component has to own it for as long
        // as it is set.
        component->mDropShadow = std::make_unique<juce::DropShadowEffect>();
        // Black at alpha 0x90 (144 of 255), with a radius of 4 and no offset.
        component->mDropShadow->setShadowProperties(juce::DropShadow(juce::Colour(0x90000000), 4, {0, 0}));
        component->setComponentEffect(component->mDropShadow.get());
    }
    read.Bool("register_signals", false);

    // Passes on the size from setBounds, already cut to whole pixels, before the component's own
    // drawable attributes are read.
    component->SetSize(component->getWidth(), component->getHeight());
    ADrawable::GetDrawableAttribute(node, *component, context, true);

    const XmlNode* graphics = node->first_node("graphics");
    if (!graphics)
        return;
    // For the drawables, the component itself is now the parent: PW and PH become its size, still
    // with any fraction. The sibling edges and FILL are removed because they describe the
    // component's own placement and would be misleading inside it.
    constants["PW"] = w;
    constants["PH"] = h;
    for (const char* placement : {"PXB", "PXE", "PYB", "PYE", "FILL"})
        constants.erase(placement);
    for (const XmlNode* child = graphics->first_node(); child; child = child->next_sibling()) {
        // Comments and whitespace text are nodes as well; only elements describe drawables.
        if (child->type() != rapidxml::node_element)
            continue;
        const XmlAttribute* titleAttribute = child->first_attribute("title");
        XmlTools::RequireAttribute(titleAttribute, __FILE__, __LINE__, "title", "");
        const std::string title = ResolveConstant(XmlTools::AttributeValue(titleAttribute), context.mConstants);
        const std::string kind = ElementName(child);
        if (kind == "drawable") {
            auto drawable = std::make_unique<ADrawable>(title);
            // Each drawable gets the component's pixel size before its attributes are read, and is
            // handed over only once they have been read without an error.
            drawable->SetSize(component->getWidth(), component->getHeight());
            ADrawable::GetDrawableAttribute(child, *drawable, context, false);
            component->AddDrawable(std::move(drawable));
        } else if (kind == "line") {
            auto line = std::make_unique<DrawableLine>(title);
            line->SetSize(component->getWidth(), component->getHeight());
            DrawableLine::GetDrawableLineAttribute(child, *line, context);
            component->AddDrawable(std::move(line));
        } else if (kind == "drawable-image") {
            auto image = std::make_unique<DrawableImage>(title);
            image->SetSize(component->getWidth(), component->getHeight());
            DrawableImage::GetDrawableImageAttribute(child, *image, context);
            component->AddDrawable(std::move(image));
        } else {
            // An unknown element stops the build, but drawables listed before it have already been
            // added.
            NV_THROW("Unknown drawable type : " + kind + " for drawable " + title);
        }
    }
}

// Makes a copy of the concrete type, owned by the caller; null gives null. Since dynamic_cast also
// accepts derived classes, the order of the tests decides which copy constructor runs when an
// object matches several. A new drawable type needs its own branch here, or copying it throws.
std::unique_ptr<IDrawable> SmartComponent::CopyDrawable(const IDrawable* source)
{
    if (!source)
        return nullptr;
    if (const auto* image = dynamic_cast<const DrawableImage*>(source))
        return std::make_unique<DrawableImage>(*image);
    if (const auto* drawable = dynamic_cast<const ADrawable*>(source))
        return std::make_unique<ADrawable>(*drawable);
    if (const auto* line = dynamic_cast<const DrawableLine*>(source))
        return std::make_unique<DrawableLine>(*line);
    NV_THROW("Can't copy drawable " + source->mName + ": Unknown drawable type.");
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
